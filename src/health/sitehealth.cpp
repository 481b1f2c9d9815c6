#include "health/sitehealth.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <algorithm>

namespace korvi {

namespace {

constexpr qint64 kMinuteMs = 60000;
// A minute counts as the reader's normal only when its link was up for nearly all of it.
constexpr qint64 kWholeMinuteUpMs = 55000;
// The normal forgets slowly: an hour of the day weighs at most a week of that hour, a reference
// level at most a week of minutes, so a site that changes on purpose is learnt again.
constexpr qint64 kHourCap = 7 * 60;
constexpr qint64 kLevelCap = 7 * 24 * 60;
// An hour of the day is judged by itself once this many of its minutes were seen, and a reader's
// whole day once this many in all.
constexpr qint64 kHourMinutes = 30;
constexpr qint64 kDayMinutes = 60;
// A reference tag needs this many learnt minutes before its level is judged.
constexpr qint64 kLevelMinutes = 60;
// A quiet is silence once the reader's normal rate would have given this many reports in it (the
// chance of none by chance is then e^-20), and never judged of a reader so slow that this takes
// longer than kMaxSilentMs (its rate alert covers it).
constexpr double kExpectedInSilence = 20;
constexpr qint64 kMaxSilentMs = 10 * 60000;
// A reader's own level against its baseline follows its whole minutes over about two hours, and
// counts only within these bounds (beyond them it is a fault, not a busy or quiet day).
constexpr double kOwnLevelMinutes = 120;
constexpr double kOwnLevelLowest = 0.67;
constexpr double kOwnLevelHighest = 1.5;
// The link and silence rules are judged at most this often.
constexpr qint64 kJudgeEveryMs = 1000;

int localHour(qint64 wallMs)
{
    return QDateTime::fromMSecsSinceEpoch(wallMs).time().hour();
}

QJsonArray meansToJson(const std::array<ReaderBaseline::Mean, 24> &means)
{
    QJsonArray out;
    for (const auto &m : means)
        out.append(QJsonArray{m.mean, double(m.minutes)});
    return out;
}

bool meanFromJson(const QJsonValue &value, ReaderBaseline::Mean *out)
{
    const QJsonArray pair = value.toArray();
    if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
        return false;
    const double mean = pair[0].toDouble();
    const double minutes = pair[1].toDouble();
    if (!(mean >= 0 && mean < 1e9) || !(minutes >= 0 && minutes < 1e12))
        return false;
    out->mean = mean;
    out->minutes = qint64(minutes);
    return true;
}

bool meansFromJson(const QJsonValue &value, std::array<ReaderBaseline::Mean, 24> *out)
{
    const QJsonArray array = value.toArray();
    if (array.size() != 24)
        return false;
    for (int i = 0; i < 24; ++i)
        if (!meanFromJson(array[i], &(*out)[i]))
            return false;
    return true;
}

} // namespace

const char *alertKindName(AlertKind kind)
{
    switch (kind) {
    case AlertKind::LinkLost: return "link-lost";
    case AlertKind::Silent: return "silent";
    case AlertKind::ReferenceLow: return "reference-low";
    case AlertKind::ReportsLow: return "reports-low";
    }
    return "unknown";
}

const char *alertSeverityName(AlertSeverity severity)
{
    return severity == AlertSeverity::Critical ? "critical" : "warning";
}

QString HealthAlert::figures() const
{
    switch (kind) {
    case AlertKind::LinkLost:
        return QObject::tr("link down for %1 s").arg(qRound(now));
    case AlertKind::Silent:
        return QObject::tr("no reports for %1 s while %2 other readers report").arg(qRound(now)).arg(qRound(normal));
    case AlertKind::ReferenceLow:
        if (now <= 0)
            return QObject::tr("reference tag %1 not heard (normal level %2)").arg(tag).arg(normal, 0, 'f', 1);
        return QObject::tr("reference tag %1 at level %2, normal %3").arg(tag).arg(now, 0, 'f', 1).arg(normal, 0, 'f', 1);
    case AlertKind::ReportsLow:
        return QObject::tr("%1 reports in 15 min, normal %2").arg(qRound(now)).arg(qRound(normal));
    }
    return {};
}

QString healthAlertLine(const HealthAlert &alert)
{
    const QString who = QObject::tr("health: slot %1 %2: %3").arg(alert.slot).arg(alert.reader, alertKindName(alert.kind));
    if (alert.isOpen())
        return QObject::tr("%1 (%2) since %3: %4")
            .arg(who, alertSeverityName(alert.severity),
                 QDateTime::fromMSecsSinceEpoch(alert.startMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 alert.figures());
    const qint64 seconds = (alert.endMs - alert.startMs + 500) / 1000;
    return QObject::tr("%1 ended after %2 min %3 s").arg(who).arg(seconds / 60).arg(seconds % 60);
}

void ReaderBaseline::Mean::add(double x, qint64 cap)
{
    minutes = std::min(minutes + 1, cap);
    mean += (x - mean) / double(minutes);
}

std::optional<double> ReaderBaseline::normalReports(int hour) const
{
    const Mean &own = reportsPerMinute[std::clamp(hour, 0, 23)];
    if (own.minutes >= kHourMinutes)
        return own.mean;
    double sum = 0;
    qint64 minutes = 0;
    for (const Mean &m : reportsPerMinute) {
        sum += m.mean * double(m.minutes);
        minutes += m.minutes;
    }
    if (minutes < kDayMinutes)
        return std::nullopt;
    return sum / double(minutes);
}

QByteArray SiteBaseline::toJson() const
{
    QJsonArray readerArray;
    QList<int> slotList = readers.keys();
    std::sort(slotList.begin(), slotList.end());
    for (int slot : slotList) {
        const ReaderBaseline &r = readers[slot];
        QJsonObject reference;
        for (auto it = r.referenceLevel.cbegin(); it != r.referenceLevel.cend(); ++it)
            reference.insert(QString::fromLatin1(it.key()), QJsonArray{it->mean, double(it->minutes)});
        readerArray.append(QJsonObject{
            {"slot", slot},
            {"reader", r.reader},
            {"up_ms", double(r.upMs)},
            {"seen_ms", double(r.seenMs)},
            {"reports_per_minute", meansToJson(r.reportsPerMinute)},
            {"tag1_per_minute", meansToJson(r.tag1PerMinute)},
            {"tag2_per_minute", meansToJson(r.tag2PerMinute)},
            {"reference_level", reference},
        });
    }
    const QJsonObject root{
        {"format", "korvi-health-baseline"},
        {"version", 1},
        {"learnt_ms", double(learntMs)},
        {"readers", readerArray},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<SiteBaseline> SiteBaseline::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::optional<SiteBaseline>();
    };
    if (!document.isObject())
        return fail(QObject::tr("not a JSON object (%1)").arg(parseError.errorString()));
    const QJsonObject root = document.object();
    if (root.value("format").toString() != QLatin1String("korvi-health-baseline"))
        return fail(QObject::tr("no site health baseline"));
    if (root.value("version").toInt() != 1)
        return fail(QObject::tr("baseline version %1 is not known").arg(root.value("version").toInt()));
    SiteBaseline out;
    const double learnt = root.value("learnt_ms").toDouble(-1);
    if (!(learnt >= 0 && learnt < 1e15))
        return fail(QObject::tr("bad learnt_ms"));
    out.learntMs = qint64(learnt);
    for (const QJsonValue &value : root.value("readers").toArray()) {
        const QJsonObject o = value.toObject();
        const int slot = o.value("slot").toInt(0);
        if (slot < 1 || slot > 100 || out.readers.contains(slot))
            return fail(QObject::tr("bad or repeated slot %1").arg(o.value("slot").toVariant().toString()));
        ReaderBaseline r;
        r.reader = o.value("reader").toString();
        const double up = o.value("up_ms").toDouble(-1);
        const double seen = o.value("seen_ms").toDouble(-1);
        if (!(up >= 0 && seen >= up && seen < 1e15))
            return fail(QObject::tr("bad up time of slot %1").arg(slot));
        r.upMs = qint64(up);
        r.seenMs = qint64(seen);
        if (!meansFromJson(o.value("reports_per_minute"), &r.reportsPerMinute)
            || !meansFromJson(o.value("tag1_per_minute"), &r.tag1PerMinute)
            || !meansFromJson(o.value("tag2_per_minute"), &r.tag2PerMinute))
            return fail(QObject::tr("bad report rates of slot %1").arg(slot));
        const QJsonObject reference = o.value("reference_level").toObject();
        for (auto it = reference.constBegin(); it != reference.constEnd(); ++it) {
            ReaderBaseline::Mean mean;
            if (it.key().isEmpty() || !meanFromJson(it.value(), &mean))
                return fail(QObject::tr("bad reference level of slot %1").arg(slot));
            r.referenceLevel.insert(it.key().toLatin1(), mean);
        }
        out.readers.insert(slot, std::move(r));
    }
    return out;
}

SiteHealth::SiteHealth(HealthSettings settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
}

void SiteHealth::setReferenceTags(const QStringList &tags)
{
    m_referenceTags.clear();
    for (const QString &tag : tags) {
        const QByteArray t = tag.trimmed().toLatin1();
        if (!t.isEmpty() && !m_referenceTags.contains(t))
            m_referenceTags.append(t);
    }
}

void SiteHealth::runRewound(const RunRewound &event)
{
    if (!m_inRun)
        return;
    RunStarted again = m_started;
    again.time = event.time;
    runStarted(again);
}

void SiteHealth::runStarted(const RunStarted &event)
{
    const qint64 t = event.time.wallMs;
    m_started = event;
    m_readers = {};
    m_alerts.clear();
    m_tag1 = event.tag1.toLatin1();
    m_tag2 = event.tag2.toLatin1();
    for (const RunDevice &device : event.devices) {
        if (device.slot < 1 || device.slot > 100)
            continue;
        Reader &r = m_readers[device.slot];
        r.present = true;
        r.name = device.name;
        r.downSinceMs = t;
        r.stateSinceMs = t;
        auto it = m_baseline.readers.find(device.slot);
        if (it == m_baseline.readers.end() || it->reader != device.name) {
            ReaderBaseline fresh;
            fresh.reader = device.name;
            m_baseline.readers.insert(device.slot, fresh);
        }
    }
    m_inRun = true;
    m_runStartMs = t;
    m_nowMs = t;
    m_lastJudgedMs = t;
    m_minuteStartMs = t - t % kMinuteMs;
}

void SiteHealth::reading(const Reading &event)
{
    if (!m_inRun || event.slot < 1 || event.slot > 100)
        return;
    const qint64 t = event.time.wallMs;
    advanceTo(t);
    Reader &r = m_readers[event.slot];
    if (!r.present)
        return;
    r.lastReportMs = std::max(r.lastReportMs, t);
    ++r.runReports;
    ++r.current.reports;
    if (event.box == 1) {
        ++r.current.tag1;
        if (m_tag1 == m_tag2)
            ++r.current.tag2;
    } else if (event.box == 2) {
        ++r.current.tag2;
    }
    if (!m_referenceTags.isEmpty() && m_referenceTags.contains(event.tag)) {
        ReferenceMinute &m = r.referenceCurrent[event.tag];
        m.sum += event.value;
        ++m.count;
    }
    if (isOpen(r, AlertKind::Silent))
        end(event.slot, AlertKind::Silent, t);
}

void SiteHealth::account(Reader &reader, qint64 nowMs)
{
    if (reader.up)
        reader.current.upMs += std::max<qint64>(0, nowMs - std::max(reader.stateSinceMs, m_minuteStartMs));
    reader.stateSinceMs = nowMs;
}

void SiteHealth::linkChanged(const LinkChange &event)
{
    if (!m_inRun || event.slot < 1 || event.slot > 100)
        return;
    const qint64 t = event.time.wallMs;
    advanceTo(t);
    Reader &r = m_readers[event.slot];
    if (!r.present)
        return;
    account(r, t);
    const bool up = event.state == LinkState::Connected;
    if (up && !r.up) {
        r.up = true;
        r.upSinceMs = t;
        if (isOpen(r, AlertKind::LinkLost))
            end(event.slot, AlertKind::LinkLost, t);
    } else if (!up && r.up) {
        r.up = false;
        r.downSinceMs = t;
        if (isOpen(r, AlertKind::Silent))
            end(event.slot, AlertKind::Silent, t);
    }
}

void SiteHealth::runStopped(const RunStopped &event)
{
    if (!m_inRun)
        return;
    advanceTo(event.time.wallMs);
    for (int slot = 1; slot <= 100; ++slot)
        for (int kind = 0; kind < 4; ++kind)
            if (m_readers[slot].open[kind])
                end(slot, AlertKind(kind), m_nowMs);
    m_inRun = false;
}

void SiteHealth::advanceTo(qint64 wallMs)
{
    if (!m_inRun || wallMs < m_nowMs)
        return;
    // A gap of days (a replay across a pause, a clock set forward) closes only the minutes that
    // can still matter; the rest pass without being learnt.
    const qint64 due = (wallMs - m_minuteStartMs) / kMinuteMs;
    if (due > window() + 2) {
        for (int i = 0; i < window() + 2; ++i) {
            closeMinute(m_minuteStartMs + kMinuteMs);
            m_minuteStartMs += kMinuteMs;
        }
        const qint64 skipTo = wallMs - wallMs % kMinuteMs;
        for (Reader &r : m_readers)
            if (r.present && r.up)
                r.stateSinceMs = std::max(r.stateSinceMs, skipTo);
        m_minuteStartMs = skipTo;
    }
    while (wallMs >= m_minuteStartMs + kMinuteMs) {
        closeMinute(m_minuteStartMs + kMinuteMs);
        m_minuteStartMs += kMinuteMs;
    }
    m_nowMs = wallMs;
    if (wallMs - m_lastJudgedMs < kJudgeEveryMs)
        return;
    m_lastJudgedMs = wallMs;
    for (int slot = 1; slot <= 100; ++slot)
        if (m_readers[slot].present)
            judgeLink(slot, m_readers[slot], wallMs);
}

void SiteHealth::judgeLink(int slot, Reader &reader, qint64 nowMs)
{
    if (!reader.up) {
        if (!isOpen(reader, AlertKind::LinkLost) && nowMs - reader.downSinceMs >= m_settings.linkLostMs)
            raise(slot, AlertKind::LinkLost, AlertSeverity::Critical, nowMs, 0,
                  double(nowMs - reader.downSinceMs) / 1000.0);
        return;
    }
    if (isOpen(reader, AlertKind::Silent))
        return;
    const qint64 quietSince = std::max({reader.lastReportMs, reader.upSinceMs, m_runStartMs});
    const qint64 quietMs = nowMs - quietSince;
    if (quietMs < m_settings.silentMs)
        return;
    // How long a quiet is no chance: long enough that the reader's normal rate (of the hour, or
    // of this run's last minutes while there is no baseline yet) would almost surely have given
    // a report. A reader that reports rarely is judged over a longer quiet.
    // The lower of the two, when both are known: a quiet hour after a busy one is judged by the
    // quiet rate.
    std::optional<double> perMinute;
    const auto base = m_baseline.readers.constFind(slot);
    if (base != m_baseline.readers.cend())
        perMinute = base->normalReports(localHour(nowMs));
    if (reader.minutes.size() >= 5) {
        double sum = 0;
        for (const Minute &m : reader.minutes)
            sum += m.reports;
        const double recent = sum / double(reader.minutes.size());
        perMinute = perMinute ? std::min(*perMinute, recent) : recent;
    } else if (!perMinute && reader.runReports > 0) {
        // Nothing learnt yet: the rate of this run so far. A reader that never reported since
        // its link came up is judged by the plain rule.
        // (the time up to its last report: the quiet itself is what is judged).
        perMinute = double(reader.runReports) * double(kMinuteMs)
                    / double(std::max<qint64>(kMinuteMs, reader.lastReportMs - reader.upSinceMs));
    }
    if (perMinute) {
        if (*perMinute <= 0)
            return;
        const double needMs = kExpectedInSilence * double(kMinuteMs) / *perMinute;
        if (needMs > double(kMaxSilentMs) || double(quietMs) < needMs)
            return;
    }
    int othersReporting = 0;
    for (int other = 1; other <= 100; ++other)
        if (other != slot && m_readers[other].present && m_readers[other].lastReportMs >= nowMs - m_settings.silentMs)
            ++othersReporting;
    if (othersReporting == 0)
        return;
    raise(slot, AlertKind::Silent, AlertSeverity::Critical, nowMs, othersReporting, double(quietMs) / 1000.0);
}

void SiteHealth::closeMinute(qint64 minuteEndMs)
{
    const qint64 minuteStart = minuteEndMs - kMinuteMs;
    const int hour = localHour(minuteStart);
    bool anyone = false;
    for (int slot = 1; slot <= 100; ++slot) {
        Reader &r = m_readers[slot];
        if (!r.present)
            continue;
        anyone = true;
        account(r, minuteEndMs);
        ReaderBaseline &base = m_baseline.readers[slot];
        base.upMs += r.current.upMs;
        base.seenMs += minuteEndMs - std::max(minuteStart, m_runStartMs);
        const bool wholeMinute = r.current.upMs >= kWholeMinuteUpMs;
        r.minutes.push_back(wholeMinute ? r.current : Minute{r.current.reports, r.current.tag1, r.current.tag2, 0});
        r.minuteHours.push_back(hour);
        for (const QByteArray &tag : std::as_const(m_referenceTags)) {
            const bool known = base.referenceLevel.contains(tag);
            const ReferenceMinute heard = r.referenceCurrent.value(tag);
            if (!known && heard.count == 0 && !r.referenceMinutes.contains(tag))
                continue;
            r.referenceMinutes[tag].push_back(heard);
        }
        // A minute becomes part of the normal only once it has left the judged window without an
        // alert: a fault that builds up is never learnt before it is judged.
        const bool healthy = std::all_of(r.open.begin(), r.open.end(), [](qint64 id) { return id == 0; });
        if (int(r.minutes.size()) > window()) {
            const Minute oldest = r.minutes.front();
            const int oldestHour = r.minuteHours.front();
            r.minutes.erase(r.minutes.begin());
            r.minuteHours.erase(r.minuteHours.begin());
            if (healthy && oldest.upMs >= kWholeMinuteUpMs) {
                if (const auto normal = base.normalReports(oldestHour); normal && *normal > 0)
                    r.ownLevel += (oldest.reports / *normal - r.ownLevel) / kOwnLevelMinutes;
                base.reportsPerMinute[oldestHour].add(oldest.reports, kHourCap);
                base.tag1PerMinute[oldestHour].add(oldest.tag1, kHourCap);
                base.tag2PerMinute[oldestHour].add(oldest.tag2, kHourCap);
            }
        }
        for (auto it = r.referenceMinutes.begin(); it != r.referenceMinutes.end(); ++it) {
            if (int(it->size()) <= window())
                continue;
            const ReferenceMinute oldest = it->front();
            it->erase(it->begin());
            if (healthy && oldest.count > 0)
                base.referenceLevel[it.key()].add(oldest.sum / oldest.count, kLevelCap);
        }
        r.current = {};
        r.referenceCurrent.clear();
    }
    if (!learning())
        judgeMinutes();
    if (anyone)
        m_baseline.learntMs += minuteEndMs - std::max(minuteStart, m_runStartMs);
}

// Reports of the window of each reader against the normal of their hours, times the reader's own
// level of the last hours (a reader busier or quieter today than its baseline: a halved rate is
// half of what it did just before). A site quieter than usual as a whole (a holiday, a night
// shift off) is no fault of its readers: each is judged against the site's share of its normal
// in that window (the median over the readers), capped at 1.
void SiteHealth::judgeMinutes()
{
    struct Window
    {
        double observed = 0, expected = 0, recentObserved = 0, recentExpected = 0;
        bool known = false, allUp = false;
    };
    std::array<Window, 101> windows{};
    std::vector<double> ratios;
    for (int slot = 1; slot <= 100; ++slot) {
        Reader &reader = m_readers[slot];
        if (!reader.present || int(reader.minutes.size()) < window())
            continue;
        const ReaderBaseline &base = m_baseline.readers[slot];
        Window &w = windows[slot];
        w.known = true;
        w.allUp = std::all_of(reader.minutes.begin(), reader.minutes.end(),
                              [](const Minute &m) { return m.upMs >= kWholeMinuteUpMs; });
        const int n = int(reader.minutes.size());
        for (int i = 0; i < n; ++i) {
            const auto normal = base.normalReports(reader.minuteHours[i]);
            if (!normal) {
                w.known = false;
                break;
            }
            const double own = *normal * std::clamp(reader.ownLevel, kOwnLevelLowest, kOwnLevelHighest);
            w.observed += reader.minutes[i].reports;
            w.expected += own;
            if (i >= n - m_settings.recoverMinutes) {
                w.recentObserved += reader.minutes[i].reports;
                w.recentExpected += own;
            }
        }
        if (w.known && w.allUp && w.expected >= m_settings.minJudgedReports)
            ratios.push_back(w.observed / w.expected);
    }
    double siteShare = 1;
    if (ratios.size() >= 3) {
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        siteShare = std::min(1.0, ratios[ratios.size() / 2]);
    }
    const qint64 atMs = m_minuteStartMs + kMinuteMs;
    for (int slot = 1; slot <= 100; ++slot) {
        Reader &reader = m_readers[slot];
        if (!reader.present || int(reader.minutes.size()) < window())
            continue;
        const Window &w = windows[slot];
        if (isOpen(reader, AlertKind::ReportsLow)) {
            if (w.known && w.recentObserved >= m_settings.rateRecover * siteShare * w.recentExpected)
                end(slot, AlertKind::ReportsLow, atMs);
        } else if (w.known && w.allUp && w.expected >= m_settings.minJudgedReports
                   && w.observed < m_settings.rateShare * siteShare * w.expected && !isOpen(reader, AlertKind::Silent)
                   && !isOpen(reader, AlertKind::LinkLost)) {
            raise(slot, AlertKind::ReportsLow, AlertSeverity::Warning, atMs, w.expected * siteShare, w.observed);
        }
        if (!isOpen(reader, AlertKind::Silent) && !isOpen(reader, AlertKind::LinkLost))
            judgeReferences(slot, reader, w.allUp);
    }
}

// Reference tags: the level of the window (minutes not heard count against it).
void SiteHealth::judgeReferences(int slot, Reader &reader, bool allUp)
{
    const ReaderBaseline &base = m_baseline.readers[slot];
    for (auto it = reader.referenceMinutes.cbegin(); it != reader.referenceMinutes.cend(); ++it) {
        const auto normalIt = base.referenceLevel.constFind(it.key());
        if (normalIt == base.referenceLevel.cend() || normalIt->minutes < kLevelMinutes)
            continue;
        const auto &ring = *it;
        if (int(ring.size()) < window())
            continue;
        double sum = 0, recentSum = 0;
        int count = 0, recentCount = 0;
        for (int i = 0; i < int(ring.size()); ++i) {
            sum += ring[i].sum;
            count += ring[i].count;
            if (i >= int(ring.size()) - m_settings.recoverMinutes) {
                recentSum += ring[i].sum;
                recentCount += ring[i].count;
            }
        }
        const double normal = normalIt->mean;
        const double level = count > 0 ? sum / count : 0;
        const double recent = recentCount > 0 ? recentSum / recentCount : 0;
        if (isOpen(reader, AlertKind::ReferenceLow)) {
            const HealthAlert &open = m_alerts[reader.open[int(AlertKind::ReferenceLow)] - 1];
            // Ending an alert starts the reader's windows afresh (the rings this loop walks go):
            // one change a minute is all there is to judge.
            if (open.tag.toLatin1() == it.key() && recentCount > 0 && recent > normal - m_settings.referenceRecover) {
                end(slot, AlertKind::ReferenceLow, m_minuteStartMs + kMinuteMs);
                return;
            }
        } else if (allUp && (count == 0 || level <= normal - m_settings.referenceDrop)) {
            raise(slot, AlertKind::ReferenceLow, AlertSeverity::Warning, m_minuteStartMs + kMinuteMs, normal, level,
                  it.key());
            return;
        }
    }
}

void SiteHealth::raise(int slot, AlertKind kind, AlertSeverity severity, qint64 startMs, double normal,
                       double now, const QByteArray &tag)
{
    Reader &r = m_readers[slot];
    HealthAlert alert;
    alert.id = m_nextId++;
    alert.kind = kind;
    alert.severity = severity;
    alert.slot = slot;
    alert.reader = r.name;
    alert.tag = QString::fromLatin1(tag);
    alert.startMs = startMs;
    alert.normal = normal;
    alert.now = now;
    m_alerts.push_back(alert);
    r.open[int(kind)] = qint64(m_alerts.size()); // index + 1 into m_alerts
    emit alertRaised(alert);
}

void SiteHealth::end(int slot, AlertKind kind, qint64 endMs)
{
    Reader &r = m_readers[slot];
    const qint64 index = r.open[int(kind)];
    if (index == 0)
        return;
    r.open[int(kind)] = 0;
    HealthAlert &alert = m_alerts[index - 1];
    alert.endMs = std::max(endMs, alert.startMs + 1);
    // The minutes of a lost link or a silence are no reader's normal, and no evidence of a low
    // rate or level either: judging starts afresh after them.
    // After a rate or level alert its window starts afresh too, so the minutes that raised it do
    // not raise it again at once.
    r.minutes.clear();
    r.minuteHours.clear();
    r.referenceMinutes.clear();
    emit alertEnded(alert);
}

QList<HealthAlert> SiteHealth::openAlerts() const
{
    QList<HealthAlert> out;
    for (const HealthAlert &a : m_alerts)
        if (a.isOpen())
            out.append(a);
    return out;
}

QList<HealthAlert> SiteHealth::openAlertsOf(int slot) const
{
    QList<HealthAlert> out;
    if (slot < 1 || slot > 100)
        return out;
    for (qint64 index : m_readers[slot].open)
        if (index)
            out.append(m_alerts[index - 1]);
    std::sort(out.begin(), out.end(), [](const HealthAlert &a, const HealthAlert &b) {
        return int(a.severity) > int(b.severity);
    });
    return out;
}

} // namespace korvi
