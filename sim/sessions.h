#pragma once

// The links a simulated reader talks over: one TCP connection, or a pseudo-terminal that a
// receiver opens as a serial port.

#include "reportframes.h"

#include <QObject>
#include <QTimer>

class QSocketNotifier;
class QTcpSocket;

namespace korvi::sim {

// One receiver's connection to a reader. Reports go out only after the receiver has sent a
// start command on this connection.
class Session : public QObject
{
    Q_OBJECT

public:
    Session(ReaderModel model, QObject *parent);

    // Writes the pieces in order; between two pieces the event loop runs for a short pause so
    // that each piece reaches the receiver in its own write.
    void send(const QList<QByteArray> &pieces);
    // Bytes accepted by send() that the system has not taken yet.
    qint64 backlog() const;

    virtual bool isOpen() const = 0;
    virtual QString peer() const = 0;
    // Ends the connection from the reader's side, as a failing reader or cable would.
    virtual void drop() = 0;

    bool started() const { return m_started; }
    void setStarted(bool started) { m_started = started; }
    StartCommandScanner &scanner() { return m_scanner; }

signals:
    void received(const QByteArray &bytes);
    void opened();
    void closed();

protected:
    virtual void writeNow(const QByteArray &bytes, bool flush) = 0;
    virtual qint64 pendingInTransport() const = 0;
    // Forgets what has not been written yet and the start state: the next connection is fresh.
    void resetSession();

private:
    struct Piece
    {
        QByteArray bytes;
        bool pauseBefore = false;
    };

    void drain();

    QList<Piece> m_queue;
    qint64 m_queued = 0;
    QTimer m_pause;
    bool m_started = false;
    StartCommandScanner m_scanner;
};

class TcpSession : public Session
{
    Q_OBJECT

public:
    TcpSession(ReaderModel model, QTcpSocket *socket, QObject *parent);

    bool isOpen() const override { return !m_closed; }
    QString peer() const override { return m_peer; }
    void drop() override;

protected:
    void writeNow(const QByteArray &bytes, bool flush) override;
    qint64 pendingInTransport() const override;

private:
    void onDisconnected();

    QTcpSocket *m_socket; // child of this session
    QString m_peer;
    bool m_closed = false;
};

// A pseudo-terminal whose slave side is linked as <dir>/COM<n>. The session is open while a
// receiver holds the slave side open; when it closes the port, the session ends and the next
// open starts a fresh one.
class PtyPort : public Session
{
    Q_OBJECT

public:
    PtyPort(ReaderModel model, QObject *parent);
    ~PtyPort() override;

    // Creates the pseudo-terminal and the link. An existing file at the link path that is not a
    // symbolic link is never replaced.
    bool open(const QString &dir, int com, QString *error);
    QString linkPath() const { return m_linkPath; }
    QString slavePath() const { return m_slavePath; }

    bool isOpen() const override { return m_receiverOpen; }
    QString peer() const override { return m_linkPath; }
    void drop() override;

protected:
    void writeNow(const QByteArray &bytes, bool flush) override;
    qint64 pendingInTransport() const override { return m_out.size(); }

private:
    void readMaster();
    void writeMaster();
    void checkReceiver();
    void receiverGone();
    void removeLink();

    int m_master = -1;
    QString m_slavePath;
    QString m_linkPath;
    bool m_linked = false;
    bool m_receiverOpen = false;
    QByteArray m_out;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    // While no receiver has the port open the master side reports a hang-up on every poll, so
    // a read notifier would fire without end; a slow timer looks for the next open instead.
    QTimer m_openCheck;
};

} // namespace korvi::sim
