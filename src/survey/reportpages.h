#pragma once

#include "survey/coveragepicture.h"
#include "survey/reportfont.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPair>
#include <QPdfWriter>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>

namespace korvi {

// The pages of the survey report and of the hand-over certificate: an A4 portrait PDF filled
// from the top with lines of text, fields, tables that go on over as many pages as they need
// (every text whole: columns as wide as their widest text in the largest of three types that
// fits, else wrapped), and pictures scaled into the page; each page with its footer.
class ReportPages
{
public:
    static constexpr int kReportResolution = 150; // dots per inch of the PDF's page coordinates

    // The reports' page: A4 portrait, 15 mm margins, this program as the creator, `title` as the
    // document's title. Before the pages are made.
    static void setUpPdf(QPdfWriter &pdf, const QString &title)
    {
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("korvi-signal-test"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Portrait);
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        pdf.setResolution(kReportResolution);
    }

    ReportPages(QPdfWriter &pdf, const QString &footer) : m_pdf(pdf), m_painter(&pdf), m_footer(footer)
    {
        m_page = m_painter.viewport();
        // The body ends above the footer line.
        m_bottom = m_page.bottom() - lineHeight(9) * 2;
        m_y = m_page.top();
        m_pageNumber = 1;
    }
    ~ReportPages() { finish(); }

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

    // A picture of `area` floor-plan pixels scaled to the page's width and the height left on the
    // page, painted straight into the PDF by `paint` (in floor-plan pixels): the floor plan is the
    // same picture on every page, which the PDF then holds only once, and marks and names stay
    // sharp at any zoom.
    void picture(QSize area, const std::function<void(QPainter &)> &paint)
    {
        area = area.expandedTo(QSize(1, 1));
        const QSize fitted = area.scaled(QSize(m_page.width(), spaceLeft()), Qt::KeepAspectRatio);
        m_painter.save();
        // The names on the map in the report's type (the picture sets only their size).
        m_painter.setFont(reportFont(10, false));
        m_painter.translate(m_page.left(), m_y);
        m_painter.scale(double(fitted.width()) / area.width(), double(fitted.height()) / area.height());
        m_painter.setClipRect(QRect(QPoint(0, 0), area));
        paint(m_painter);
        m_painter.restore();
        m_painter.setPen(QColor(160, 160, 160));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(QRect(QPoint(m_page.left(), m_y), fitted));
        m_y += fitted.height() + lineHeight(10) / 2;
    }

    // A coverage map as picture() draws it, with `over` painted on top (zones, failing cells).
    void map(const CoverageScene &scene, const std::function<void(QPainter &)> &over = {})
    {
        picture(scene.area, [&](QPainter &painter) {
            paintCoverage(painter, scene);
            if (over)
                over(painter);
        });
    }

    // Room for a picture of at least this share of the page's height; else a new page.
    void needRoom(double pageShare)
    {
        if (spaceLeft() < m_page.height() * pageShare)
            newPage();
    }

private:
    int lineHeight(double points) const { return int(std::ceil(points / 72.0 * kReportResolution * 1.45)); }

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
                           Qt::AlignRight | Qt::AlignVCenter, QCoreApplication::translate("korvi::ReportPages", "Page %1").arg(m_pageNumber));
    }

    QPdfWriter &m_pdf;
    QPainter m_painter;
    QString m_footer;
    QRect m_page;
    int m_bottom = 0;
    int m_y = 0;
    int m_pageNumber = 1;
};

} // namespace korvi
