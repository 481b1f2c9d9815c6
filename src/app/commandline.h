#pragma once

#include <QString>
#include <QStringList>

namespace korvi {

// What the command line asks for. Read before any window or display is touched, so --help,
// --version and bad options work on a machine with no display.
struct CommandLine
{
    enum class Action {
        Window,   // open the window (with `layout` when given)
        Help,     // print usage to stdout, exit 0
        Version,  // print the version to stdout, exit 0
        Error,    // print `error` and usage to stderr, exit 2
        Demo,     // the live demo: simulated readers and the window on a copy of the demo layout
        SelfTest, // check this installation with the window and its folders, print, exit
    };
    Action action = Action::Window;
    QString error;
    QString layout; // LAYOUT.ini, as given (not yet made absolute)

    // Each mode beside the window adds its options here and to the table in commandline.cpp.
};

// Parses the program's arguments (`arguments` includes the program name first).
CommandLine parseCommandLine(const QStringList &arguments);

// The usage text printed by --help and after a bad option.
QString commandLineUsage();

} // namespace korvi
