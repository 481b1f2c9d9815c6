/*
 * Turns a survey's plain values into a PDF in three steps: figures and map scenes are worked out,
 * the pages are drawn into memory, and the finished bytes go to disk. buildSurveyReport may
 * coarsen the map cells, then computes the grids in one call and takes both the scenes and the
 * hole figures from them, so the numbers printed above a map belong to what it shows.
 * surveyReportPdf pairs reader scenes with reader figures by index, so the two lists must keep the
 * same order and length. Without a positive scale, lengths, areas and positions come out in
 * picture pixels.
 */
#include "survey/surveyreport.h"

#include "layout/atomicfile.h"
#include "survey/planscale.h"
#include "survey/locatingerrorpicture.h"
#include "survey/reportpages.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QLineF>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace korvi {

namespace {

constexpr double kMaxReportCells = 250000; // per map

// The point count uses the same measure as the grid, and the holes are taken from the scene's own
// grid and threshold, so the scene has to be filled in before this is called.
ReportMapFigures mapFigures(const CoverageScene &scene, const QList<SurveyPoint> &points, int slot,
                            const QString &name, const CoverageOptions &options)
{
    ReportMapFigures figures;
    figures.slot = slot;
    figures.name = name;
    figures.measuredPoints = int(coverageSamples(points, slot, options.measure).size());
    figures.holes = summariseHoles(scene.grid, scene.thresholdBand);
    return figures;
}

// Takes a share from 0 to 1, not a percentage: 0.1234 gives "12.3 %".
QString percent(double share)
{
    return QStringLiteral("%1 %").arg(QString::number(100 * share, 'f', 1));
}

QString measureText(SurveyMeasure measure)
{
    switch (measure) {
    case SurveyMeasure::Mean:
        return QObject::tr("mean of each point's window");
    case SurveyMeasure::Lowest:
        return QObject::tr("lowest of each point's window");
    // Newest leaves the switch and shares the last return, which also gives a value outside the
    // enum a text.
    case SurveyMeasure::Newest:
        break;
    }
    return QObject::tr("newest of each point's window");
}

// Pages of an A4 portrait PDF filled from the top: lines of text, tables that go on over as
// many pages as they need, and pictures scaled into the page.

QString pointPosText(QPoint pos, double pixelsPerMetre)
{
    // With 50 pixels per metre, x = 260 gives 260 / 50 = "5.20". Without a scale the whole pixel
    // numbers are shown as they are.
    if (pixelsPerMetre > 0)
        return QStringLiteral("%1, %2 m")
            .arg(QString::number(pos.x() / pixelsPerMetre, 'f', 2), QString::number(pos.y() / pixelsPerMetre, 'f', 2));
    return QObject::tr("%1, %2 px").arg(pos.x()).arg(pos.y());
}

void writeMapPage(ReportPages &out, const SurveyReport &report, const CoverageScene &scene,
                  const ReportMapFigures &figures)
{
    const SurveyReportInput &in = report.input;
    out.heading(figures.slot == 0 ? QObject::tr("Coverage: all readers (best)")
                                  : QObject::tr("Coverage: reader %1 (slot %2)").arg(figures.name).arg(figures.slot));
    // One arg call fills all four markers together, so the percent sign inside an inserted text is
    // never taken for a marker of its own.
    out.line(QObject::tr("Below %1: %2 of the surveyed area (%3 of %4)")
                 .arg(thresholdText(in.thresholdBand), percent(figures.holes.holeShare()),
                      reportAreaText(figures.holes.holeArea, in.pixelsPerMetre),
                      reportAreaText(figures.holes.surveyedArea, in.pixelsPerMetre)));
    out.line(QObject::tr("Measured at %1 of %2 points and route samples").arg(figures.measuredPoints).arg(in.points.size()));
    out.space(0.5);
    out.map(scene);
}

} // namespace

double routeLengthPixels(const QList<SurveyPoint> &points)
{
    // Each route's samples by number; the list may hold them in any order.
    QMap<int, QMap<int, QPointF>> routes;
    for (const SurveyPoint &p : points) {
        // A route number above zero marks a walked sample. If two samples of a route share a
        // number, the later one in the list replaces the earlier.
        if (p.route > 0)
            routes[p.route].insert(p.number, QPointF(p.pos));
    }
    double length = 0;
    for (const QMap<int, QPointF> &route : std::as_const(routes)) {
        // QMap hands its values out in key order, so neighbours here are consecutive sample
        // numbers. Samples at (0,0), (30,40) and (30,100) add 50 + 60 = 110; a route with a single
        // sample adds nothing.
        const QList<QPointF> samples = route.values();
        for (qsizetype i = 1; i < samples.size(); ++i)
            length += QLineF(samples[i - 1], samples[i]).length();
    }
    return length;
}

QString reportLengthText(double pixels, double pixelsPerMetre)
{
    if (pixelsPerMetre > 0)
        return QStringLiteral("%1 m").arg(QString::number(pixels / pixelsPerMetre, 'f', 1));
    return QObject::tr("%1 px").arg(QString::number(pixels, 'f', 0));
}

QString reportAreaText(double squarePixels, double pixelsPerMetre)
{
    // An area needs the scale squared: 5000 square pixels at 50 pixels per metre are 5000 / 2500 =
    // 2.0 m².
    if (pixelsPerMetre > 0)
        return QStringLiteral("%1 m²").arg(QString::number(squarePixels / (pixelsPerMetre * pixelsPerMetre), 'f', 1));
    return QObject::tr("%1 px²").arg(QString::number(squarePixels, 'f', 0));
}

SurveyReport buildSurveyReport(SurveyReportInput input)
{
    SurveyReport report;
    // The input is moved in before anything else, because the references below point into the
    // report's own copy. The cell size may be changed there, and the caller's values stay as they
    // were.
    report.input = std::move(input);
    // A map of a huge plan gets coarser cells, so the report's hundred maps stay a few hundred
    // thousand cells each: a printed page shows no finer detail anyway.
    CoverageOptions &options = report.input.options;
    // An unset QSize has sides of -1, which count as 0 here. The product is formed in double,
    // since the sides of a huge plan could overflow an int.
    const double planArea = double(std::max(0, report.input.area.width())) * std::max(0, report.input.area.height());
    // Rounding up keeps the estimate within the limit. A plan of 10000 x 5000 with cells of 10
    // would need 500000 cells; the root of 50000000 / 250000 is about 14.1, so cells become 15
    // wide and about 222000 remain. Rounding down to 14 would give about 255000.
    if (planArea / (double(options.cellSize) * options.cellSize) > kMaxReportCells)
        options.cellSize = int(std::ceil(std::sqrt(planArea / kMaxReportCells)));
    const SurveyReportInput &in = report.input;
    // Puts one grid together with the settings shared by all maps. Slot 0 stands for the best of
    // all readers, as in the figures.
    auto scene = [&](int slot, const CoverageGrid &grid) {
        CoverageScene s;
        s.area = in.area;
        s.points = in.points;
        s.highlightSlot = slot;
        s.grid = grid;
        s.plan = in.plan;
        s.zones = in.zones;
        s.thresholdBand = in.thresholdBand;
        s.readers = in.readers;
        s.pixelsPerMetre = in.pixelsPerMetre;
        return s;
    };
    SurveyReportSummary &sum = report.summary;
    QList<int> routeNumbers;
    for (const SurveyPoint &p : in.points) {
        if (p.route > 0) {
            ++sum.routeSamples;
            // Samples of one route may be scattered through the list, so a route is counted at its
            // first sample and recognised afterwards.
            if (!routeNumbers.contains(p.route))
                routeNumbers.append(p.route);
        } else {
            ++sum.standingPoints;
        }
    }
    sum.routes = int(routeNumbers.size());
    sum.routeLengthPixels = routeLengthPixels(in.points);
    // Every map at once (the best of all readers first, then each reader): the distances are
    // the same for all of them.
    QList<int> mapSlots{0};
    for (const CoverageReaderMark &r : in.readers)
        mapSlots.append(r.slot);
    // Grids are matched to mapSlots by index in the loop below, so this relies on getting them
    // back in the order the slots were given.
    const std::vector<CoverageGrid> grids = computeCoverageMaps(in.points, mapSlots, in.area, in.options);
    QList<CoverageScene> scenes;
    QList<ReportMapFigures> figures;
    // Slot 0 was put in front of the readers, so map i belongs to reader i - 1: map 1 shows
    // readers[0].
    for (qsizetype i = 0; i < mapSlots.size(); ++i) {
        scenes.append(scene(mapSlots[i], grids[size_t(i)]));
        figures.append(mapFigures(scenes.last(), in.points, mapSlots[i],
                                  i == 0 ? QObject::tr("all readers (best)") : in.readers[i - 1].name,
                                  in.options));
    }
    // Entry 0 exists even for a layout without readers, because mapSlots starts with slot 0.
    // Cutting that entry off both lists with mid(1) keeps readerScenes[i] and summary.readers[i]
    // on the same reader.
    report.bestScene = scenes[0];
    sum.best = figures[0];
    sum.surveyedAreaPixels = sum.best.holes.surveyedArea;
    // The hole area is part of the surveyed area, so what is left is the part at or above the
    // threshold. Places without a value are in neither figure.
    sum.coveredAreaPixels = sum.best.holes.surveyedArea - sum.best.holes.holeArea;
    report.readerScenes = scenes.mid(1);
    sum.readers = figures.mid(1);
    return report;
}

QByteArray surveyReportPdf(const SurveyReport &report)
{
    const SurveyReportInput &in = report.input;
    const SurveyReportSummary &sum = report.summary;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the page writer and then the QPdfWriter are destroyed at its
        // end, so nothing is still writing into the buffer when bytes is returned.
        QPdfWriter pdf(&buffer);
        ReportPages::setUpPdf(pdf, QObject::tr("Survey report %1").arg(in.site));
        // Formatted once, so the running title and the cover show the same time.
        const QString date = in.date.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        ReportPages out(pdf, QObject::tr("Survey report %1, %2").arg(in.site, date));

        // The cover.
        out.space(4);
        out.line(QObject::tr("Survey report"), 26, true);
        out.space(1);
        out.fields({{QObject::tr("Site"), in.site},
                    {QObject::tr("Layout file"), in.layoutFile},
                    {QObject::tr("Date"), date},
                    {QObject::tr("TAG 1"), in.tag1.isEmpty() ? QStringLiteral("(none)") : in.tag1},
                    {QObject::tr("TAG 2"), in.tag2.isEmpty() ? QStringLiteral("(none)") : in.tag2},
                    {QObject::tr("Surveyor"), in.surveyor},
                    {QObject::tr("Customer"), in.customer}});
        out.newPage();

        // The summary.
        out.heading(QObject::tr("Summary"));
        const QString scale =
            in.pixelsPerMetre > 0
                ? QObject::tr("%1 pixels per metre").arg(QString::number(in.pixelsPerMetre, 'g', 6))
                : QObject::tr("none (lengths and areas in picture pixels)");
        out.fields({
            {QObject::tr("Points"), QString::number(sum.standingPoints)},
            {QObject::tr("Walked routes"),
             QObject::tr("%1 (%2 samples)").arg(sum.routes).arg(sum.routeSamples)},
            {QObject::tr("Route length"), reportLengthText(sum.routeLengthPixels, in.pixelsPerMetre)},
            {QObject::tr("Plan scale"), scale},
            {QObject::tr("Reach"), reportLengthText(in.options.reach, in.pixelsPerMetre)},
            {QObject::tr("Value mapped"), measureText(in.options.measure)},
            {QObject::tr("Threshold"), thresholdText(in.thresholdBand)},
            {QObject::tr("Surveyed area"), reportAreaText(sum.surveyedAreaPixels, in.pixelsPerMetre)},
            {QObject::tr("Covered area"),
             QObject::tr("%1 (%2 with the best reader)")
                 .arg(reportAreaText(sum.coveredAreaPixels, in.pixelsPerMetre), thresholdText(in.thresholdBand))},
            {QObject::tr("Below threshold"),
             QObject::tr("%1 of the surveyed area (best reader)").arg(percent(sum.best.holes.holeShare()))},
        });
        out.space();
        out.line(QObject::tr("Share of the surveyed area below %1, by reader").arg(thresholdText(in.thresholdBand)),
                 11, true);
        QList<QStringList> shareRows;
        // The row for all readers comes first and leaves the slot cell empty, since slot 0 is no
        // reader's slot. The cells follow the order of the five headers given to the table below.
        shareRows.append({QObject::tr("all readers (best)"), QString(), QString::number(sum.best.measuredPoints),
                          reportAreaText(sum.best.holes.surveyedArea, in.pixelsPerMetre),
                          percent(sum.best.holes.holeShare())});
        for (const ReportMapFigures &r : sum.readers) {
            shareRows.append({r.name, QString::number(r.slot), QString::number(r.measuredPoints),
                              reportAreaText(r.holes.surveyedArea, in.pixelsPerMetre),
                              percent(r.holes.holeShare())});
        }
        out.table({QObject::tr("Reader"), QObject::tr("Slot"), QObject::tr("Points"),
                   QObject::tr("Surveyed area"), QObject::tr("Below")},
                  shareRows);
        // Worked out once for both places that print it, the summary and the error page, so they
        // cannot differ. Both are left out when no points were located.
        const LocatingAccuracy positioning = accuracyOf(in.located, in.pixelsPerMetre > 0);
        if (!in.located.empty()) {
            out.space();
            out.line(locatingAccuracyText(positioning), 11, true);
        }

        // The maps: the best of all readers, then each reader on its own page.
        out.newPage();
        writeMapPage(out, report, report.bestScene, sum.best);
        // Indexes two lists at once, which is valid because buildSurveyReport cuts both from lists
        // filled in the same loop.
        for (qsizetype i = 0; i < report.readerScenes.size(); ++i) {
            out.newPage();
            writeMapPage(out, report, report.readerScenes[i], sum.readers[i]);
        }

        // Where locating a tag goes wrong: each point located leaving it out, by its error.
        if (!in.located.empty()) {
            out.newPage();
            out.heading(QObject::tr("Positioning error"));
            out.line(locatingAccuracyText(positioning));
            // A worst error is named only if the accuracy counted some points. It has one decimal
            // in metres and none in pixels.
            if (positioning.points > 0)
                out.line(QObject::tr("worst %1 %2; each point located from its own readings with every point "
                                        "within 1 m of it left out of the readers' models")
                             .arg(positioning.worst, 0, 'f', positioning.metres ? 1 : 0)
                             .arg(positioning.metres ? QStringLiteral("m") : QStringLiteral("px")));
            out.line(locatingErrorLegend(in.pixelsPerMetre > 0), 9);
            out.space(0.5);
            out.picture(in.area, [&](QPainter &painter) {
                paintLocatingErrors(painter, in.plan, in.area, in.located, in.pixelsPerMetre);
            });
        }

        // The predicted coverage and the suggestions.
        if (in.prediction.valid) {
            out.newPage();
            out.heading(QObject::tr("Predicted coverage: all readers (best)"));
            out.fields(in.prediction.figures);
            if (!in.prediction.suggestionRows.isEmpty()) {
                out.space(0.5);
                out.table(in.prediction.suggestionHeader, in.prediction.suggestionRows);
            }
            out.space(0.5);
            out.picture(in.prediction.scene.coverage.area,
                        [&](QPainter &painter) { paintPredicted(painter, in.prediction.scene); });
        }

        // The reader table.
        out.newPage();
        out.heading(QObject::tr("Readers"));
        if (!in.readerTableTitle.isEmpty())
            out.line(in.readerTableTitle);
        out.table(in.readerTableHeader, in.readerTableRows);

        // The points.
        out.newPage();
        out.heading(QObject::tr("Points"));
        QList<QStringList> pointRows;
        for (const SurveyPoint &p : in.points) {
            // A best value of 0 or less is printed as "not heard". The number of readings is still
            // shown beside it, for instance "0 of 4".
            const int best = p.bestValue();
            // The cells must stay in the order of the six headers below. The time is converted to
            // the local time zone of the machine that writes the report.
            pointRows.append({QString::number(p.number), p.route > 0 ? QString::number(p.route) : QString(),
                              pointPosText(p.pos, in.pixelsPerMetre),
                              QDateTime::fromMSecsSinceEpoch(p.wallMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                              QObject::tr("%1 of %2").arg(p.heardCount()).arg(p.readings.size()),
                              best > 0 ? QString::number(best) : QObject::tr("not heard")});
        }
        out.table({QObject::tr("Point"), QObject::tr("Route"), QObject::tr("Position"),
                   QObject::tr("Time"), QObject::tr("Heard by"), QObject::tr("Best value")},
                  pointRows);
        // Ends the document while the PDF writer and the buffer are still alive.
        out.finish();
    }
    return bytes;
}

bool writeSurveyReport(const QString &path, const SurveyReportInput &input, QString *error)
{
    // The checks on the survey and the path come before the drawing, so a mistaken path is
    // reported without first computing all the maps. error is written without a null check, so
    // callers must pass a string.
    if (input.points.isEmpty()) {
        *error = QObject::tr("the survey has no points yet");
        return false;
    }
    const QFileInfo target(path);
    // A relative path is resolved against the current directory first. The folder is not created
    // here.
    if (!target.absoluteDir().exists()) {
        *error = QObject::tr("the folder %1 does not exist").arg(target.absolutePath());
        return false;
    }
    if (target.isDir()) {
        *error = QObject::tr("%1 is a folder").arg(path);
        return false;
    }
    // buildSurveyReport takes its input by value, so the caller's input is copied and keeps its
    // own cell size.
    const QByteArray bytes = surveyReportPdf(buildSurveyReport(input));
    if (bytes.isEmpty()) {
        *error = QObject::tr("the report could not be drawn");
        return false;
    }
    QString reason;
    // The file is touched only now, with the whole PDF in memory, so a failure in drawing cannot
    // affect an existing report.
    if (!writeFileAtomically(path, bytes, &reason)) {
        *error = reason;
        return false;
    }
    return true;
}

} // namespace korvi
