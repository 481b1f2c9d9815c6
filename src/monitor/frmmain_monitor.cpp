// Monitoring: reader links, the polling loop and the display of readings.
//
// A run is driven by a single-shot timer: each timeout runs one poll step for one device and
// arms the timer again, so the window's event loop (socket events, the Stop click, repaints)
// runs between steps and no handler ever runs nested inside another.
#include "app/colours.h"
#include "app/colourscale.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "app/mapcanvas.h"
#include "layout/layoutcommands.h"
#include "monitor/commandframe.h"
#include "monitor/reportdecoder.h"
#include "monitor/reportframer.h"
#include "monitor/runlinks.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSerialPort>
#include <QTcpSocket>

namespace {

// A reading not renewed for longer than this goes grey and the start command is sent again.
constexpr quint32 kStaleMs = 10000;
// Pause after a step that decoded a report, and after any other step.
constexpr int kBusyPauseMs = 1;
constexpr int kIdlePauseMs = 10;

bool isWhite(const TStatusBox *box)
{
    return box->boxColour() == korvi::colourFromText(korvi::kWhiteText);
}

} // namespace

void TfrmMain::btnStartClick()
{
    pnl01->setEnabled(false);
    pnl02->setEnabled(false);
    pnlRun->setEnabled(false);

    if (Running) {
        // Stop: the button, Exit or the window's close request.
        CloseLinks();
        Running = false;
        btnStart->setText(QStringLiteral("Start"));
        pnlRun->setEnabled(true);
        pnl01->setEnabled(true);
        pnl02->setEnabled(true);
        return;
    }

    cmbTag01->setEditText(korvi::trimControls(cmbTag01->currentText()));
    cmbTag02->setEditText(korvi::trimControls(cmbTag02->currentText()));

    if (UnitCount > 0 && !cmbTag01->currentText().isEmpty()) {
        OpenLinks();
        // The run panel stays disabled for the whole run, so the tag texts cannot change.
        pnl01->setEnabled(true);
        pnl02->setEnabled(true);
        PollPos = 0;
        btnStart->setText(QStringLiteral("Stop"));
        Running = true;
        if (m_run)
            m_run->pollTimer().start(0);
        return;
    }

    pnlRun->setEnabled(true);
    pnl01->setEnabled(true);
    pnl02->setEnabled(true);
}

void TfrmMain::PollTimerTick()
{
    if (!Running || !m_run)
        return;
    const bool decoded = PollDevice();
    if (Running && m_run)
        m_run->pollTimer().start(decoded ? kBusyPauseMs : kIdlePauseMs);
}

void TfrmMain::OpenLinks()
{
    pnl_EDIT->setEnabled(false);
    pnl_VIEW->setEnabled(false);
    lblUnitText->hide();

    // Links of an earlier run were closed by CloseLinks; whatever is left goes now, and the run
    // starts with fresh links and receive state.
    m_run.reset();
    for (int s = 0; s < korvi::kSlotTableSize; ++s) {
        delete KpanelU[s];
        KpanelU[s] = nullptr;
        if (KorviU[s])
            KorviU[s]->hide();
    }
    m_run = std::make_unique<korvi::RunLinks>();
    connect(&m_run->pollTimer(), &QTimer::timeout, this, &TfrmMain::PollTimerTick);

    for (int s = 1; s <= korvi::kMaxSlot; ++s) {
        const TKorviUnit *m = KorviU[s];
        if (!m)
            continue;
        auto *panel = new TKorviPanel(sclBase);
        panel->setObjectName(QStringLiteral("KorviPanel%1").arg(s));
        panel->Device = m->Device;
        panel->Device.UnitNo = s;
        panel->setGeometry(m->Device.SavedLeft, m->Device.SavedTop, 40, 40);
        panel->setToolTip(m->Device.DeviceName);
        for (TStatusBox *box : {panel->pnl01, panel->pnl02}) {
            box->setColourText(korvi::kWhiteText);
            box->setCaptionColour(Qt::black);
            box->setText(QString());
            box->ReadingTime = clock().milliseconds();
        }
        KpanelU[s] = panel;
        panel->show();
        panel->raise();
        m_run->framer(s).setDeviceType(panel->Device.DeviceType);

        if (panel->Device.Manner == korvi::kMannerCom) {
            // A port that is missing or in use leaves the device without a link for this run.
            if (m_run->openSerial(s, panel->Device.ComPortNo))
                SendCommand(korvi::kMannerCom, s, QByteArray(korvi::kStartCommand));
        } else if (panel->Device.Manner == korvi::kMannerTcp) {
            QTcpSocket *socket = m_run->createSocket(s);
            if (!socket)
                continue;
            socket->setObjectName(QStringLiteral("ReaderSocket%1").arg(s));
            connect(socket, &QTcpSocket::connected, this, [this, socket] { ClientSocket1Connect(socket); });
            connect(socket, &QTcpSocket::disconnected, this,
                    [this, socket] { ClientSocket1Disconnect(socket); });
            connect(socket, &QTcpSocket::errorOccurred, this,
                    [this, socket](QAbstractSocket::SocketError e) { ClientSocket1Error(socket, int(e)); });
            // A port outside the TCP range cannot be reached: the socket then never connects.
            const qint32 port = panel->Device.PortNo;
            if (port > 0 && port <= 65535)
                socket->connectToHost(panel->Device.IPAddress, quint16(port));
        }
    }
}

void TfrmMain::CloseLinks()
{
    if (m_run)
        m_run->pollTimer().stop();
    for (int s = 0; s < korvi::kSlotTableSize; ++s) {
        if (m_run)
            m_run->closeSlot(s);
        delete KpanelU[s];
        KpanelU[s] = nullptr;
    }
    m_run.reset();
    for (int s = 0; s < korvi::kSlotTableSize; ++s) {
        if (KorviU[s])
            KorviU[s]->show();
    }
    pnl_EDIT->setEnabled(true);
    pnl_VIEW->setEnabled(true);
    lblUnitText->show();
}

void TfrmMain::ClientSocket1Connect(QObject *Sender)
{
    if (!Sender || !m_run)
        return;
    const int slot = m_run->slotOfSocket(Sender);
    if (slot == 0)
        return;
    m_run->setConnected(slot, true);
    SendCommand(korvi::kMannerTcp, slot, QByteArray(korvi::kStartCommand));
}

void TfrmMain::ClientSocket1Disconnect(QObject *Sender)
{
    if (!Sender || !m_run)
        return;
    // The socket stays in its slot and is not reopened during the run.
    if (const int slot = m_run->slotOfSocket(Sender))
        m_run->setConnected(slot, false);
}

void TfrmMain::ClientSocket1Error(QObject *, int)
{
    // A refused or dropped connection is no error of the run: the device's boxes show it (they
    // stay white, or go grey once their readings are stale). The disconnect handler, not this
    // one, clears the connected flag.
}

void TfrmMain::SendCommand(int linkKind, int slot, const QByteArray &command)
{
    if (!korvi::isValidSlot(slot) || !m_run)
        return;
    const TKorviPanel *panel = KpanelU[slot];
    if (!panel)
        return;
    // The framing follows the reader model, the path the caller's link kind.
    const QByteArray frame = korvi::buildCommandFrame(panel->Device.DeviceType, command);
    if (frame.isEmpty())
        return;
    if (linkKind == korvi::kMannerTcp) {
        QTcpSocket *socket = m_run->socket(slot);
        if (socket && m_run->isConnected(slot) && socket->state() == QAbstractSocket::ConnectedState)
            socket->write(frame);
    } else if (linkKind == korvi::kMannerCom) {
        if (QSerialPort *port = m_run->serialPort(slot))
            port->write(frame);
    }
}

bool TfrmMain::PollDevice()
{
    if (!m_run)
        return false;

    // The next slot after PollPos that has a device and a status panel, round from 100 to 1.
    int slot = 0;
    for (int i = 1; i <= korvi::kMaxSlot; ++i) {
        const int candidate = (PollPos + i - 1) % korvi::kMaxSlot + 1;
        if (KorviU[candidate] && KpanelU[candidate]) {
            slot = candidate;
            break;
        }
    }
    if (slot == 0)
        return false;
    PollPos = slot;

    TKorviPanel *panel = KpanelU[slot];
    const qint32 manner = panel->Device.Manner;
    const qint32 deviceType = panel->Device.DeviceType;
    korvi::RunLinks *const run = m_run.get();

    // The link's waiting input, at most `keep` bytes of it: when more waits, the oldest goes and
    // with it the partial frame, so the newest reports still reach the screen and no frame is
    // completed with bytes from after the gap.
    QIODevice *link = nullptr;
    qint64 keep = 0;
    if (manner == korvi::kMannerCom) {
        link = run->serialPort(slot);
        keep = korvi::kSerialKeepLimit;
    } else if (manner == korvi::kMannerTcp && run->isConnected(slot)) {
        link = run->socket(slot);
        keep = korvi::kSocketKeepLimit;
    }

    bool decoded = false;
    const qint64 waiting = link ? link->bytesAvailable() : 0;
    if (waiting > 0) {
        korvi::ReportFramer &framer = run->framer(slot);
        if (waiting > keep) {
            link->skip(waiting - keep);
            framer.reset();
        }
        const QByteArray bytes = link->read(keep);
        framer.feed(bytes, [&](QByteArrayView frame) {
            decoded = DecodeReport(slot, deviceType, frame) || decoded;
            // Nothing in DecodeReport ends the run, but a step must never go on with links
            // that are gone.
            return Running && m_run.get() == run;
        });
        if (!Running || m_run.get() != run)
            return decoded;
    }

    // Stale check: a reading older than the stale time goes grey and the reader is asked again.
    const quint32 now = clock().milliseconds();
    for (TStatusBox *box : {panel->pnl01, panel->pnl02}) {
        if (box->text().isEmpty() || korvi::elapsedMs(now, box->ReadingTime) <= kStaleMs)
            continue;
        box->setColourText(korvi::kGreyText);
        box->setText(QString());
        SendCommand(manner, slot, QByteArray(korvi::kStartCommand));
    }
    return decoded;
}

bool TfrmMain::DecodeReport(int slot, qint32 deviceType, QByteArrayView frame)
{
    if (!korvi::isValidSlot(slot))
        return true;
    TKorviPanel *panel = KpanelU[slot];
    if (!panel)
        return true;
    const korvi::TagReport report = korvi::decodeReport(deviceType, frame);

    // The device's first report turns both boxes from white to grey.
    if (isWhite(panel->pnl01) || isWhite(panel->pnl02)) {
        panel->pnl01->setColourText(korvi::kGreyText);
        panel->pnl02->setColourText(korvi::kGreyText);
    }

    TStatusBox *box = nullptr;
    if (!report.tagId.isEmpty() && report.tagId == cmbTag01->currentText())
        box = panel->pnl01;
    else if (!report.tagId.isEmpty() && report.tagId == cmbTag02->currentText())
        box = panel->pnl02;
    if (!box)
        return true;

    const korvi::SignalBand &band = korvi::kSignalBands[size_t(korvi::signalBandIndex(report.value))];
    box->setText(QString::number(report.value));
    box->ReadingTime = clock().milliseconds();
    box->setColourText(band.colourText);
    box->setCaptionColour(band.whiteCaption ? QColor(Qt::white) : QColor(Qt::black));
    // Painted when the step returns to the event loop, before the next step runs.
    box->update();
    emit readingShown(slot, box == panel->pnl01 ? 1 : 2, report.value);
    return true;
}
