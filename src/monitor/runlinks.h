#pragma once

#include "core/devicerecord.h"
#include "monitor/reportframer.h"
#include "monitor/runevents.h"

#include <QIODevice>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QObject;
class QSerialPort;
class QTcpSocket;

namespace korvi {

// Serial line of every reader: 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control.
inline constexpr qint32 kReaderBaudRate = 115200;

class SerialPortMap;

// What became of opening a serial link, for people: the device path the COM number led to (the
// path opened, or the one tried), and whether the user lacks the rights to open that device.
struct SerialAttempt
{
    QString path;
    bool notPermitted = false;
};

// Device path of COM port `comPortNo` without the user's port map. With `serialDir` set (the folder named by
// KORVI_SERIAL_DIR, holding links such as COM3 -> /dev/ttyUSB0) it is `serialDir/COM<n>`;
// otherwise /dev/ttyS<n-1>, and COM<n> on Windows. Empty for a port number below 1.
QString serialDevicePath(int comPortNo, const QString &serialDir);
// The same, with the folder taken from the environment.
QString serialDevicePath(int comPortNo);

// Links and receive state of one monitoring run, one entry per device slot, plus the timer that
// paces the polling. A run creates a fresh one and destroys it when it ends, so nothing of a run
// (partial frames, sockets, ports) survives into the next.
//
// Everything here lives on one thread (the GUI thread in the program). Ports and sockets are owned
// here; the run engine attaches its handlers to the sockets.
class RunLinks
{
public:
    // Sockets are read straight from the system when a step takes their input; a buffer of
    // their own would read every report as it arrives, one wake-up and system call per report.
    static constexpr QIODevice::OpenMode kSocketOpenMode = QIODevice::ReadWrite | QIODevice::Unbuffered;

    RunLinks();
    ~RunLinks(); // closes every link still open
    RunLinks(const RunLinks &) = delete;
    RunLinks &operator=(const RunLinks &) = delete;

    // Opens the serial port of `comPortNo` for `slot`, set to 115200 8N1 without flow control,
    // with both buffers cleared. The COM number leads to a device by the user's port map (read
    // once per run), else KORVI_SERIAL_DIR, else /dev/ttyS<n-1> (serial/serialports.h); `attempt`
    // tells which path that was. The port's earlier line settings are given back when it closes.
    // Returns nullptr when the port is missing, cannot be opened or is already in use, by this run
    // (also through another name of the same device) or by another program; `failure` then says
    // which (PortMissing, PortBusy or PortError). A read or resource error closes the port at once:
    // from then on the slot behaves like one whose port failed, and `onPortFailed` is told.
    QSerialPort *openSerial(int slot, int comPortNo, LinkState *failure = nullptr,
                            SerialAttempt *attempt = nullptr);

    // Called with the slot when a read or resource error took an open port out of the run.
    void setPortFailedHandler(std::function<void(int slot)> handler) { m_onPortFailed = std::move(handler); }

    // The device the COM number leads to now, by the same map the run opened it with; empty
    // while it is not there (a pulled adapter's stable name, or a link to a device gone).
    QString presentDevice(int comPortNo);

    // Creates the (not yet connected) TCP socket of `slot`. Connect it with `kSocketOpenMode`:
    // its input then stays in the system until readSocket() takes it.
    QTcpSocket *createSocket(int slot);

    // What readSocket() found.
    enum class SocketInput { None, Data, Closed };
    // Takes what waits on the slot's connected socket, at most `keep` bytes of it: when more waits,
    // the newest `keep` bytes are kept and `dropped` is set. Closed when the reader closed the
    // connection or it failed. A socket is only read when it reported input since its last read
    // (markSocketInput) or while it is batched. A socket that had input at its last read is
    // batched: it is read every round straight from the system, and Qt's notifier, which turns
    // itself off when input it announced is left unread, stays off, so reports arriving between
    // two rounds wake nobody and the event loop waits on fewer sockets. A few empty reads in a
    // row end that through a read by Qt, which turns the notifier on again, so a quiet socket
    // costs nothing until its next report.
    SocketInput readSocket(int slot, qsizetype keep, QByteArray &bytes, bool &dropped);
    // The slot's socket has input waiting (its readyRead).
    void markSocketInput(int slot);
    // Every socket wakes the program on its next input again, as a wait for input needs. True
    // when one had input come in since its last read: that input is kept for its next read
    // and the socket counts as having reported it.
    bool endBatching();

    // Closes and frees the socket and the serial port of `slot`. The socket's signals are cut
    // first, so no handler runs for a link being closed.
    void closeSlot(int slot);

    // The slot's serial port while it is open, else nullptr.
    QSerialPort *serialPort(int slot) const;
    QTcpSocket *socket(int slot) const;
    // The slot that holds `socket`, or 0.
    int slotOfSocket(const QObject *socket) const;

    // Connected flag of a slot's socket: set when its connection came up, cleared when it went
    // down. Only a connected socket is read from or written to.
    bool isConnected(int slot) const;
    void setConnected(int slot, bool connected);

    ReportFramer &framer(int slot) { return m_slots[size_t(slot)].framer; }

    // Single-shot timer that runs the next poll step.
    QTimer &pollTimer() { return m_pollTimer; }
    // Timer that looks for the devices of ports that went away, while one is awaited.
    QTimer &reopenTimer() { return m_reopenTimer; }

private:
    struct Slot
    {
        std::unique_ptr<QTcpSocket> socket;
        bool connected = false;
        int descriptor = -1;      // the socket's, kept while it is connected: read every round
        bool inputMarked = false; // readyRead since the last read
        bool batched = false;     // read every round, Qt's notifier left off
        int emptyReads = 0;       // batched reads in a row that found nothing
        QByteArray held;          // input read by endBatching, for the next read
        std::unique_ptr<QSerialPort> port;
        QString portDevice;      // resolved device path of the open port
        bool portFailed = false; // a read or resource error took the port out of the run
        ReportFramer framer;
    };

    bool deviceInUse(const QString &device) const;
    const SerialPortMap &portMap();

    std::array<Slot, kSlotTableSize> m_slots;
    std::shared_ptr<const SerialPortMap> m_portMap; // loaded at the first serial link
    QTimer m_pollTimer;
    QTimer m_reopenTimer;
    std::function<void(int)> m_onPortFailed;
};

} // namespace korvi
