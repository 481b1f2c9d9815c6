/*
 * Turns the events of a run into CSV rows and reads such rows back. On the writing side begin()
 * lays down the columns that rows have in common and the event's own method adds the rest;
 * runStarted() has to come first, as it fills the device columns and the tick that later rows
 * build on. On the reading side open() works out from the header where each column stands, and
 * next() then cuts one record at a time out of a block buffer and hands its fields to
 * parseRecordRow(). A row that fails to parse is counted and passed over, while a record with no
 * end stops the reading.
 */
#include "record/recordformat.h"

#include "core/devicerecord.h"

#include <QDateTime>

#include <cmath>

namespace korvi {

namespace {

void appendNumber(QByteArray &row, qint64 n)
{
    row.append(QByteArray::number(n));
}

// Division rounded down, for a positive b; plain C++ division rounds toward zero. For a = -1 and b
// = 1000 it gives -((1 + 999) / 1000) = -1, so the milliseconds left over are 999 and not -1.
// begin() needs that remainder in 0 to 999 for times before 1970 too.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The sign is taken before the absolute value, so the hours and minutes divide as positive
// numbers: -12600 seconds is 210 minutes and gives "-03:30". Seconds beyond a whole minute are
// dropped.
QByteArray offsetText(int seconds)
{
    const char sign = seconds < 0 ? '-' : '+';
    const int minutes = qAbs(seconds) / 60;
    return QByteArray(1, sign) + QByteArray::number(minutes / 60).rightJustified(2, '0') + ':' +
           QByteArray::number(minutes % 60).rightJustified(2, '0');
}

// Takes min and max as allowed values. *out is written only on success, so a row keeps its default
// when the text is bad; an empty text counts as bad.
bool toInt(const QByteArray &text, int min, int max, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// Compares with the names linkStateName() gives, the same ones linkChanged() writes, so the two
// directions cannot drift apart. A new state must be added to this list, or its rows are read as
// bad.
std::optional<LinkState> linkStateFromName(const QString &name)
{
    for (LinkState s : {LinkState::Connecting, LinkState::Connected, LinkState::Refused, LinkState::Closed,
                        LinkState::PortMissing, LinkState::PortBusy, LinkState::PortError}) {
        if (name == QLatin1String(linkStateName(s)))
            return s;
    }
    return std::nullopt;
}

} // namespace

QString modelName(qint32 deviceType)
{
    return deviceType == kTypeQL ? QStringLiteral("QL") : QStringLiteral("RM800");
}

QString isoLocalTime(qint64 wallMs)
{
    // The text and the offset come from the same QDateTime, so the offset is the one in force at
    // that moment, summer time included.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(wallMs, Qt::LocalTime);
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) +
           QString::fromLatin1(offsetText(local.offsetFromUtc()));
}

namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    // January and February are counted with the year before, which puts the leap day at the end of
    // the counted year. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4
    // * 146097 + 135080 - 719468 is 0, as it must be.
    y -= m <= 2;
    // A block of 400 years always has 146097 days. Taking 399 off a negative year makes the
    // division round down, so yoe stays within 0 to 399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The written form read digit by digit: a replay reads millions of these, and QDateTime's
// parser costs microseconds each. Nothing for anything unusual, which the general parser judges.
std::optional<qint64> parseIsoTimeFast(QStringView text)
{
    // Accepts only the digits 0 to 9, so no sign or blank gets through as it might in a general
    // number parser. It does not check the length: the positions used below rely on parseIsoTime()
    // having let through only texts of 24 or 29 characters.
    auto digits = [&text](int at, int n, int *out) {
        int v = 0;
        for (int i = at; i < at + n; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *out = v;
        return true;
    };
    int y, mo, d, h, mi, s, ms;
    if (text[4] != u'-' || text[7] != u'-' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    if (!digits(0, 4, &y) || !digits(5, 2, &mo) || !digits(8, 2, &d) || !digits(11, 2, &h) ||
        !digits(14, 2, &mi) || !digits(17, 2, &s) || !digits(20, 3, &ms))
        return std::nullopt;
    // February stands at 29 here; the test below turns the 29th down when the year is not a leap
    // year.
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // Giving nothing here does not yet reject the text: parseIsoTime() then asks Qt's parser,
    // which has the last word on cases such as hour 24.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23 ||
        mi > 59 || s > 59)
        return std::nullopt;
    int offsetMinutes = 0;
    if (text.size() == 29) {
        int oh, om;
        if (text[26] != u':' || !digits(24, 2, &oh) || !digits(27, 2, &om) || oh > 23 || om > 59)
            return std::nullopt;
        // The sign goes over hours and minutes together, so "-03:30" is -210 and not -150. A text
        // ending in "Z" skips this block and keeps 0.
        offsetMinutes = (oh * 60 + om) * (text[23] == u'-' ? -1 : 1);
    }
    // The written time is local, so the offset is taken away to reach UTC: 14:15:03+01:00 counts
    // as 13:15:03.
    const qint64 seconds = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offsetMinutes * 60;
    return seconds * 1000 + ms;
}

} // namespace

std::optional<qint64> parseIsoTime(QStringView text)
{
    // Exactly the form written: date, 'T', time with milliseconds, and an offset; "Z" for a zero
    // offset too, as older survey files have it.
    const bool offset = text.size() == 29 && (text[23] == u'+' || text[23] == u'-');
    const bool zulu = text.size() == 24 && text[23] == u'Z';
    // The length is tested first, and the || then keeps text[10] and text[19] from being read in a
    // text too short to have them.
    if ((!offset && !zulu) || text[10] != u'T' || text[19] != u'.')
        return std::nullopt;
    if (const std::optional<qint64> fast = parseIsoTimeFast(text))
        return fast;
    const QDateTime t = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toMSecsSinceEpoch();
}

QByteArray RecordFormatter::header()
{
    return QByteArray(kRecordHeader) + '\n';
}

qint64 RecordFormatter::elapsed(quint32 tick)
{
    // Summed step by step, so a run longer than the 32-bit clock's wrap still counts on.
    const qint32 step = static_cast<qint32>(tick - m_lastTick);
    // The signed difference handles the wrap: from 0xFFFFFFF0 to 0x00000010 is a step of 32. A
    // tick older than the last one gives a negative step and is ignored, so elapsed_ms never goes
    // down within a run. Two rows must lie less than 2^31 ticks apart for this to hold.
    if (step > 0) {
        m_elapsed += step;
        m_lastTick = tick;
    }
    return m_elapsed;
}

// Writes the first seven columns, time to event, and the comma after them. The caller must add the
// last five (state, tag, box, value, band), which means exactly four more commas whatever is left
// empty, and the line end. Each call also moves the elapsed time on to `time`.
void RecordFormatter::begin(QByteArray &row, const EventTime &time, int slot, const char *event)
{
    const qint64 second = floorDiv(time.wallMs, 1000);
    // The local date and the offset are worked out again only when the second changes; other rows
    // reuse the two texts. The start value of m_second matches no real second, so the first row
    // always fills them.
    if (second != m_second) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::LocalTime);
        m_secondText = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1();
        m_offsetText = offsetText(local.offsetFromUtc());
        m_second = second;
    }
    row.reserve(160);
    row.append(m_secondText);
    row.append('.');
    // Padded to three digits, as parseIsoTime() expects a fixed length: 7 ms is written as "007".
    row.append(QByteArray::number(time.wallMs - second * 1000).rightJustified(3, '0'));
    row.append(m_offsetText);
    row.append(',');
    appendNumber(row, elapsed(time.tick));
    row.append(',');
    // The slot is checked before it is used as an index. The stored text already holds slot,
    // reader, link and model with their commas; the other two branches write the same three
    // commas, so the later columns stay in place.
    if (isValidSlot(slot) && !m_devices[size_t(slot)].isEmpty()) {
        row.append(m_devices[size_t(slot)]);
    } else if (slot != 0) {
        appendNumber(row, slot);
        row.append(",,,");
    } else {
        row.append(",,,");
    }
    row.append(',');
    row.append(event);
    row.append(',');
}

// Starts the formatter afresh, so one object can serve several runs in turn. The device columns
// are quoted once here and then copied into each row of that slot.
QByteArray RecordFormatter::runStarted(const RunStarted &event)
{
    for (QByteArray &d : m_devices)
        d.clear();
    for (const RunDevice &device : event.devices) {
        if (!isValidSlot(device.slot))
            continue;
        QByteArray &columns = m_devices[size_t(device.slot)];
        appendNumber(columns, device.slot);
        columns.append(',');
        appendCsvField(columns, device.name);
        columns.append(',');
        appendCsvField(columns, device.link);
        columns.append(',');
        // Written without quoting, since modelName() gives only "QL" or "RM800".
        columns.append(modelName(device.deviceType).toLatin1());
    }
    // Has to be set before begin(): the step is then 0 and the start row stands at elapsed time 0.
    m_lastTick = event.time.tick;
    m_elapsed = 0;
    QByteArray row;
    begin(row, event.time, 0, "run");
    row.append("start,");
    appendCsvField(row, event.tag1);
    row.append(",,,\n");
    return row;
}

QByteArray RecordFormatter::reading(const Reading &event)
{
    QByteArray row;
    begin(row, event.time, event.slot, "reading");
    // Closes the empty state column, which a reading does not use.
    row.append(',');
    // Tag IDs are bytes as the reader sent them; each byte is kept as one character, so an ID
    // that is not text still reads back to the same bytes.
    appendCsvField(row, QString::fromLatin1(event.tag));
    row.append(',');
    // Any other box number leaves the field empty, and parseRecordRow() reads that back as 0.
    if (event.box == 1 || event.box == 2)
        appendNumber(row, event.box);
    row.append(',');
    appendNumber(row, event.value);
    row.append(',');
    appendNumber(row, event.band);
    row.append('\n');
    return row;
}

QByteArray RecordFormatter::linkChanged(const LinkChange &event)
{
    QByteArray row;
    begin(row, event.time, event.slot, "link");
    // A serial port opened again during the run: connected, in a word of its own.
    row.append(event.reopened && event.state == LinkState::Connected ? QByteArrayView(kReopenedStateName)
                                                                     : QByteArrayView(linkStateName(event.state)));
    row.append(",,,,\n");
    return row;
}

QByteArray RecordFormatter::boxChanged(const BoxChange &event)
{
    // Returns before begin(), so a change that gives no row does not move the elapsed time either.
    if (!event.stale)
        return {};
    QByteArray row;
    begin(row, event.time, event.slot, "stale");
    row.append(",,");
    appendNumber(row, event.box);
    row.append(",,\n");
    return row;
}

QByteArray RecordFormatter::runStopped(const RunStopped &event)
{
    QByteArray row;
    begin(row, event.time, 0, "run");
    row.append("stop,,,,\n");
    return row;
}

QByteArray RecordFormatter::position(const QByteArray &tag, int box, const RecordedPosition &position)
{
    QByteArray row;
    // Passing the last tick back in makes the step 0, so the row gets the elapsed time of the one
    // before it, while its wall-clock time is the position's own. Slot 0 leaves the four device
    // columns empty; parseRecordRow() rejects a position row with a slot in it.
    begin(row, EventTime{m_lastTick, position.wallMs}, 0, "position");
    // A located position is told apart on reading by its state beginning with "x=", so a reason
    // must not begin that way. An empty reason is replaced by a fixed text, because an empty state
    // would make the row a bad one.
    if (position.located) {
        row.append("x=" + QByteArray::number(position.x, 'f', 1) + " y=" + QByteArray::number(position.y, 'f', 1) +
                   " radius=" + QByteArray::number(position.radius, 'f', 1) +
                   " readers=" + QByteArray::number(position.readers));
    } else {
        // English in every language: replays and other programs read the row back.
        appendCsvField(row, position.reason.isEmpty() ? QStringLiteral("no position") : position.reason);
    }
    row.append(',');
    appendCsvField(row, QString::fromLatin1(tag));
    row.append(',');
    if (box == 1 || box == 2)
        appendNumber(row, box);
    row.append(",,\n");
    return row;
}

namespace {

// "x=250.3 y=249.8 radius=18.6 readers=4", each of the four once.
bool parsePositionState(const QString &state, RecordedPosition *out)
{
    // Several blanks in a row count as one, but the four parts must come in the order they are
    // written in, as each is compared with the key at its own place.
    const QStringList parts = state.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    const QStringList keys{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("radius"), QStringLiteral("readers")};
    for (int i = 0; i < 4; ++i) {
        if (!parts[i].startsWith(keys[i] + u'='))
            return false;
        const QStringView number = QStringView(parts[i]).mid(keys[i].size() + 1);
        bool ok = false;
        if (i == 3) {
            out->readers = number.toInt(&ok);
            ok = ok && out->readers >= 0 && out->readers <= kMaxSlot;
        } else {
            const double v = number.toDouble(&ok);
            ok = ok && std::isfinite(v) && std::abs(v) <= 1e9 && (i < 2 || v >= 0);
            (i == 0 ? out->x : i == 1 ? out->y : out->radius) = v;
        }
        if (!ok)
            return false;
    }
    // Set only after all four numbers have passed. On failure *out may be partly filled, and the
    // caller drops the whole row.
    out->located = true;
    return true;
}

} // namespace

std::optional<RecordColumns> RecordColumns::fromHeader(const QList<QByteArray> &names, QString *why)
{
    // In the order of the Column enum, as a name's place here is used as its index there.
    static const std::array<const char *, Count> kNames{"time", "elapsed_ms", "slot",  "reader",
                                                        "link", "model",      "event", "state",
                                                        "tag",  "box",        "value", "band"};
    RecordColumns columns;
    // -1 marks a column not found yet; it serves the search for doubles as well as the one for
    // missing names.
    columns.index.fill(-1);
    // Counts the added columns too, since each data row must be as wide as the header. With one
    // extra column in front, fields is 13 and index[Time] is 1.
    columns.fields = int(names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray name = names[i].trimmed();
        for (int c = 0; c < Count; ++c) {
            if (name != kNames[size_t(c)])
                continue;
            if (columns.index[size_t(c)] >= 0) {
                *why = QStringLiteral("the column %1 is there twice").arg(QLatin1String(kNames[size_t(c)]));
                return std::nullopt;
            }
            columns.index[size_t(c)] = i;
        }
    }
    QStringList missing;
    for (int c = 0; c < Count; ++c) {
        if (columns.index[size_t(c)] < 0)
            missing << QLatin1String(kNames[size_t(c)]);
    }
    // When not one name fits, the file is most likely no recording, so the message says that
    // instead of listing all the columns.
    if (missing.size() == Count) {
        *why = QStringLiteral("line 1 is not its header");
        return std::nullopt;
    }
    if (!missing.isEmpty()) {
        *why = QStringLiteral("its header lacks %1").arg(missing.join(QStringLiteral(", ")));
        return std::nullopt;
    }
    return columns;
}

std::optional<RecordRow> parseRecordRow(const QList<QByteArray> &fields, const RecordColumns &columns,
                                        QString *why)
{
    auto fail = [why](const QString &text) -> std::optional<RecordRow> {
        *why = text;
        return std::nullopt;
    };
    // Must come before the first field is looked up: the indexes in `columns` come from the header
    // and are within range only if the row has as many fields.
    if (fields.size() != columns.fields)
        return fail(QStringLiteral("%1 columns instead of %2").arg(fields.size()).arg(columns.fields));
    auto f = [&](RecordColumns::Column c) -> const QByteArray & { return fields[columns.index[size_t(c)]]; };
    RecordRow row;
    const std::optional<qint64> wall = parseIsoTime(csvFieldText(f(RecordColumns::Time)));
    if (!wall)
        return fail(QStringLiteral("bad time"));
    row.wallMs = *wall;
    bool ok = false;
    row.elapsedMs = f(RecordColumns::Elapsed).toLongLong(&ok);
    if (!ok || row.elapsedMs < 0)
        return fail(QStringLiteral("bad elapsed_ms"));
    const QByteArray &event = f(RecordColumns::Event);
    row.state = csvFieldText(f(RecordColumns::State));
    // Run and position rows return from their own blocks, because they have no slot and would fail
    // the slot check that the remaining events share.
    if (event == "run") {
        row.event = RecordRow::Event::Run;
        if (row.state != u"start" && row.state != u"stop")
            return fail(QStringLiteral("bad run state"));
        row.tag = csvFieldText(f(RecordColumns::Tag));
        return row;
    }
    if (event == "position") {
        row.event = RecordRow::Event::Position;
        row.tag = csvFieldText(f(RecordColumns::Tag));
        const QByteArray &box = f(RecordColumns::Box);
        // The counterpart of position() writing slot 0 as an empty field.
        if (!f(RecordColumns::Slot).isEmpty())
            return fail(QStringLiteral("bad slot"));
        if (row.tag.isEmpty())
            return fail(QStringLiteral("position without a tag"));
        // An empty box is allowed and leaves row.box at 0; a written one must be 1 or 2.
        if (!box.isEmpty() && !toInt(box, 1, 2, &row.box))
            return fail(QStringLiteral("bad box"));
        row.position.wallMs = row.wallMs;
        if (row.state.startsWith(u"x=")) {
            if (!parsePositionState(row.state, &row.position))
                return fail(QStringLiteral("bad position"));
        } else if (row.state.isEmpty()) {
            return fail(QStringLiteral("bad position"));
        } else {
            row.position.reason = row.state;
        }
        return row;
    }
    if (!toInt(f(RecordColumns::Slot), 1, kMaxSlot, &row.slot))
        return fail(QStringLiteral("bad slot"));
    row.reader = csvFieldText(f(RecordColumns::Reader));
    row.link = csvFieldText(f(RecordColumns::Link));
    row.model = csvFieldText(f(RecordColumns::Model));
    const QByteArray &box = f(RecordColumns::Box);
    if (event == "reading") {
        row.event = RecordRow::Event::Reading;
        row.tag = csvFieldText(f(RecordColumns::Tag));
        if (!box.isEmpty() && !toInt(box, 1, 2, &row.box))
            return fail(QStringLiteral("bad box"));
        if (!toInt(f(RecordColumns::Value), 0, 255, &row.value))
            return fail(QStringLiteral("bad value"));
        if (!toInt(f(RecordColumns::Band), 1, 8, &row.band))
            return fail(QStringLiteral("bad band"));
    } else if (event == "link") {
        row.event = RecordRow::Event::Link;
        // Looked at before the ordinary names, as it is a word of its own for the connected state.
        // linkReopened keeps the difference, so code that looks only at linkState sees a normal
        // connection.
        row.linkReopened = row.state == QLatin1String(kReopenedStateName);
        const std::optional<LinkState> state =
            row.linkReopened ? std::optional<LinkState>(LinkState::Connected) : linkStateFromName(row.state);
        if (!state)
            return fail(QStringLiteral("bad link state"));
        row.linkState = *state;
    } else if (event == "stale") {
        row.event = RecordRow::Event::Stale;
        // Unlike in a reading, the box is required here: toInt() fails on an empty field.
        if (!toInt(box, 1, 2, &row.box))
            return fail(QStringLiteral("bad box"));
    } else {
        return fail(QStringLiteral("unknown event"));
    }
    return row;
}

// Meant for a fresh reader: the buffer, the end flags, the error and the count of bad rows are not
// reset here.
bool RecordReader::open(const QString &path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read %1: %2").arg(path, m_file.errorString());
        return false;
    }
    QByteArray header = m_file.readLine(64 * 1024);
    if (header.isEmpty() && !m_file.atEnd() && m_file.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("cannot read %1: %2").arg(path, m_file.errorString());
        return false;
    }
    // A byte order mark and CR LF, as a spreadsheet may save the file.
    if (header.startsWith("\xEF\xBB\xBF"))
        header.remove(0, 3);
    if (header.endsWith('\n'))
        header.chop(1);
    if (header.endsWith('\r'))
        header.chop(1);
    // Stays as the reason when the quotes of the line do not close, since fromHeader() is not
    // called then.
    QString why = QStringLiteral("line 1 is not its header");
    std::optional<RecordColumns> columns;
    if (const std::optional<QList<QByteArray>> names = splitCsvRecord(header))
        columns = RecordColumns::fromHeader(*names, &why);
    if (!columns) {
        m_error = QStringLiteral("%1 is not a recording of this tool (%2)").arg(path, why);
        return false;
    }
    m_columns = *columns;
    m_line = 1;
    // The header was read straight from the file and not through m_buffer, so the empty buffer
    // begins where the first data row does.
    m_bufferOffset = m_file.pos();
    return true;
}

bool RecordReader::seek(qint64 offset, qint64 line)
{
    if (!m_file.isOpen() || !m_file.seek(offset))
        return false;
    // The buffered bytes belong to the old place in the file and would otherwise be read as if
    // they stood at `offset`.
    m_buffer.clear();
    m_bufferOffset = offset;
    m_pos = 0;
    m_line = line - 1;
    // An error or a reached end would keep next() from reading at all. The count of bad rows is
    // kept, so a bad row passed a second time counts twice.
    m_error.clear();
    m_atEnd = false;
    m_eof = false;
    return true;
}

bool RecordReader::fill()
{
    if (m_eof)
        return false;
    // Drops the bytes already used and moves the offset by as much, so m_bufferOffset + m_pos
    // still names the same byte: offset 1000 with position 500 becomes 1500 with 0. Indexes into
    // m_buffer held by the caller are out of date after this.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_bufferOffset += m_pos;
        m_pos = 0;
    }
    const QByteArray more = m_file.read(64 * 1024);
    if (more.isEmpty()) {
        m_eof = true;
        return false;
    }
    m_buffer.append(more);
    return true;
}

std::optional<RecordRow> RecordReader::next()
{
    while (!m_atEnd && m_error.isEmpty() && m_file.isOpen()) {
        // Find the LF that ends this record: one outside quotes.
        qsizetype scan = m_pos;
        // A doubled quote inside a field flips this twice and so changes nothing, which lets the
        // search run without splitting the fields.
        bool quoted = false;
        qsizetype end = -1;
        qint64 lines = 1;
        for (;;) {
            for (; scan < m_buffer.size(); ++scan) {
                const char c = m_buffer[scan];
                if (c == '"') {
                    quoted = !quoted;
                } else if (c == '\n') {
                    if (!quoted) {
                        end = scan;
                        break;
                    }
                    // A line end inside quotes belongs to the record but still counts as a line of
                    // the file, so later line numbers stay right.
                    ++lines;
                }
            }
            if (end >= 0)
                break;
            // Kept relative to m_pos because fill() shifts the buffer. The search then goes on
            // where it stopped, with `quoted` and `lines` still valid, and does not begin the
            // record again.
            const qsizetype offset = scan - m_pos;
            if (!fill()) {
                m_atEnd = true;
                // Bytes left over without a line end are a row cut short: it is reported and not
                // parsed.
                if (m_pos < m_buffer.size())
                    m_error = QStringLiteral("line %1 is cut short").arg(m_line + 1);
                return std::nullopt;
            }
            scan = m_pos + offset;
            // Without this bound a quote that never closes would draw the whole rest of the file
            // into memory.
            if (m_buffer.size() - m_pos > 1024 * 1024) {
                m_error = QStringLiteral("line %1 has no end").arg(m_line + 1);
                return std::nullopt;
            }
        }
        qsizetype recordEnd = end;
        if (recordEnd > m_pos && m_buffer[recordEnd - 1] == '\r')
            --recordEnd; // CR LF
        // Only a view into m_buffer, so it must be split before the next fill(), which moves or
        // replaces those bytes.
        const QByteArrayView record(m_buffer.constData() + m_pos, recordEnd - m_pos);
        // Taken before m_pos moves on, as it must point at the first byte of the row for seek() to
        // return there.
        const qint64 offset = m_bufferOffset + m_pos;
        m_pos = end + 1;
        const qint64 line = m_line + 1;
        m_line += lines;
        if (record.isEmpty())
            continue; // a blank line, as a spreadsheet may leave at the end
        QString why;
        std::optional<RecordRow> row;
        if (const std::optional<QList<QByteArray>> fields = splitCsvRecord(record))
            row = parseRecordRow(*fields, m_columns, &why);
        else
            why = QStringLiteral("unbalanced quotes");
        // Tested after parsing, so a position row that does not parse still counts as bad even
        // when positions are not asked for.
        if (row && row->event == RecordRow::Event::Position && !m_readsPositions)
            continue;
        if (row) {
            row->line = line;
            row->offset = offset;
            return row;
        }
        // The count goes up each time, but the text is set only while it was still 0, so the first
        // bad row is the one kept.
        if (m_badRows++ == 0)
            m_firstBadRow = QStringLiteral("line %1 (%2)").arg(line).arg(why);
    }
    return std::nullopt;
}

} // namespace korvi
