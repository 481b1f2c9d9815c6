#pragma once

#include "session/runsummary.h"
#include "session/runtrace.h"

#include <QObject>
#include <QPointer>
#include <map>

class QMenu;

namespace korvi {

class MapWindow;
class ReaderTableWindow;
class SignalHistoryWindow;

// The views of a run beside the main window: the status panels' tooltips, the reader table, the
// signal history windows and the map picture. They are reached from the map's right-click menu
// and follow the run through the trace and summary of the window's session; none of them changes
// the window's own controls.
class RunViews : public QObject
{
    Q_OBJECT
public:
    explicit RunViews(MapWindow &window); // owned by the window
    ~RunViews() override;

    const RunTrace &trace() const;
    const RunSummary &summary() const;

    // The menu entries' commands.
    void showReaderTable();
    void showSignalHistory(int slot);
    void saveMapPicture();

    // Open windows, for tests and the benchmark; nullptr when not open.
    ReaderTableWindow *readerTable() const;
    SignalHistoryWindow *signalHistory(int slot) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addMenuEntries(QMenu *menu, int slot);
    QString deviceName(int slot) const;
    // The run's clock: the window's, or a replay's own.
    qint64 nowMs() const;
    quint32 nowTick() const;

    MapWindow &m_window;
    QPointer<ReaderTableWindow> m_table;
    std::map<int, QPointer<SignalHistoryWindow>> m_histories;
};

} // namespace korvi
