#include "app/commandline.h"

#include <QCommandLineParser>

namespace korvi {

QString commandLineUsage()
{
    return QStringLiteral("Usage: korvi-signal-test [options] [LAYOUT.ini]\n"
                          "Signal test tool for tag readers: place readers on a floor plan and watch\n"
                          "how strongly each hears two tags.\n\n"
                          "Options:\n"
                          "  -h, --help     Show this help and exit.\n"
                          "  -v, --version  Show the version and exit.\n"
                          "  --demo         Start the live demo: ten simulated readers and the window\n"
                          "                 on a copy of the demo layout in the data folder.\n"
                          "  --self-test    Check this installation (open the demo layout, LOAD MAP\n"
                          "                 into the data folder), print the folders used, and exit.\n\n"
                          "LAYOUT.ini      A layout file to open at start, as LOAD INI FILE would.\n");
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption demo(QStringLiteral("demo"), QString());
    const QCommandLineOption selfTest(QStringLiteral("self-test"), QString());
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(demo);
    parser.addOption(selfTest);

    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Error;
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("too many arguments");
        return result;
    }
    if (!positional.isEmpty())
        result.layout = positional.constFirst();
    if (parser.isSet(demo) && parser.isSet(selfTest)) {
        result.action = CommandLine::Action::Error;
        result.error = QStringLiteral("--demo and --self-test cannot be combined");
    } else if ((parser.isSet(demo) || parser.isSet(selfTest)) && !positional.isEmpty()) {
        // Both bring their own layout.
        result.action = CommandLine::Action::Error;
        result.error =
            QStringLiteral("%1 takes no layout file").arg(parser.isSet(demo) ? "--demo" : "--self-test");
    } else if (parser.isSet(demo)) {
        result.action = CommandLine::Action::Demo;
    } else if (parser.isSet(selfTest)) {
        result.action = CommandLine::Action::SelfTest;
    }
    return result;
}

} // namespace korvi
