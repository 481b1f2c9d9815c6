#include "monitor/runengine.h"

#include "monitor/colourscale.h"
#include "monitor/commandframe.h"
#include "monitor/reportdecoder.h"
#include "monitor/reportframer.h"
#include "monitor/runlinks.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace korvi {

namespace {

// A reading not renewed for longer than this goes grey and the start command is sent again.
constexpr quint32 kStaleMs = 10000;
// Pause after a round that found input, and after a round that found none. During the busy pause
// the sockets that had input hold new input back until the next round, so a reader reporting 100
// times a second or more gives several reports per read (each read and wake-up costs more than
// decoding the reports it brings). The busy pause is one frame of a 60 Hz screen (16.7 ms, in
// whole milliseconds): the screen shows at most one round a frame, so a shorter pause would only
// add reads, and a longer one would add its difference to how late a reading reaches its box.
constexpr int kBusyPauseMs = 16;
// Readers started together report in bursts, spread over a few milliseconds. Input during the idle
// pause ends it, and input on a link that had none at its last step (the rest of a burst: a link
// that had input holds new input back and wakes nobody) ends the busy pause, but in both cases
// the round starts this long after that input, so that it takes the whole burst and the screen
// shows it in one frame, instead of a first round taking a tenth of the burst and the rest waiting
// for the next frame.
constexpr int kGatherMs = 4;
constexpr int kIdlePauseMs = 50;
// A serial port that went away during the run (an adapter pulled) is looked for this often, and
// opened again once its device is back. One that fails again within kReopenSettleMs of being
// reopened waits twice as long before the next try, up to kReopenMaxWaitMs, so a faulty adapter
// does not fill the recording with a closed and a reopened row every second.
constexpr int kReopenCheckMs = 500;
constexpr int kReopenFirstWaitMs = 1000;
constexpr int kReopenMaxWaitMs = 30000;
constexpr qint64 kReopenSettleMs = 10000;

} // namespace

RunEngine::RunEngine(const QList<DeviceRecord> &devices, const QString &tag1, const QString &tag2,
                     const Clock *clock, QObject *parent)
    : RunEventSource(parent), m_tag1(tag1), m_tag2(tag2), m_clock(clock)
{
    if (!m_clock) {
        m_ownClock = std::make_unique<Clock>();
        m_clock = m_ownClock.get();
    }
    for (const DeviceRecord &d : devices) {
        if (!isValidSlot(d.UnitNo) || m_slots[size_t(d.UnitNo)].present)
            continue;
        Slot &s = m_slots[size_t(d.UnitNo)];
        s.present = true;
        s.device = d;
        m_order.append(d.UnitNo);
    }
    std::sort(m_order.begin(), m_order.end());
}

RunEngine::~RunEngine()
{
    // No events from a half-destroyed object: the links just close.
    m_running = false;
    m_links.reset();
}

EventTime RunEngine::now() const
{
    return {m_clock->milliseconds(), QDateTime::currentMSecsSinceEpoch()};
}

QString RunEngine::linkText(const DeviceRecord &device)
{
    if (device.Manner == kMannerCom)
        return QStringLiteral("COM%1").arg(device.ComPortNo);
    if (device.Manner == kMannerTcp)
        return QStringLiteral("%1:%2").arg(device.IPAddress).arg(device.PortNo);
    return {};
}

QList<RunDevice> RunEngine::devices() const
{
    QList<RunDevice> list;
    list.reserve(m_order.size());
    for (int slot : m_order) {
        const DeviceRecord &d = m_slots[size_t(slot)].device;
        list.append({slot, d.DeviceName, d.DeviceType, linkText(d)});
    }
    return list;
}

RunEngine::BoxStatus RunEngine::boxStatus(int slot, int box) const
{
    if (!isValidSlot(slot) || (box != 1 && box != 2))
        return {};
    return m_slots[size_t(slot)].boxes[size_t(box - 1)];
}

QTimer *RunEngine::pollTimer() const
{
    return m_links ? &m_links->pollTimer() : nullptr;
}

void RunEngine::start()
{
    if (m_running)
        return;
    m_running = true;
    m_pollPos = 0;
    emit runStarted({now(), m_tag1, m_tag2, devices()});
    if (m_running)
        OpenLinks();
}

void RunEngine::stop()
{
    if (!m_running)
        return;
    // Cleared first: a listener of the events below that asks to stop again finds nothing to do,
    // and a poll step under way sees that its links are gone.
    m_running = false;
    CloseLinks();
    emit runStopped({now()});
}

void RunEngine::OpenLinks()
{
    // Fresh links and receive state: nothing of an earlier run survives.
    m_links = std::make_unique<RunLinks>();
    RunLinks *const run = m_links.get();
    connect(&run->pollTimer(), &QTimer::timeout, this, &RunEngine::PollRound);
    run->setPortFailedHandler([this](int slot) { portFailed(slot); });
    run->reopenTimer().setInterval(kReopenCheckMs);
    connect(&run->reopenTimer(), &QTimer::timeout, this, &RunEngine::ReopenPorts);

    const quint32 tick = m_clock->milliseconds();
    for (int slot : m_order) {
        Slot &s = m_slots[size_t(slot)];
        s.boxes = {};
        for (BoxStatus &b : s.boxes)
            b.readingTime = tick;
        s.told = s.boxes;
        s.bandDue = {};
        s.hasLinkState = false;
        s.serial = {};
        s.awaitingReopen = false;
        s.reopenWaitMs = kReopenFirstWaitMs;
        s.sinceReopen.invalidate();
        s.inputAtLastStep = false;
        run->framer(slot).setDeviceType(s.device.DeviceType);

        if (s.device.Manner == kMannerCom) {
            LinkState failure = LinkState::PortError;
            QSerialPort *port = run->openSerial(slot, s.device.ComPortNo, &failure, &s.serial);
            if (!port) {
                // The device stays without a link for this run; its boxes stay white.
                setLinkState(slot, failure);
                continue;
            }
            connect(port, &QIODevice::readyRead, this, [this, slot] { wakeForInput(slot); });
            setLinkState(slot, LinkState::Connected);
            SendCommand(kMannerCom, slot, kStartCommand);
        } else if (s.device.Manner == kMannerTcp) {
            QTcpSocket *socket = run->createSocket(slot);
            if (!socket)
                continue;
            socket->setObjectName(QStringLiteral("ReaderSocket%1").arg(slot));
            connect(socket, &QTcpSocket::connected, this, [this, socket] { ClientSocket1Connect(socket); });
            connect(socket, &QTcpSocket::disconnected, this,
                    [this, socket] { ClientSocket1Disconnect(socket); });
            connect(socket, &QTcpSocket::errorOccurred, this,
                    [this, socket](QAbstractSocket::SocketError e) { ClientSocket1Error(socket, int(e)); });
            connect(socket, &QIODevice::readyRead, this, [this, slot] {
                if (m_links)
                    m_links->markSocketInput(slot);
                wakeForInput(slot);
            });
            // A port outside the TCP range cannot be reached: the socket then never connects.
            const qint32 port = s.device.PortNo;
            if (port > 0 && port <= 65535) {
                setLinkState(slot, LinkState::Connecting);
                socket->connectToHost(s.device.IPAddress, quint16(port), RunLinks::kSocketOpenMode);
            } else {
                setLinkState(slot, LinkState::Refused);
            }
        }
        if (!m_running || m_links.get() != run)
            return; // a listener ended the run
    }
    armPollTimer(0);
}

void RunEngine::CloseLinks()
{
    // Freeing the links closes every socket (signals cut first, so no handler runs) and gives
    // every serial port its earlier settings back.
    m_links.reset();
}

void RunEngine::armPollTimer(int ms)
{
    if (!m_links)
        return;
    m_idlePause = ms >= kIdlePauseMs;
    m_links->pollTimer().start(ms);
}

void RunEngine::wakeForInput(int slot)
{
    if (!m_links || !m_links->pollTimer().isActive())
        return;
    QTimer &timer = m_links->pollTimer();
    // Data arrived while the loop waits out a pause: serve it, with the rest of its burst, instead
    // of after the pause. During a busy pause only a link that was quiet at its last step ends it:
    // a serial port that keeps reporting would otherwise cut every busy pause short.
    const bool newInput = m_idlePause || (isValidSlot(slot) && !m_slots[size_t(slot)].inputAtLastStep);
    if (newInput && timer.remainingTime() > kGatherMs) {
        m_idlePause = false;
        timer.start(kGatherMs);
    }
}

void RunEngine::setLinkState(int slot, LinkState state, bool reopened)
{
    if (!isValidSlot(slot))
        return;
    Slot &s = m_slots[size_t(slot)];
    if (s.hasLinkState && s.linkState == state)
        return;
    s.hasLinkState = true;
    s.linkState = state;
    emit linkChanged({now(), slot, state, s.serial.path, s.serial.notPermitted, reopened});
}

void RunEngine::portFailed(int slot)
{
    setLinkState(slot, LinkState::Closed);
    if (!m_running || !m_links || !isValidSlot(slot) || m_slots[size_t(slot)].device.Manner != kMannerCom)
        return;
    Slot &s = m_slots[size_t(slot)];
    const bool failedSoon = s.sinceReopen.isValid() && s.sinceReopen.elapsed() < kReopenSettleMs;
    s.reopenWaitMs = failedSoon ? std::min(2 * s.reopenWaitMs, kReopenMaxWaitMs) : kReopenFirstWaitMs;
    s.awaitingReopen = true;
    s.reopenDue = QDeadlineTimer(s.reopenWaitMs);
    if (!m_links->reopenTimer().isActive())
        m_links->reopenTimer().start();
}

void RunEngine::ReopenPorts()
{
    if (!m_running || !m_links)
        return;
    RunLinks *const run = m_links.get();
    bool awaiting = false;
    for (int slot : m_order) {
        Slot &s = m_slots[size_t(slot)];
        if (!s.awaitingReopen)
            continue;
        // The device the COM number leads to must be back: a stable name that leads nowhere, or
        // to a device that is gone, is not opened.
        if (!s.reopenDue.hasExpired() || run->presentDevice(s.device.ComPortNo).isEmpty()) {
            awaiting = true;
            continue;
        }
        run->closeSlot(slot); // frees the port that went away, and its partial frame
        LinkState failure = LinkState::PortError;
        SerialAttempt attempt;
        QSerialPort *port = run->openSerial(slot, s.device.ComPortNo, &failure, &attempt);
        if (!port) {
            // Back but not to be opened yet (still busy, still being set up by the system): the
            // link stays closed and is tried again.
            s.reopenDue = QDeadlineTimer(s.reopenWaitMs);
            awaiting = true;
            continue;
        }
        s.awaitingReopen = false;
        s.serial = attempt;
        s.sinceReopen.start();
        connect(port, &QIODevice::readyRead, this, [this, slot] { wakeForInput(slot); });
        setLinkState(slot, LinkState::Connected, true);
        if (!m_running || m_links.get() != run)
            return; // a listener ended the run
        SendCommand(kMannerCom, slot, kStartCommand);
    }
    if (!awaiting)
        run->reopenTimer().stop();
}

void RunEngine::setBox(int slot, int box, BoxState state, int value, int band, bool stale,
                       const EventTime &time)
{
    Slot &s = m_slots[size_t(slot)];
    BoxStatus &b = s.boxes[size_t(box - 1)];
    b.state = state;
    b.value = value;
    b.band = band;
    if (m_bandsOfStep && state == BoxState::Band) {
        s.bandDue[size_t(box - 1)] = true;
        return;
    }
    tellBox(slot, box, stale, time);
}

void RunEngine::tellBox(int slot, int box, bool stale, const EventTime &time)
{
    Slot &s = m_slots[size_t(slot)];
    s.bandDue[size_t(box - 1)] = false;
    const BoxStatus &b = s.boxes[size_t(box - 1)];
    BoxStatus &told = s.told[size_t(box - 1)];
    if (told.state == b.state && told.value == b.value && told.band == b.band)
        return;
    told = b;
    emit boxChanged({time, slot, box, b.state, b.value, b.band, stale});
}

void RunEngine::ClientSocket1Connect(QObject *Sender)
{
    if (!Sender || !m_links)
        return;
    const int slot = m_links->slotOfSocket(Sender);
    if (slot == 0)
        return;
    m_links->setConnected(slot, true);
    setLinkState(slot, LinkState::Connected);
    SendCommand(kMannerTcp, slot, kStartCommand);
}

void RunEngine::ClientSocket1Disconnect(QObject *Sender)
{
    if (!Sender || !m_links)
        return;
    // The socket stays in its slot and is not reopened during the run.
    if (const int slot = m_links->slotOfSocket(Sender)) {
        m_links->setConnected(slot, false);
        setLinkState(slot, LinkState::Closed);
    }
}

void RunEngine::ClientSocket1Error(QObject *Sender, int ErrorCode)
{
    Q_UNUSED(ErrorCode);
    // A refused or failed connection is no error of the run: the device's boxes show it (they
    // stay white). An error of a connection that was up ends in the disconnect handler.
    if (!Sender || !m_links)
        return;
    const int slot = m_links->slotOfSocket(Sender);
    if (slot != 0 && !m_links->isConnected(slot) && m_slots[size_t(slot)].linkState == LinkState::Connecting)
        setLinkState(slot, LinkState::Refused);
}

void RunEngine::SendCommand(int linkKind, int slot, QByteArrayView command)
{
    if (!isValidSlot(slot) || !m_links || !m_slots[size_t(slot)].present)
        return;
    // The framing follows the reader model, the path the caller's link kind.
    const QByteArray frame = buildCommandFrame(m_slots[size_t(slot)].device.DeviceType, command);
    if (frame.isEmpty())
        return;
    if (linkKind == kMannerTcp) {
        QTcpSocket *socket = m_links->socket(slot);
        if (socket && m_links->isConnected(slot) && socket->state() == QAbstractSocket::ConnectedState)
            socket->write(frame);
    } else if (linkKind == kMannerCom) {
        if (QSerialPort *port = m_links->serialPort(slot))
            port->write(frame);
    }
}

void RunEngine::PollRound()
{
    if (!m_running || !m_links)
        return;
    RunLinks *const run = m_links.get();
    QElapsedTimer roundTime;
    roundTime.start();
    bool input = false;
    for (qsizetype i = 0; i < m_order.size(); ++i) {
        const bool decoded = PollDevice();
        if (!m_running || m_links.get() != run)
            return; // a listener ended the run
        input = input || decoded || m_stepHadInput;
    }
    m_nextPauseMs = input ? kBusyPauseMs : kIdlePauseMs;
    // A socket that still holds its input back would wait the whole idle pause out. Input that
    // came in as the round ended is taken with the rest of its burst, as during a pause.
    if (!input && run->endBatching()) {
        m_nextPauseMs = kGatherMs;
        armPollTimer(kGatherMs);
        return;
    }
    // After a round with input the pause counts from the round's start: a long round (many
    // readers, a busy machine) would otherwise add its own length to the time input waits in a
    // socket that holds it back, and with it to how late a reading reaches its box.
    const qint64 pause = input ? std::max<qint64>(0, m_nextPauseMs - roundTime.elapsed()) : m_nextPauseMs;
    armPollTimer(int(pause));
}

bool RunEngine::PollDevice()
{
    m_stepHadInput = false;
    if (!m_links || m_order.isEmpty())
        return false;

    // The next slot after PollPos that has a device, round from 100 to 1.
    const auto next = std::upper_bound(m_order.cbegin(), m_order.cend(), m_pollPos);
    const int slot = next != m_order.cend() ? *next : m_order.first();
    m_pollPos = slot;

    const Slot &s = m_slots[size_t(slot)];
    const qint32 manner = s.device.Manner;
    const qint32 deviceType = s.device.DeviceType;
    RunLinks *const run = m_links.get();

    // The link's waiting input, at most a keep limit of it: when more waits than one step takes,
    // the oldest goes and with it the partial frame, so the newest reports still reach the boxes
    // and no frame is completed with bytes from after the gap.
    bool dropped = false;
    bool closed = false;
    if (manner == kMannerCom) {
        m_receiveBuffer.resize(0);
        if (QSerialPort *port = run->serialPort(slot)) {
            const qint64 waiting = port->bytesAvailable();
            if (waiting > kSerialKeepLimit) {
                port->skip(waiting - kSerialKeepLimit);
                dropped = true;
            }
            if (waiting > 0)
                m_receiveBuffer = port->read(kSerialKeepLimit);
        }
    } else if (manner == kMannerTcp) {
        closed = run->readSocket(slot, kSocketKeepLimit, m_receiveBuffer, dropped) == RunLinks::SocketInput::Closed;
    }

    bool decoded = false;
    m_slots[size_t(slot)].inputAtLastStep = !m_receiveBuffer.isEmpty();
    if (!m_receiveBuffer.isEmpty()) {
        m_stepHadInput = true;
        ReportFramer &framer = run->framer(slot);
        if (dropped)
            framer.reset();
        // The reports of one read arrived together: they share the time of the step that took them.
        // A box shows the newest of them, and its change is told once, after the last: a reader
        // that gives several reports a read would otherwise change each box several times for
        // every screen frame that shows only the last.
        std::optional<EventTime> readTime;
        m_bandsOfStep = true;
        framer.feed(m_receiveBuffer, [&](QByteArrayView frame) {
            if (!readTime)
                readTime = now();
            decodeReportAt(slot, deviceType, frame, *readTime);
            decoded = true;
            // A listener may have ended the run: then nothing of the step goes on.
            return m_running && m_links.get() == run;
        });
        m_bandsOfStep = false;
        if (m_running && m_links.get() == run)
            tellReadings();
        m_stepReadings.clear();
        if (!m_running || m_links.get() != run)
            return decoded;
        for (int box = 1; box <= 2 && readTime; ++box) {
            if (!m_slots[size_t(slot)].bandDue[size_t(box - 1)])
                continue;
            tellBox(slot, box, false, *readTime);
            if (!m_running || m_links.get() != run)
                return decoded;
        }
    }
    if (closed) {
        // The reader closed the connection (or it failed) after the input just decoded.
        ClientSocket1Disconnect(run->socket(slot));
        if (!m_running || m_links.get() != run)
            return decoded;
    }

    // Stale check: a reading older than the stale time goes grey and the reader is asked again.
    const quint32 tick = m_clock->milliseconds();
    for (int box = 1; box <= 2; ++box) {
        const BoxStatus &b = m_slots[size_t(slot)].boxes[size_t(box - 1)];
        if (b.state != BoxState::Band || elapsedMs(tick, b.readingTime) <= kStaleMs)
            continue;
        setBox(slot, box, BoxState::Grey, 0, 0, true, {tick, QDateTime::currentMSecsSinceEpoch()});
        if (!m_running || m_links.get() != run)
            return decoded;
        SendCommand(manner, slot, kStartCommand);
    }
    return decoded;
}

void RunEngine::tellReadings()
{
    if (m_stepReadings.empty())
        return;
    // Taken out first: a listener that runs the event loop may start the next read meanwhile.
    std::vector<Reading> readings;
    readings.swap(m_stepReadings);
    emit readingsDecoded(readings);
    readings.clear();
    if (m_stepReadings.empty())
        m_stepReadings.swap(readings); // keeps its memory for the next read
}

bool RunEngine::DecodeReport(int slot, qint32 deviceType, QByteArrayView frame)
{
    decodeReportAt(slot, deviceType, frame, now());
    return true;
}

void RunEngine::decodeReportAt(int slot, qint32 deviceType, QByteArrayView frame, const EventTime &time)
{
    if (!isValidSlot(slot) || !m_slots[size_t(slot)].present)
        return;
    const TagReportBytes report = decodeReportBytes(deviceType, frame);
    RunLinks *const run = m_links.get();
    Slot &s = m_slots[size_t(slot)];

    // The device's first report turns both boxes from white to grey.
    if (s.boxes[0].state == BoxState::White || s.boxes[1].state == BoxState::White) {
        for (int box = 1; box <= 2; ++box) {
            if (s.boxes[size_t(box - 1)].state == BoxState::White)
                setBox(slot, box, BoxState::Grey, 0, 0, false, time);
        }
        if (!m_running || m_links.get() != run)
            return;
    }

    // The same text in both tag lists measures that tag in both boxes: the user asked for it
    // twice, and a box that stays grey while its tag is heard would read as a tag gone missing.
    // Tag IDs are Latin-1, one byte a character.
    const QByteArrayView tagId = report.tagId();
    if (tagId != QByteArrayView(s.lastTag) || s.lastTag.isNull()) {
        s.lastTag = tagId.toByteArray();
        const QLatin1StringView text(tagId);
        s.lastTagInBox1 = !tagId.isEmpty() && text == m_tag1;
        s.lastTagInBox2 = !tagId.isEmpty() && text == m_tag2;
    }
    const bool inBox1 = s.lastTagInBox1;
    const bool inBox2 = s.lastTagInBox2;
    const int box = inBox1 ? 1 : inBox2 ? 2 : 0;
    const int band = signalBandIndex(report.value) + 1;

    const Reading reading{time, slot, box, s.lastTag, report.value, band};
    emit readingDecoded(reading);
    if (!m_running || m_links.get() != run)
        return;
    m_stepReadings.push_back(reading);
    if (!m_bandsOfStep)
        tellReadings(); // a report on its own: its group goes out before its box change
    for (int shown = 1; shown <= 2; ++shown) {
        if (!(shown == 1 ? inBox1 : inBox2) || !m_running || m_links.get() != run)
            continue;
        s.boxes[size_t(shown - 1)].readingTime = time.tick;
        setBox(slot, shown, BoxState::Band, report.value, band, false, time);
    }
}

} // namespace korvi
