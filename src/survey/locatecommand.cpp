/*
 * Turns a command line into a table of located survey points. runLocateCommand() parses the
 * arguments, hands them to locate() and turns a BadInput thrown on the way into one line on `err`.
 * locate() reads the layout, refuses one whose readers lack a place, then either holds out each
 * survey point in turn or locates the points of a second file. The table is printed last, after
 * the checks, so refused input writes nothing to `out`.
 */
#include "survey/locatecommand.h"

#include "layout/inidocument.h"
#include "layout/layoutcodec.h"
#include "layout/layoutsnapshot.h"
#include "survey/commandtable.h"
#include "survey/locator.h"
#include "survey/surveyfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace korvi {

namespace {

// Thrown by the helpers below and caught in runLocateCommand(), so a check deep in a helper ends
// the command without error codes being passed back.
struct BadInput
{
    QString line;
};

// A value that is not finite becomes an empty cell: that is how the NaN error of a point without
// an estimate shows in the table.
QString number(double v, int decimals = 2)
{
    if (!std::isfinite(v))
        return QString();
    return QString::number(v, 'f', decimals);
}

struct Args
{
    QString layout, survey, points;
    bool csv = false;
};

Args parse(const QStringList &arguments)
{
    Args a;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // Moves the loop's own index on to the file name, so the loop does not read it as an
        // option. A next argument starting with "--" counts as missing: `--survey --csv` is
        // refused instead of taking "--csv" as the file.
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith("--"))
                throw BadInput{QObject::tr("%1 needs a file").arg(arg)};
            return arguments[++i];
        };
        if (arg == "--locate")
            a.layout = value();
        else if (arg == "--survey")
            a.survey = value();
        else if (arg == "--points")
            a.points = value();
        else if (arg == "--csv")
            a.csv = true;
        else
            throw BadInput{QObject::tr("unknown option \"%1\" for --locate").arg(arg)};
    }
    return a;
}

// Readers whose section has no Top or no Left: the window puts them somewhere, but nobody
// placed them, so no position can come from them.
QStringList readersWithoutPlaces(const QString &path)
{
    IniDocument document;
    // An empty list also means "could not be read" here; locate() calls this after the layout has
    // been read successfully.
    if (!document.load(path))
        return {};
    QStringList unplaced;
    int slot = 0;
    for (int number = 1; number <= kMaxSlot; ++number) {
        const QString section = deviceSectionName(number);
        const QString name = document.readString(section, kNameKey);
        // Only sections with both a name and a communication entry take a slot. With sections 1
        // and 3 filled and 2 empty, section 3 is reported as slot 2.
        if (name.isEmpty() || document.readString(section, kCommunicationKey).isEmpty())
            continue;
        ++slot;
        if (!document.hasKey(section, kTopKey) || !document.hasKey(section, kLeftKey))
            unplaced << QStringLiteral("%1 \"%2\"").arg(slot).arg(name);
    }
    return unplaced;
}

// The returned list has at least one point, as each way to end up without points throws. `what` is
// the word that names the file in those messages.
QList<SurveyPoint> loadSurvey(const QString &path, const QList<SurveyReader> &known, const char *what)
{
    if (!QFileInfo::exists(path))
        throw BadInput{QObject::tr("no %1: %2 does not exist").arg(QLatin1String(what), path)};
    const SurveyLoad load = loadSurveyFile(path, known);
    if (!load.error.isEmpty())
        throw BadInput{QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, load.error)};
    if (load.points.isEmpty())
        throw BadInput{QObject::tr("%1 %2 has no point of the layout's readers").arg(QLatin1String(what), path)};
    return load.points;
}

int locate(const Args &a, FILE *out, FILE *err)
{
    if (a.layout.isEmpty())
        throw BadInput{QObject::tr("--locate needs a layout file")};
    if (!QFileInfo::exists(a.layout))
        throw BadInput{QObject::tr("%1 does not exist").arg(a.layout)};
    QString error;
    std::optional<LayoutSnapshot> layout = readLayoutSnapshot(a.layout, CodePage::utf8(), &error);
    if (!layout)
        throw BadInput{error};
    if (layout->devices.isEmpty())
        throw BadInput{QObject::tr("%1 has no readers").arg(a.layout)};
    if (const QStringList unplaced = readersWithoutPlaces(a.layout); !unplaced.isEmpty())
        throw BadInput{QObject::tr("readers without a place on the plan (no Top or Left): %1").arg(unplaced.join(", "))};
    // A relative picture name is resolved against the layout's folder, not the working directory.
    // If the picture cannot be read, the size is invalid and the search area is not clipped to it.
    if (!layout->pictureName.isEmpty()) {
        const QFileInfo pic(layout->pictureName);
        const QString file = pic.isAbsolute() ? pic.filePath() : QFileInfo(a.layout).dir().filePath(layout->pictureName);
        layout->pictureSize = QImageReader(file).size();
    }
    QList<SurveyReader> known;
    for (const DeviceRecord &d : layout->devices)
        known.append({d.UnitNo, d.DeviceName});
    // The note goes to `err`, so the table on `out` stays free of other text.
    const bool metres = layout->hasPlanScale();
    if (!metres)
        std::fprintf(err, "korvi-signal-test: %s has no plan scale: errors are in pixels\n", qPrintable(a.layout));

    QString surveyPath = a.survey;
    if (surveyPath.isEmpty())
        surveyPath = chooseSurveyFile(a.layout, known).path;
    std::vector<LocatedPoint> located;
    if (a.points.isEmpty()) {
        const QList<SurveyPoint> survey = loadSurvey(surveyPath, known, "survey");
        // The survey's own size as the maximum makes every point be held out, not an evenly spaced
        // selection.
        located = leaveOneOutLocated(*layout, survey, int(survey.size()));
    } else {
        const QList<SurveyPoint> walk = loadSurvey(a.points, known, "points");
        QList<SurveyPoint> survey;
        // A survey named by the user must exist, so a missing one fails in loadSurvey(). One that
        // was merely chosen for the layout may be absent; `survey` then stays empty and
        // locateWalk() works without a fitted model.
        if (!a.survey.isEmpty() || QFileInfo::exists(surveyPath))
            survey = loadSurvey(surveyPath, known, "survey");
        else
            std::fprintf(err, "korvi-signal-test: no survey of %s: located from the readers' places alone\n",
                         qPrintable(a.layout));
        located = locateWalk(*layout, survey, walk);
    }

    const LocatingAccuracy accuracy = accuracyOf(located, metres);
    // Only points with a finite error are counted, so zero means that no point got an estimate.
    if (accuracy.points == 0)
        throw BadInput{QObject::tr("no point of %1 was heard by any reader")
                           .arg(a.points.isEmpty() ? surveyPath : a.points)};
    QList<QStringList> rows{{"point", "x", "y", "est_x", "est_y", "error"}};
    for (const LocatedPoint &p : located) {
        if (!p.estimate.valid) {
            std::fprintf(err, "korvi-signal-test: %s\n",
                         qPrintable(QObject::tr("point %1: %2").arg(p.number).arg(tagPositionReasonText(p.estimate.reason))));
        }
        // Positions are rounded plan pixels, but the error comes from the unrounded ones and is in
        // metres when there is a scale: 70 pixels off at 50 pixels per metre gives 1.40.
        rows.append({QString::number(p.number), QString::number(qRound(p.truth.x())), QString::number(qRound(p.truth.y())),
                     p.estimate.valid ? QString::number(qRound(p.estimate.pos.x())) : QString(),
                     p.estimate.valid ? QString::number(qRound(p.estimate.pos.y())) : QString(), number(p.error)});
    }
    // The last row puts the summary into the same six columns: the median stands under y, the 90th
    // percentile under est_y and the unit under error. Whoever reads the CSV has to treat it apart
    // from the points.
    rows.append({"all", "median", number(accuracy.points ? accuracy.median : NAN), "p90",
                 number(accuracy.points ? accuracy.p90 : NAN), metres ? "m" : "px"});
    printCommandTable(out, rows, a.csv);
    return 0;
}

} // namespace

bool isLocateCommand(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--locate"));
}

int runLocateCommand(const QStringList &arguments, FILE *out, FILE *err)
{
    try {
        return locate(parse(arguments), out, err);
    } catch (const BadInput &bad) {
        std::fprintf(err, "korvi-signal-test: %s\n", bad.line.toUtf8().constData());
        return 2;
    }
}

} // namespace korvi
