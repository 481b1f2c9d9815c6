/*
 * Carries events from a run session, or rows of a recording, into one SiteHealth, and carries the
 * baseline learnt there to and from a JSON file beside the layout. setLayout picks the file and
 * the reference tags, and the file is read only when a run starts, a recording is learnt from or a
 * caller asks. Two timers run during a run: one moves time on between events, the other saves. The
 * flags for loaded, writable and already told, with the fingerprint of the file as last read or
 * written, decide whether a save may replace what is on disk.
 */
#include "health/healthwatch.h"

#include "layout/atomicfile.h"
#include "layout/inidocument.h"
#include "layout/layoutcodec.h"
#include "record/recordformat.h"
#include "session/runsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvi {

// Gaps are allowed and the first of equal tags wins: keys 01=A, 02 blank, 03=A, 04=B give A, B.
QStringList readReferenceTags(const IniDocument &document)
{
    QStringList tags;
    for (int entry = 1; entry <= kMaxReferenceTags; ++entry) {
        const QString tag = document.readString(kReferenceTagSection, tagKeyName(entry)).trimmed();
        if (!tag.isEmpty() && !tags.contains(tag))
            tags.append(tag);
    }
    return tags;
}

// Clears every possible key first, so a shorter list leaves no old tags behind. The number moves
// on only when a tag is written, so blank tags leave no gap.
void writeReferenceTags(IniDocument &document, const QStringList &tags)
{
    for (int entry = 1; entry <= kMaxReferenceTags; ++entry)
        document.deleteKey(kReferenceTagSection, tagKeyName(entry));
    int entry = 1;
    for (const QString &tag : tags) {
        if (entry > kMaxReferenceTags)
            break;
        if (!tag.trimmed().isEmpty())
            document.writeString(kReferenceTagSection, tagKeyName(entry++), tag.trimmed());
    }
}

QString healthBaselinePath(const QString &layoutPath)
{
    if (layoutPath.isEmpty())
        return {};
    const QFileInfo info(layoutPath);
    QString base = info.fileName();
    if (base.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        base.chop(4);
    return info.dir().filePath(base + QStringLiteral(".health.json"));
}

HealthWatch::HealthWatch(RunSession &session, HealthSettings settings, QObject *parent)
    : QObject(parent), m_session(session), m_health(settings)
{
    m_judgeTimer.setInterval(kJudgeEveryMs);
    connect(&m_judgeTimer, &QTimer::timeout, this, &HealthWatch::tick);
    m_saveTimer.setInterval(kSaveEveryMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &HealthWatch::saveBaseline);
    followSession();
}

HealthWatch::~HealthWatch()
{
    if (m_baselineLoaded)
        saveBaseline();
}

void HealthWatch::setLayout(const LayoutSnapshot &layout)
{
    const QString path = healthBaselinePath(layout.file);
    if (path != m_baselinePath) {
        // Must come before the members below change: saving uses the old path, fingerprint and
        // learnt baseline.
        if (m_baselineLoaded)
            saveBaseline();
        m_baselinePath = path;
        m_baselineLoaded = false;
        m_mayWrite = true;
        m_saidWhy = false;
        m_onDisk = {};
        m_health.setBaseline({});
    }
    // Kept because learnFromRecording reads the layout from disk again.
    m_layoutPath = layout.file;
    m_codePage = layout.codePage;
    QStringList tags;
    if (!layout.file.isEmpty()) {
        IniDocument document(layout.codePage);
        if (document.load(layout.file))
            tags = readReferenceTags(document);
    }
    m_health.setReferenceTags(tags);
}

void HealthWatch::loadBaseline()
{
    if (m_baselineLoaded)
        return;
    // Set before the attempt, so a missing or unreadable file also counts as loaded and is not
    // tried again for this layout.
    m_baselineLoaded = true;
    if (m_baselinePath.isEmpty())
        return;
    QFile file(m_baselinePath);
    if (!file.exists())
        return;
    QString why;
    QByteArray bytes;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else {
        bytes = file.readAll();
        if (auto baseline = SiteBaseline::fromJson(bytes, &why)) {
            m_health.setBaseline(*baseline);
            m_onDisk = FileFingerprint::of(m_baselinePath, bytes);
            return;
        }
    }
    // Stays off until setLayout moves to another baseline path.
    m_mayWrite = false;
    m_saidWhy = true;
    emit notice(tr("Site health: cannot read the baseline %1 (%2). It is left as it is; this run learns afresh "
                   "and keeps what it learns only until it ends.")
                    .arg(QDir::toNativeSeparators(m_baselinePath), why));
}

bool HealthWatch::saveBaseline()
{
    if (m_baselinePath.isEmpty() || !m_mayWrite || !m_keeps)
        return false;
    const bool exists = QFileInfo::exists(m_baselinePath);
    // A file that turned up where none was read counts as foreign too. One that has vanished does
    // not, and is created again.
    if (exists && (!m_onDisk.isKnown() || !m_onDisk.matchesDisk())) {
        m_mayWrite = false;
        if (!m_saidWhy) {
            m_saidWhy = true;
            emit notice(tr("Site health: %1 was changed by another window or program. It is not written over; "
                           "the baseline of this run is kept only until it ends.")
                            .arg(QDir::toNativeSeparators(m_baselinePath)));
        }
        return false;
    }
    const QByteArray bytes = m_health.baseline().toJson();
    QString reason;
    if (!writeFileAtomically(m_baselinePath, bytes, &reason)) {
        // Told once; the next save tries again (a folder back, a disk with room again).
        if (!m_saidWhy) {
            m_saidWhy = true;
            emit notice(tr("Site health: the baseline could not be written to %1 (%2). The run goes on; "
                           "it is tried again every ten minutes.")
                            .arg(QDir::toNativeSeparators(m_baselinePath), reason));
        }
        return false;
    }
    // Only a failed write can have set the flag here, since the other notices also turn writing
    // off. Clearing it lets a later failure be told again.
    if (m_saidWhy && m_mayWrite) {
        m_saidWhy = false;
        emit notice(tr("Site health: the baseline is written to %1 again.").arg(QDir::toNativeSeparators(m_baselinePath)));
    }
    // Without the new fingerprint the next save would take this write for someone else's.
    m_onDisk = FileFingerprint::of(m_baselinePath, bytes);
    return true;
}

// Replays the rows through the same SiteHealth calls a live run makes, so both learn by the same
// rules. Nothing is written here; a later save does that.
bool HealthWatch::learnFromRecording(const QString &path, QString *error)
{
    // Loading first lets the recording add to the stored baseline; loaded later, the file would
    // replace what was learnt here.
    loadBaseline();
    RecordReader reader;
    if (!reader.open(path)) {
        *error = reader.error();
        return false;
    }
    const auto layout = readLayoutSnapshot(m_layoutPath, m_codePage, error);
    if (!layout) {
        return false;
    }
    RunStarted start;
    for (const DeviceRecord &d : layout->devices)
        start.devices.append(RunDevice{d.UnitNo, d.DeviceName, d.DeviceType, QString()});
    bool started = false;
    qint64 rows = 0;
    qint64 lastMs = 0;
    while (auto row = reader.next()) {
        const EventTime time{0, row->wallMs};
        lastMs = row->wallMs;
        const DeviceRecord *device = row->slot > 0 ? layout->device(row->slot) : nullptr;
        if (row->event == RecordRow::Event::Run) {
            if (row->state == QLatin1String("start")) {
                // A second start without a stop between them closes the earlier run at the new
                // start's time.
                if (started)
                    m_health.runStopped({time});
                start.time = time;
                start.tag1 = row->tag;
                m_health.runStarted(start);
                started = true;
            } else if (started) {
                m_health.runStopped({time});
                started = false;
            }
            continue;
        }
        // Rows of readers the layout lacks, or that another reader now stands for, teach nothing.
        if (!started || !device || device->DeviceName != row->reader)
            continue;
        ++rows;
        if (row->event == RecordRow::Event::Reading)
            m_health.reading({time, row->slot, row->box, row->tag.toLatin1(), row->value, row->band});
        else if (row->event == RecordRow::Event::Link)
            m_health.linkChanged({time, row->slot, row->linkState});
    }
    // A recording that breaks off without a stop row ends at its last row's time.
    if (started)
        m_health.runStopped({EventTime{0, lastMs}});
    // A read error after at least one usable row is accepted, and what those rows taught stays.
    if (!reader.error().isEmpty() && rows == 0) {
        *error = reader.error();
        return false;
    }
    return true;
}

// Pairs the event's time with a running clock: an event at 50000 and a tick 2500 ms later give
// 52500.
void HealthWatch::seen(qint64 wallMs)
{
    m_lastEventWallMs = wallMs;
    m_sinceLastEvent.start();
}

void HealthWatch::followSession()
{
    // Once, for the watch's lifetime: a run already going on when watching began is not judged
    // (its start was not seen), the next one is.
    connect(&m_session, &RunSession::runStarted, this, [this](const RunStarted &e) {
        // Must precede runStarted, which adds fresh entries for readers the baseline lacks;
        // loading afterwards would replace them.
        loadBaseline();
        seen(e.time.wallMs);
        m_health.runStarted(e);
        if (m_live)
            m_judgeTimer.start();
        m_saveTimer.start();
    });
    connect(&m_session, &RunSession::readingDecoded, this, [this](const Reading &e) {
        seen(e.time.wallMs);
        m_health.reading(e);
    });
    connect(&m_session, &RunSession::linkChanged, this, [this](const LinkChange &e) {
        seen(e.time.wallMs);
        m_health.linkChanged(e);
    });
    connect(&m_session, &RunSession::runRewound, this, [this](const RunRewound &e) {
        seen(e.time.wallMs);
        m_health.runRewound(e);
    });
    connect(&m_session, &RunSession::runStopped, this, [this](const RunStopped &e) {
        m_judgeTimer.stop();
        m_saveTimer.stop();
        // Stopping closes the minutes still due, so the save after it includes them.
        m_health.runStopped(e);
        saveBaseline();
    });
}

// Lets a lost link or a silence be raised while no event arrives.
void HealthWatch::tick()
{
    // Between events the run's time goes on as the wall clock does.
    if (m_sinceLastEvent.isValid())
        m_health.advanceTo(m_lastEventWallMs + m_sinceLastEvent.elapsed());
}

} // namespace korvi
