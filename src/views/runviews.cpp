/*
 * Adds the run's extra views to the map window: the reader table, one signal history per device
 * and the map picture, all opened from the map's menu, and a live tooltip on the status panels.
 * The views read the trace and the summary of the window's session directly and get the time
 * through callbacks to nowTick() and nowMs(). Both follow a replay's clock when the source has one
 * and otherwise the window's clock, so ages and chart edges agree with the recorded events.
 */
#include "views/runviews.h"

#include "app/appfolders.h"
#include "app/filedialogs.h"
#include "app/mapwindow.h"
#include "core/clock.h"
#include "layout/layoutsnapshot.h"
#include "session/runsession.h"
#include "views/historywindow.h"
#include "views/mappicture.h"
#include "views/readertable.h"
#include "views/statustip.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>

namespace korvi {

RunViews::RunViews(MapWindow &window) : QObject(&window), m_window(window)
{
    window.addMapMenuProvider([this](QMenu *menu, const QPoint &, int slot) { addMenuEntries(menu, slot); });
    // Tooltips reach the status box under the mouse and travel up to its panel; catching them
    // on their way lets the panel's own tooltip (the device name) stand outside a run.
    qApp->installEventFilter(this);
}

RunViews::~RunViews()
{
    // The open views hold callbacks that capture this object, so they must not outlive it. An
    // entry whose window was closed holds a null pointer, and deleting that does nothing.
    qApp->removeEventFilter(this);
    delete m_table;
    for (auto &[slot, window] : m_histories)
        delete window;
}

const RunTrace &RunViews::trace() const
{
    return m_window.session().trace();
}

const RunSummary &RunViews::summary() const
{
    return m_window.session().summary();
}

ReaderTableWindow *RunViews::readerTable() const
{
    return m_table;
}

SignalHistoryWindow *RunViews::signalHistory(int slot) const
{
    const auto it = m_histories.find(slot);
    return it == m_histories.end() ? nullptr : it->second.data();
}

QString RunViews::deviceName(int slot) const
{
    // The name the run was recorded with comes first; the layout's name serves only for a slot the
    // trace does not know.
    if (const RunTrace::Device *device = trace().device(slot))
        return device->device.name;
    return m_window.layoutSnapshot().deviceName(slot);
}

qint64 RunViews::nowMs() const
{
    // A replay's views show the recording's time, which stands still while it is paused.
    if (const RunEventSource *source = m_window.session().source()) {
        if (const std::optional<EventTime> run = source->runClock())
            return run->wallMs;
    }
    return m_window.clock().localTime().toMSecsSinceEpoch();
}

quint32 RunViews::nowTick() const
{
    // Ages are differences between this and the ticks of events, so in a replay it has to be the
    // recording's tick, not the program's own.
    if (const RunEventSource *source = m_window.session().source()) {
        if (const std::optional<EventTime> run = source->runClock())
            return run->tick;
    }
    return m_window.clock().milliseconds();
}

void RunViews::addMenuEntries(QMenu *menu, int slot)
{
    menu->addAction(tr("Reader table"), this, &RunViews::showReaderTable);
    // A click away from a device brings no valid slot, and the history entry is left out.
    if (isValidSlot(slot))
        menu->addAction(tr("Signal history of %1").arg(deviceName(slot)), this,
                        [this, slot] { showSignalHistory(slot); });
    menu->addAction(tr("Save map picture…"), this, &RunViews::saveMapPicture);
}

void RunViews::showReaderTable()
{
    if (!m_table) {
        m_table = new ReaderTableWindow(
            m_window.session().summary(), trace(), [this] { return nowTick(); },
            &m_window);
        m_table->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_table->show();
    m_table->raise();
    m_table->activateWindow();
}

void RunViews::showSignalHistory(int slot)
{
    if (!isValidSlot(slot))
        return;
    // Creates an empty entry on first use. The pointer turns null when the window is closed and
    // deleted, so one check covers both a first and a repeated opening; an open window is only
    // brought to the front.
    QPointer<SignalHistoryWindow> &window = m_histories[slot];
    if (!window) {
        window = new SignalHistoryWindow(
            trace(), slot, deviceName(slot), [this] { return nowMs(); }, &m_window);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    // Closed windows leave empty pointers behind; drop them.
    std::erase_if(m_histories, [](const auto &entry) { return entry.second.isNull(); });
}

void RunViews::saveMapPicture()
{
    const LayoutSnapshot &layout = m_window.layoutSnapshot();
    MapPictureInfo info;
    info.layoutName = layout.fileName();
    // The tags of the run count only while it is running; otherwise the picture names those of the
    // layout.
    if (const RunStarted *run = trace().isRunning() ? trace().started() : nullptr) {
        info.tag1 = run->tag1;
        info.tag2 = run->tag2;
    } else {
        info.tag1 = layout.tag1.trimmed();
        info.tag2 = layout.tag2.trimmed();
    }
    // One time for both the text in the picture and the proposed file name, so the two agree.
    info.time = m_window.clock().localTime();
    // The boxes as they are when the user chose the entry, not after the dialog.
    const MapPicture picture(m_window, info);
    const QString proposed =
        MapPicture::defaultPath(layout.file, m_window.folders().programFolder(), info.time);
    const std::optional<QString> chosen = m_window.dialogs().saveFile(
        &m_window, QFileInfo(proposed).absolutePath(), QFileInfo(proposed).fileName(),
        tr("PNG picture (*.png);;PDF document (*.pdf)"));
    if (!chosen || chosen->isEmpty())
        return;
    QString path = *chosen;
    // MapPicture::save() picks the format by the ending, so a name without a known one gets .png
    // added: "flat" becomes "flat.png" and "flat.jpg" becomes "flat.jpg.png". "flat.PDF" stays as
    // it is.
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) &&
        !path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    QString error;
    if (!picture.save(path, &error))
        m_window.dialogs().showError(
            &m_window, tr("The map picture could not be saved to %1: %2").arg(path, error));
}

bool RunViews::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sits on the application and sees the events of all its objects, so the cheap type
    // check comes first.
    if (event->type() != QEvent::ToolTip || !m_window.session().isRunning())
        return QObject::eventFilter(watched, event);
    // Only status panels (and their boxes) get the run's tooltip.
    auto *widget = qobject_cast<QWidget *>(watched);
    // Slots count from 1, so 0 stands for no panel. The watched object may also be something other
    // than a widget, for which the cast gives null.
    const int slot = widget ? m_window.statusPanelSlot(widget) : 0;
    if (!summary().hasSlot(slot))
        return QObject::eventFilter(watched, event);
    auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(),
                       statusToolTip(summary().figures(slot), nowTick()), widget);
    // Ends the event here; passed on, it would reach the panel, whose own tooltip would replace
    // this one.
    return true;
}

} // namespace korvi
