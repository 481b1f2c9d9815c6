#include "survey/surveyreport.h"

#include "layout/atomicfile.h"
#include "survey/planscale.h"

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

constexpr int kResolution = 150; // dots per inch of the PDF's page coordinates
constexpr double kMaxReportCells = 250000; // per map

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

QString percent(double share)
{
    return QStringLiteral("%1 %").arg(QString::number(100 * share, 'f', 1));
}

QString measureText(SurveyMeasure measure)
{
    switch (measure) {
    case SurveyMeasure::Mean:
        return QStringLiteral("mean of each point's window");
    case SurveyMeasure::Lowest:
        return QStringLiteral("lowest of each point's window");
    case SurveyMeasure::Newest:
        break;
    }
    return QStringLiteral("newest of each point's window");
}

// Pages of an A4 portrait PDF filled from the top: lines of text, tables that go on over as
// many pages as they need, and pictures scaled into the page.
class PageWriter
{
public:
    PageWriter(QPdfWriter &pdf, const QString &footer) : m_pdf(pdf), m_painter(&pdf), m_footer(footer)
    {
        m_page = m_painter.viewport();
        // The body ends above the footer line.
        m_bottom = m_page.bottom() - lineHeight(9) * 2;
        m_y = m_page.top();
        m_pageNumber = 1;
    }
    ~PageWriter() { finish(); }

    void finish()
    {
        if (!m_painter.isActive())
            return;
        drawFooter();
        m_painter.end();
    }

    int width() const { return m_page.width(); }
    int left() const { return m_page.left(); }
    int spaceLeft() const { return m_bottom - m_y; }

    void newPage()
    {
        drawFooter();
        m_pdf.newPage();
        ++m_pageNumber;
        m_y = m_page.top();
    }

    void heading(const QString &text) { line(text, 16, true); }

    // A line of text; one longer than the page is wide goes on over as many lines as it needs.
    void line(const QString &text, double points = 10, bool bold = false)
    {
        const int h = lineHeight(points);
        double height = 0;
        const std::unique_ptr<QTextLayout> laid = layOut(text, reportFont(points, bold), m_page.width(), &height);
        const int used = std::max(h, int(std::ceil(height + h - laid->lineAt(0).height())));
        if (m_y + used > m_bottom)
            newPage();
        m_painter.setPen(Qt::black);
        laid->draw(&m_painter, QPointF(m_page.left(), m_y + (h - laid->lineAt(0).height()) / 2));
        m_y += used + h / 4;
    }

    // Text lines "label: value" with the labels in a column of their own.
    void fields(const QList<QPair<QString, QString>> &rows)
    {
        setFont(11, false);
        const int h = lineHeight(11);
        const int labelWidth = m_page.width() / 4;
        for (const auto &[label, value] : rows) {
            if (m_y + h > m_bottom)
                newPage();
            setFont(11, true);
            m_painter.drawText(QRect(m_page.left(), m_y, labelWidth, h), Qt::AlignLeft | Qt::AlignTop, label);
            setFont(11, false);
            // A long value (a deep folder of the layout file) wraps instead of running off the page.
            const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
            const QRect room(m_page.left() + labelWidth, m_y, m_page.width() - labelWidth, m_bottom - m_y);
            const QRect used = m_painter.boundingRect(room, flags, value);
            m_painter.drawText(room, flags, value);
            m_y += std::max(h, used.height()) + h / 3;
        }
    }

    void space(double lines = 1) { m_y += int(lineHeight(10) * lines); }

    // A table over the page's width, the header repeated on each page the table goes on to.
    // Every text stands whole: each column is as wide as its widest text where the page has
    // room, in a smaller type where that makes them all fit; otherwise the widest texts wrap
    // within their columns (at their words where they can). A header breaks at its "\n".
    void table(const QStringList &header, const QList<QStringList> &rows)
    {
        const qsizetype columns = header.size();
        if (columns == 0)
            return;
        constexpr int kPad = 4; // on each side of a cell
        const QList<double> fontSizes{8.5, 7.5, 6.5};
        double points = 0;
        QList<double> needs;
        for (double size : fontSizes) {
            needs = columnNeeds(header, rows, size, 2 * kPad);
            if (std::accumulate(needs.begin(), needs.end(), 0.0) <= m_page.width()) {
                points = size;
                break;
            }
        }
        // What has to wrap anyway wraps in the largest type.
        if (points == 0) {
            points = fontSizes.first();
            needs = columnNeeds(header, rows, points, 2 * kPad);
        }
        const QList<double> widths = fitColumns(needs, m_page.width());
        QList<int> lefts;
        double x = m_page.left();
        for (double w : widths) {
            lefts.append(int(std::lround(x)));
            x += w;
        }
        const int minRow = lineHeight(points);
        // Draws a row where the page has room for it, else nothing: false. `force` draws it anyway
        // (a row taller than a whole page, cut at its foot).
        auto drawRow = [&](const QStringList &cells, bool isHeader, bool force) {
            const QFont font = reportFont(points, isHeader);
            std::vector<std::unique_ptr<QTextLayout>> laid;
            double rowHeight = minRow;
            for (qsizetype c = 0; c < columns; ++c) {
                double height = 0;
                laid.push_back(layOut(c < cells.size() ? cells[c] : QString(), font, widths[c] - 2 * kPad, &height));
                rowHeight = std::max(rowHeight, height + minRow / 4.0);
            }
            const int h = int(std::ceil(rowHeight));
            if (m_y + h > m_bottom && !force)
                return false;
            if (isHeader)
                m_painter.fillRect(QRect(m_page.left(), m_y, m_page.width(), h), QColor(225, 225, 225));
            m_painter.setPen(Qt::black);
            for (qsizetype c = 0; c < columns; ++c) {
                const double textHeight = laid[size_t(c)]->boundingRect().height();
                laid[size_t(c)]->draw(&m_painter, QPointF(lefts[c] + kPad, m_y + (h - textHeight) / 2));
            }
            m_y += h;
            return true;
        };
        if (m_y + 2 * minRow > m_bottom)
            newPage();
        if (!drawRow(header, true, false)) {
            newPage();
            drawRow(header, true, true);
        }
        for (const QStringList &row : rows) {
            if (drawRow(row, false, false))
                continue;
            newPage();
            drawRow(header, true, true);
            drawRow(row, false, true);
        }
        m_y += minRow / 2;
    }

    // A map scaled to the page's width and the height left on the page, painted straight into the
    // PDF: the floor plan is the same picture on every page, which the PDF then holds only once,
    // and marks and names stay sharp at any zoom.
    void map(const CoverageScene &scene)
    {
        const QSize area = scene.area.expandedTo(QSize(1, 1));
        const QSize fitted = area.scaled(QSize(m_page.width(), spaceLeft()), Qt::KeepAspectRatio);
        m_painter.save();
        m_painter.translate(m_page.left(), m_y);
        m_painter.scale(double(fitted.width()) / area.width(), double(fitted.height()) / area.height());
        m_painter.setClipRect(QRect(QPoint(0, 0), area));
        paintCoverage(m_painter, scene);
        m_painter.restore();
        m_painter.setPen(QColor(160, 160, 160));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRect(QPoint(m_page.left(), m_y), fitted));
        m_y += fitted.height() + lineHeight(10) / 2;
    }

    // The predicted map as map() draws a measured one, with the unsure veil and proposed readers.
    void predictedMap(const PredictedScene &scene)
    {
        const QSize area = scene.coverage.area.expandedTo(QSize(1, 1));
        const QSize fitted = area.scaled(QSize(m_page.width(), spaceLeft()), Qt::KeepAspectRatio);
        m_painter.save();
        m_painter.translate(m_page.left(), m_y);
        m_painter.scale(double(fitted.width()) / area.width(), double(fitted.height()) / area.height());
        m_painter.setClipRect(QRect(QPoint(0, 0), area));
        paintPredicted(m_painter, scene);
        m_painter.restore();
        m_painter.setPen(QColor(160, 160, 160));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRect(QPoint(m_page.left(), m_y), fitted));
        m_y += fitted.height() + lineHeight(10) / 2;
    }

    // Room for a picture of at least this share of the page's height; else a new page.
    void needRoom(double pageShare)
    {
        if (spaceLeft() < m_page.height() * pageShare)
            newPage();
    }

private:
    int lineHeight(double points) const { return int(std::ceil(points / 72.0 * kResolution * 1.45)); }

    static QFont reportFont(double points, bool bold)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(points);
        font.setBold(bold);
        // No shaping, so no ligatures: "Office" stays six letters for a search or a copy from the
        // PDF instead of "O" and the glyph "ffi".
        font.setStyleStrategy(QFont::PreferNoShaping);
        return font;
    }

    void setFont(double points, bool bold)
    {
        m_painter.setFont(reportFont(points, bold));
        m_painter.setPen(Qt::black);
    }

    // `text` in lines of at most `width` (at its words, or anywhere in a word wider than that;
    // "\n" starts a new line); `height` is the lines' height.
    std::unique_ptr<QTextLayout> layOut(const QString &text, const QFont &font, double width, double *height)
    {
        QString lines = text;
        lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
        auto layout = std::make_unique<QTextLayout>(lines, font, &m_pdf);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(std::max(1.0, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        *height = y;
        return layout;
    }

    // The width each column needs for its widest text on one line (a header: its widest line).
    QList<double> columnNeeds(const QStringList &header, const QList<QStringList> &rows, double points, int pad)
    {
        const QFontMetricsF bold(reportFont(points, true), &m_pdf);
        const QFontMetricsF plain(reportFont(points, false), &m_pdf);
        QList<double> needs;
        for (qsizetype c = 0; c < header.size(); ++c) {
            double need = 0;
            for (const QString &line : header[c].split(QLatin1Char('\n')))
                need = std::max(need, bold.horizontalAdvance(line));
            for (const QStringList &row : rows) {
                if (c < row.size())
                    need = std::max(need, plain.horizontalAdvance(row[c]));
            }
            needs.append(std::ceil(need) + pad + 1);
        }
        return needs;
    }

    // Column widths that fill `total`: each column its need where they all fit, the room left
    // shared in proportion; else the narrow columns keep their need and the wide ones share
    // what is left evenly (and wrap).
    static QList<double> fitColumns(const QList<double> &needs, double total)
    {
        const double sum = std::accumulate(needs.begin(), needs.end(), 0.0);
        QList<double> widths = needs;
        if (sum <= total) {
            for (double &w : widths)
                w += (total - sum) * w / std::max(1.0, sum);
            return widths;
        }
        QList<qsizetype> order(needs.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return needs[a] < needs[b]; });
        double left = total;
        qsizetype count = needs.size();
        for (qsizetype c : order) {
            const double share = left / double(count);
            widths[c] = std::min(needs[c], share);
            left -= widths[c];
            --count;
        }
        return widths;
    }

    void drawFooter()
    {
        setFont(8, false);
        m_painter.setPen(QColor(90, 90, 90));
        const int h = lineHeight(8);
        m_painter.drawText(QRect(m_page.left(), m_page.bottom() - h, m_page.width(), h),
                           Qt::AlignLeft | Qt::AlignVCenter, m_footer);
        m_painter.drawText(QRect(m_page.left(), m_page.bottom() - h, m_page.width(), h),
                           Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1").arg(m_pageNumber));
    }

    QPdfWriter &m_pdf;
    QPainter m_painter;
    QString m_footer;
    QRect m_page;
    int m_bottom = 0;
    int m_y = 0;
    int m_pageNumber = 1;
};

QString pointPosText(QPoint pos, double pixelsPerMetre)
{
    if (pixelsPerMetre > 0)
        return QStringLiteral("%1, %2 m")
            .arg(QString::number(pos.x() / pixelsPerMetre, 'f', 2), QString::number(pos.y() / pixelsPerMetre, 'f', 2));
    return QStringLiteral("%1, %2 px").arg(pos.x()).arg(pos.y());
}

void writeMapPage(PageWriter &out, const SurveyReport &report, const CoverageScene &scene,
                  const ReportMapFigures &figures)
{
    const SurveyReportInput &in = report.input;
    out.heading(figures.slot == 0 ? QStringLiteral("Coverage: all readers (best)")
                                  : QStringLiteral("Coverage: reader %1 (slot %2)").arg(figures.name).arg(figures.slot));
    out.line(QStringLiteral("Below %1: %2 of the surveyed area (%3 of %4)")
                 .arg(thresholdText(in.thresholdBand), percent(figures.holes.holeShare()),
                      reportAreaText(figures.holes.holeArea, in.pixelsPerMetre),
                      reportAreaText(figures.holes.surveyedArea, in.pixelsPerMetre)));
    out.line(QStringLiteral("Measured at %1 of %2 points and route samples").arg(figures.measuredPoints).arg(in.points.size()));
    out.space(0.5);
    out.map(scene);
}

} // namespace

double routeLengthPixels(const QList<SurveyPoint> &points)
{
    // Each route's samples by number; the list may hold them in any order.
    QMap<int, QMap<int, QPointF>> routes;
    for (const SurveyPoint &p : points) {
        if (p.route > 0)
            routes[p.route].insert(p.number, QPointF(p.pos));
    }
    double length = 0;
    for (const QMap<int, QPointF> &route : std::as_const(routes)) {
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
    return QStringLiteral("%1 px").arg(QString::number(pixels, 'f', 0));
}

QString reportAreaText(double squarePixels, double pixelsPerMetre)
{
    if (pixelsPerMetre > 0)
        return QStringLiteral("%1 m²").arg(QString::number(squarePixels / (pixelsPerMetre * pixelsPerMetre), 'f', 1));
    return QStringLiteral("%1 px²").arg(QString::number(squarePixels, 'f', 0));
}

SurveyReport buildSurveyReport(SurveyReportInput input)
{
    SurveyReport report;
    report.input = std::move(input);
    // A map of a huge plan gets coarser cells, so the report's hundred maps stay a few hundred
    // thousand cells each: a printed page shows no finer detail anyway.
    CoverageOptions &options = report.input.options;
    const double planArea = double(std::max(0, report.input.area.width())) * std::max(0, report.input.area.height());
    if (planArea / (double(options.cellSize) * options.cellSize) > kMaxReportCells)
        options.cellSize = int(std::ceil(std::sqrt(planArea / kMaxReportCells)));
    const SurveyReportInput &in = report.input;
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
    const std::vector<CoverageGrid> grids = computeCoverageMaps(in.points, mapSlots, in.area, in.options);
    QList<CoverageScene> scenes;
    QList<ReportMapFigures> figures;
    for (qsizetype i = 0; i < mapSlots.size(); ++i) {
        scenes.append(scene(mapSlots[i], grids[size_t(i)]));
        figures.append(mapFigures(scenes.last(), in.points, mapSlots[i],
                                  i == 0 ? QStringLiteral("all readers (best)") : in.readers[i - 1].name,
                                  in.options));
    }
    report.bestScene = scenes[0];
    sum.best = figures[0];
    sum.surveyedAreaPixels = sum.best.holes.surveyedArea;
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
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QStringLiteral("Survey report %1").arg(in.site));
        pdf.setCreator(QStringLiteral("korvi-signal-test"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Portrait);
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setResolution(kResolution);
        const QString date = in.date.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        PageWriter out(pdf, QStringLiteral("Survey report %1, %2").arg(in.site, date));

        // The cover.
        out.space(4);
        out.line(QStringLiteral("Survey report"), 26, true);
        out.space(1);
        out.fields({{QStringLiteral("Site"), in.site},
                    {QStringLiteral("Layout file"), in.layoutFile},
                    {QStringLiteral("Date"), date},
                    {QStringLiteral("TAG 1"), in.tag1.isEmpty() ? QStringLiteral("(none)") : in.tag1},
                    {QStringLiteral("TAG 2"), in.tag2.isEmpty() ? QStringLiteral("(none)") : in.tag2},
                    {QStringLiteral("Surveyor"), in.surveyor},
                    {QStringLiteral("Customer"), in.customer}});
        out.newPage();

        // The summary.
        out.heading(QStringLiteral("Summary"));
        const QString scale =
            in.pixelsPerMetre > 0
                ? QStringLiteral("%1 pixels per metre").arg(QString::number(in.pixelsPerMetre, 'g', 6))
                : QStringLiteral("none (lengths and areas in picture pixels)");
        out.fields({
            {QStringLiteral("Points"), QString::number(sum.standingPoints)},
            {QStringLiteral("Walked routes"),
             QStringLiteral("%1 (%2 samples)").arg(sum.routes).arg(sum.routeSamples)},
            {QStringLiteral("Route length"), reportLengthText(sum.routeLengthPixels, in.pixelsPerMetre)},
            {QStringLiteral("Plan scale"), scale},
            {QStringLiteral("Reach"), reportLengthText(in.options.reach, in.pixelsPerMetre)},
            {QStringLiteral("Value mapped"), measureText(in.options.measure)},
            {QStringLiteral("Threshold"), thresholdText(in.thresholdBand)},
            {QStringLiteral("Surveyed area"), reportAreaText(sum.surveyedAreaPixels, in.pixelsPerMetre)},
            {QStringLiteral("Covered area"),
             QStringLiteral("%1 (%2 with the best reader)")
                 .arg(reportAreaText(sum.coveredAreaPixels, in.pixelsPerMetre), thresholdText(in.thresholdBand))},
            {QStringLiteral("Below threshold"),
             QStringLiteral("%1 of the surveyed area (best reader)").arg(percent(sum.best.holes.holeShare()))},
        });
        out.space();
        out.line(QStringLiteral("Share of the surveyed area below %1, by reader").arg(thresholdText(in.thresholdBand)),
                 11, true);
        QList<QStringList> shareRows;
        shareRows.append({QStringLiteral("all readers (best)"), QString(), QString::number(sum.best.measuredPoints),
                          reportAreaText(sum.best.holes.surveyedArea, in.pixelsPerMetre),
                          percent(sum.best.holes.holeShare())});
        for (const ReportMapFigures &r : sum.readers) {
            shareRows.append({r.name, QString::number(r.slot), QString::number(r.measuredPoints),
                              reportAreaText(r.holes.surveyedArea, in.pixelsPerMetre),
                              percent(r.holes.holeShare())});
        }
        out.table({QStringLiteral("Reader"), QStringLiteral("Slot"), QStringLiteral("Points"),
                   QStringLiteral("Surveyed area"), QStringLiteral("Below")},
                  shareRows);

        // The maps: the best of all readers, then each reader on its own page.
        out.newPage();
        writeMapPage(out, report, report.bestScene, sum.best);
        for (qsizetype i = 0; i < report.readerScenes.size(); ++i) {
            out.newPage();
            writeMapPage(out, report, report.readerScenes[i], sum.readers[i]);
        }

        // The predicted coverage and the suggestions.
        if (in.prediction.valid) {
            out.newPage();
            out.heading(QStringLiteral("Predicted coverage: all readers (best)"));
            out.fields(in.prediction.figures);
            if (!in.prediction.suggestionRows.isEmpty()) {
                out.space(0.5);
                out.table(in.prediction.suggestionHeader, in.prediction.suggestionRows);
            }
            out.space(0.5);
            out.predictedMap(in.prediction.scene);
        }

        // The reader table.
        out.newPage();
        out.heading(QStringLiteral("Readers"));
        if (!in.readerTableTitle.isEmpty())
            out.line(in.readerTableTitle);
        out.table(in.readerTableHeader, in.readerTableRows);

        // The points.
        out.newPage();
        out.heading(QStringLiteral("Points"));
        QList<QStringList> pointRows;
        for (const SurveyPoint &p : in.points) {
            const int best = p.bestValue();
            pointRows.append({QString::number(p.number), p.route > 0 ? QString::number(p.route) : QString(),
                              pointPosText(p.pos, in.pixelsPerMetre),
                              QDateTime::fromMSecsSinceEpoch(p.wallMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                              QStringLiteral("%1 of %2").arg(p.heardCount()).arg(p.readings.size()),
                              best > 0 ? QString::number(best) : QStringLiteral("not heard")});
        }
        out.table({QStringLiteral("Point"), QStringLiteral("Route"), QStringLiteral("Position"),
                   QStringLiteral("Time"), QStringLiteral("Heard by"), QStringLiteral("Best value")},
                  pointRows);
        out.finish();
    }
    return bytes;
}

bool writeSurveyReport(const QString &path, const SurveyReportInput &input, QString *error)
{
    if (input.points.isEmpty()) {
        *error = QStringLiteral("the survey has no points yet");
        return false;
    }
    const QFileInfo target(path);
    if (!target.absoluteDir().exists()) {
        *error = QStringLiteral("the folder %1 does not exist").arg(target.absolutePath());
        return false;
    }
    if (target.isDir()) {
        *error = QStringLiteral("%1 is a folder").arg(path);
        return false;
    }
    const QByteArray bytes = surveyReportPdf(buildSurveyReport(input));
    if (bytes.isEmpty()) {
        *error = QStringLiteral("the report could not be drawn");
        return false;
    }
    QString reason;
    if (!writeFileAtomically(path, bytes, &reason)) {
        *error = reason;
        return false;
    }
    return true;
}

} // namespace korvi
