// korvi-predicted-picture: draws the README's picture of the predicted coverage of a survey (the
// best reader over the whole plan, shaded where unsure) with readers suggested for a threshold.
// scripts/predicted-picture.sh makes it from a walk of the demo flat through the simulator.
#include "core/devicerecord.h"
#include "layout/layoutsnapshot.h"
#include "survey/predictedmap.h"
#include "survey/predictedpicture.h"
#include "survey/suggestreaders.h"
#include "survey/surveyfile.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

using namespace korvi;

// Works in one pass: layout, survey, model, map, optional suggestion, picture. The failures
// checked here go to stderr and return 1, while the suggested positions and shares go to stdout.
int main(int argc, char *argv[])
{
    // Qt picks its platform when the application object is built, so this has to come first. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("korvi-predicted-picture");
    QCommandLineParser parser;
    parser.setApplicationDescription("Draws the predicted coverage of SURVEY (best reader, whole plan) with\n"
                                     "--count readers suggested for --threshold over the surveyed area, as OUT.png.");
    parser.addHelpOption();
    const QCommandLineOption thresholdOption("threshold", "Lowest value counted as covered (default 181).", "VALUE", "181");
    const QCommandLineOption countOption("count", "Readers to suggest (default 1; 0 for none).", "N", "1");
    parser.addOptions({thresholdOption, countOption});
    parser.addPositionalArgument("layout", "The layout.");
    parser.addPositionalArgument("survey", "Its survey file.");
    parser.addPositionalArgument("out", "The picture to write.");
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "korvi-predicted-picture: give LAYOUT SURVEY OUT.png\n");
        return 1;
    }
    QString error;
    const std::optional<LayoutSnapshot> layout = readLayoutSnapshot(args[0], CodePage::utf8(), &error);
    if (!layout) {
        std::fprintf(stderr, "korvi-predicted-picture: %s\n", qPrintable(error));
        return 1;
    }
    QList<ModelReader> readers;
    QList<SurveyReader> known;
    QList<CoverageReaderMark> marks;
    // The same devices feed three lists under the same UnitNo: the model's readers, the names the
    // survey is read against, and the marks to draw. Saved positions are the marker's top left
    // corner, hence the half marker added to get the centre.
    for (const DeviceRecord &d : layout->devices) {
        const QPoint centre(d.SavedLeft + kMarkerSize / 2, d.SavedTop + kMarkerSize / 2);
        readers.append({d.UnitNo, d.DeviceName, QPointF(centre)});
        known.append({d.UnitNo, d.DeviceName});
        marks.append({d.UnitNo, d.DeviceName, centre});
    }
    const SurveyLoad load = loadSurveyFile(args[1], known);
    if (!load.error.isEmpty() || load.points.isEmpty()) {
        std::fprintf(stderr, "korvi-predicted-picture: %s has no points\n", qPrintable(args[1]));
        return 1;
    }
    QImage plan;
    // The picture's name is resolved against the layout's folder, not the working directory.
    if (!layout->pictureName.isEmpty())
        plan.load(QFileInfo(args[0]).dir().filePath(layout->pictureName));
    // Without a picture, or when it fails to load, the prediction still needs an area to cover, so
    // 800 by 600 stands in.
    const QSize area = plan.isNull() ? QSize(800, 600) : plan.size();
    ModelOptions options;
    options.pixelsPerMetre = layout->pixelsPerMetre;
    const ReaderModel model = ReaderModel::fit(readers, load.points, options);
    const int thresholdBand = thresholdBandFor(parser.value(thresholdOption).toInt());
    PredictedMap map(model, area);
    QString caption = QStringLiteral("predicted, best");
    // Text that is not a number gives 0 here, which skips the suggestion just as --count 0 does.
    if (const int count = parser.value(countOption).toInt(); count > 0) {
        SuggestOptions so;
        // The suggestion aims at the lower bound of the band, not at the number typed, so its
        // shares match the band that the scene is drawn with and the text printed below.
        so.threshold = bandLowerBound(thresholdBand);
        so.reach = coverageReachPixels(layout->pixelsPerMetre, kDefaultReachMetres);
        so.plan = area;
        so.count = count;
        const Suggestion s = suggestReaders(model, load.points, so);
        for (const QPointF &at : s.positions) {
            // With no reader to copy given, each proposal takes the median fitted reader's law.
            map.addProposed(at);
            std::printf("suggested reader at %.0f,%.0f\n", at.x(), at.y());
        }
        std::printf("covered share of the surveyed area at %s: %.1f %% before, %.1f %% after\n",
                    qPrintable(thresholdText(thresholdBand)), 100 * s.shareBefore, 100 * s.shareAfter);
        caption += QStringLiteral(", +%1 proposed").arg(s.positions.size());
    }
    PredictedScene scene = makePredictedScene(map, 0, load.points, marks, thresholdBand);
    // makePredictedScene fills in neither the plan picture nor the scale, so both are set before
    // the export.
    scene.coverage.plan = plan;
    scene.coverage.pixelsPerMetre = layout->pixelsPerMetre;
    if (!exportPredictedPicture(args[2], scene,
                                {QFileInfo(args[0]).fileName(), caption, QDateTime::currentDateTime(), QString()},
                                &error)) {
        std::fprintf(stderr, "korvi-predicted-picture: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
