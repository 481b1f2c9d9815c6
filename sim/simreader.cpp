/*
 * Plays one simulated tag reader: it opens a TCP server or a pseudo-terminal, waits for a start
 * command and then reports its tags at their rates. Received bytes pass through the session's
 * scanner in onReceived(), an accepted command marks that session as started, and schedule() arms
 * a single-shot timer for the earliest due tag. tick() draws the values, builds the frames, sends
 * them through withFaults() to the started sessions, notes them in the report log and calls
 * schedule() again. Starts and closes also end in schedule(), which stops the timer once no
 * session is started.
 */
#include "simreader.h"

#include "sessions.h"
#include "simlog.h"

#include <QHostAddress>
#include <QLineF>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cmath>

namespace korvi::sim {

namespace {

constexpr qint64 NsPerSecond = 1000000000;
// A receiver that lets this much pile up is not reading; reports to it are skipped meanwhile.
constexpr qint64 MaxBacklog = 256 * 1024;
constexpr int MaxJunk = 16;
constexpr int LogBytes = 128;

// The same seed, reader and stream give the same numbers again. Stream 0 serves a reader's faults
// and stream i + 1 its tag i, so turning faults on does not shift the values the tags draw.
QRandomGenerator seededRng(quint64 seed, int reader, int stream)
{
    const quint32 words[] = {quint32(seed), quint32(seed >> 32), quint32(reader), quint32(stream)};
    return QRandomGenerator(std::begin(words), std::end(words));
}

QString hex(const QByteArray &bytes)
{
    // The count added to a shortened dump is the full length, not the part left out: 200 bytes
    // show as the first 128 and "(200 bytes)".
    QString text = QString::fromLatin1(bytes.left(LogBytes).toHex(' ').toUpper());
    if (bytes.size() > LogBytes)
        text += QStringLiteral(" ... (%1 bytes)").arg(bytes.size());
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------

ReportLog::ReportLog(QObject *parent) : QObject(parent)
{
    m_flushTimer.setInterval(100);
    connect(&m_flushTimer, &QTimer::timeout, this, &ReportLog::flush);
}

ReportLog::~ReportLog()
{
    // Writes the lines gathered since the last timer flush, which would otherwise be lost at exit.
    flush();
}

bool ReportLog::open(const QString &path, QString *error)
{
    m_file.setFileName(path);
    // Unbuffered because m_pending is already the buffer: a flush() hands its lines straight to
    // the system. An earlier log at this path is emptied.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = QStringLiteral("cannot write the report log %1: %2").arg(path, m_file.errorString());
        return false;
    }
    m_flushTimer.start();
    return true;
}

// Appends one line of reader, tag, value and time, separated by spaces. The noise-free level
// follows as a fifth field with two decimals, and NaN leaves that field out.
void ReportLog::add(int reader, const QByteArray &tag, int value, qint64 ns, double noiseFree)
{
    m_pending += QByteArray::number(reader) + ' ' + tag + ' ' + QByteArray::number(value) + ' ' +
                 QByteArray::number(ns);
    if (!std::isnan(noiseFree))
        m_pending += ' ' + QByteArray::number(noiseFree, 'f', 2);
    m_pending += '\n';
    // Limits how much gathers between two timer flushes when reports come fast.
    if (m_pending.size() > 64 * 1024)
        flush();
}

void ReportLog::flush()
{
    if (m_pending.isEmpty() || !m_file.isOpen())
        return;
    if (m_file.write(m_pending) != m_pending.size())
        logLine(QStringLiteral("writing the report log failed: %1").arg(m_file.errorString()));
    // Cleared after a failed write too: those lines are lost, but the buffer does not grow and no
    // part is written twice.
    m_pending.clear();
}

// ---------------------------------------------------------------------------------------------

SimReader::SimReader(int number, const ReaderConfig &config, const RunOptions &options, ReportLog *reportLog,
                     QObject *parent)
    : QObject(parent), m_number(number), m_config(config), m_options(options), m_reportLog(reportLog),
      m_faultRng(seededRng(options.seed, number, 0)), m_shadow(options.effects.shadowing, options.seed, number)
{
    for (qsizetype i = 0; i < m_config.tags.size(); ++i) {
        TagState tag;
        tag.config = m_config.tags[i];
        // A rate of 4 gives 250,000,000 ns. The minimum of 1 keeps the due time moving forward;
        // with a period of 0 the loop in tick() would not end.
        tag.periodNs = std::max<qint64>(1, qint64(std::llround(double(NsPerSecond) / tag.config.rate)));
        tag.rng = seededRng(options.seed, number, int(i) + 1);
        tag.walkValue = tag.config.walkStart;
        m_tags.push_back(std::move(tag));
    }
    // Single-shot because the wait differs from report to report; schedule() works it out anew
    // each time.
    m_reportTimer.setSingleShot(true);
    m_reportTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_reportTimer, &QTimer::timeout, this, &SimReader::tick);
    connect(&m_dropTimer, &QTimer::timeout, this, &SimReader::dropAll);
}

SimReader::~SimReader() = default;

// An offline reader succeeds without creating a link, so m_server and m_pty stay null and
// readyToken() answers "off". On failure the message is in *error and the drop timer has not been
// started.
bool SimReader::open(QString *error)
{
    if (m_config.offline)
        return true;
    if (m_config.link == ReaderConfig::Link::Tcp) {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress(m_config.address), quint16(m_config.port))) {
            *error = QStringLiteral("reader %1: cannot listen on %2:%3: %4")
                         .arg(m_number)
                         .arg(m_config.address)
                         .arg(m_config.port)
                         .arg(m_server->errorString());
            return false;
        }
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so take them
            // until none is left.
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                addSession(new TcpSession(m_config.model, socket, this));
        });
    } else {
        if (m_options.serialDir.isEmpty()) {
            *error =
                QStringLiteral("reader %1: COM%2 needs a directory for the COM links: set KORVI_SERIAL_DIR "
                               "or give --serial-dir")
                    .arg(m_number)
                    .arg(m_config.com);
            return false;
        }
        m_pty = new PtyPort(m_config.model, this);
        QString why;
        if (!m_pty->open(m_options.serialDir, m_config.com, &why)) {
            *error = QStringLiteral("reader %1: %2").arg(m_number).arg(why);
            return false;
        }
        connect(m_pty, &PtyPort::opened, this, [this] {
            if (m_options.log)
                log(QStringLiteral("%1 opened by a receiver").arg(m_pty->linkPath()));
        });
        // The port is one lasting session: it is added once, before a receiver has opened it, and
        // stays in m_sessions when the receiver closes it. TCP sessions are added and removed per
        // connection.
        addSession(m_pty);
    }
    if (m_config.faults.dropEvery > 0) {
        // Seconds to milliseconds, so 2.5 becomes 2500. At least 1, since a timer with interval 0
        // fires on every pass of the event loop.
        m_dropTimer.start(std::max(1, int(std::lround(m_config.faults.dropEvery * 1000))));
    }
    return true;
}

// Asks the server for its port instead of the configuration, so a configured port 0 shows as the
// port the system picked.
QString SimReader::readyToken() const
{
    if (m_server)
        return QStringLiteral("tcp:%1:%2")
            .arg(m_server->serverAddress().toString())
            .arg(m_server->serverPort());
    if (m_pty)
        return QStringLiteral("com:%1").arg(m_pty->linkPath());
    return QStringLiteral("off");
}

QString SimReader::describe() const
{
    QString text =
        QStringLiteral("reader %1 \"%2\": %3").arg(m_number).arg(m_config.name, modelName(m_config.model));
    if (m_config.model == ReaderModel::QL)
        text += m_config.layoutB ? QStringLiteral(" layout B") : QStringLiteral(" layout A");
    else
        text += QStringLiteral(" flags 0x%1").arg(m_config.flags, 4, 16, QLatin1Char('0'));
    if (m_server)
        text += QStringLiteral(" on tcp %1:%2")
                    .arg(m_server->serverAddress().toString())
                    .arg(m_server->serverPort());
    else if (m_pty)
        text += QStringLiteral(" on %1 -> %2").arg(m_pty->linkPath(), m_pty->slavePath());
    else
        text += QStringLiteral(", offline");
    text += QStringLiteral(", %1 tag(s)").arg(m_tags.size());
    if (m_config.mute)
        text += QStringLiteral(", mute");
    const FaultConfig &f = m_config.faults;
    if (f.any())
        text +=
            QStringLiteral(", faults junk=%1 split=%2 drop=%3s").arg(f.junk).arg(f.split).arg(f.dropEvery);
    return text;
}

void SimReader::log(const QString &text) const
{
    logLine(QStringLiteral("reader %1: %2").arg(m_number).arg(text));
}

void SimReader::addSession(Session *session)
{
    m_sessions.append(session);
    connect(session, &Session::received, this,
            [this, session](const QByteArray &bytes) { onReceived(session, bytes); });
    connect(session, &Session::closed, this, [this, session] { onClosed(session); });
    // m_pty must be set before its session is added here, or the port would be logged as a
    // connection although no receiver has opened it.
    if (m_options.log && session != m_pty)
        log(QStringLiteral("connection from %1").arg(session->peer()));
}

void SimReader::onReceived(Session *session, const QByteArray &bytes)
{
    if (m_options.log)
        log(QStringLiteral("<- %1").arg(hex(bytes)));
    for (const StartCommandScanner::Event &event : session->scanner().feed(bytes)) {
        if (!event.start) {
            if (m_options.log)
                log(QStringLiteral("ignored a malformed command: %1").arg(hex(event.frame)));
            continue;
        }
        if (m_options.log) {
            const QString what =
                m_config.model == ReaderModel::QL
                    ? QStringLiteral("command \"%1\"")
                          .arg(QString::fromLatin1(StartCommandScanner::qlCommandText(event.frame)))
                    : QStringLiteral("start command");
            log(QStringLiteral("%1 from %2%3")
                    .arg(what, session->peer(), m_config.mute ? ", mute: not reporting" : ""));
        }
        // A mute reader logs the command but leaves the session unstarted, so this command does
        // not set the report timer going.
        if (m_config.mute)
            continue;
        const qint64 now = monotonicNs();
        if (m_firstStart < 0)
            m_firstStart = now;
        // Must be asked before setStarted() below. When another receiver is already being served
        // the due times stay as they are, so a newcomer does not disturb the running rate.
        if (!anyStarted()) {
            // Report at once and then at each tag's rate.
            for (TagState &tag : m_tags)
                tag.due = now;
        }
        session->setStarted(true);
    }
    schedule();
}

void SimReader::onClosed(Session *session)
{
    if (session == m_pty) {
        if (m_options.log)
            log(m_pty->isOpen() ? QStringLiteral("reset: waiting for a start command")
                                : QStringLiteral("%1 closed by the receiver").arg(m_pty->linkPath()));
    } else {
        if (m_options.log)
            log(QStringLiteral("connection from %1 closed").arg(session->peer()));
        // Only TCP sessions leave the list. Deletion is deferred because this runs inside the
        // session's own signal, and tick() or dropAll() may still hold the pointer in their copy
        // of the list.
        m_sessions.removeOne(session);
        session->deleteLater();
    }
    schedule();
}

bool SimReader::anyStarted() const
{
    return std::any_of(m_sessions.begin(), m_sessions.end(), [](const Session *s) { return s->started(); });
}

// Can be called at any time, since starting the timer again replaces the earlier wait.
void SimReader::schedule()
{
    if (m_tags.empty() || !anyStarted()) {
        m_reportTimer.stop();
        return;
    }
    const auto next = std::min_element(m_tags.begin(), m_tags.end(),
                                       [](const TagState &a, const TagState &b) { return a.due < b.due; });
    const qint64 wait = next->due - monotonicNs();
    // Rounded up to whole milliseconds: 2,000,001 ns waits 3 ms. Rounding down would wake tick()
    // before the tag is due.
    m_reportTimer.start(wait <= 0 ? 0 : int((wait + 999999) / 1000000));
}

void SimReader::tick()
{
    // Read once for the whole loop, so that it ends: a tag that falls due while reports are being
    // sent waits for the next tick.
    const qint64 now = monotonicNs();
    for (;;) {
        // Reports of all tags in the order they fall due.
        auto tag = std::min_element(m_tags.begin(), m_tags.end(),
                                    [](const TagState &a, const TagState &b) { return a.due < b.due; });
        if (tag == m_tags.end() || tag->due > now)
            break;
        // With a period of 100 ms and a stall of 5 s this sends one report now and the next 100 ms
        // later, not some 50 at once. A delay of up to one second is made up report by report.
        if (tag->due < now - NsPerSecond)
            tag->due = now; // after a stall, carry on at the rate instead of sending a burst
        const qint64 due = tag->due;
        // Counted from the previous due time, so lateness does not add up. It must come before the
        // check for a silent step, or that tag would be picked again without end.
        tag->due += tag->periodNs;
        // Scripts follow the report's own schedule, so a late tick does not shift them.
        const int value = nextValue(*tag, due);
        if (value < 0)
            continue;

        const QByteArray &id = tag->config.id;
        const QByteArray frame =
            m_config.model == ReaderModel::QL
                ? qlReport(m_config.layoutB ? m_config.prefix + m_config.separator : m_config.prefix, id,
                           quint8(value), false, m_config.suffix)
                : rm800Report(id, quint8(value), m_config.flags, m_config.suffix);
        // Taken before the writes, so the logged time is not later than the moment a receiver can
        // get the report.
        const qint64 sentAt = monotonicNs();
        bool sent = false;
        const QList<Session *> sessions = m_sessions; // a session may close while writing
        for (Session *session : sessions) {
            if (!session->started())
                continue;
            if (session->backlog() > MaxBacklog) {
                if (!m_backlogWarned)
                    log(QStringLiteral("%1 is not reading; skipping reports until it catches up")
                            .arg(session->peer()));
                m_backlogWarned = true;
                continue;
            }
            session->send(withFaults(frame));
            sent = true;
        }
        // One log line per report however many sessions got it, and none if it was skipped for all
        // of them. Junk and splits do not show in the log.
        if (sent) {
            m_backlogWarned = false;
            if (m_reportLog)
                m_reportLog->add(m_number, id, value, sentAt, tag->noiseFree);
        }
    }
    schedule();
}

// Moves the tag's own state on, so call it once per due report. A negative result means the tag is
// not reported this time.
int SimReader::nextValue(TagState &tag, qint64 at)
{
    // Replaces the tag's configured kind altogether; the counter's low byte is sent, so 255 is
    // followed by 0.
    if (m_options.signalSequence)
        return tag.counter++ & 0xFF;
    const TagConfig &c = tag.config;
    switch (c.kind) {
    case TagConfig::Kind::Fixed:
        return c.fixed;
    case TagConfig::Kind::Walk: {
        // The value before the step is returned, so the first report carries walkStart. The upper
        // bound of bounded() is exclusive, hence the + 1: a step of 5 moves by -5 to 5, and the
        // clamp turns 253 + 5 into 255 when walkMax is 255.
        const int value = tag.walkValue;
        const int delta = c.walkStep == 0 ? 0 : int(tag.rng.bounded(-c.walkStep, c.walkStep + 1));
        tag.walkValue = std::clamp(value + delta, c.walkMin, c.walkMax);
        return value;
    }
    case TagConfig::Kind::Sequence: {
        // The script runs from the reader's first start command; later ones do not rewind it.
        double total = 0;
        for (const SequenceStep &step : c.sequence)
            total += step.seconds;
        // Take 180 for 2 s, then -1 for 1 s, repeating. At 7.5 s the remainder by 3 is 1.5, within
        // the first step: 180. At 8.5 s it is 2.5, which leaves 0.5 after the first step: silent.
        double t = double(std::max<qint64>(0, at - m_firstStart)) / double(NsPerSecond);
        if (c.repeat)
            t = std::fmod(t, total);
        for (const SequenceStep &step : c.sequence) {
            if (t < step.seconds)
                return step.value;
            t -= step.seconds;
        }
        // A script that does not repeat holds its last step once it has run out; if that is -1 the
        // tag stays silent. The sequence must not be empty.
        return c.sequence.back().value;
    }
    case TagConfig::Kind::Walker: {
        const QPointF walker =
            walkerPosition(m_options.walker, double(at - m_options.walkerStartNs) / double(NsPerSecond));
        // Mean level at this distance, less the walls between reader and walker, plus the
        // shadowing at the walker's place. Kept in the tag so that tick() can log it beside the
        // value drawn from it.
        tag.noiseFree = pathLossMean(m_config.pathLoss, QLineF(walker, m_config.position).length()) -
                        wallLoss(m_options.effects.walls, m_config.position, walker) + m_shadow.at(walker);
        return heardValue(m_config.pathLoss, tag.noiseFree, tag.rng);
    }
    }
    return -1;
}

QByteArray SimReader::junk()
{
    // 1 to 16 bytes, as bounded(16) gives 0 to 15.
    QByteArray bytes(1 + int(m_faultRng.bounded(MaxJunk)), '\0');
    for (char &b : bytes) {
        if (m_config.model == ReaderModel::QL) {
            b = char(0x20 + m_faultRng.bounded(0x7F - 0x20)); // printable: never STX or CR
        } else {
            do
                b = char(m_faultRng.bounded(256));
            while (b == 0x06); // never a report start byte
        }
    }
    return bytes;
}

// Called per session, so two receivers of the same report can see different faults. Junk goes in
// before the split, so a cut can fall inside it.
QList<QByteArray> SimReader::withFaults(const QByteArray &frame)
{
    const FaultConfig &f = m_config.faults;
    QByteArray bytes = frame;
    if (f.junk > 0 && m_faultRng.generateDouble() < f.junk)
        bytes.prepend(junk());
    if (!(f.split > 0 && m_faultRng.generateDouble() < f.split))
        return {bytes};

    // 2 to 4 pieces, cut at distinct random places.
    const int cuts = std::min<int>(int(bytes.size()) - 1, 1 + int(m_faultRng.bounded(3)));
    QList<int> at;
    // The number of cuts is held to the size less one, the count of inner places; asking for more
    // distinct cuts would loop for ever.
    while (at.size() < cuts) {
        // From 1 to the size less one, so no piece is empty.
        const int cut = 1 + int(m_faultRng.bounded(int(bytes.size()) - 1));
        if (!at.contains(cut))
            at.append(cut);
    }
    // Pieces are taken from left to right: cuts 7 and 3 in 10 bytes become 3 and 7 and give pieces
    // of 3, 4 and 3 bytes.
    std::sort(at.begin(), at.end());
    QList<QByteArray> pieces;
    int from = 0;
    for (int cut : at) {
        pieces.append(bytes.mid(from, cut - from));
        from = cut;
    }
    pieces.append(bytes.mid(from));
    return pieces;
}

void SimReader::dropAll()
{
    // A copy, because a drop can lead to onClosed(), which removes the session from m_sessions.
    const QList<Session *> sessions = m_sessions;
    for (Session *session : sessions) {
        // The COM port stays in the list while no receiver has it open, and then there is nothing
        // to drop.
        if (!session->isOpen())
            continue;
        if (m_options.log)
            log(QStringLiteral("dropping the connection to %1 (fault)").arg(session->peer()));
        session->drop();
    }
}

} // namespace korvi::sim
