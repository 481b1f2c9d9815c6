// korvi-survey-pictures: draws the README's pictures of a survey from two survey files of one
// layout (scripts/survey-picture.sh makes them with the simulator's walker): the later survey as a
// walked route over its coverage map, the difference of the two, and the survey report as PDF.
#include "core/devicerecord.h"
#include "layout/layoutsnapshot.h"
#include "core/language.h"
#include "survey/coveragepicture.h"
#include "survey/surveyfile.h"
#include "survey/surveyreport.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

using namespace korvi;

namespace {

// Returns 1 so that main can end with `return fail(...)`: the text goes to stderr and the 1
// becomes the exit status.
int fail(const QString &text)
{
    std::fprintf(stderr, "korvi-survey-pictures: %s\n", qPrintable(text));
    return 1;
}

// Writes `error` only when something is wrong and never clears it, so main can load both files and
// check once; if both fail, the second text stands. A missing or empty file gives no load error,
// only an empty list, and is reported here as holding no points.
QList<SurveyPoint> load(const QString &path, const QList<SurveyReader> &readers, QString *error)
{
    const SurveyLoad loaded = loadSurveyFile(path, readers);
    if (!loaded.error.isEmpty())
        *error = loaded.error;
    else if (loaded.points.isEmpty())
        *error = QStringLiteral("%1 holds no points of the layout's readers").arg(path);
    return loaded.points;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the QGuiApplication below, which picks its platform plugin when
    // constructed. "offscreen" lets the pictures be drawn without a display; a value already set
    // in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The report in the language of the locale (LANG=zh_TW.UTF-8: Traditional Chinese), as the
    // program writes it.
    korvi::setRequestedLanguage(QString());
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName("korvi-survey-pictures");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Draws pictures of a survey: AFTER's points as one walked route over its coverage map\n"
        "(route.png), the difference AFTER minus BEFORE (difference.png), and the survey report of\n"
        "AFTER (report.pdf), all into OUTDIR.");
    parser.addHelpOption();
    const QCommandLineOption scaleOption("pixels-per-metre", "Scale of the floor plan (default: none).", "PX",
                                         "0");
    parser.addOption(scaleOption);
    parser.addPositionalArgument("layout", "The layout both surveys belong to.");
    parser.addPositionalArgument("before", "The earlier survey file.");
    parser.addPositionalArgument("after", "The later survey file.");
    parser.addPositionalArgument("outdir", "Folder for the pictures.");
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    // showHelp prints the usage and ends the process with status 1, so past this check args[0] to
    // args[3] exist.
    if (args.size() != 4)
        parser.showHelp(1);
    const QString layoutPath = args[0];
    const QDir out(args[3]);

    QString error;
    const std::optional<LayoutSnapshot> layout = readLayoutSnapshot(layoutPath, CodePage::utf8(), &error);
    if (!layout)
        return fail(error);
    // Survey rows are matched against these pairs of slot and name: a reader renamed in the layout
    // since a survey loses its rows in the load.
    QList<SurveyReader> readers;
    QList<CoverageReaderMark> marks;
    for (const DeviceRecord &d : layout->devices) {
        readers.append({d.UnitNo, d.DeviceName});
        // The saved position is the marker's top left corner; half the marker's size moves it to
        // the centre.
        marks.append({d.UnitNo, d.DeviceName, QPoint(d.SavedLeft + kMarkerSize / 2, d.SavedTop + kMarkerSize / 2)});
    }
    QList<SurveyPoint> before = load(args[1], readers, &error);
    QList<SurveyPoint> after = load(args[2], readers, &error);
    if (!error.isEmpty())
        return fail(error);
    // The walker took the later survey's points one after another: one walked route.
    for (SurveyPoint &p : after)
        p.route = 1;

    QImage plan;
    // The picture's name is resolved against the layout's folder, not the working directory. If
    // loading fails, `plan` stays null, as for a layout without a picture.
    if (!layout->pictureName.isEmpty())
        plan.load(QFileInfo(layoutPath).dir().filePath(layout->pictureName));
    // Survey positions are pixels of the plan, so the plan's own size is the area to cover; 800 by
    // 600 stands in when there is none.
    const QSize area = plan.isNull() ? QSize(800, 600) : plan.size();
    const double pixelsPerMetre = parser.value(scaleOption).toDouble();
    CoverageOptions options;
    options.reach = coverageReachPixels(pixelsPerMetre, kDefaultReachMetres);
    options.measure = SurveyMeasure::Mean;
    const QString site = QFileInfo(layoutPath).fileName();
    // Taken once, so both pictures and the report carry the same time.
    const QDateTime date = QDateTime::currentDateTime();

    // Takes the scene by value and returns the completed copy; plan, marks and scale are captured
    // by reference, so they must be filled before the first call.
    auto dress = [&](CoverageScene scene) {
        scene.plan = plan;
        scene.readers = marks;
        scene.pixelsPerMetre = pixelsPerMetre;
        return scene;
    };
    // Slots in a survey file start at 1, so the 0 names no single reader; it goes with the
    // caption's "all readers (best)".
    const CoverageScene route = dress(makeCoverageScene(after, 0, area, options));
    if (!exportCoveragePicture(out.filePath("route.png"), route, {site, "all readers (best)", date, {}}, &error))
        return fail(error);
    // The order matters: the later survey comes first, to agree with the caption "after minus
    // before" and with the better and worse shares printed at the end.
    const CoverageScene difference = dress(makeDifferenceScene(after, before, 0, area, options));
    const CoverageCaption caption{site, "all readers (best)", date,
                                  QStringLiteral("after minus before")};
    // A failure here leaves the route.png already written in the folder.
    if (!exportCoveragePicture(out.filePath("difference.png"), difference, caption, &error))
        return fail(error);

    SurveyReportInput in;
    // Drops only the last suffix: "flat.v2.ini" gives "flat.v2".
    in.site = QFileInfo(layoutPath).completeBaseName();
    in.layoutFile = QFileInfo(layoutPath).fileName();
    in.date = date;
    in.tag1 = layout->tag1;
    in.tag2 = layout->tag2;
    in.surveyor = QStringLiteral("Demo surveyor");
    in.customer = QStringLiteral("Demo flat");
    in.plan = plan;
    in.area = area;
    in.pixelsPerMetre = pixelsPerMetre;
    in.options = options;
    // These points carry route 1 as set above, not the route numbers in the file.
    in.points = after;
    in.readers = marks;
    in.readerTableTitle = QObject::tr("Readers of the layout");
    in.readerTableHeader = {QObject::tr("Slot"), QObject::tr("Name"), QObject::tr("Position")};
    // Cells follow the header's order of slot, name and position. The position is the saved
    // corner, so it differs from the mark's centre by half a marker.
    for (const DeviceRecord &d : layout->devices)
        in.readerTableRows.append({QString::number(d.UnitNo), d.DeviceName,
                                   QStringLiteral("%1, %2").arg(d.SavedLeft).arg(d.SavedTop)});
    if (!writeSurveyReport(out.filePath("report.pdf"), in, &error))
        return fail(error);
    const ChangeSummary change = difference.change;
    // The shares are fractions: 0.125 prints as 12.5 %.
    std::printf("better by more than one band: %.1f %%, worse: %.1f %% of the area surveyed in both\n",
                100 * change.betterShare(), 100 * change.worseShare());
    return 0;
}
