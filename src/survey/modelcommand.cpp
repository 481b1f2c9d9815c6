/*
 * Prints two reports worked out from a layout and its survey: how well the fitted reader models
 * predict the signal, and where further readers would raise the covered share of the plan. Both
 * take the same path: the arguments are parsed, layout and survey loaded, the model fitted, and
 * the run refused unless every reader has a fit. Problems with the input are thrown as BadInput
 * from wherever they are found and become one error line and exit code 2 in runModelCommand. A
 * table is printed only once all its rows are in, so such an error leaves no half-written table
 * behind.
 */
#include "survey/modelcommand.h"

#include "core/devicerecord.h"
#include "layout/layoutsnapshot.h"
#include "monitor/colourscale.h"
#include "survey/commandtable.h"
#include "survey/coverage.h"
#include "survey/readermodel.h"
#include "survey/suggestreaders.h"
#include "survey/surveyfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace korvi {

namespace {

// Not derived from std::exception, so only the handler in runModelCommand that names this type
// catches it; any other exception passes through.
struct BadInput
{
    QString line;
};

// A NaN or infinite value becomes an empty cell, which is how callers leave out a figure that does
// not exist. With two decimals the cut below is 0.005: -0.004 prints as 0.00, while -0.006 prints
// as -0.01.
QString number(double v, int decimals = 2)
{
    if (!std::isfinite(v))
        return QString();
    // No "-0.00" for a value that rounds to zero.
    if (std::abs(v) < 0.5 * std::pow(10.0, -decimals))
        v = 0;
    return QString::number(v, 'f', decimals);
}

// Rows as CSV or as a table of aligned columns.
class Table
{
public:
    explicit Table(bool csv) : m_csv(csv) {}
    // The header is simply the first row added, so it has to be added before any data.
    void add(const QStringList &row) { m_rows.append(row); }
    void print(FILE *out) const { printCommandTable(out, m_rows, m_csv); }

private:
    bool m_csv;
    QList<QStringList> m_rows;
};

// `readers` and `known` are filled in the same loop from the same devices: the first carries
// positions for the fit, the second only slot and name for matching survey files to this layout.
struct Loaded
{
    LayoutSnapshot layout;
    QList<ModelReader> readers;
    QList<SurveyReader> known;
    QList<SurveyPoint> points;
    QSize plan;
};

// Never returns an empty list: a missing file, a load error and a file without usable points each
// throw. `what` only names the file's role in the message.
QList<SurveyPoint> loadSurvey(const QString &path, const QList<SurveyReader> &known, const char *what)
{
    if (!QFileInfo::exists(path))
        throw BadInput{QObject::tr("no survey: %1 does not exist").arg(path)};
    const SurveyLoad load = loadSurveyFile(path, known);
    if (!load.error.isEmpty())
        throw BadInput{QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, load.error)};
    if (load.points.isEmpty())
        throw BadInput{QObject::tr("%1 %2 has no point of the layout's readers").arg(QLatin1String(what), path)};
    return load.points;
}

Loaded load(const QString &layoutPath, const QString &surveyPath)
{
    Loaded l;
    if (!QFileInfo::exists(layoutPath))
        throw BadInput{QObject::tr("%1 does not exist").arg(layoutPath)};
    QString error;
    const std::optional<LayoutSnapshot> layout = readLayoutSnapshot(layoutPath, CodePage::utf8(), &error);
    if (!layout)
        throw BadInput{error};
    l.layout = *layout;
    for (const DeviceRecord &d : l.layout.devices) {
        // A reader stands at its marker's centre.
        l.readers.append({d.UnitNo, d.DeviceName,
                          QPointF(d.SavedLeft + kMarkerSize / 2.0, d.SavedTop + kMarkerSize / 2.0)});
        l.known.append({d.UnitNo, d.DeviceName});
    }
    if (l.readers.isEmpty())
        throw BadInput{QObject::tr("%1 has no readers").arg(layoutPath)};
    // An explicit --survey path wins; otherwise the choice is made from the layout's path and its
    // readers, so `known` must be filled by now.
    QString path = surveyPath;
    if (path.isEmpty())
        path = chooseSurveyFile(layoutPath, l.known).path;
    l.points = loadSurvey(path, l.known, "survey");

    // A relative picture name is looked for beside the layout first, then beside the program. Only
    // the picture's size is wanted; an unreadable picture gives an invalid size and falls through
    // to the box below.
    if (!l.layout.pictureName.isEmpty()) {
        const QFileInfo pic(l.layout.pictureName);
        QString file = pic.isAbsolute() ? pic.filePath() : QFileInfo(layoutPath).dir().filePath(l.layout.pictureName);
        if (!QFileInfo::exists(file))
            file = QDir(QCoreApplication::applicationDirPath()).filePath(l.layout.pictureName);
        l.plan = QImageReader(file).size();
    }
    if (!l.plan.isValid() || l.plan.isEmpty()) {
        // No plan picture: the points and readers with a margin.
        QRectF box;
        // Each place goes in as a 1 by 1 rectangle because uniting a QRectF with one of zero width
        // and height ignores it, and a bare point would be lost.
        for (const SurveyPoint &p : l.points)
            box |= QRectF(QPointF(p.pos), QSizeF(1, 1));
        for (const ModelReader &r : l.readers)
            box |= QRectF(r.position, QSizeF(1, 1));
        // The size runs from the plan's origin, not from the box's left edge, so coordinates stay
        // plan pixels. A rightmost place at x = 800 gives a right edge of 801 and a width of 861.
        l.plan = QSize(int(std::ceil(box.right())) + 60, int(std::ceil(box.bottom())) + 60);
    }
    return l;
}

// Every reader must have enough points to be fitted; which do not is bad input.
void requireFitted(const ReaderModel &model)
{
    // Collects every reader that failed before throwing, so one run names them all.
    QStringList short_;
    for (const ReaderFit &f : model.readers()) {
        if (!f.valid())
            short_ << QStringLiteral("%1 \"%2\" (%3)").arg(f.reader.slot).arg(f.reader.name, f.error());
    }
    if (!short_.isEmpty())
        throw BadInput{QObject::tr("too few points to fit reader %1").arg(short_.join(", reader "))};
}

// A prediction can fall outside the reading scale, so it is clamped before rounding: 260.3 is
// looked up as 255, and 140.5 as 141.
QString bandOf(double value)
{
    return QString::fromLatin1(kSignalBands[size_t(signalBandIndex(int(std::lround(std::clamp(value, 0.0, 255.0)))))].caption);
}

struct Args
{
    QString mode, layout, survey, points, area = QStringLiteral("surveyed");
    // -1 stands for not given: surveyModel then falls back to its own default, while
    // --suggest-readers refuses to run.
    int threshold = -1;
    int count = 0;
    double share = 95;
    bool csv = false;
};

Args parse(const QStringList &arguments)
{
    Args a;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // Moves `i` on to the value it returns, so afterwards arguments[i] is the value and
        // arguments[i - 1] the option. The bad value message below relies on that.
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                throw BadInput{QObject::tr("%1 needs a value").arg(arg)};
            return arguments[++i];
        };
        bool ok = true;
        if (arg == "--survey-model" || arg == "--suggest-readers") {
            if (!a.mode.isEmpty())
                throw BadInput{QObject::tr("give one of --survey-model and --suggest-readers")};
            a.mode = arg;
            a.layout = value();
        } else if (arg == "--survey") {
            a.survey = value();
        } else if (arg == "--points") {
            a.points = value();
        } else if (arg == "--threshold") {
            a.threshold = value().toInt(&ok);
            // The earlier `ok` must be kept: toInt gives 0 for text such as "abc", which is inside
            // the range and would otherwise pass as a threshold of 0.
            ok = ok && a.threshold >= 0 && a.threshold <= 255;
        } else if (arg == "--count") {
            a.count = value().toInt(&ok);
            ok = ok && a.count >= 1 && a.count <= 100;
        } else if (arg == "--share") {
            a.share = value().toDouble(&ok);
            ok = ok && a.share > 0 && a.share <= 100;
        } else if (arg == "--area") {
            a.area = value();
            ok = a.area == "surveyed" || a.area == "plan";
        } else if (arg == "--csv") {
            a.csv = true;
        } else {
            throw BadInput{QObject::tr("unknown option \"%1\" for %2").arg(arg, a.mode.isEmpty() ? "the model" : a.mode)};
        }
        if (!ok)
            throw BadInput{QObject::tr("bad value \"%1\" for %2 (--threshold 0..255, --count 1..100, "
                                          "--share 1..100, --area surveyed|plan)")
                               .arg(arguments[i], arguments[i - 1])};
    }
    // Checked after the loop because the options may come in any order.
    if (a.mode == "--suggest-readers" && a.threshold < 0)
        throw BadInput{QObject::tr("--suggest-readers needs --threshold VALUE")};
    if (a.mode == "--suggest-readers" && !a.points.isEmpty())
        throw BadInput{QObject::tr("--points goes with --survey-model")};
    return a;
}

ModelOptions modelOptions(const Loaded &l)
{
    ModelOptions o;
    o.pixelsPerMetre = l.layout.pixelsPerMetre;
    return o;
}

int surveyModel(const Args &a, FILE *out)
{
    const Loaded l = load(a.layout, a.survey);
    const ReaderModel model = ReaderModel::fit(l.readers, l.points, modelOptions(l));
    requireFitted(model);
    // The threshold is moved to the lower bound of its band, as suggest does too, so both reports
    // judge against a band edge.
    const int threshold = bandLowerBound(thresholdBandFor(a.threshold < 0 ? 141 : a.threshold));
    const double ppm = l.layout.pixelsPerMetre;
    Table table(a.csv);

    if (!a.points.isEmpty()) {
        // A validation walk: predicted only, never fitted.
        const QList<SurveyPoint> other = loadSurvey(a.points, l.known, "points");
        table.add({"point", "x", "y", "slot", "reader", "measured", "predicted", "band_measured", "band_predicted"});
        std::vector<std::pair<double, double>> pairs;
        int inBand = 0; // heard readings predicted heard and in their measured band
        for (const SurveyPoint &p : other) {
            for (const SurveyReading &r : p.readings) {
                const ReaderFit *fit = model.reader(r.slot);
                const ModelPrediction pred = fit->predict(QPointF(p.pos));
                const double measured = r.heard() ? r.measured(SurveyMeasure::Mean) : NAN;
                if (r.heard()) {
                    // Only heard readings are scored. One that the model predicts as silent still
                    // counts in the rms through its predicted value, but can never count as in
                    // band.
                    pairs.push_back({measured, pred.value});
                    inBand += pred.heard && bandOf(pred.value) == bandOf(measured);
                }
                table.add({QString::number(p.number), QString::number(p.pos.x()), QString::number(p.pos.y()),
                           QString::number(r.slot), r.reader, number(measured), pred.heard ? number(pred.value) : QString(),
                           r.heard() ? bandOf(measured) : QString(), pred.heard ? bandOf(pred.value) : QString()});
            }
        }
        const HonestyFigures h = honestyOf(pairs, threshold);
        // This last row does not follow the header: after "all" it holds name and value pairs
        // spread over the same nine columns. With 45 of 60 heard readings in band it shows
        // band_right 0.750; with none heard the share is NaN and the cell stays empty.
        table.add({"all", "rms", number(h.rms), "band_right",
                   number(h.heldOut ? double(inBand) / h.heldOut : NAN, 3), "threshold_right", number(h.thresholdRight, 3),
                   "heard", QString::number(h.heldOut)});
        table.print(out);
        return 0;
    }

    table.add({"slot", "reader", "heard", "not_heard", "offset", "slope", "floor", "deviation",
               ppm > 0 ? "length_m" : "length_px", "loo_rms", "loo_bias", "band_right", "threshold_right"});
    std::vector<std::pair<double, double>> all;
    int heard = 0, notHeard = 0;
    for (const ReaderFit &f : model.readers()) {
        const std::vector<std::pair<double, double>> pairs = model.heldOutPairs(f.reader.slot);
        // The pairs are pooled rather than the readers' figures averaged, so a reader with 90
        // pairs weighs nine times one with 10 in the total row.
        all.insert(all.end(), pairs.begin(), pairs.end());
        const HonestyFigures h = honestyOf(pairs, threshold);
        heard += f.heardCount;
        notHeard += f.notHeardCount;
        // The length follows the unit in its column name: 90 pixels at 30 pixels per metre prints
        // 3.0, and without a scale 90.0. A length that is not positive prints as a dash.
        table.add({QString::number(f.reader.slot), f.reader.name, QString::number(f.heardCount),
                   QString::number(f.notHeardCount), number(f.offset), number(f.slope), number(f.floor),
                   number(f.lawDeviation), f.length > 0 ? number(ppm > 0 ? f.length / ppm : f.length, 1) : QString("-"),
                   number(h.rms), number(h.bias), number(h.bandRight, 3), number(h.thresholdRight, 3)});
    }
    const HonestyFigures h = honestyOf(all, threshold);
    table.add({"all", "all readers", QString::number(heard), QString::number(notHeard), "", "", "", "", "",
               number(h.rms), number(h.bias), number(h.bandRight, 3), number(h.thresholdRight, 3)});
    table.print(out);
    return 0;
}

int suggest(const Args &a, FILE *out)
{
    const Loaded l = load(a.layout, a.survey);
    const ReaderModel model = ReaderModel::fit(l.readers, l.points, modelOptions(l));
    requireFitted(model);
    const double ppm = l.layout.pixelsPerMetre;
    SuggestOptions o;
    o.threshold = bandLowerBound(thresholdBandFor(a.threshold));
    o.wholePlan = a.area == "plan";
    o.reach = coverageReachPixels(ppm, kDefaultReachMetres);
    o.plan = l.plan;
    o.count = a.count;
    // The command line and the table speak in percent, the search in fractions: 95 goes in as
    // 0.95, and the shares are multiplied by 100 on the way out.
    o.requiredShare = a.share / 100;
    const Suggestion s = suggestReaders(model, l.points, o);
    if (!s.error.isEmpty())
        throw BadInput{s.error};
    Table table(a.csv);
    table.add({"proposal", "x", "y", "x_m", "y_m", "share_after"});
    table.add({"before", "", "", "", "", number(100 * s.shareBefore, 1)});
    for (qsizetype i = 0; i < s.positions.size(); ++i) {
        // Whole plan pixels, as a marker is placed, and the metres of that place.
        const QPointF p(qRound(s.positions[i].x()), qRound(s.positions[i].y()));
        // The metres come from the rounded pixels, so both describe one place: x = 412.6 prints as
        // 413, and at 30 pixels per metre as 13.77, not 13.75.
        table.add({QString::number(i + 1), QString::number(qRound(p.x())), QString::number(qRound(p.y())),
                   ppm > 0 ? number(p.x() / ppm) : QString(), ppm > 0 ? number(p.y() / ppm) : QString(),
                   number(100 * s.shareAfterEach[i], 1)});
    }
    table.add({"after", "", "", "", "", number(100 * s.shareAfter, 1)});
    table.print(out);
    return 0;
}

} // namespace

bool isModelCommand(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--survey-model")) || arguments.contains(QStringLiteral("--suggest-readers"));
}

// Meant to be called once isModelCommand has said yes: parse does not insist on a mode, and
// anything but --survey-model goes to suggest. Returns 0 after printing a table to `out`, or 2
// after one line on `err`.
int runModelCommand(const QStringList &arguments, FILE *out, FILE *err)
{
    try {
        const Args a = parse(arguments);
        return a.mode == "--survey-model" ? surveyModel(a, out) : suggest(a, out);
    } catch (const BadInput &bad) {
        std::fprintf(err, "korvi-signal-test: %s\n", bad.line.toUtf8().constData());
        return 2;
    }
}

} // namespace korvi
