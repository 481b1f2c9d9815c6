#pragma once

#include <QString>
#include <QStringList>

// Setup tools: separate reader and tag setup programs installed beside this program. Finding
// them, telling whether one already runs, and starting one. No widgets.
namespace korvi {

// Which setup buttons an executable belongs to.
enum class ToolFamily {
    None,  // not a setup tool (this program itself, or an unrelated name)
    Korvi, // "Setup Reader (QL)" and "Setup TAG (T5)"
    Rm800, // "Setup Reader (RM800)" and "Setup TAG (T7)"
};

// The form of a file name that the name tests, the running check and the window search use:
// upper-cased by Unicode rules, the same whatever the user's locale (Turkish rules would turn
// "korvi" into "KORVİ" and lose the tool).
QString toolNameKey(const QString &fileName);

// Family of a file name: nothing with "SIGNAL" in it, then "RM800", then "KORVI" (any letter case).
ToolFamily toolFamily(const QString &fileName);

// The programs of this project itself, which are never setup tools whatever their names hold:
// the tool, the reader simulator and anything else the project installs (kOwnPrograms), and the
// program running now under whatever name it was given. Letter case and a ".exe" are ignored.
bool isOwnProgram(const QString &fileName);

// Names (no folder) of the candidate executables in `dir`: regular, non-hidden files whose names
// end in ".exe" (any letter case) or that carry an executable bit, sorted by name (letter case
// ignored, then exact). Folders and this project's own programs are left out.
QStringList listToolFiles(const QString &dir);

// True when the file has an executable bit for its owner, group or others.
bool hasExecutableBit(const QString &path);

// True when process `pid` is inspectable and the base name of its executable, or of its first
// argument, contains `name` (letter case ignored). The first argument covers a tool started
// through a compatibility layer that renames the process (Wine shows the Windows path there). When
// the process is a script interpreter (a shell, Python, Perl, Wine...), the first argument after
// its options, the script or program it runs, is tested too, so a shell-script tool counts as
// running. A process whose executable cannot be read (another user's, a kernel thread, a zombie)
// does not match.
bool ProcessMatchesName(qint64 pid, const QString &name);

// Identifiers of all processes in /proc, in ascending order.
QList<qint64> runningProcessIds();

// True when any process other than this one matches `name`. This program is left out so that a
// tool whose name is part of this program's own name can still be started.
bool isToolRunning(const QString &name);

// Starts the tool at `path` without waiting for it and without a shell: a file with an executable
// bit runs directly, with no arguments, in this program's current folder; a ".exe" without one is
// handed to the desktop's opener (xdg-open), which is how a Windows program is run here. Returns
// whether the start was handed over.
bool startTool(const QString &path);

} // namespace korvi
