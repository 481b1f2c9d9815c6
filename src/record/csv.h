#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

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

// Splits a whole file into records; quoted fields may hold commas, quotes and line ends. A UTF-8
// byte order mark is skipped and CR outside quotes is dropped, so a file saved with CR LF line
// ends by another program still reads. Guards are taken off every field.
QList<CsvRecord> splitCsvFile(const QByteArray &bytes);

} // namespace korvi
