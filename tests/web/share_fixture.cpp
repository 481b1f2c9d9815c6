// The window as the browser tests need it, with what the program adds beside it: a layout open,
// Start pressed, a survey going on and the map shared on 127.0.0.1 at a free port. Prints "view: URL" and "survey: URL" on stdout and
// runs until its standard input closes.
#include "app/frmmain.h"
#include "app/runfeatures.h"
#include "survey/surveycontroller.h"
#include "web/shareserver.h"
#include "web/sharewindow.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: share_fixture LAYOUT.ini\n");
        return 2;
    }
    TfrmMain w;
    korvi::RunFeatureOptions options;
    options.layout = QString::fromLocal8Bit(argv[1]);
    const korvi::RunFeatures features = korvi::addRunFeatures(w, std::move(options));
    korvi::SurveyController *survey = features.survey;
    korvi::ShareControl *share = features.share;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    // Start, clicked as a user would.
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, w.btnStart->mapTo(&w, QPoint(10, 10)));
    survey->startSurvey();
    QString error;
    if (!w.isRunning() || !survey->isSurveying() || !share->startShare(QStringLiteral("127.0.0.1"), 0, &error)) {
        std::fprintf(stderr, "share_fixture: cannot start: run %d, survey %d, %s\n", int(w.isRunning()),
                     int(survey->isSurveying()), qPrintable(error));
        return 1;
    }
    const korvi::ShareServer *server = share->server();
    std::printf("view: %s\nsurvey: %s\n", qPrintable(server->viewLink("127.0.0.1")),
                qPrintable(server->surveyLink("127.0.0.1")));
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
