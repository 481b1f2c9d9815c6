// Draws the README's pictures of the interface in another language, under any platform (the
// script runs it offscreen): the coverage window over a layout's survey and the share dialog.
//   korvi-language-pictures --lang zh_TW LAYOUT.ini OUTPUT_DIR

#include "app/commandline.h"
#include "app/mapwindow.h"
#include "app/runfeatures.h"
#include "core/language.h"
#include "survey/coveragewindow.h"
#include "survey/locatingaccuracylabel.h"
#include "survey/surveycontroller.h"
#include "web/sharewindow.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget *widget, const QString &path)
{
    if (!widget || !widget->grab().toImage().save(path, "PNG")) {
        std::fprintf(stderr, "korvi-language-pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QString language, error;
    if (!korvi::takeLanguageOption(argc, argv, &language, &error)) {
        std::fprintf(stderr, "korvi-language-pictures: %s\n", qPrintable(error));
        return 2;
    }
    korvi::setRequestedLanguage(language);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: korvi-language-pictures [--lang CODE] LAYOUT.ini OUTPUT_DIR\n");
        return 2;
    }
    const QString out = args[2];
    QDir().mkpath(out);
    int status = 0;
    {
        const std::unique_ptr<korvi::MapWindow> window = korvi::createMainWindow();
        korvi::RunFeatureOptions options;
        options.layout = QFileInfo(args[1]).absoluteFilePath();
        const korvi::RunFeatures features = korvi::addRunFeatures(*window, std::move(options));
        window->show();
        wait(500);
        // The coverage window over the survey beside the layout.
        features.survey->showCoverageMap();
        wait(800);
        // Its positioning line is worked out on a thread: the picture shows the figures, not
        // "working it out…" (at most 30 s).
        if (auto *accuracy = features.survey->coverageWindow()->findChild<korvi::LocatingAccuracyLabel *>()) {
            for (int i = 0; i < 150 && accuracy->text().endsWith(QChar(0x2026)); ++i)
                wait(200);
        }
        status |= save(features.survey->coverageWindow(), out + QStringLiteral("/coverage-window.png")) ? 0 : 1;
        // The share dialog, shared on this computer only.
        if (!features.share->startShare(QStringLiteral("127.0.0.1"), 0, &error)) {
            std::fprintf(stderr, "korvi-language-pictures: %s\n", qPrintable(error));
            return 1;
        }
        features.share->showDialog();
        wait(500);
        status |= save(features.share->dialog(), out + QStringLiteral("/share-window.png")) ? 0 : 1;
        features.share->stopShare();
    }
    return status;
}
