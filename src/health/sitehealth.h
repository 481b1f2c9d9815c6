#pragma once

#include "monitor/runevents.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace korvi {

// What can be wrong with a reader after hand-over.
enum class AlertKind {
    LinkLost,     // the link is down (closed, refused, port missing, ...)
    Silent,       // the link is up but the reader reports nothing while the others report
    ReferenceLow, // a reference tag (fixed in place) is heard well below its normal level
    ReportsLow,   // the reader reports well below its normal for the hour
};
enum class AlertSeverity { Warning, Critical };

// "link-lost", "silent", "reference-low", "reports-low": for files, topics and log lines.
const char *alertKindName(AlertKind kind);
const char *alertSeverityName(AlertSeverity severity);

// One alert: when it began and ended and the figures that raised it. `normal` and `now` are in
// the unit of the kind: reports in the judged window for ReportsLow, the level for ReferenceLow,
// seconds for LinkLost and Silent (now = how long it lasted when raised).
struct HealthAlert
{
    quint64 id = 0; // 1, 2, … in the order raised
    AlertKind kind = AlertKind::LinkLost;
    AlertSeverity severity = AlertSeverity::Warning;
    int slot = 0;
    QString reader;
    QString tag;          // the reference tag of ReferenceLow
    qint64 startMs = 0;   // wall-clock ms since the epoch (the run's event times)
    qint64 endMs = 0;     // 0 while open
    double normal = 0;
    double now = 0;
    bool isOpen() const { return endMs == 0; }
    // "no reports for 42 s while 7 readers report", "level 172 against a normal 181", ...
    QString figures() const;
};

// One line for logs: "health: slot 3 Hall: silent (critical) since 14:02:11: no reports for 31 s
// while 7 other readers report", and "health: slot 3 Hall: silent ended after 2 min 5 s".
QString healthAlertLine(const HealthAlert &alert);

// The thresholds of the rules. The defaults are the product's; tests and benchmarks may shorten
// them.
struct HealthSettings
{
    // Rate and level alerts need a normal first: until this much run time has been learnt (over
    // this run and the baseline read at its start), only link and silence alerts are raised.
    qint64 learnMs = 24LL * 3600 * 1000;
    // A link down this long raises LinkLost (a reconnect within it is no alert).
    qint64 linkLostMs = 5000;
    // A reader connected but without a report this long, while another reader reported within it.
    qint64 silentMs = 30000;
    // Rate and level alerts judge this long a window of whole minutes.
    int sustainMinutes = 15;
    // ReferenceLow: the level of the window this far below normal. The minute means carry a
    // little noise, so a drop of 6 is caught from 4.5 on
    // and the alert ends above 2.5 below normal.
    double referenceDrop = 4.5;
    double referenceRecover = 2.5;
    int recoverMinutes = 5;
    // ReportsLow: below this share of the normal reports of the window; ends at `rateRecover`.
    // A halved rate is caught with room for the window's noise.
    double rateShare = 0.6;
    double rateRecover = 0.8;
    // Rates are judged only where the normal count of the window is at least this many reports
    // (about 7 a minute; fewer are too few to tell a halved rate from chance).
    double minJudgedReports = 100;
};

// What a reader normally does, learnt minute by minute while its link is up and it raises no
// alert. Hours of the day are kept apart, so a site busy by day and quiet at night is judged by
// the hour; an hour seen too little is judged by the reader's whole day.
struct ReaderBaseline
{
    QString reader; // the name learnt under; a renamed reader starts afresh
    struct Mean
    {
        double mean = 0;
        qint64 minutes = 0;
        void add(double x, qint64 cap);
    };
    std::array<Mean, 24> reportsPerMinute{}; // all tags, by local hour of the day
    std::array<Mean, 24> tag1PerMinute{};
    std::array<Mean, 24> tag2PerMinute{};
    QHash<QByteArray, Mean> referenceLevel; // mean level of each reference tag heard
    qint64 upMs = 0;   // time the link was up
    qint64 seenMs = 0; // time the reader was in a run

    // Reports a minute normal at `hour`; nothing when too little was seen.
    std::optional<double> normalReports(int hour) const;
    double uptime() const { return seenMs > 0 ? double(upMs) / double(seenMs) : 0; }
};

// Every reader's baseline, as kept beside the layout between runs.
struct SiteBaseline
{
    qint64 learntMs = 0; // run time learnt in all
    QHash<int, ReaderBaseline> readers; // by slot

    QByteArray toJson() const;
    // Nothing, with *error, for a file that is no baseline.
    static std::optional<SiteBaseline> fromJson(const QByteArray &json, QString *error);
};

// The health of a site: learns each reader's normal from the run's events and raises and ends
// alerts. Time moves only with what it is told (the events' wall-clock times and advanceTo()), so
// a replay of last week's log or a simulated week is judged exactly as the live run would be.
// Widget-free and cheap per reading: a slot index and, for reference tags, one hash lookup.
class SiteHealth : public QObject
{
    Q_OBJECT
public:
    explicit SiteHealth(HealthSettings settings = {}, QObject *parent = nullptr);

    void setBaseline(SiteBaseline baseline) { m_baseline = std::move(baseline); }
    const SiteBaseline &baseline() const { return m_baseline; }
    void setReferenceTags(const QStringList &tags);
    const HealthSettings &settings() const { return m_settings; }
    bool learning() const { return m_baseline.learntMs < m_settings.learnMs; }

    void runStarted(const RunStarted &event);
    void reading(const Reading &event);
    void linkChanged(const LinkChange &event);
    void runStopped(const RunStopped &event);
    // A replay moved to another moment: judging starts afresh there, with the run's devices and
    // tags (the alerts of the run so far go with the rest of the run's figures).
    void runRewound(const RunRewound &event);
    // Judges the rules at `wallMs` (no earlier than the last event). Live runs call it every
    // second; events call it themselves.
    void advanceTo(qint64 wallMs);

    QList<HealthAlert> openAlerts() const;
    // Every alert of the run, open and ended, in the order raised.
    const std::vector<HealthAlert> &alerts() const { return m_alerts; }
    // The open alerts of `slot`, worst first; empty when all is well.
    QList<HealthAlert> openAlertsOf(int slot) const;
    bool inRun() const { return m_inRun; }

signals:
    void alertRaised(const korvi::HealthAlert &alert);
    void alertEnded(const korvi::HealthAlert &alert);

private:
    struct Minute
    {
        int reports = 0;
        int tag1 = 0;
        int tag2 = 0;
        qint64 upMs = 0;
    };
    struct ReferenceMinute
    {
        double sum = 0;
        int count = 0;
    };
    struct Reader
    {
        bool present = false;
        QString name;
        bool up = false;
        qint64 downSinceMs = 0;
        qint64 upSinceMs = 0;
        qint64 lastReportMs = 0;
        qint64 runReports = 0;
        qint64 stateSinceMs = 0; // time of the last link change, for up/down accounting
        Minute current;
        double ownLevel = 1; // reports against the baseline over the last hours
        std::vector<Minute> minutes; // whole minutes, newest last, at most the window
        std::vector<int> minuteHours;
        QHash<QByteArray, ReferenceMinute> referenceCurrent;
        QHash<QByteArray, std::vector<ReferenceMinute>> referenceMinutes;
        std::array<qint64, 4> open{}; // index + 1 into m_alerts of the open alert by kind, 0 for none
    };

    void closeMinute(qint64 minuteStartMs);
    void judgeLink(int slot, Reader &reader, qint64 nowMs);
    void judgeMinutes();
    void judgeReferences(int slot, Reader &reader, bool allUp);
    void raise(int slot, AlertKind kind, AlertSeverity severity, qint64 startMs, double normal, double now,
               const QByteArray &tag = {});
    void end(int slot, AlertKind kind, qint64 endMs);
    bool isOpen(const Reader &reader, AlertKind kind) const { return reader.open[int(kind)] != 0; }
    int window() const { return m_settings.sustainMinutes; }
    void account(Reader &reader, qint64 nowMs);

    HealthSettings m_settings;
    SiteBaseline m_baseline;
    QList<QByteArray> m_referenceTags;
    QByteArray m_tag1;
    QByteArray m_tag2;
    RunStarted m_started; // the run's devices and tags, for a rewind
    std::array<Reader, 101> m_readers{};
    bool m_inRun = false;
    qint64 m_nowMs = 0;
    qint64 m_runStartMs = 0;
    qint64 m_lastJudgedMs = 0;
    qint64 m_minuteStartMs = 0; // start of the minute being counted
    std::vector<HealthAlert> m_alerts;
    quint64 m_nextId = 1;
};

} // namespace korvi
