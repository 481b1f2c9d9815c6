#include "app/commandline.h"
#include "app/frmmain.h"
#include "survey/surveycontroller.h"
#include "views/runviews.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <exception>

namespace {

QStringList argumentList(int argc, char *argv[])
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

int runWindow(int argc, char *argv[], const korvi::CommandLine &options)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvi-signal-test"));
    QApplication::setApplicationVersion(QStringLiteral(KORVI_VERSION));
    try {
        TfrmMain frmMain;
        new korvi::RunViews(&frmMain); // owned by the window
        // The coverage survey works beside the window, from its map menu; the window owns it.
        new korvi::SurveyController(&frmMain);
        if (!options.layout.isEmpty())
            frmMain.OpenLayoutAtStart(QFileInfo(options.layout).absoluteFilePath());
        frmMain.show();
        app.exec();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, QStringLiteral("korvi-signal-test"), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("korvi-signal-test"), QString());
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The options are read before any application object exists, so they need no display.
    const korvi::CommandLine options = korvi::parseCommandLine(argumentList(argc, argv));
    switch (options.action) {
    case korvi::CommandLine::Action::Help:
        std::fputs(qPrintable(korvi::commandLineUsage()), stdout);
        return 0;
    case korvi::CommandLine::Action::Version:
        std::printf("korvi-signal-test %s\n", KORVI_VERSION);
        return 0;
    case korvi::CommandLine::Action::Error:
        std::fprintf(stderr, "korvi-signal-test: %s\n\n%s", qPrintable(options.error),
                     qPrintable(korvi::commandLineUsage()));
        return 2;
    case korvi::CommandLine::Action::Window:
        break;
    }
    return runWindow(argc, argv, options);
}
