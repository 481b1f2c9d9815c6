#include "app/frmmain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <exception>

namespace {

const char *const kUsage = "Usage: korvi-signal-test [options] [LAYOUT.ini]\n"
                           "Signal test tool for tag readers: place readers on a floor plan and watch\n"
                           "how strongly each hears two tags.\n\n"
                           "Options:\n"
                           "  -h, --help     Show this help and exit.\n"
                           "  -v, --version  Show the version and exit.\n\n"
                           "LAYOUT.ini      A layout file to open at start, as LOAD INI FILE would.\n";

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvi-signal-test"));
    QApplication::setApplicationVersion(QStringLiteral(KORVI_VERSION));

    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(QApplication::arguments()) || parser.positionalArguments().size() > 1) {
        const QString reason =
            parser.errorText().isEmpty() ? QStringLiteral("too many arguments") : parser.errorText();
        std::fprintf(stderr, "korvi-signal-test: %s\n\n%s", qPrintable(reason), kUsage);
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("korvi-signal-test %s\n", KORVI_VERSION);
        return 0;
    }

    try {
        TfrmMain frmMain;
        if (!parser.positionalArguments().isEmpty())
            frmMain.OpenLayoutAtStart(
                QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath());
        frmMain.show();
        app.exec();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, QStringLiteral("korvi-signal-test"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("korvi-signal-test"), QString());
    }
    return 0;
}
