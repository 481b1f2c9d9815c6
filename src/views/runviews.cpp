#include "views/runviews.h"

#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/mapcanvas.h"
#include "views/historywindow.h"
#include "views/mappicture.h"
#include "views/readertable.h"
#include "views/statustip.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>

namespace korvi {

RunViews::RunViews(TfrmMain *window) : QObject(window), m_window(window)
{
    window->addMapMenuProvider([this](QMenu *menu, const QPoint &, int slot) { addMenuEntries(menu, slot); });
    // Tooltips reach the status box under the mouse and travel up to its panel; catching them
    // on their way lets the panel's own tooltip (the device name) stand outside a run.
    qApp->installEventFilter(this);
}

RunViews::~RunViews()
{
    qApp->removeEventFilter(this);
    delete m_table;
    for (auto &[slot, window] : m_histories)
        delete window;
}

void RunViews::attach(RunEventSource *source)
{
    m_trace.attach(source);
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
    if (const RunTrace::Device *device = m_trace.device(slot))
        return device->device.name;
    if (isValidSlot(slot) && m_window->KorviU[size_t(slot)])
        return m_window->KorviU[size_t(slot)]->Device.DeviceName;
    return QString();
}

qint64 RunViews::nowMs() const
{
    return m_window->clock().localTime().toMSecsSinceEpoch();
}

void RunViews::addMenuEntries(QMenu *menu, int slot)
{
    menu->addAction(QStringLiteral("Reader table"), this, &RunViews::showReaderTable);
    if (isValidSlot(slot))
        menu->addAction(QStringLiteral("Signal history of %1").arg(deviceName(slot)), this,
                        [this, slot] { showSignalHistory(slot); });
    menu->addAction(QStringLiteral("Save map picture…"), this, &RunViews::saveMapPicture);
}

void RunViews::showReaderTable()
{
    if (!m_table) {
        m_table = new ReaderTableWindow(
            m_trace, [this] { return m_window->clock().milliseconds(); }, m_window);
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
    QPointer<SignalHistoryWindow> &window = m_histories[slot];
    if (!window) {
        window = new SignalHistoryWindow(
            m_trace, slot, deviceName(slot), [this] { return nowMs(); }, m_window);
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
    MapPictureInfo info;
    info.layoutName = m_window->CurFile.isEmpty() ? QString() : QFileInfo(m_window->CurFile).fileName();
    if (const RunStarted *run = m_trace.isRunning() ? m_trace.started() : nullptr) {
        info.tag1 = run->tag1;
        info.tag2 = run->tag2;
    } else {
        info.tag1 = m_window->cmbTag01->currentText().trimmed();
        info.tag2 = m_window->cmbTag02->currentText().trimmed();
    }
    info.time = m_window->clock().localTime();
    // The boxes as they are when the user chose the entry, not after the dialog.
    const MapPicture picture(*m_window, info);
    const QString proposed = MapPicture::defaultPath(m_window->CurFile, m_window->AppDir, info.time);
    const std::optional<QString> chosen = m_window->dialogs().saveFile(
        m_window, QFileInfo(proposed).absolutePath(), QFileInfo(proposed).fileName(),
        QStringLiteral("PNG picture (*.png);;PDF document (*.pdf)"));
    if (!chosen || chosen->isEmpty())
        return;
    QString path = *chosen;
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) &&
        !path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    QString error;
    if (!picture.save(path, &error))
        m_window->dialogs().showError(
            m_window, QStringLiteral("The map picture could not be saved to %1: %2").arg(path, error));
}

bool RunViews::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !m_trace.isRunning() || !m_window->Running)
        return QObject::eventFilter(watched, event);
    // Only status panels (and their boxes) get the run's tooltip.
    auto *widget = qobject_cast<QWidget *>(watched);
    const TKorviPanel *panel = nullptr;
    for (QWidget *w = widget; w && !panel; w = w->parentWidget()) {
        if (w->parentWidget() == m_window->sclBase)
            panel = qobject_cast<TKorviPanel *>(w);
        if (w == m_window->sclBase)
            break;
    }
    if (!panel)
        return QObject::eventFilter(watched, event);
    const auto it = std::find(m_window->KpanelU.begin(), m_window->KpanelU.end(), panel);
    const int slot = int(it - m_window->KpanelU.begin());
    const RunTrace::Device *device = m_trace.device(slot);
    if (!device)
        return QObject::eventFilter(watched, event);
    auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), statusToolTip(*device, m_window->clock().milliseconds()), widget);
    return true;
}

} // namespace korvi
