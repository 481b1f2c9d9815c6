#pragma once

#include "core/devicerecord.h"
#include "layout/layoutsnapshot.h"
#include "monitor/runevents.h"
#include "record/recordformat.h" // modelName()

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <array>
#include <optional>

namespace korvi {

// The messages a site publishes under its prefix, and their JSON. Publishers encode them;
// watchers parse what arrives from the broker, which anyone with access may have written, so
// every parser checks size, types and ranges and refuses the whole message on the first fault.
//
//   PREFIX/status                 SiteStatus (retained; the offline one is the last will; a
//                                 heartbeat: republished with its time while online)
//   PREFIX/layout                 SiteLayout (retained)
//   PREFIX/plan                   the floor plan's bytes, JPEG/PNG/BMP as loaded (retained)
//   PREFIX/run                    SiteRun (retained)
//   PREFIX/readers/SLOT/state     ReaderState (retained, QoS 1)
//   PREFIX/readers/SLOT/readings  a batch of decoded readings (not retained)

inline constexpr int kMessageFormat = 1;
// Larger payloads are refused before they are parsed.
inline constexpr qsizetype kMaxStatePayload = 4 * 1024;
inline constexpr qsizetype kMaxRunPayload = 4 * 1024;
inline constexpr qsizetype kMaxLayoutPayload = 256 * 1024;
inline constexpr qsizetype kMaxPlanPayload = 16 * 1024 * 1024;
inline constexpr qsizetype kMaxStatusPayload = 1024;

struct SiteDevice
{
    int slot = 0;
    QString name;
    QString model; // "QL" or "RM800"
    QString link;  // "COM3" or "host:port"
    int x = 0;     // position on the plan, in its pixels
    int y = 0;
};

struct SiteLayout
{
    QString site;      // the site's name (the last level of its prefix)
    QString file;      // the layout's file name, without folder
    QString tag1;      // the tags the layout selects
    QString tag2;
    QString planName;  // the plan picture's file name; empty for none
    QSize planSize;    // the size the plan is shown at
    QList<SiteDevice> devices; // in slot order, slots 1..n without gaps (n <= 100), as a layout numbers them
};

struct SiteRun
{
    bool running = false;
    QString tag1;
    QString tag2;
    qint64 startMs = 0;       // wall clock, ms since the epoch (UTC); 0 when never started
    qint64 droppedReadings = 0; // readings the publisher dropped from its full queue
};

struct BoxReport
{
    BoxState state = BoxState::White;
    int value = 0; // 0..255 for Band
    int band = 0;  // 1..8 for Band, always the value's own band
    QString tag;   // the tag the box measures
    qint64 timeMs = 0; // wall-clock time of the reading shown (Band), else 0
    bool operator==(const BoxReport &) const = default;
};

struct ReaderState
{
    int slot = 0;
    bool linkKnown = false;
    LinkState link = LinkState::Connecting;
    qint64 linkSinceMs = 0;
    std::array<BoxReport, 2> boxes;
    double reportsPerSecond = 0;
    bool operator==(const ReaderState &) const = default;
};

// A publisher's status: {"state":"online","publisher":ID,"time":T}, republished every 10 s while
// online (the heartbeat that tells a desk the site is still heard), or {"state":"offline",...}.
// ID is 32 lowercase hex digits drawn at each publisher's start, so a publisher knows its own
// status from another's on the same prefix. Publishers of an earlier version sent the plain words
// "online" and "offline": they parse too, with no publisher and no time.
struct SiteStatus
{
    bool online = false;
    QString publisher; // empty when the payload names none
    qint64 timeMs = 0; // wall clock, ms since the epoch (UTC); 0 when the payload has no time
    bool operator==(const SiteStatus &) const = default;
};

// A new publisher's identity: 32 random lowercase hex digits.
QString newPublisherId();

// A publisher refreshes its status this often; a desk that has heard nothing of a site for the
// silence marks it "not heard", whatever its retained status says (a bridge or a broker that
// died keeps the last "online" for good). Defaults 10 s and 30 s; KORVI_MQTT_HEARTBEAT_MS and
// KORVI_MQTT_SILENCE_MS shorten them for tests.
qint64 heartbeatIntervalMs();
qint64 siteSilenceMs();

// What a topic under `prefix` is.
struct SiteTopic
{
    enum class Kind { Unknown, Status, Layout, Plan, Run, ReaderState, ReaderReadings };
    Kind kind = Kind::Unknown;
    int slot = 0; // 1..100 for the reader topics
};
SiteTopic classifyTopic(const QString &prefix, const QString &topic);

QString statusTopic(const QString &prefix);
QString layoutTopic(const QString &prefix);
QString planTopic(const QString &prefix);
QString runTopic(const QString &prefix);
QString readerStateTopic(const QString &prefix, int slot);
QString readerReadingsTopic(const QString &prefix, int slot);

// The layout of `devices` (UnitNo = slot) as published.
SiteLayout siteLayoutOf(const QString &site, const QString &layoutFile, const QString &tag1, const QString &tag2,
                        const QString &planName, const QSize &planSize, const QList<DeviceRecord> &devices);
// The devices of a published layout, as a layout file holds them.
QList<DeviceRecord> deviceRecordsOf(const SiteLayout &layout);
// A published layout as a watcher's window shows it: its devices in their slots, each tag the
// layout selects as the one entry of its list and the tag chosen; no file, no picture name (the
// plan comes as a picture of its own), no plan scale.
LayoutSnapshot layoutSnapshotOf(const SiteLayout &layout);

QByteArray encodeLayout(const SiteLayout &layout);
QByteArray encodeRun(const SiteRun &run);
QByteArray encodeReaderState(const ReaderState &state);
QByteArray encodeReadings(int slot, const QList<Reading> &readings);
// The status as published; its time (when not 0) in the local time with its UTC offset.
QByteArray encodeStatus(const SiteStatus &status);

// Parsers of what arrives from the broker: nothing, and *error set, for any fault.
std::optional<SiteLayout> parseLayout(const QByteArray &payload, QString *error);
std::optional<SiteRun> parseRun(const QByteArray &payload, QString *error);
// `topicSlot` is the slot the topic names; the payload must name the same.
std::optional<ReaderState> parseReaderState(const QByteArray &payload, int topicSlot, QString *error);
// The same read through Qt's JSON classes alone, with the words for every fault: what
// parseReaderState falls back on, and the reference its quick reader is checked against.
std::optional<ReaderState> parseReaderStateWithQtJson(const QByteArray &payload, int topicSlot, QString *error);
// A status, JSON or one of the plain words; anything else is refused.
std::optional<SiteStatus> parseSiteStatus(const QByteArray &payload, QString *error);
// Whether a status says online; nothing, and *error set, when it is no status.
std::optional<bool> parseStatus(const QByteArray &payload, QString *error);

// Words used in the payloads.
const char *boxStateName(BoxState state);
std::optional<LinkState> linkStateFromName(QStringView name);

// Wall-clock milliseconds as ISO 8601 UTC with milliseconds ("2026-12-16T12:00:00.000Z").
QString isoUtc(qint64 wallMs);

} // namespace korvi
