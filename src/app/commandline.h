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
        Headless, // run `layout` with no window and no display
        Replay,   // open the window with `layout` and play `replay` onto its map
        Help,     // print usage to stdout, exit 0
        Version,  // print the version to stdout, exit 0
        Error,    // print `error` and usage to stderr, exit 2
        Demo,     // the live demo: simulated readers and the window on a copy of the demo layout
        SelfTest, // check this installation with the window and its folders, print, exit
        Watch,    // open the window on a site published to a broker (`watchUrl`)
        Sites,    // open the list of the sites on a broker (`watchUrl`)
        // Print the serial ports present and the user's port map, exit 0.
        ListPorts,
    };
    Action action = Action::Window;
    QString error;
    QString layout; // LAYOUT.ini, as given (not yet made absolute)

    // Each mode beside the window adds its options here and to the table in commandline.cpp.

    // Recording: every Start of the window writes a recording into this folder.
    QString recordDir;
    // Unattended run (--headless): tags given on the command line (unset: the layout's), the
    // recording to write, and how long to run (0: until SIGINT or SIGTERM).
    QString tag1;
    QString tag2;
    bool tag1Given = false;
    bool tag2Given = false;
    QString recordFile;
    qint64 durationMs = 0;
    // Replay (--replay): the recording and its speed factor.
    QString replay;
    double speed = 1.0;
    // Sites on the network: publish every run to this broker URL (--mqtt, window and --headless),
    // with its CA file, the password file and every reading; or the URL watched (--watch, --sites).
    QString mqttUrl;
    QString mqttCa;
    QString mqttPasswordFile;
    bool mqttReadings = false;
    QString watchUrl;
    // Site health (--health, window, --headless and --replay): learn each reader's normal and
    // raise alerts; --baseline learns first from an earlier recording of the layout.
    bool health = false;
    QString baseline;
    // Where each tag is (--locate-tags, --headless): TAG 1, TAG 2 and these.
    bool locateTags = false;
    QStringList locateExtraTags;
    // Sharing the live map (--web [ADDRESS:]PORT): with the window or --headless. An empty
    // address listens on every interface.
    bool web = false;
    QString webAddress;
    quint16 webPort = 0;
};

// Reads "[ADDRESS:]PORT" ("8950", "127.0.0.1:8950", "[::1]:8950"); port 0 takes any free port.
// False with *error set when it is not one.
bool parseWebListen(const QString &text, QString *address, quint16 *port, QString *error);

// Parses the program's arguments (`arguments` includes the program name first).
CommandLine parseCommandLine(const QStringList &arguments);

// Takes "--lang CODE" (or "--lang=CODE") out of argc/argv, so every mode's own options never see
// it: true with *code set ("en", "zh_TW"; empty when not given), false with *error for a value
// that is no language or a missing one.
bool takeLanguageOption(int &argc, char *argv[], QString *code, QString *error);

// The usage text printed by --help and after a bad option.
QString commandLineUsage();

} // namespace korvi
