#pragma once

// Real links for the monitoring tests: a pseudo-terminal standing in for a reader on a serial
// port, a TCP server standing in for a reader's server, a clock the test sets, report frames
// and a window with devices on its map.

#include "core/clock.h"
#include "app/colours.h"
#include "core/devicerecord.h"
#include "app/frmmain.h"
#include "app/korviunit.h"
#include "monitor/runengine.h"
#include "monitor/runlinks.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace monitortest {

inline const QString kTag1 = QStringLiteral("2010072910309001");
inline const QString kTag2 = QStringLiteral("2010072910309002");

// The start command as each reader model receives it.
inline const QByteArray kQlStart = QByteArray::fromHex("01413237320D");
inline const QByteArray kRm800Start = QByteArray::fromHex("050024000060"
                                                          "30"
                                                          "FFFF010001"
                                                          "0000000000000000"
                                                          "33"
                                                          "000000000000000000000000000000000000");

// QL report: STX, "R001", 'T' in layout B, the tag ID, the signal text, CR.
inline QByteArray qlReport(const QString &tag, QByteArrayView signal, bool layoutB = false)
{
    return QByteArray("\x02R001") + (layoutB ? "T" : "") + tag.toLatin1() + signal.toByteArray() + '\r';
}

inline QByteArray qlReport(const QString &tag, int value)
{
    return qlReport(tag, QByteArray::number(value, 16).toUpper().rightJustified(2, '0'));
}

// RM800 report: 0x06, length, flags, the zero bytes before the ID (8, plus 2 for flag 0x0800,
// plus 4 for flag 0x0400), the 8 ID bytes, the signal byte.
inline QByteArray rm800Report(const QString &tagHex, quint8 value, quint16 flags = 0)
{
    const int gap = 8 + ((flags & 0x0800) ? 2 : 0) + ((flags & 0x0400) ? 4 : 0);
    QByteArray body;
    body.append(char(flags >> 8)).append(char(flags & 0xFF));
    body.append(QByteArray(gap, '\0'));
    body.append(QByteArray::fromHex(tagHex.toLatin1()));
    body.append(char(value));
    QByteArray frame("\x06");
    frame.append(char(body.size() >> 8)).append(char(body.size() & 0xFF));
    return frame + body;
}

// A clock that shows what the test sets.
class FixedClock : public korvi::Clock
{
public:
    quint32 ms = 1000;
    quint32 milliseconds() const override { return ms; }
};

// A pseudo-terminal: the program opens its slave as a serial port, the test plays the reader on
// the master. The test keeps the slave open too, to read its line settings.
class Pty
{
public:
    Pty()
    {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        m_path = QString::fromLocal8Bit(name);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        termios t{};
        ::tcgetattr(m_slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(m_slave, TCSANOW, &t);
    }
    ~Pty()
    {
        closeMaster();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;

    bool isOpen() const { return m_master >= 0 && m_slave >= 0; }
    const QString &slavePath() const { return m_path; }
    int slave() const { return m_slave; }

    // Everything the program has written to the port so far.
    const QByteArray &received()
    {
        char buf[4096];
        while (m_master >= 0) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            m_received.append(buf, n);
        }
        return m_received;
    }
    void clearReceived()
    {
        received();
        m_received.clear();
    }

    bool send(QByteArrayView bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EAGAIN) {
                QTest::qWait(1);
                continue;
            }
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // The reader goes away: the program's reads fail from now on.
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    termios slaveSettings() const
    {
        termios t{};
        ::tcgetattr(m_slave, &t);
        return t;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QByteArray m_received;
};

// A folder of COM links, made the program's serial folder for the test's lifetime.
class SerialDir
{
public:
    SerialDir() { qputenv("KORVI_SERIAL_DIR", m_dir.path().toLocal8Bit()); }
    ~SerialDir() { qunsetenv("KORVI_SERIAL_DIR"); }
    QString path() const { return m_dir.path(); }
    bool link(int comPortNo, const QString &device)
    {
        const QString name = m_dir.filePath(QStringLiteral("COM%1").arg(comPortNo));
        QFile::remove(name);
        return QFile::link(device, name);
    }

private:
    QTemporaryDir m_dir;
};

// A reader's TCP server on 127.0.0.1. It records what its clients send and how many came and went.
class FakeReader
{
public:
    FakeReader()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *c = m_server.nextPendingConnection()) {
                ++connections;
                m_clients.append(c);
                m_received.append(QByteArray());
                const qsizetype index = m_clients.size() - 1;
                QObject::connect(c, &QTcpSocket::readyRead, c,
                                 [this, c, index] { m_received[index] += c->readAll(); });
                QObject::connect(c, &QTcpSocket::disconnected, c, [this] { ++disconnections; });
            }
        });
    }

    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    void close() { m_server.close(); }
    quint16 port() const { return m_server.serverPort(); }

    // The newest client connection; nullptr before the first.
    QTcpSocket *client() const { return m_clients.isEmpty() ? nullptr : m_clients.last(); }
    // What the newest client has sent.
    QByteArray received() const { return m_received.isEmpty() ? QByteArray() : m_received.last(); }
    void clearReceived()
    {
        if (!m_received.isEmpty())
            m_received.last().clear();
    }
    bool send(QByteArrayView bytes)
    {
        QTcpSocket *c = client();
        return c && c->write(bytes.data(), bytes.size()) == bytes.size() && c->flush();
    }

    int connections = 0;
    int disconnections = 0;

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_clients; // children of the server
    QList<QByteArray> m_received;
};

// A window with a clock the test sets.
struct Window
{
    Window()
    {
        w = std::make_unique<TfrmMain>();
        auto c = std::make_unique<FixedClock>();
        clock = c.get();
        w->setClock(std::move(c));
        w->cmbTag01->setEditText(kTag1);
        w->cmbTag02->setEditText(kTag2);
    }

    TKorviUnit *add(int slot, const korvi::DeviceRecord &d)
    {
        return w->PlaceUnit(slot, d);
    }
    TKorviUnit *addTcp(int slot, qint32 type, quint16 port, QPoint pos = QPoint(100, 100))
    {
        korvi::DeviceRecord d = reader(slot, type, pos);
        d.Manner = korvi::kMannerTcp;
        d.PortNo = port;
        return add(slot, d);
    }
    TKorviUnit *addCom(int slot, qint32 type, int comPortNo, QPoint pos = QPoint(200, 100))
    {
        korvi::DeviceRecord d = reader(slot, type, pos);
        d.Manner = korvi::kMannerCom;
        d.ComPortNo = comPortNo;
        return add(slot, d);
    }
    // A reader named after its slot, with the default link fields of both kinds.
    static korvi::DeviceRecord reader(int slot, qint32 type, QPoint pos)
    {
        korvi::DeviceRecord d;
        d.DeviceName = QStringLiteral("Reader %1").arg(slot);
        d.DeviceType = type;
        d.IPAddress = QStringLiteral("127.0.0.1");
        d.PortNo = 5001;
        d.ComPortNo = 1;
        d.SavedLeft = pos.x();
        d.SavedTop = pos.y();
        return d;
    }

    korvi::RunLinks *run() const { return w->runLinks(); }
    korvi::RunEngine *engine() const { return w->runEngine(); }
    // One poll step run by the test, with its changes put into the boxes at once rather than at
    // the next screen frame. True when the step decoded a report.
    bool step() const
    {
        const bool decoded = engine() && engine()->PollDevice();
        w->PaintBoxes();
        return decoded;
    }
    TStatusBox *box(int slot, int tag) const
    {
        TKorviPanel *p = w->statusPanel(slot);
        return p ? (tag == 1 ? p->pnl01 : p->pnl02) : nullptr;
    }
    // Stops the run's timer, so that the test runs the poll steps itself.
    void pauseLoop() const
    {
        if (engine() && engine()->pollTimer())
            engine()->pollTimer()->stop();
    }

    std::unique_ptr<TfrmMain> w;
    FixedClock *clock = nullptr;
};

inline QColor white()
{
    return korvi::colourFromText("0xffffff");
}
inline QColor grey()
{
    return korvi::colourFromText("0x808080");
}

} // namespace monitortest
