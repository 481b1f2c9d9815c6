/*
 * Carries reports to a receiver, and its bytes back, over a TCP socket or a pseudo-terminal.
 * send() fills one queue and drain() empties it through the transport's writeNow(), stopping for a
 * timer where a split report needs a gap. Incoming bytes leave unparsed through the received
 * signal. A TCP session ends once for good, while a pseudo-terminal goes back to polling for its
 * next receiver. Both call resetSession() before they emit closed, so handlers find the start
 * state already cleared.
 */
#include "sessions.h"

#include "simlog.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace korvi::sim {

namespace {

constexpr int SplitPauseMs = 2;
constexpr int OpenCheckMs = 100;

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

// ---------------------------------------------------------------------------------------------

Session::Session(ReaderModel model, QObject *parent) : QObject(parent), m_scanner(model)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(SplitPauseMs);
    m_pause.setTimerType(Qt::PreciseTimer);
    connect(&m_pause, &QTimer::timeout, this, &Session::drain);
}

void Session::send(const QList<QByteArray> &pieces)
{
    if (!isOpen())
        return;
    // Only pieces after the first wait: on an empty queue, send({A, B}) writes A, pauses 2 ms and
    // writes B. A send({C}) made during the pause lines up behind B.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        m_queue.append({pieces[i], i > 0});
        m_queued += pieces[i].size();
    }
    drain();
}

qint64 Session::backlog() const
{
    return m_queued + pendingInTransport();
}

void Session::drain()
{
    // A running pause blocks the queue even when another send() calls in. The flag is cleared
    // before the timer starts, so the timeout finds the same piece ready to write.
    while (!m_queue.isEmpty() && !m_pause.isActive()) {
        Piece &piece = m_queue.front();
        if (piece.pauseBefore) {
            piece.pauseBefore = false;
            m_pause.start();
            return;
        }
        // Copied because removeFirst() invalidates the reference, and taken off m_queued before
        // the write so that backlog() does not count the bytes twice.
        const QByteArray bytes = piece.bytes;
        m_queue.removeFirst();
        m_queued -= bytes.size();
        // Push a piece out at once when another piece is to follow after a pause.
        writeNow(bytes, !m_queue.isEmpty() && m_queue.front().pauseBefore);
    }
}

void Session::resetSession()
{
    m_queue.clear();
    m_queued = 0;
    // A pause left running would hold back the first report of the next connection.
    m_pause.stop();
    m_started = false;
    m_scanner.reset();
}

// ---------------------------------------------------------------------------------------------

TcpSession::TcpSession(ReaderModel model, QTcpSocket *socket, QObject *parent)
    : Session(model, parent), m_socket(socket)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_peer = QStringLiteral("%1:%2").arg(m_socket->peerAddress().toString()).arg(m_socket->peerPort());
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { emit received(m_socket->readAll()); });
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpSession::onDisconnected);
    // The socket may have disconnected before the signals were connected, and would not say so
    // again. The zero timer waits for the event loop, so the owner can connect to closed first.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        QTimer::singleShot(0, this, &TcpSession::onDisconnected);
}

void TcpSession::drop()
{
    m_socket->abort();
    // On a connected socket abort() has already led to onDisconnected(), and m_closed turns this
    // call into a no-op; otherwise this call ends the session.
    onDisconnected();
}

void TcpSession::onDisconnected()
{
    if (m_closed)
        return;
    m_closed = true;
    resetSession();
    emit closed();
}

void TcpSession::writeNow(const QByteArray &bytes, bool flush)
{
    m_socket->write(bytes);
    if (flush)
        m_socket->flush();
}

qint64 TcpSession::pendingInTransport() const
{
    return m_socket->bytesToWrite();
}

// ---------------------------------------------------------------------------------------------

PtyPort::PtyPort(ReaderModel model, QObject *parent) : Session(model, parent)
{
    m_openCheck.setInterval(OpenCheckMs);
    connect(&m_openCheck, &QTimer::timeout, this, &PtyPort::checkReceiver);
}

PtyPort::~PtyPort()
{
    // The link goes first: once the master closes, the system may give the same slave name to
    // another program.
    removeLink();
    if (m_master >= 0)
        ::close(m_master);
}

// Returns false with *error set at the first step that fails. The master then stays open until the
// destructor closes it, and m_linked is still false, so removeLink() does nothing.
bool PtyPort::open(const QString &dir, int com, QString *error)
{
    // Raw 115200 8N1, so report bytes such as CR reach the receiver unchanged even before it
    // sets the line up itself.
    termios tio{};
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    int slave = -1;
    if (::openpty(&m_master, &slave, nullptr, &tio, nullptr) != 0) {
        *error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(errnoText());
        return false;
    }
    char name[256] = {};
    const bool named = ::ttyname_r(slave, name, sizeof name) == 0;
    // Only the receiver holds the slave side, so the master sees when it closes the port.
    ::close(slave);
    if (!named) {
        *error = QStringLiteral("cannot name the pseudo-terminal: %1").arg(errnoText());
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);

    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("cannot create the serial directory %1").arg(dir);
        return false;
    }
    m_linkPath = QDir(dir).absoluteFilePath(QStringLiteral("COM%1").arg(com));
    const QByteArray link = QFile::encodeName(m_linkPath);
    const QByteArray target = QFile::encodeName(m_slavePath);
    if (::symlink(target.constData(), link.constData()) != 0) {
        if (errno != EEXIST) {
            *error = QStringLiteral("cannot create %1: %2").arg(m_linkPath, errnoText());
            return false;
        }
        struct stat st
        {
        };
        // lstat() examines the link itself, so a link whose old terminal is gone still counts as
        // one.
        if (::lstat(link.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *error = QStringLiteral("%1 exists and is not a symbolic link; not replacing it").arg(m_linkPath);
            return false;
        }
        // A link left by an earlier run: replace it in one step.
        const QByteArray temp = link + ".new." + QByteArray::number(::getpid());
        if (::symlink(target.constData(), temp.constData()) != 0 ||
            ::rename(temp.constData(), link.constData()) != 0) {
            *error = QStringLiteral("cannot replace %1: %2").arg(m_linkPath, errnoText());
            ::unlink(temp.constData());
            return false;
        }
        logLine(QStringLiteral("replaced the old link %1").arg(m_linkPath));
    }
    m_linked = true;

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyPort::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyPort::writeMaster);
    m_openCheck.start();
    return true;
}

void PtyPort::removeLink()
{
    if (!m_linked)
        return;
    m_linked = false;
    // Remove the link only while it is still ours.
    const QByteArray link = QFile::encodeName(m_linkPath);
    char target[4096];
    const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
    if (n >= 0 && QByteArray(target, n) == QFile::encodeName(m_slavePath))
        ::unlink(link.constData());
}

void PtyPort::checkReceiver()
{
    pollfd p{m_master, POLLIN, 0};
    // The zero timeout makes this a quick sample. POLLHUP lasts while nobody holds the slave side,
    // so its absence means a receiver has opened the port.
    if (::poll(&p, 1, 0) < 0 || (p.revents & POLLHUP))
        return;
    m_openCheck.stop();
    m_receiverOpen = true;
    m_readNotifier->setEnabled(true);
    emit opened();
    readMaster();
}

void PtyPort::readMaster()
{
    char buf[4096];
    while (m_receiverOpen) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            emit received(QByteArray(buf, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // EIO: the receiver closed the port.
        receiverGone();
        return;
    }
}

void PtyPort::receiverGone()
{
    // Cleared before closed is emitted, because the handler uses isOpen() to tell a closed port
    // from a drop(), which leaves it set.
    m_receiverOpen = false;
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    m_out.clear();
    resetSession();
    // Reports the receiver did not read would otherwise greet it when it opens the port again.
    const int fd =
        ::open(QFile::encodeName(m_slavePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // TCIFLUSH on the slave side discards what the master wrote and nobody read. This brief open
    // also lifts the hang-up, so polling restarts only after it is closed.
    if (fd >= 0) {
        ::tcflush(fd, TCIFLUSH);
        ::close(fd);
    }
    m_openCheck.start();
    emit closed();
}

void PtyPort::drop()
{
    // The receiver keeps the port open; the reader forgets the start command, as after a reset.
    m_out.clear();
    m_writeNotifier->setEnabled(false);
    resetSession();
    emit closed();
}

void PtyPort::writeNow(const QByteArray &bytes, bool)
{
    if (!m_receiverOpen)
        return;
    // Older bytes are still waiting, and writing past them would change the order.
    if (!m_out.isEmpty()) {
        m_out.append(bytes);
        return;
    }
    ssize_t n;
    do {
        n = ::write(m_master, bytes.constData(), size_t(bytes.size()));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        // EAGAIN: the receiver is not reading; EIO: it has just closed, which the read side notices.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        n = 0;
    }
    // A write may be partial: if 6 of 10 bytes go, mid(6) keeps the last 4 for writeMaster().
    // After EAGAIN n is 0 and all bytes are kept.
    if (n < bytes.size()) {
        m_out = bytes.mid(n);
        m_writeNotifier->setEnabled(true);
    }
}

void PtyPort::writeMaster()
{
    while (!m_out.isEmpty()) {
        const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                m_out.clear();
            break;
        }
        m_out.remove(0, n);
    }
    // Enabled only while bytes remain, since a writable terminal would otherwise signal on every
    // pass of the event loop.
    m_writeNotifier->setEnabled(!m_out.isEmpty());
}

} // namespace korvi::sim
