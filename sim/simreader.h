#pragma once

// One simulated reader: its link, its tags and their report timers, and its faults.

#include "scenario.h"

#include <QFile>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <cmath>
#include <memory>
#include <vector>

class QTcpServer;

namespace korvi::sim {

class PtyPort;
class Session;

struct RunOptions
{
    quint64 seed = 1;
    QString serialDir;
    bool log = false;            // log received bytes and connection events
    bool signalSequence = false; // every report of a tag carries the next value 0, 1, ... 255, 0, ...
    WalkerConfig walker;         // the path of the person carrying "walker" tags
    SiteEffects effects;         // walls and shadowing between the walker and the readers
    qint64 walkerStartNs = 0;    // CLOCK_MONOTONIC time at which the walker sets off
};

// One line per sent report: reader number, tag ID, value, CLOCK_MONOTONIC send time in ns, and
// for a tag that follows the walker the report's noise-free value (path loss, walls, offset and
// shadowing without the report-to-report noise, two decimals).
class ReportLog : public QObject
{
    Q_OBJECT

public:
    explicit ReportLog(QObject *parent);
    ~ReportLog() override;

    bool open(const QString &path, QString *error);
    // `noiseFree` NaN: the tag has none (its value is what it is).
    void add(int reader, const QByteArray &tag, int value, qint64 ns, double noiseFree);

private:
    void flush();

    QFile m_file;
    QByteArray m_pending;
    QTimer m_flushTimer;
};

class SimReader : public QObject
{
    Q_OBJECT

public:
    // config.faults are the faults this reader applies, whatever their source.
    SimReader(int number, const ReaderConfig &config, const RunOptions &options, ReportLog *reportLog,
              QObject *parent);
    ~SimReader() override;

    // Opens the link (listens, or creates the COM link). An offline reader opens nothing.
    bool open(QString *error);
    // How tests find the link: "tcp:ADDRESS:PORT", "com:PATH" or "off".
    QString readyToken() const;
    QString describe() const;

private:
    struct TagState
    {
        TagConfig config;
        qint64 periodNs = 0;
        qint64 due = 0;
        QRandomGenerator rng;
        int walkValue = 0;
        int counter = 0;
        double noiseFree = NAN; // of the last value of a walker tag
    };

    void addSession(Session *session);
    void onReceived(Session *session, const QByteArray &bytes);
    void onClosed(Session *session);
    bool anyStarted() const;
    void tick();
    void schedule();
    int nextValue(TagState &tag, qint64 at);
    QList<QByteArray> withFaults(const QByteArray &frame);
    QByteArray junk();
    void dropAll();
    void log(const QString &text) const;

    int m_number;
    ReaderConfig m_config;
    RunOptions m_options;
    ReportLog *m_reportLog;
    QTcpServer *m_server = nullptr;
    PtyPort *m_pty = nullptr;
    QList<Session *> m_sessions;
    std::vector<TagState> m_tags;
    QRandomGenerator m_faultRng;
    ShadowField m_shadow;
    QTimer m_reportTimer;
    QTimer m_dropTimer;
    qint64 m_firstStart = -1;
    bool m_backlogWarned = false;
};

} // namespace korvi::sim
