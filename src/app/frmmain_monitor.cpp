// Monitoring, the window's side: Start and Stop, the status panels, and painting the run's
// events. The run itself (links, polling, decoding, the stale rule) is korvi::RunEngine, or any
// other source of run events such as a replay; the window only listens.
//
// Boxes are painted at most once per screen frame: the events of a frame are collected per box
// and only the newest state of a box that changed is put into its widget.
#include "app/colours.h"
#include "monitor/colourscale.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/mapcanvas.h"
#include "layout/layoutcommands.h"
#include "monitor/runengine.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// The band of a reading as the scale has it; a band number out of 1..8 counts as the nearest.
const korvi::SignalBand &signalBand(int band)
{
    return korvi::kSignalBands[size_t(std::clamp(band, 1, 8) - 1)];
}

// The colour of each box state, read from the scale's texts once: a busy run colours every box
// anew every frame.
const QColor &boxColour(korvi::BoxState state, int band)
{
    static const std::array<QColor, 10> colours = [] {
        std::array<QColor, 10> c;
        c[0] = korvi::colourFromText(korvi::kWhiteText);
        c[1] = korvi::colourFromText(korvi::kGreyText);
        for (int b = 1; b <= 8; ++b)
            c[size_t(b + 1)] = korvi::colourFromText(signalBand(b).colourText);
        return c;
    }();
    switch (state) {
    case korvi::BoxState::White:
        return colours[0];
    case korvi::BoxState::Grey:
        return colours[1];
    case korvi::BoxState::Band:
        return colours[size_t(std::clamp(band, 1, 8) + 1)];
    }
    return colours[0];
}

// The caption of a value 0..255, made once: a busy run gives every box a new value every frame,
// and a shared text costs no string of its own each time.
const QString &valueCaption(int value)
{
    static const std::array<QString, 256> captions = [] {
        std::array<QString, 256> texts;
        for (int v = 0; v < 256; ++v)
            texts[size_t(v)] = QString::number(v);
        return texts;
    }();
    static QString other;
    if (value >= 0 && value < 256)
        return captions[size_t(value)];
    other = QString::number(value);
    return other;
}

} // namespace

korvi::RunEngine *TfrmMain::runEngine() const
{
    return m_session.engine();
}

korvi::RunLinks *TfrmMain::runLinks() const
{
    const korvi::RunEngine *engine = runEngine();
    return engine ? engine->links() : nullptr;
}

void TfrmMain::btnStartClick()
{
    // The button and the code beside the window take the same steps.
    if (Running)
        stopRun();
    else
        startRun();
}

bool TfrmMain::startRun()
{
    if (Running)
        return false;
    pnl01->setEnabled(false);
    pnl02->setEnabled(false);
    pnlRun->setEnabled(false);

    cmbTag01->setEditText(korvi::trimControls(cmbTag01->currentText()));
    cmbTag02->setEditText(korvi::trimControls(cmbTag02->currentText()));

    if (UnitCount > 0 && !cmbTag01->currentText().isEmpty()) {
        TakeLayoutSnapshot();
        // The status panels stand before the run's first event.
        OpenStatusPanels();
        // The run panel stays disabled for the whole run, so the tag texts cannot change.
        pnl01->setEnabled(true);
        pnl02->setEnabled(true);
        btnStart->setText(QStringLiteral("Stop"));
        Running = true;
        if (m_session.start(m_snapshot.devices, m_snapshot.tag1, m_snapshot.tag2))
            return true;
        // No source to run: back to view mode as it was.
        Running = false;
        btnStart->setText(QStringLiteral("Start"));
        CloseStatusPanels();
    }

    pnlRun->setEnabled(true);
    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
    return false;
}

void TfrmMain::stopRun()
{
    // Stop: the button, Exit, the window's close request or code beside the window.
    if (!Running)
        return;
    pnl01->setEnabled(false);
    pnl02->setEnabled(false);
    pnlRun->setEnabled(false);
    EndRun();
    Running = false;
    btnStart->setText(QStringLiteral("Start"));
    pnlRun->setEnabled(true);
    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
}

void TfrmMain::endRunHoldingMap()
{
    if (!Running)
        return;
    PaintBoxes(); // the last frame
    m_session.stop(); // no event of the ended run reaches the window after this
    if (m_frameTimer)
        m_frameTimer->stop();
    m_dirtyBoxes.clear();
    Running = false;
    m_holdingRunMap = true;
    btnStart->setText(QStringLiteral("Start"));
    pnl_EDIT->setEnabled(true);
    pnl_VIEW->setEnabled(true);
    pnlRun->setEnabled(true);
    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
}

void TfrmMain::EndRun()
{
    // Every listener gets runStopped; the session lets the source go once control is back in the
    // event loop, in case this Stop was asked for from inside one of its own events, and hands on
    // nothing of it after.
    m_session.stop();
    CloseStatusPanels();
}

void TfrmMain::OpenStatusPanels()
{
    m_holdingRunMap = false;
    pnl_EDIT->setEnabled(false);
    pnl_VIEW->setEnabled(false);
    lblUnitText->hide();

    for (int s = 0; s < korvi::kSlotTableSize; ++s) {
        delete KpanelU[size_t(s)];
        KpanelU[size_t(s)] = nullptr;
        if (KorviU[size_t(s)])
            KorviU[size_t(s)]->hide();
    }
    for (auto &slot : m_pendingBoxes)
        slot = {};
    m_dirtyBoxes.clear();
    if (!m_frameTimer) {
        m_frameTimer = new QTimer(this);
        m_frameTimer->setSingleShot(true);
        m_frameTimer->setTimerType(Qt::PreciseTimer);
        connect(m_frameTimer, &QTimer::timeout, this, &TfrmMain::PaintBoxes);
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal hz = screen ? screen->refreshRate() : 60.0;
        m_frameMs = hz >= 20 ? std::clamp(int(1000.0 / hz), 4, 50) : 16;
    }
    m_lastFrame.invalidate();

    const quint32 now = clock().milliseconds();
    for (int s = 1; s <= korvi::kMaxSlot; ++s) {
        const TKorviUnit *m = KorviU[size_t(s)];
        if (!m)
            continue;
        auto *panel = new TKorviPanel(sclBase);
        panel->setObjectName(QStringLiteral("KorviPanel%1").arg(s));
        panel->Device = m->Device;
        panel->Device.UnitNo = s;
        // In the device's place, kept where a 40-pixel panel can stand (see CreateUnit).
        panel->resize(40, 40);
        StandUnit(panel, m->Device.SavedLeft, m->Device.SavedTop);
        panel->setToolTip(m->Device.DeviceName);
        for (TStatusBox *box : {panel->pnl01, panel->pnl02}) {
            box->setColourText(korvi::kWhiteText);
            box->setCaptionColour(Qt::black);
            box->setText(QString());
            box->ReadingTime = now;
        }
        KpanelU[size_t(s)] = panel;
        panel->show();
        panel->raise();
        // The boxes keep the size the panel's layout gives them. Fixed, a new caption no longer
        // asks the panel to lay out its boxes again, which every reading would otherwise do.
        panel->layout()->activate();
        for (TStatusBox *box : {panel->pnl01, panel->pnl02})
            box->setFixedSize(box->size());
    }
}

void TfrmMain::CloseStatusPanels()
{
    m_holdingRunMap = false;
    if (m_frameTimer)
        m_frameTimer->stop();
    m_dirtyBoxes.clear();
    for (int s = 0; s < korvi::kSlotTableSize; ++s) {
        delete KpanelU[size_t(s)];
        KpanelU[size_t(s)] = nullptr;
        m_pendingBoxes[size_t(s)] = {};
    }
    for (int s = 0; s < korvi::kSlotTableSize; ++s) {
        if (KorviU[size_t(s)])
            KorviU[size_t(s)]->show();
    }
    pnl_EDIT->setEnabled(true);
    pnl_VIEW->setEnabled(true);
    lblUnitText->show();
}

void TfrmMain::RunReadingsDecoded(korvi::ReadingBatch readings)
{
    for (const korvi::Reading &event : readings)
        RunReadingDecoded(event);
}

void TfrmMain::RunReadingDecoded(const korvi::Reading &event)
{
    if (event.box != 1 && event.box != 2)
        return;
    if (!korvi::isValidSlot(event.slot) || !KpanelU[size_t(event.slot)])
        return;
    TKorviPanel *panel = KpanelU[size_t(event.slot)];
    (event.box == 1 ? panel->pnl01 : panel->pnl02)->ReadingTime = event.time.tick;
    emit readingShown(event.slot, event.box, event.value);
    // The same tag in both lists is shown in both boxes. The tags of the run are the snapshot's,
    // taken at Start; reading the combo boxes here would build two strings for every reading.
    if (event.box == 1 && m_snapshot.tag2 == m_snapshot.tag1) {
        panel->pnl02->ReadingTime = event.time.tick;
        emit readingShown(event.slot, 2, event.value);
    }
}

void TfrmMain::RunBoxChanged(const korvi::BoxChange &event)
{
    if (!korvi::isValidSlot(event.slot) || (event.box != 1 && event.box != 2))
        return;
    if (!KpanelU[size_t(event.slot)])
        return;
    PendingBox &p = m_pendingBoxes[size_t(event.slot)][size_t(event.box - 1)];
    p.state = int(event.state);
    p.value = event.value;
    p.band = event.band;
    if (!p.dirty) {
        p.dirty = true;
        m_dirtyBoxes.push_back(event.slot * 2 + event.box - 1);
    }
    scheduleBoxPaint();
}

void TfrmMain::scheduleBoxPaint()
{
    if (!m_frameTimer || m_frameTimer->isActive())
        return;
    // The first change after a quiet spell shows at once; later ones wait for the next frame. A
    // frame counts as due up to 2 ms early: a run whose rounds come once a frame would otherwise
    // now and then find the last frame a fraction of a millisecond too recent, wait for it, and
    // from then on show each round just before the next one instead of just after it.
    constexpr qint64 kFrameSlackMs = 2;
    const qint64 since = m_lastFrame.isValid() ? m_lastFrame.elapsed() : m_frameMs;
    const qint64 wait = m_frameMs - since;
    m_frameTimer->start(wait <= kFrameSlackMs ? 0 : int(wait));
}

void TfrmMain::PaintBoxes()
{
    m_lastFrame.start();
    for (const int key : m_dirtyBoxes) {
        const int slot = key / 2;
        const int boxNo = key % 2 + 1;
        PendingBox &p = m_pendingBoxes[size_t(slot)][size_t(boxNo - 1)];
        p.dirty = false;
        TKorviPanel *panel = KpanelU[size_t(slot)];
        if (!panel)
            continue;
        TStatusBox *box = boxNo == 1 ? panel->pnl01 : panel->pnl02;
        const auto state = korvi::BoxState(p.state);
        // Repainted once, and only when what it shows differs. Outside the bands the caption
        // keeps its colour.
        const bool band = state == korvi::BoxState::Band;
        const QColor caption = !band                                ? box->captionColour()
                               : signalBand(p.band).whiteCaption ? QColor(Qt::white)
                                                                 : QColor(Qt::black);
        box->setLook(boxColour(state, p.band), caption, band ? valueCaption(p.value) : QString());
    }
    m_dirtyBoxes.clear();
}
