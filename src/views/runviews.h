#pragma once

#include "record/runsummary.h"
#include "record/runtrace.h"

#include <QObject>
#include <QPointer>
#include <map>

class QMenu;
class TfrmMain;

namespace korvi {

class ReaderTableWindow;
class SignalHistoryWindow;

// The views of a run beside the main window: the status panels' tooltips, the reader table, the
// signal history windows and the map picture. They are reached from the map's right-click menu
// and follow the run through its events; none of them changes the window's own controls.
class RunViews : public QObject
{
    Q_OBJECT
public:
    explicit RunViews(TfrmMain *window);
    ~RunViews() override;

    // Follows the run of `source`; the window hands over each run's source at Start.
    void attach(RunEventSource *source);
    const RunTrace &trace() const { return m_trace; }
    const RunSummary &summary() const { return m_summary; }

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
    qint64 nowMs() const;

    TfrmMain *m_window;
    RunTrace m_trace;
    RunSummary m_summary;
    QPointer<ReaderTableWindow> m_table;
    std::map<int, QPointer<SignalHistoryWindow>> m_histories;
};

} // namespace korvi
