#include "monitor/runlinks.h"

#include "serial/serialports.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>

#include <array>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#endif

namespace korvi {

QString serialDevicePath(int comPortNo, const QString &serialDir)
{
    if (comPortNo < 1)
        return {};
#ifdef Q_OS_WIN
    Q_UNUSED(serialDir);
    return QStringLiteral("COM%1").arg(comPortNo);
#else
    if (!serialDir.isEmpty())
        return QStringLiteral("%1/COM%2").arg(serialDir).arg(comPortNo);
    return QStringLiteral("/dev/ttyS%1").arg(comPortNo - 1);
#endif
}

QString serialDevicePath(int comPortNo)
{
    return serialDevicePath(comPortNo, qEnvironmentVariable("KORVI_SERIAL_DIR"));
}

RunLinks::RunLinks()
{
    m_pollTimer.setSingleShot(true);
    // The pauses between rounds are 4 to 50 ms; a coarse timer could stretch them noticeably.
    m_pollTimer.setTimerType(Qt::PreciseTimer);
}

RunLinks::~RunLinks()
{
    m_pollTimer.stop();
    m_reopenTimer.stop();
    for (int s = 0; s < kSlotTableSize; ++s)
        closeSlot(s);
}

bool RunLinks::deviceInUse(const QString &device) const
{
    for (const Slot &s : m_slots) {
        if (s.port && s.portDevice == device)
            return true;
    }
    return false;
}

const SerialPortMap &RunLinks::portMap()
{
    if (!m_portMap)
        m_portMap = std::make_shared<const SerialPortMap>(SerialPortMap::load());
    return *m_portMap;
}

QString RunLinks::presentDevice(int comPortNo)
{
    const QString path = resolveComPort(comPortNo, portMap(), qEnvironmentVariable("KORVI_SERIAL_DIR")).path;
#ifdef Q_OS_WIN
    return path;
#else
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
#endif
}

QSerialPort *RunLinks::openSerial(int slot, int comPortNo, LinkState *failure, SerialAttempt *attempt)
{
    LinkState dummy;
    LinkState &why = failure ? *failure : dummy;
    why = LinkState::PortError;
    SerialAttempt noAttempt;
    SerialAttempt &tried = attempt ? *attempt : noAttempt;
    tried = {};
    if (slot < 0 || slot >= kSlotTableSize)
        return nullptr;
    Slot &s = m_slots[size_t(slot)];
    if (s.port)
        return nullptr;
    const QString path = resolveComPort(comPortNo, portMap(), qEnvironmentVariable("KORVI_SERIAL_DIR")).path;
    tried.path = path;
    why = LinkState::PortMissing;
    if (path.isEmpty())
        return nullptr;
#ifdef Q_OS_WIN
    const QString device = path;
#else
    // Open the device itself rather than a link to it: then two names of one device are seen
    // as the same port here, and the lock file that marks the port as in use carries the
    // device's own name, as other serial programs expect.
    const QString device = QFileInfo(path).canonicalFilePath();
    if (device.isEmpty())
        return nullptr;
#endif
    why = LinkState::PortBusy;
    if (deviceInUse(device))
        return nullptr;

    auto port = std::make_unique<QSerialPort>();
    port->setPortName(device);
    port->setBaudRate(kReaderBaudRate);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    // Opening locks the port (a second open fails) and remembers its line settings, which
    // closing gives back.
    if (!port->open(QIODevice::ReadWrite)) {
        switch (port->error()) {
        case QSerialPort::DeviceNotFoundError:
            why = LinkState::PortMissing;
            break;
        case QSerialPort::PermissionError:
            // Qt reports a port locked by another program as a permission error; a device the
            // user may not open at all is a different fault (e.g. not in the dialout group).
            if (QFileInfo(device).isReadable() && QFileInfo(device).isWritable()) {
                why = LinkState::PortBusy;
            } else {
                why = LinkState::PortError;
                tried.notPermitted = true;
            }
            break;
        default:
            why = LinkState::PortError;
            break;
        }
        return nullptr;
    }
    port->clear(QSerialPort::AllDirections);

    QSerialPort *raw = port.get();
    // An unplugged reader or a closed pseudo-terminal makes every further read fail, and the
    // port would report that error again on every pass of the event loop. Take the port out of
    // the run at once and close it as soon as the failing read has returned.
    QObject::connect(raw, &QSerialPort::errorOccurred, raw,
                     [this, slot, raw](QSerialPort::SerialPortError error) {
                         if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
                             return;
                         Slot &failed = m_slots[size_t(slot)];
                         if (failed.portFailed)
                             return;
                         failed.portFailed = true;
                         // Closed and reported once the failing read has returned: a listener may
                         // end the run, which frees this port.
                         QMetaObject::invokeMethod(
                             raw,
                             [this, slot, raw] {
                                 if (raw->isOpen())
                                     raw->close();
                                 if (m_onPortFailed)
                                     m_onPortFailed(slot);
                             },
                             Qt::QueuedConnection);
                     });
    s.port = std::move(port);
    s.portDevice = device;
    s.portFailed = false;
    return raw;
}

QTcpSocket *RunLinks::createSocket(int slot)
{
    if (slot < 0 || slot >= kSlotTableSize)
        return nullptr;
    Slot &s = m_slots[size_t(slot)];
    if (s.socket)
        return nullptr;
    s.socket = std::make_unique<QTcpSocket>();
    s.connected = false;
    s.descriptor = -1;
    s.inputMarked = false;
    s.batched = false;
    s.emptyReads = 0;
    s.held.clear();
    return s.socket.get();
}

void RunLinks::markSocketInput(int slot)
{
    if (slot > 0 && slot < kSlotTableSize)
        m_slots[size_t(slot)].inputMarked = true;
}

bool RunLinks::endBatching()
{
    std::array<char, 16384> chunk;
    bool input = false;
    for (int slot = 1; slot < kSlotTableSize; ++slot) {
        Slot &s = m_slots[size_t(slot)];
        if (!s.batched)
            continue;
        s.batched = false;
        s.emptyReads = 0;
        if (!s.socket || !s.connected)
            continue;
        // Reading through Qt turns its notifier on again. Input that came in since the round
        // read this socket is kept for the next read, and the caller told.
        const qint64 n = s.socket->read(chunk.data(), qint64(chunk.size()));
        if (n != 0) {
            if (n > 0)
                s.held.append(chunk.data(), n);
            s.inputMarked = true; // also for the end of the connection (n < 0), which the next read reports
            input = true;
        }
    }
    return input;
}

RunLinks::SocketInput RunLinks::readSocket(int slot, qsizetype keep, QByteArray &bytes, bool &dropped)
{
    // Empty batched reads before the socket goes back to waking the program on input.
    constexpr int kEmptyReadsToWake = 3;
    // Reads per step: a reader sending faster than that loses its oldest bytes, as with `keep`.
    constexpr int kMaxReads = 8;

    bytes.resize(0);
    dropped = false;
    if (slot <= 0 || slot >= kSlotTableSize || keep <= 0)
        return SocketInput::None;
    Slot &s = m_slots[size_t(slot)];
    if (!s.socket || !s.connected || (!s.inputMarked && !s.batched))
        return SocketInput::None;
    s.inputMarked = false;
    if (!s.held.isEmpty()) {
        bytes.append(s.held);
        s.held.clear();
    }

    constexpr qint64 kChunk = 16384;
    // Takes what the socket holds through Qt, which also turns its notifier on again, and sees
    // the end of the connection. False when that ended or failed.
    const auto readViaQt = [&] {
        s.descriptor = -1;
        for (int i = 0; i < kMaxReads; ++i) {
            const qsizetype at = bytes.size();
            bytes.resize(at + kChunk);
            const qint64 n = s.socket->read(bytes.data() + at, kChunk);
            bytes.resize(at + std::max<qint64>(n, 0));
            if (n < 0)
                return false;
            if (n < kChunk)
                break;
        }
        return true;
    };

    bool closed = false;
    bool viaQt = false;
#ifdef Q_OS_UNIX
    // Straight from the system: Qt's notifier stays as it is, which is off once Qt saw input it
    // was not asked to read, so a batched socket is left out of the event loop's wait.
    // Qt closes a socket's descriptor only while it reads or writes it itself, and then says the
    // link ended (the slot is no longer connected) or it was our read through Qt (below, which
    // forgets it): a kept descriptor is never one the system gave to another socket since.
    if (s.descriptor < 0)
        s.descriptor = int(s.socket->socketDescriptor());
    const int fd = s.descriptor;
    for (int i = 0; i < kMaxReads; ++i) {
        // Into the end of `bytes` itself: no copy through a chunk.
        const qsizetype at = bytes.size();
        bytes.resize(at + kChunk);
        qint64 n;
        do
            n = ::recv(fd, bytes.data() + at, size_t(kChunk), MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        const int error = errno; // before resize, which may allocate
        bytes.resize(at + std::max<qint64>(n, 0));
        if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK))
            break;
        if (n <= 0) {
            // The connection ended or failed: Qt reads that again, and closes its side.
            closed = !readViaQt();
            viaQt = true;
            break;
        }
        if (n < kChunk)
            break;
    }
#else
    closed = !readViaQt();
    viaQt = true;
#endif

    if (!closed && bytes.isEmpty() && (!s.batched || ++s.emptyReads >= kEmptyReadsToWake)) {
        // Quiet: Qt's notifier on again, so the socket wakes the program on its next input.
        // Whatever came in meanwhile is this read's.
        if (!viaQt)
            closed = !readViaQt();
        s.batched = false;
        s.emptyReads = 0;
    }
    if (bytes.size() > keep) {
        bytes.remove(0, bytes.size() - keep);
        dropped = true;
    }
    if (!bytes.isEmpty() && !closed) {
        s.batched = true;
        s.emptyReads = 0;
    }
    if (closed)
        return SocketInput::Closed;
    return bytes.isEmpty() ? SocketInput::None : SocketInput::Data;
}

void RunLinks::closeSlot(int slot)
{
    if (slot < 0 || slot >= kSlotTableSize)
        return;
    Slot &s = m_slots[size_t(slot)];
    if (s.socket) {
        QObject::disconnect(s.socket.get(), nullptr, nullptr, nullptr);
        s.socket->abort();
        s.socket.reset();
    }
    s.held.clear();
    s.batched = false;
    s.inputMarked = false;
    s.connected = false;
    s.descriptor = -1;
    if (s.port) {
        QObject::disconnect(s.port.get(), nullptr, nullptr, nullptr);
        if (s.port->isOpen()) {
            s.port->clear(QSerialPort::AllDirections);
            s.port->close(); // gives the port back its earlier line settings
        }
        s.port.reset();
    }
    s.portDevice.clear();
    s.portFailed = false;
    s.framer.reset();
}

QSerialPort *RunLinks::serialPort(int slot) const
{
    if (slot < 0 || slot >= kSlotTableSize)
        return nullptr;
    const Slot &s = m_slots[size_t(slot)];
    return s.port && !s.portFailed && s.port->isOpen() ? s.port.get() : nullptr;
}

QTcpSocket *RunLinks::socket(int slot) const
{
    if (slot < 0 || slot >= kSlotTableSize)
        return nullptr;
    return m_slots[size_t(slot)].socket.get();
}

int RunLinks::slotOfSocket(const QObject *socket) const
{
    if (!socket)
        return 0;
    for (int s = 1; s < kSlotTableSize; ++s) {
        if (m_slots[size_t(s)].socket.get() == socket)
            return s;
    }
    return 0;
}

bool RunLinks::isConnected(int slot) const
{
    if (slot < 0 || slot >= kSlotTableSize)
        return false;
    const Slot &s = m_slots[size_t(slot)];
    return s.socket && s.connected;
}

void RunLinks::setConnected(int slot, bool connected)
{
    if (slot < 0 || slot >= kSlotTableSize)
        return;
    Slot &s = m_slots[size_t(slot)];
    s.connected = connected;
    s.descriptor = -1; // taken at the next read
}

} // namespace korvi
