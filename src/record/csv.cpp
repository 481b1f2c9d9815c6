/*
 * Writes fields as CSV and reads them back, in UTF-8 bytes. Text that a spreadsheet could take for
 * a formula goes out behind an apostrophe, and both splitters take that apostrophe off again, so a
 * written field comes back unchanged. One splitter takes a single record and is strict about
 * quotes; the reader takes a device or a byte array, accepts quotes anywhere and tracks lines and
 * byte offsets. It tries to split a record from what is buffered and, if the record's end has not
 * come, reads more and starts that record again.
 */
#include "record/csv.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>

namespace korvi {

namespace {

bool startsFormula(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// Apostrophes, then a character that starts a formula: the form that carries a guard.
bool guarded(QByteArrayView text)
{
    // Text that already has apostrophes counts too, so it gets one more: =1 is written as '=1, and
    // '=1 as ''=1. Taking off one apostrophe then restores either.
    qsizetype i = 0;
    while (i < text.size() && text[i] == '\'')
        ++i;
    return i < text.size() && startsFormula(text[i]);
}

} // namespace

QString csvFieldText(QByteArrayView utf8)
{
    // With this flag a leading byte order mark stays in the text as U+FEFF; by default the decoder
    // would drop it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QByteArray unguardCsvField(QByteArray field)
{
    // An unguarded =1 also passes guarded(), with no apostrophes at all, so the first byte is
    // checked as well.
    if (field.startsWith('\'') && guarded(field))
        field.remove(0, 1);
    return field;
}

void appendCsvField(QByteArray &row, QStringView text)
{
    QByteArray utf8 = text.toUtf8();
    if (guarded(utf8))
        utf8.prepend('\'');
    bool quote = false;
    for (char c : utf8) {
        // A bare \r needs quotes too, because CsvReader drops it outside them.
        if (c == ',' || c == '"' || c == '\n' || c == '\r') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        row.append(utf8);
        return;
    }
    row.append('"');
    for (char c : utf8) {
        if (c == '"')
            row.append('"');
        row.append(c);
    }
    row.append('"');
}

// The record comes without its line ending: a line break outside quotes would be kept as field
// text, or fail the record after a closing quote. An empty record gives one empty field.
std::optional<QList<QByteArray>> splitCsvRecord(QByteArrayView record)
{
    QList<QByteArray> fields;
    QByteArray field;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < record.size() && record[i + 1] == '"') {
                    field.append('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
        } else if (c == ',') {
            fields.append(unguardCsvField(field));
            field.clear();
            // Tells an empty quoted field from one not begun; both have an empty `field`.
            wasQuoted = false;
        } else if (c == '"' && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else if (wasQuoted) {
            return std::nullopt; // text after a closing quote
        } else {
            field.append(c);
        }
    }
    if (quoted)
        return std::nullopt;
    fields.append(unguardCsvField(field));
    return fields;
}

// A block of 0 would read nothing, which fill() takes for the end of the device.
CsvReader::CsvReader(QIODevice *device, qint64 blockSize) : m_device(device), m_blockSize(std::max<qint64>(blockSize, 1))
{
}

CsvReader::CsvReader(const QByteArray &bytes) : m_buffer(bytes), m_deviceDone(true)
{
}

bool CsvReader::fill()
{
    if (m_deviceDone)
        return false;
    // Bytes before the record being split are done with.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_bufferOffset += m_pos;
        m_pos = 0;
    }
    // A record is split again from its start once more has come: a record longer than a block
    // (a quote that never closes) doubles what is read, so it is split a few times, not once
    // per block.
    const qsizetype had = m_buffer.size();
    const qint64 block = std::max<qint64>(m_blockSize, had);
    m_buffer.resize(had + block);
    const qint64 n = m_device->read(m_buffer.data() + had, block);
    // Cuts off the room that was not filled; a failed read returns -1 and adds nothing.
    m_buffer.resize(had + std::max<qint64>(n, 0));
    if (n < 0)
        m_error = m_device->errorString();
    if (n <= 0)
        m_deviceDone = true;
    return n > 0;
}

void CsvReader::endField()
{
    qsizetype start = m_fieldStarts.last();
    const QByteArrayView text = QByteArrayView(m_fields).sliced(start);
    // The apostrophe stays in m_fields; only the field's start moves past it.
    if (text.startsWith('\'') && guarded(text))
        m_fieldStarts.last() = start + 1;
    m_fieldEnds.append(m_fields.size());
}

// m_pos and m_nextLine change only when a record is done, so after NeedMore the same record can be
// split again. That also covers a doubled quote cut in two by the end of the buffer.
CsvReader::Split CsvReader::split()
{
    m_fields.clear();
    m_fieldStarts.clear(); // keeps its room: no allocation per record
    m_fieldStarts.append(0);
    m_fieldEnds.clear();
    int line = m_nextLine;
    qsizetype i = m_pos;
    bool quoted = false;
    const char *bytes = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    while (i < size) {
        const char c = bytes[i++];
        if (quoted) {
            if (c == '"') {
                if (i < size && bytes[i] == '"') {
                    m_fields += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++line;
                m_fields += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            endField();
            m_fieldStarts.append(m_fields.size());
        } else if (c == '\n') {
            endField();
            m_line = m_nextLine;
            m_nextLine = line + 1;
            m_complete = true;
            m_begin = m_bufferOffset + m_pos;
            m_end = m_bufferOffset + i;
            m_pos = i;
            return Split::Done;
        } else if (c != '\r') {
            m_fields += c;
        }
    }
    if (!m_deviceDone)
        return Split::NeedMore;
    endField();
    m_line = m_nextLine;
    m_nextLine = line;
    // The last record ended without a line break, perhaps inside an open quote.
    m_complete = false;
    m_begin = m_bufferOffset + m_pos;
    m_end = m_bufferOffset + i;
    m_pos = i;
    return Split::Done;
}

bool CsvReader::next()
{
    if (!m_started) {
        m_started = true;
        // A device may hand over fewer than 3 bytes at a time, too few to recognise the mark.
        while (m_buffer.size() < 3 && fill()) {
        }
        if (m_buffer.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill())
            return false;
        if (split() == Split::Done)
            return true;
        // The result is not needed: at the end of the device fill() sets m_deviceDone, and split()
        // then finishes with what is there.
        fill();
    }
}

CsvRecord CsvReader::record() const
{
    CsvRecord rec;
    rec.line = m_line;
    rec.complete = m_complete;
    rec.fields.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        rec.fields.append(text(i));
    return rec;
}

// Empty input gives no records, and a blank line gives one with a single empty field.
QList<CsvRecord> splitCsvFile(const QByteArray &bytes)
{
    QList<CsvRecord> records;
    CsvReader reader(bytes);
    while (reader.next())
        records.append(reader.record());
    return records;
}

} // namespace korvi
