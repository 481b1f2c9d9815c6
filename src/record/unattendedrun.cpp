/*
 * Carries one measuring run from the command line to an exit code without a window. prepare() must
 * succeed before start(), since it fills the layout, the tags and the recording file that start()
 * uses. The session's runStarted event then creates the recorder, which takes over the file. The
 * duration timer, a caught signal or a caller ends the run through finish(), where a flag makes
 * sure the ending happens once. Status lines go to the error stream and the closing table to the
 * output stream.
 */
#include "record/unattendedrun.h"

#include "app/textwidth.h"
#include "layout/codepage.h"
#include "layout/layoutcommands.h"
#include "record/recordformat.h"
#include "session/runsession.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace korvi {

namespace {

// Read end first, write end second. The pair is global because a signal handler gets no object to
// work with; -1 stands until catchSignals() opens the pipe.
int g_signalPipe[2] = {-1, -1};

// Does nothing but write one byte, since few functions may be called inside a signal handler.
// errno is put back so that the interrupted code does not see a value set here. When the pipe is
// full the byte is lost, which does no harm: earlier bytes already wake the event loop.
void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// Rounds to the nearest second and leaves the hours unpadded: 3725600 ms becomes 3726 s and shows
// as 1:02:06.
QString duration(quint32 ms)
{
    const quint32 s = (ms + 500) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Negative values mean there is no figure to show, so the table gets a dash.
QString valueText(int v)
{
    return v < 0 ? QStringLiteral("-") : QString::number(v);
}

// A name or link as one line of the table: tabs, line ends and other control characters would
// break the columns, so each shows as one space.
QString cellText(const QString &text)
{
    QString cell = text;
    for (QChar &c : cell) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return cell;
}

// `text` padded with spaces to `cells` character cells (wide characters count two), on the
// right or on the left.
QString padded(const QString &text, int cells, bool left)
{
    // Text wider than the column is not cut; the fill is then empty.
    const QString fill(qMax(0, cells - displayCells(text)), u' ');
    return left ? text + fill : fill + text;
}

// Flushed each time, so that a status line shows at once even when the stream is a pipe or a file.
void print(std::FILE *to, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

} // namespace

UnattendedRun::UnattendedRun(const CommandLine &options, RunSession &session, std::FILE *out, std::FILE *err,
                             QObject *parent)
    : QObject(parent), m_options(options), m_session(session), m_out(out), m_err(err)
{
    // No window, so no view ever shows the boxes' signal history: without it the run's memory
    // stays flat from its start instead of growing through its first hour (about 6 MB for 100
    // boxes reporting).
    m_session.setSignalHistoryKept(false);
    // The recorder is made on this event and not in start(), because it needs the RunStarted data
    // for its first rows.
    connect(&m_session, &RunSession::runStarted, this, &UnattendedRun::startRecording);
    m_durationTimer.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent, which would be three minutes in a run of
    // one hour.
    m_durationTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_durationTimer, &QTimer::timeout, this, &UnattendedRun::finish);
    m_statusTimer.setInterval(kStatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &UnattendedRun::printStatus);
}

UnattendedRun::~UnattendedRun()
{
    // The handlers are put back only if catchSignals() installed them. A signal that comes later
    // then ends the process as usual instead of writing to a pipe that no one reads.
    if (m_signalNotifier) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
}

bool UnattendedRun::prepare(QString *error)
{
    const QString layoutPath = m_options.layout;
    QString codePageWarning;
    const CodePage codePage = CodePage::fromEnvironment(&codePageWarning);
    // A code page problem is only a warning; the layout is still read with the code page that was
    // returned.
    if (!codePageWarning.isEmpty())
        print(m_err, tr("korvi-signal-test: %1\n").arg(codePageWarning));

    QString loadError;
    std::optional<LayoutSnapshot> layout = readLayoutSnapshot(layoutPath, codePage, &loadError);
    if (!layout) {
        *error = tr("cannot read the layout %1: %2").arg(layoutPath, loadError);
        return false;
    }
    m_layout = std::move(*layout);
    if (m_layout.devices.isEmpty()) {
        *error = tr("the layout %1 has no readers").arg(layoutPath);
        return false;
    }
    // The layout's tags as Start takes them after loading, unless the options name others.
    m_tag1 = m_options.tag1Given ? trimControls(m_options.tag1) : m_layout.tag1;
    // TAG 2 may stay empty; only TAG 1 is required.
    m_tag2 = m_options.tag2Given ? trimControls(m_options.tag2) : m_layout.tag2;
    // Checked after trimming, so a tag made up only of characters that trimControls() removes is
    // refused too. The message tells an empty option from a layout without a tag.
    if (m_tag1.isEmpty()) {
        *error = m_options.tag1Given
                     ? tr("--tag1 is empty")
                     : tr("no TAG 1: the layout %1 has no TAG 1 list; give one with --tag1 ID")
                           .arg(layoutPath);
        return false;
    }
    // The recording last: when anything above fails, no file is left behind.
    if (!m_options.recordFile.isEmpty()) {
        QString why;
        m_file = RecordFile::create(m_options.recordFile, &why);
        if (!m_file) {
            *error = tr("cannot create the recording %1: %2").arg(m_options.recordFile, why);
            return false;
        }
    }
    return true;
}

void UnattendedRun::catchSignals()
{
    // A second call keeps the pipe and the handlers already in place.
    if (m_signalNotifier)
        return;
    // Non-blocking at both ends: the handler must never wait on a full pipe, and the read loop
    // below ends when the pipe is empty. If no pipe can be made, the signals keep the action they
    // had.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Empties the pipe, so several signals in a row lead to one call of finish().
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        finish();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that a signal interrupts be taken up again where the system allows it,
    // instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

const RunSummary &UnattendedRun::summary() const
{
    return m_session.summary();
}

void UnattendedRun::start()
{
    // A duration of 0 or less sets no limit, and the run goes on until finish() is called. The
    // timer takes an int, so longer values are held at 2147483647 ms, about 24.8 days.
    if (m_options.durationMs > 0)
        m_durationTimer.start(int(qMin<qint64>(m_options.durationMs, std::numeric_limits<int>::max())));
    m_statusTimer.start();
    if (!m_session.start(m_layout.devices, m_tag1, m_tag2)) {
        m_durationTimer.stop();
        m_statusTimer.stop();
        // A file still held here was never handed to a recorder. It is let go first and then
        // removed, so a run that did not start leaves no recording.
        if (m_file) {
            m_file.reset();
            QFile::remove(m_options.recordFile);
        }
        print(m_err, tr("korvi-signal-test: the run could not start\n"));
        // Keeps a later signal or call of finish() from ending the run again and sending
        // finished() twice.
        m_finished = true;
        emit finished(1);
    }
}

void UnattendedRun::startRecording(const RunStarted &event)
{
    // The file is there for the first run only: the opener below moves it out, so a further
    // runStarted leaves the recorder as it is.
    if (m_file) {
        const QString path = m_options.recordFile;
        // The opener is called inside followSession(), while m_file still holds the file that
        // prepare() created. The path is passed along for the recorder's messages.
        m_recorder =
            std::make_unique<RunRecorder>([this, path](const RunStarted &, QString *recordPath, QString *) {
                *recordPath = path;
                return std::move(m_file);
            });
        // Connected before followSession(), because the first rows are written in there and may
        // already fail.
        connect(m_recorder.get(), &RunRecorder::failed, this, [this](const QString &message) {
            print(m_err, tr("korvi-signal-test: %1\n").arg(message));
        });
        m_recorder->followSession(m_session, event);
    }
}

void UnattendedRun::recordPosition(const QByteArray &tag, int box, const RecordedPosition &position)
{
    // Without a recorder the run is not recorded, and the position is dropped.
    if (m_recorder)
        m_recorder->addPosition(tag, box, position);
}

void UnattendedRun::finish()
{
    if (m_finished)
        return;
    // Set before the session stops, so that a call coming back in during the stop returns at once.
    m_finished = true;
    m_durationTimer.stop();
    m_statusTimer.stop();
    // The session stops before the recorder finishes, so that the stop event can still become the
    // last row.
    m_session.stop();
    bool recordingFailed = false;
    if (m_recorder) {
        m_recorder->finish();
        // Read after finish(), since the last write may be the one that fails.
        recordingFailed = m_recorder->hasFailed();
    }
    print(m_out, summaryTable(m_session.summary()));
    if (m_statusAddition)
        print(m_out, m_statusAddition() + u'\n');
    // A recording that was asked for and did not come out whole is a failure, though the run went on.
    emit finished(recordingFailed ? 1 : 0);
}

void UnattendedRun::printStatus()
{
    // The summary is brought up to the present tick first, so that the elapsed time in the line is
    // current.
    m_session.summary().advanceTo(m_clock.milliseconds());
    QString line = statusLine(m_session.summary(), m_clock.milliseconds());
    if (m_statusAddition)
        line += QStringLiteral("; ") + m_statusAddition();
    print(m_err, line + u'\n');
}

QString UnattendedRun::statusLine(const RunSummary &summary, quint32 nowTick)
{
    int reporting = 0;
    for (int slot : summary.runSlots()) {
        const DeviceFigures &f = summary.figures(slot);
        // A reader without reports has no valid last tick, so the count is tested first. At tick
        // 25000 a report from 15000 still counts, as it is exactly 10000 ms old; one from 14999
        // does not.
        if (f.reports > 0 && nowTick - f.lastReport.tick <= quint32(kStatusIntervalMs))
            ++reporting;
    }
    return tr("korvi-signal-test: %1 running, %2 of %3 readers reporting in the last 10 s, %4 readings")
        .arg(duration(summary.elapsedMs()))
        .arg(reporting)
        .arg(summary.runSlots().size())
        .arg(summary.totalReports());
}

QString UnattendedRun::summaryTable(const RunSummary &summary)
{
    QList<QStringList> rows;
    // The headings are a row like the others, so they take part in the widths. A data row must not
    // have more cells than this one, because the widths list is sized from it.
    rows.append({QStringLiteral("slot"), QStringLiteral("reader"), QStringLiteral("link"),
                 QStringLiteral("state"), QStringLiteral("reports"), QStringLiteral("T1 last"),
                 QStringLiteral("T1 min"), QStringLiteral("T1 median"), QStringLiteral("T1 max"),
                 QStringLiteral("T1 no value"), QStringLiteral("T2 last"), QStringLiteral("T2 min"),
                 QStringLiteral("T2 median"), QStringLiteral("T2 max"), QStringLiteral("T2 no value")});
    for (int slot : summary.runSlots()) {
        const DeviceFigures &f = summary.figures(slot);
        QStringList row{QString::number(slot), cellText(f.name), cellText(f.link),
                        f.linkKnown ? QString::fromLatin1(linkStateName(f.linkState)) : QStringLiteral("-"),
                        QString::number(f.reports)};
        for (const TagFigures &t : f.tags) {
            // The share is a fraction: 0.125 shows as 12.5%.
            row << valueText(t.last) << valueText(t.min) << valueText(t.median) << valueText(t.max)
                << QStringLiteral("%1%").arg(t.noReadingShare * 100.0, 0, 'f', 1);
        }
        rows.append(row);
    }
    QList<int> widths(rows.constFirst().size(), 0);
    // All rows are measured before the first is laid out, in display cells and not characters, so
    // that wide characters keep the columns straight.
    for (const QStringList &row : rows) {
        for (int c = 0; c < row.size(); ++c)
            widths[c] = qMax(widths[c], displayCells(row[c]));
    }
    // All four values go into one arg() call, which fills the places in a single pass; a tag that
    // contains %1 is therefore left as it is.
    QString text = tr("Run of %1 from %2, TAG 1 %3, TAG 2 %4\n")
                       .arg(duration(summary.elapsedMs()),
                            summary.hasRun() ? isoLocalTime(summary.startTime().wallMs) : QStringLiteral("-"),
                            summary.tag1(), summary.tag2().isEmpty() ? QStringLiteral("-") : summary.tag2());
    for (const QStringList &row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c) {
            if (c > 0)
                line += QStringLiteral("  ");
            // Names and links read from the left, numbers from the right.
            line += padded(row[c], widths[c], c == 1 || c == 2 || c == 3);
        }
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
    }
    return text;
}

} // namespace korvi
