#pragma once

#include "monitor/runevents.h"
#include "record/csv.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <array>
#include <limits>
#include <optional>

namespace korvi {

// A recorded run is CSV (UTF-8, RFC 4180 quoting, LF line ends) with this header line. Every
// row is one event of the run:
//   run      state start (first row; tag = TAG 1) or stop (last row)
//   reading  every decoded report: tag, box (1, 2, or empty for another tag), value, band
//   link     state = the link's new state (connecting, connected, refused, ...)
//   stale    box = the box the stale rule turned grey
//   position where a located tag was estimated (an unattended run with positions on): slot,
//            reader, link and model empty; tag and box (1, 2, or empty) as readings have them;
//            state "x=250.3 y=249.8 radius=18.6 readers=4" (plan pixels), or the reason why
//            there is no position ("not heard by any reader"). Earlier versions skip the row
//            and count it; a replay passes over it, as it works positions out from the readings.
// `time` is local wall-clock time, ISO 8601 with milliseconds and UTC offset; `elapsed_ms`
// counts from Start.
inline constexpr char kRecordHeader[] =
    "time,elapsed_ms,slot,reader,link,model,event,state,tag,box,value,band";
inline constexpr int kRecordColumns = 12;

// A tag's estimated position as a recording keeps it.
struct RecordedPosition
{
    bool located = false;
    double x = 0, y = 0; // plan pixels
    double radius = 0;   // plan pixels
    int readers = 0;     // readers whose values went into it
    QString reason;      // why there is none (located false)
    qint64 wallMs = 0;
};

// "QL" for reader model 1, "RM800" for any other.
QString modelName(qint32 deviceType);

// `wallMs` (ms since the epoch, UTC) as local time: 2026-12-16T14:15:03.123+01:00.
QString isoLocalTime(qint64 wallMs);
// Parses such a text back to ms since the epoch (any offset, or Z); nothing when it is not one.
std::optional<qint64> parseIsoTime(QStringView text);

// Turns run events into rows. Keeps what it needs between rows (the devices of the run, the
// start tick, the local time of the current second), so formatting stays cheap at many
// thousand rows per second.
class RecordFormatter
{
public:
    static QByteArray header();

    QByteArray runStarted(const RunStarted &event);
    QByteArray reading(const Reading &event);
    QByteArray linkChanged(const LinkChange &event);
    // A row only for a box the stale rule turned grey; empty for any other box change.
    QByteArray boxChanged(const BoxChange &event);
    QByteArray runStopped(const RunStopped &event);
    // A position row; it counts at the elapsed time of the row before it (it is worked out from
    // the readings just written).
    QByteArray position(const QByteArray &tag, int box, const RecordedPosition &position);

private:
    void begin(QByteArray &row, const EventTime &time, int slot, const char *event);
    qint64 elapsed(quint32 tick);

    std::array<QByteArray, 101> m_devices; // per slot "slot,reader,link,model", ready to append
    quint32 m_lastTick = 0;
    qint64 m_elapsed = 0;
    qint64 m_second = std::numeric_limits<qint64>::min(); // wall-clock second of m_secondText
    QByteArray m_secondText;                              // "2026-12-16T14:15:03"
    QByteArray m_offsetText;                              // "+01:00"
};

// The state of a link row for a serial port opened again during the run, after it went away:
// connected again, said in a word of its own.
inline constexpr char kReopenedStateName[] = "reopened";

// One row of a recording, as read back.
struct RecordRow
{
    qint64 line = 0;   // line number in the file, 1 = header
    qint64 offset = 0; // byte offset of the row's first character in the file
    qint64 wallMs = 0;
    qint64 elapsedMs = 0;
    int slot = 0; // 0 for run rows
    QString reader;
    QString link;
    QString model;
    enum class Event { Run, Reading, Link, Stale, Position } event = Event::Run;
    QString state;
    QString tag;
    int box = 0; // 0 = empty
    int value = -1;
    int band = 0;
    LinkState linkState = LinkState::Connecting; // for link rows
    bool linkReopened = false; // a link row "reopened": connected again during the run
    RecordedPosition position;  // for position rows
};

// Where each column of the header stands in a recording as read back. A recording that went
// through a spreadsheet may have its columns in another order, or more of them.
struct RecordColumns
{
    enum Column { Time, Elapsed, Slot, Reader, Link, Model, Event, State, Tag, Box, Value, Band, Count };
    std::array<int, Count> index{}; // field index of each column
    int fields = kRecordColumns;    // fields per row, as many as the header has

    // The columns of a header line's fields; nothing with *why set when a column is missing or
    // named twice. Names are matched without surrounding blanks.
    static std::optional<RecordColumns> fromHeader(const QList<QByteArray> &names, QString *why);
};

// Reads a recording row by row without holding the file in memory. Only rows that end in their
// line end count: a last line cut short by a hard kill is never taken for data. The header names
// the columns, so a file a spreadsheet saved (CR LF line ends, a byte order mark, every field
// quoted, columns in another order, a column added) reads as well. A row that does not parse is
// skipped and counted, and reading goes on with the next.
class RecordReader
{
public:
    // Opens the file and reads its header. False with error() set when it cannot be read or is
    // not a recording.
    bool open(const QString &path);
    // Position rows are passed over (neither given nor counted as bad) unless asked for: a replay
    // and the baseline learn from the readings alone.
    void setReadsPositions(bool reads) { m_readsPositions = reads; }
    // The next good row, or nothing at the end of the file.
    std::optional<RecordRow> next();

    // Goes on reading at the row that begins at byte `offset` on line `line` (both as a row read
    // before gave them), as if every row before it had been read. False when the file cannot be
    // positioned there.
    bool seek(qint64 offset, qint64 line);

    // Set when reading stopped before the end of the file (or the file could not be opened).
    const QString &error() const { return m_error; }
    // True once the whole file was read; also when it ended in a half line (see error()).
    bool atEnd() const { return m_atEnd; }
    qint64 lastLine() const { return m_line; } // line number of the last whole row read

    // Rows skipped because they did not parse, and where and why the first of them failed:
    // "line 6 (bad value)".
    qint64 badRows() const { return m_badRows; }
    const QString &firstBadRow() const { return m_firstBadRow; }

private:
    bool fill();

    QFile m_file;
    QByteArray m_buffer;
    qint64 m_bufferOffset = 0; // file offset of m_buffer[0]
    qsizetype m_pos = 0;
    qint64 m_line = 0;
    QString m_error;
    RecordColumns m_columns;
    qint64 m_badRows = 0;
    QString m_firstBadRow;
    bool m_atEnd = false;
    bool m_eof = false;
    bool m_readsPositions = false;
};

// Parses the fields of one data row; nothing with *why set when they are not a valid row.
std::optional<RecordRow> parseRecordRow(const QList<QByteArray> &fields, const RecordColumns &columns,
                                        QString *why);

} // namespace korvi
