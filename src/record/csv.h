#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class QIODevice;

namespace korvi {

// CSV as recordings and survey files use it: UTF-8, RFC 4180 quoting, LF line ends.
//
// A spreadsheet runs a cell that begins with = + - @ (or a tab or CR) as a formula, so a reader
// name such as "=HYPERLINK(...)" would turn into a live link. Such a text is written with an
// apostrophe in front, which spreadsheets show as text. Reading takes that one apostrophe off
// again; a text that already begins with apostrophes before such a character gets one more, so
// every text reads back as it was written.

// Appends one CSV text field: guarded against formulas as said above, and quoted when it holds a
// comma, quote, CR or LF (quotes doubled). Numbers the caller writes itself are not touched.
void appendCsvField(QByteArray &row, QStringView text);

// The text of a field read back (UTF-8). Unlike QString::fromUtf8, a U+FEFF in front of the text
// is kept: it is part of the text as written, not a byte order mark (the file's own mark is
// skipped by splitCsvFile before any field).
QString csvFieldText(QByteArrayView utf8);

// A field as read back: the guard apostrophe taken off (see above).
QByteArray unguardCsvField(QByteArray field);

// Splits one CSV record (without its line end) into fields, guards taken off; nothing when its
// quotes do not close.
std::optional<QList<QByteArray>> splitCsvRecord(QByteArrayView record);

struct CsvRecord
{
    int line = 0; // line number where the record starts
    QStringList fields;
    bool complete = true; // ended with a line end (a last line cut short does not)
};

// Reads CSV records one at a time, split exactly as splitCsvFile splits them, from bytes in memory
// or from a device read in blocks, so a large file need not be held whole: only the fields of
// the current record, as UTF-8 with their guards taken off. The byte offsets of each record let a
// caller cut it out of the file.
class CsvReader
{
public:
    // `blockSize`: how much is read from the device at a time.
    explicit CsvReader(QIODevice *device, qint64 blockSize = 256 * 1024);
    explicit CsvReader(const QByteArray &bytes);

    // Goes to the next record; false at the end of the input or when the device fails (error()).
    bool next();
    QString error() const { return m_error; }

    int line() const { return m_line; } // line number where the record starts
    bool complete() const { return m_complete; } // ended with a line end
    qint64 begin() const { return m_begin; } // offset of its first byte in the input
    qint64 end() const { return m_end; } // offset after its line end (or the input's end)

    qsizetype size() const { return m_fieldEnds.size(); }
    QByteArrayView field(qsizetype i) const
    {
        return QByteArrayView(m_fields).sliced(m_fieldStarts[i], m_fieldEnds[i] - m_fieldStarts[i]);
    }
    QString text(qsizetype i) const { return csvFieldText(field(i)); }
    // The whole record as a CsvRecord (texts of every field).
    CsvRecord record() const;

private:
    enum class Split { Done, NeedMore };
    Split split();
    bool fill();
    void endField();

    QIODevice *m_device = nullptr;
    qint64 m_blockSize = 0;
    QByteArray m_buffer;
    qsizetype m_pos = 0; // next byte to read in m_buffer
    qint64 m_bufferOffset = 0; // offset of m_buffer's first byte in the input
    bool m_started = false;
    bool m_deviceDone = false;
    QString m_error;

    int m_nextLine = 1;
    int m_line = 0;
    bool m_complete = true;
    qint64 m_begin = 0;
    qint64 m_end = 0;
    QByteArray m_fields; // the record's fields, one after another
    QList<qsizetype> m_fieldStarts;
    QList<qsizetype> m_fieldEnds;
};

// Splits a whole file into records; quoted fields may hold commas, quotes and line ends. A UTF-8
// byte order mark is skipped and CR outside quotes is dropped, so a file saved with CR LF line
// ends by another program still reads. Guards are taken off every field.
QList<CsvRecord> splitCsvFile(const QByteArray &bytes);

} // namespace korvi
