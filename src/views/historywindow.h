#pragma once

#include <QList>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

class QAreaSeries;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QValueAxis;

namespace korvi {

class RunTrace;

// The signal history of one device: TAG 1 and TAG 2 over the run (its last hour at most) on the
// eight bands as background stripes. A stretch in which a tag went stale or was not heard is a
// gap in its line. Live during a run; after Stop it keeps showing that run until the next Start.
class SignalHistoryWindow : public QWidget
{
    Q_OBJECT
public:
    // `nowMs` gives the wall-clock time in milliseconds since the epoch that the right edge of
    // a live chart shows.
    // `name` is the device's name on the map, shown until a run names it.
    SignalHistoryWindow(const RunTrace &trace, int slot, const QString &name, std::function<qint64()> nowMs,
                        QWidget *parent = nullptr);

    int slot() const { return m_slot; }
    // The stretches of a tag's line (box 1 or 2) as drawn: x in milliseconds since the epoch.
    QList<QList<QPointF>> segments(int box) const;
    QChart *chart() const { return m_chart; }

    // Brings the chart up to date with the trace (the window does this itself once a second
    // while it is shown).
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLineSeries *newTagSeries(int box);
    void setSegments(int box, const QList<QList<QPointF>> &segments);

    const RunTrace &m_trace;
    const int m_slot;
    const QString m_name;
    std::function<qint64()> m_nowMs;
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
    QLabel *m_status = nullptr;
    QDateTimeAxis *m_x = nullptr;
    QValueAxis *m_y = nullptr;
    QList<QAreaSeries *> m_bands;
    std::array<QList<QLineSeries *>, 2> m_lines; // one series per stretch; the first names the tag
    QTimer m_timer;
    quint64 m_shownRevision = ~quint64(0);
    qint64 m_shownEnd = 0;
};

} // namespace korvi
