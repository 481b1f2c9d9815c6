#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace korvi {

// CSV as recordings and survey files use it: UTF-8, RFC 4180 quoting, LF line ends.

// Appends one CSV field, quoted when it holds a comma, quote, CR or LF (quotes doubled).
void appendCsvField(QByteArray &row, QStringView text);

// Splits one CSV record (without its LF) into fields; nothing when its quotes do not close.
std::optional<QList<QByteArray>> splitCsvRecord(QByteArrayView record);

struct CsvRecord
{
    int line = 0; // line number where the record starts
    QStringList fields;
    bool complete = true; // ended with a line end (a last line cut short does not)
};

// Splits a whole file into records; quoted fields may hold commas, quotes and line ends. A UTF-8
// byte order mark is skipped and CR outside quotes is dropped, so a file saved with CR LF line
// ends by another program still reads.
QList<CsvRecord> splitCsvFile(const QByteArray &bytes);

} // namespace korvi
