#include "survey/certificatereport.h"

#include "layout/atomicfile.h"
#include "survey/coveragepicture.h"
#include "survey/zonepicture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace korvi {

namespace {

constexpr int kResolution = 150; // dots per inch of the PDF's page coordinates

// The survey report's page writer, kept apart so the two documents can change on their own.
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
            // A long value wraps at its words (a deep folder of the layout file anywhere), instead
            // of running off the page.
            const int flags = Qt::AlignLeft | Qt::AlignTop | (value.contains(u' ') ? Qt::TextWordWrap : Qt::TextWrapAnywhere);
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
    void map(const CoverageScene &scene, const std::function<void(QPainter &)> &over = {})
    {
        const QSize area = scene.area.expandedTo(QSize(1, 1));
        const QSize fitted = area.scaled(QSize(m_page.width(), spaceLeft()), Qt::KeepAspectRatio);
        m_painter.save();
        m_painter.translate(m_page.left(), m_y);
        m_painter.scale(double(fitted.width()) / area.width(), double(fitted.height()) / area.height());
        m_painter.setClipRect(QRect(QPoint(0, 0), area));
        paintCoverage(m_painter, scene);
        if (over)
            over(m_painter);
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

QString percentText(double percent)
{
    return QStringLiteral("%1 %").arg(percent, 0, 'f', 1);
}

QString placeText(QPointF p, double ppm)
{
    if (ppm > 0)
        return QStringLiteral("%1, %2 m").arg(p.x() / ppm, 0, 'f', 2).arg(p.y() / ppm, 0, 'f', 2);
    return QStringLiteral("%1, %2 px").arg(std::lround(p.x())).arg(std::lround(p.y()));
}

QString areaText(double squarePixels, double ppm)
{
    if (ppm > 0)
        return QStringLiteral("%1 m²").arg(squarePixels / (ppm * ppm), 0, 'f', 1);
    return QStringLiteral("%1 px²").arg(std::lround(squarePixels));
}

} // namespace

QString fileSha256(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString());
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) {
        if (error)
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, f.errorString());
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

QStringList certificateTableHeader()
{
    return {QStringLiteral("Zone"), QStringLiteral("Requirement"), QStringLiteral("Measured"),
            QStringLiteral("Predicted"), QStringLiteral("Result")};
}

QList<QStringList> certificateTableRows(const CertificateJudgement &judgement)
{
    QList<QStringList> rows;
    for (const ZoneJudgement &z : judgement.zones)
        rows << QStringList{z.zone.name, z.requirement.describe(), percentText(z.measuredShare),
                            percentText(z.predictedShare), zoneResultText(z.result)};
    return rows;
}

QByteArray certificatePdf(const CertificateDocument &doc)
{
    const CertificateInput &in = doc.input;
    const double ppm = in.pixelsPerMetre;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QStringLiteral("Hand-over certificate %1").arg(doc.site));
        pdf.setCreator(QStringLiteral("korvi-signal-test"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Portrait);
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setResolution(kResolution);
        const QString date = doc.date.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        PageWriter out(pdf, QStringLiteral("Hand-over certificate %1, %2").arg(doc.site, date));

        const CertificateJudgement &j = doc.judgement;
        const qsizetype failed = std::count_if(j.zones.cbegin(), j.zones.cend(),
                                               [](const ZoneJudgement &z) { return z.result == ZoneResult::Fail; });
        const qsizetype byPrediction = std::count_if(j.zones.cbegin(), j.zones.cend(), [](const ZoneJudgement &z) {
            return z.result == ZoneResult::PassByPrediction;
        });
        out.line(QStringLiteral("Hand-over certificate"), 24, true);
        out.space(0.5);
        out.fields({{QStringLiteral("Site"), doc.site},
                    {QStringLiteral("Layout file"), doc.layoutFile},
                    {QStringLiteral("Survey file"), doc.surveyFile},
                    {QStringLiteral("Date"), date},
                    {QStringLiteral("Surveyor"), doc.surveyor},
                    {QStringLiteral("Customer"), doc.customer},
                    {QStringLiteral("Requirement"), in.zones.defaults.describe()},
                    {QStringLiteral("Survey"), QStringLiteral("%1 points and route samples, reach %2")
                                                   .arg(in.points.size())
                                                   .arg(ppm > 0 ? QStringLiteral("%1 m").arg(formatZoneNumber(in.reachMetres))
                                                                : QStringLiteral("%1 px").arg(kDefaultReachPixels))},
                    {QStringLiteral("Left out"), doc.surveyLeftOut.isEmpty()
                                                     ? QStringLiteral("nothing of the survey file")
                                                     : doc.surveyLeftOut.join(QStringLiteral("; "))},
                    {QStringLiteral("Result"),
                     failed ? QStringLiteral("%1 of %2 zones fail").arg(failed).arg(j.zones.size())
                            : byPrediction ? QStringLiteral("every zone passes, %1 of them by prediction").arg(byPrediction)
                                           : QStringLiteral("every zone passes on the survey")}});
        out.line(QStringLiteral("The requirement holds for every zone that sets none of its own; the table "
                                "names each zone's."),
                 9);
        out.space(0.5);
        out.line(QStringLiteral("Measured: share of the zone where the survey reaches and the requirement is met. "
                                "Predicted: share beyond the survey's reach that the reader model predicts to meet it. "
                                "A zone passes on the measured share alone, passes by prediction when only both "
                                "together meet the requirement, and fails otherwise."),
                 9);
        out.space(0.5);
        out.table(certificateTableHeader(), certificateTableRows(j));
        out.space(0.5);
        out.line(QStringLiteral("Files it was made from"), 11, true);
        // Each hash whole on a line of its own, so it is found and copied in one piece.
        out.line(QStringLiteral("Layout file SHA-256: %1").arg(doc.layoutSha256), 9);
        out.line(QStringLiteral("Survey file SHA-256: %1").arg(doc.surveySha256), 9);

        // A page per zone: the measured map of the best reader with the zone, its failing cells
        // and the fix.
        CoverageOptions options;
        options.reach = ppm > 0 ? coverageReachPixels(ppm, in.reachMetres) : kDefaultReachPixels;
        options.measure = in.measure;
        options.cellSize = std::max(4, int(std::ceil(std::sqrt(double(in.plan.width()) * in.plan.height() / 250000.0))));
        CoverageScene scene = makeCoverageScene(in.points, 0, in.plan, options);
        scene.plan = doc.plan;
        scene.pixelsPerMetre = ppm;
        for (const ModelReader &r : in.readers)
            scene.readers << CoverageReaderMark{r.slot, r.name, r.position.toPoint()};
        scene.thresholdBand = 3;
        for (const ZoneJudgement &z : j.zones) {
            out.newPage();
            out.heading(QStringLiteral("Zone: %1").arg(z.zone.name));
            QList<QPair<QString, QString>> rows{
                {QStringLiteral("Requirement"), z.requirement.describe()},
                {QStringLiteral("Area"), areaText(z.area, ppm)},
                {QStringLiteral("Measured share"), percentText(z.measuredShare)},
                {QStringLiteral("Predicted share"), percentText(z.predictedShare) +
                                                        QStringLiteral(" (beyond the survey's reach: %1)").arg(percentText(z.unmeasuredShare))},
                {QStringLiteral("Result"), zoneResultText(z.result)}};
            if (!z.positioning.isEmpty())
                rows << QPair{QStringLiteral("Positioning"), z.positioning};
            rows << QPair{QStringLiteral("Fix"), z.fix ? z.fix->text
                                                       : z.result == ZoneResult::Fail ? QStringLiteral("none found by the model")
                                                                                      : QStringLiteral("none needed")};
            out.fields(rows);
            out.line(QStringLiteral("The map: the measured coverage of the best reader; failing cells in red; cells "
                                    "beyond the survey's reach predicted to meet the requirement dotted blue; a "
                                    "fix's place as a hollow square."),
                     9);
            CoverageScene zoneScene = scene;
            zoneScene.thresholdBand = z.requirement.band - 1;
            out.map(zoneScene, [&z](QPainter &p) {
                p.save();
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(220, 0, 0, 110));
                for (const QRect &r : z.failingCells)
                    p.drawRect(r);
                p.setBrush(QBrush(QColor(0, 60, 200, 200), Qt::Dense6Pattern));
                for (const QRect &r : z.predictedCells)
                    p.drawRect(r);
                p.restore();
                paintZoneOutlines(p, {z.zone});
                if (z.fix) {
                    p.save();
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setPen(QPen(QColor(200, 0, 0), 3));
                    p.setBrush(Qt::NoBrush);
                    if (!z.fix->add)
                        p.drawLine(z.fix->from, z.fix->to);
                    p.drawRect(QRectF(z.fix->to - QPointF(9, 9), QSizeF(18, 18)));
                    p.restore();
                }
            });
            if (!z.failingCells.isEmpty()) {
                QRect box;
                for (const QRect &r : z.failingCells)
                    box |= r;
                out.line(QStringLiteral("Failing cells: %1 within %2 to %3").arg(z.failingCells.size())
                             .arg(placeText(box.topLeft(), ppm), placeText(box.bottomRight() + QPoint(1, 1), ppm)),
                         9);
            }
        }

        out.newPage();
        out.heading(QStringLiteral("Readers"));
        QList<QStringList> readerRows;
        for (const ReaderFit &f : j.fits)
            readerRows << QStringList{QString::number(f.reader.slot), f.reader.name, placeText(f.reader.position, ppm),
                                      f.valid() ? QStringLiteral("%1 heard, %2 not").arg(f.heardCount).arg(f.notHeardCount)
                                                : QStringLiteral("not modelled: %1").arg(f.error()),
                                      f.valid() ? QString::number(f.offset, 'f', 1) : QString(),
                                      f.valid() ? QString::number(f.slope, 'f', 1) : QString()};
        out.table({QStringLiteral("Slot"), QStringLiteral("Reader"), QStringLiteral("Position"),
                   QStringLiteral("Survey points"), QStringLiteral("Offset"), QStringLiteral("Slope")},
                  readerRows);
        out.finish();
    }
    return bytes;
}

bool writeCertificate(const QString &path, const CertificateDocument &document, QString *error)
{
    const QFileInfo target(path);
    if (!target.absoluteDir().exists()) {
        *error = QStringLiteral("the folder %1 does not exist").arg(target.absolutePath());
        return false;
    }
    if (target.isDir()) {
        *error = QStringLiteral("%1 is a folder").arg(path);
        return false;
    }
    const QByteArray bytes = certificatePdf(document);
    if (bytes.isEmpty()) {
        *error = QStringLiteral("the certificate could not be drawn");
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
