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
                          "  -v, --version  Show the version and exit.\n\n"
                          "LAYOUT.ini      A layout file to open at start, as LOAD INI FILE would.\n");
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(help);
    parser.addOption(version);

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
    return result;
}

} // namespace korvi
