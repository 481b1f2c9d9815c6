#pragma once

namespace korvi {

// --self-test: checks this installation with the real window and its real folders, then exits.
// It opens the demo layout as LOAD INI FILE does, loads the demo's floor plan as LOAD MAP does and
// checks where the copy went (the user's data folder when installed, the program folder when
// run from a folder of its own), removes that copy and cancels the edit. The file dialogs are
// answered by the test itself. Prints one line per check; returns 0 when all passed, else 1.
// Needs an application object (any platform, offscreen included).
int runSelfTest();

} // namespace korvi
