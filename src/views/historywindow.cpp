/*
 * Charts the signal values of one slot over time, with a line for each of two tags drawn over
 * coloured stripes for the signal bands. The constructor builds axes, stripes and one line per
 * tag, then calls refresh() once. After that a timer, running while the window is shown, pulls the
 * data: refresh() reads the run trace, cuts each tag's history at its gaps, and passes the pieces
 * to setSegments(), which fits the number of chart series to them. The revision and end time last
 * drawn are remembered, so an unchanged trace costs no redraw.
 */
#include "views/historywindow.h"

#include "app/colours.h"
#include "monitor/colourscale.h"
#include "record/recordformat.h"
#include "session/runtrace.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

namespace korvi {

namespace {

constexpr int kRefreshMs = 1000;
// The chart spans at least this much, so the first seconds of a run are not stretched across it.
constexpr qint64 kMinSpanMs = 60 * 1000;

QColor lineColour(int box)
{
    return box == 1 ? QColor(Qt::black) : QColor(200, 0, 130);
}

} // namespace

SignalHistoryWindow::SignalHistoryWindow(const RunTrace &trace, int slot, const QString &name,
                                         std::function<qint64()> nowMs, QWidget *parent)
    : QWidget(parent, Qt::Window), m_trace(trace), m_slot(slot), m_name(name), m_nowMs(std::move(nowMs))
{
    setObjectName(QStringLiteral("signalHistory%1").arg(slot));
    resize(760, 420);

    m_chart = new QChart;
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_x = new QDateTimeAxis;
    m_x->setFormat(QStringLiteral("HH:mm:ss"));
    m_x->setTitleText(tr("Time"));
    m_y = new QValueAxis;
    m_y->setRange(0, 255);
    // Six ticks over 0 to 255 fall on whole numbers, 51 apart: 0, 51, 102, 153, 204, 255.
    m_y->setTickCount(6);
    m_y->setLabelFormat(QStringLiteral("%d"));
    m_y->setTitleText(tr("Signal"));
    m_chart->addAxis(m_x, Qt::AlignBottom);
    m_chart->addAxis(m_y, Qt::AlignLeft);

    // The bands as stripes behind the lines, in their legend colours, lightened.
    int lower = 0;
    // Each stripe starts where the previous one ended, the first at 0, so kSignalBands has to be
    // in ascending order of upperBound.
    for (const SignalBand &band : kSignalBands) {
        // These two lines are only the edges of the area. They are not added to the chart as
        // series, and the chart as parent deletes them.
        auto *upperLine = new QLineSeries(m_chart);
        auto *lowerLine = new QLineSeries(m_chart);
        auto *area = new QAreaSeries(upperLine, lowerLine);
        QColor colour = colourFromText(band.colourText);
        colour.setAlpha(70);
        area->setBrush(colour);
        area->setPen(Qt::NoPen);
        area->setName(QString::fromLatin1(band.caption));
        // Kept on the series because refresh() rebuilds both edges whenever the time range moves.
        area->setProperty("lower", lower);
        area->setProperty("upper", band.upperBound);
        m_chart->addSeries(area);
        area->attachAxis(m_x);
        area->attachAxis(m_y);
        m_chart->legend()->markers(area).constFirst()->setVisible(false);
        m_bands << area;
        lower = band.upperBound;
    }
    // Created after the stripes so that the lines lie on top. Both lists must hold a series before
    // refresh() runs, as it names the first one of each.
    for (int box = 1; box <= 2; ++box)
        m_lines[size_t(box - 1)] << newTagSeries(box);

    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("historyStatus"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);

    m_timer.setInterval(kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &SignalHistoryWindow::refresh);
    refresh();
}

QLineSeries *SignalHistoryWindow::newTagSeries(int box)
{
    auto *series = new QLineSeries(m_chart);
    QPen pen(lineColour(box));
    pen.setWidth(2);
    if (box == 2)
        pen.setStyle(Qt::DashLine);
    series->setPen(pen);
    m_chart->addSeries(series);
    // An axis can be attached only once the series is in the chart.
    series->attachAxis(m_x);
    series->attachAxis(m_y);
    // Only the first stretch of each tag appears in the legend.
    if (!m_lines[size_t(box - 1)].isEmpty())
        m_chart->legend()->markers(series).constFirst()->setVisible(false);
    return series;
}

// Leaves out empty series, so the one setSegments() keeps for a tag without data is not reported
// as a segment.
QList<QList<QPointF>> SignalHistoryWindow::segments(int box) const
{
    QList<QList<QPointF>> result;
    for (const QLineSeries *series : m_lines[size_t(box - 1)]) {
        if (series->count() > 0)
            result << series->points();
    }
    return result;
}

// A line series joins all its points, so each unbroken stretch needs a series of its own.
void SignalHistoryWindow::setSegments(int box, const QList<QList<QPointF>> &segments)
{
    QList<QLineSeries *> &lines = m_lines[size_t(box - 1)];
    while (lines.size() < segments.size())
        lines << newTagSeries(box);
    // One series stays even with no segments, since it carries the tag's legend entry. Going from
    // 3 segments to 0 removes two series and clears the third.
    while (lines.size() > std::max<qsizetype>(1, segments.size())) {
        QLineSeries *series = lines.takeLast();
        // Removing a series hands its ownership back, hence the delete.
        m_chart->removeSeries(series);
        delete series;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i < segments.size())
            lines[i]->replace(segments[i]);
        else
            lines[i]->clear();
    }
}

void SignalHistoryWindow::refresh()
{
    const RunTrace::Device *device = m_trace.device(m_slot);
    const bool live = m_trace.isRunning();
    const qint64 start = m_trace.startWallMs();
    // In a live run the later of clock and last event counts, so an event stamped ahead of the
    // clock still fits on the axis.
    qint64 end = live ? std::max(m_nowMs(), m_trace.lastEventTime().wallMs)
                      : (m_trace.stoppedAt() ? m_trace.stoppedAt()->wallMs : m_trace.lastEventTime().wallMs);
    // After a run has stopped, end no longer moves, and ticks return here until the revision
    // changes.
    if (m_trace.revision() == m_shownRevision && end == m_shownEnd)
        return;
    m_shownRevision = m_trace.revision();
    m_shownEnd = end;

    const RunStarted *run = m_trace.started();
    const QString name = device ? device->device.name : m_name;
    setWindowTitle(tr("Signal history of %1")
                       .arg(name.isEmpty() ? tr("slot %1").arg(m_slot) : name));
    for (int box = 1; box <= 2; ++box) {
        const QString tag = run ? (box == 1 ? run->tag1 : run->tag2) : QString();
        m_lines[size_t(box - 1)].constFirst()->setName(tag.isEmpty()
                                                           ? tr("TAG %1").arg(box)
                                                           : tr("TAG %1 (%2)").arg(box).arg(tag));
    }
    if (!device) {
        m_status->setText(run ? tr("This device was not part of the last run.")
                              : tr("No run yet: the chart fills once Start is pressed."));
        for (int box = 1; box <= 2; ++box)
            setSegments(box, {});
        const qint64 now = m_nowMs();
        m_x->setRange(QDateTime::fromMSecsSinceEpoch(now - kMinSpanMs), QDateTime::fromMSecsSinceEpoch(now));
        return;
    }

    // Shows at most the last kHistoryMs of the run. If end is 10 s after start and kHistoryMs is
    // longer than that, the axis runs from start to start + 60 s and the lines fill its first
    // sixth.
    const qint64 first = std::max(start, end - RunTrace::kHistoryMs);
    const qint64 last = std::max(end, first + kMinSpanMs);
    for (int box = 1; box <= 2; ++box) {
        QList<QList<QPointF>> segments;
        QList<QPointF> current;
        for (const RunTrace::Point &p : device->boxes[size_t(box - 1)].history) {
            if (p.value == RunTrace::kGap) {
                // Values 5, 7, gap, gap, 9 give the segments (5, 7) and (9): the exchange empties
                // current, so a second gap adds nothing.
                if (!current.isEmpty())
                    segments << std::exchange(current, {});
                continue;
            }
            // Points are stored relative to the run's start, while the axis expects milliseconds
            // since the epoch.
            current << QPointF(double(start + p.ms), double(p.value));
        }
        if (!current.isEmpty())
            segments << current;
        setSegments(box, segments);
    }
    for (QAreaSeries *band : m_bands) {
        const double lower = band->property("lower").toDouble();
        const double upper = band->property("upper").toDouble();
        band->upperSeries()->replace({QPointF(double(first), upper), QPointF(double(last), upper)});
        band->lowerSeries()->replace({QPointF(double(first), lower), QPointF(double(last), lower)});
    }
    m_x->setRange(QDateTime::fromMSecsSinceEpoch(first), QDateTime::fromMSecsSinceEpoch(last));

    QString state = live ? tr("Live")
                         : tr("Run ended %1")
                               .arg(QDateTime::fromMSecsSinceEpoch(end).toString(QStringLiteral("HH:mm:ss")));
    state += QStringLiteral(" · %1 · %2").arg(device->device.link, modelName(device->device.deviceType));
    if (device->link)
        state += QStringLiteral(" · ") + linkStateWords(*device->link);
    m_status->setText(state);
}

void SignalHistoryWindow::showEvent(QShowEvent *event)
{
    // The timer first fires a full interval after it starts, so what changed while the window was
    // hidden is drawn now.
    refresh();
    m_timer.start();
    QWidget::showEvent(event);
}

void SignalHistoryWindow::hideEvent(QHideEvent *event)
{
    // A hidden chart costs the run nothing.
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace korvi
