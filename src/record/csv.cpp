/*
 * Writes and reads CSV fields, guarding text that a spreadsheet would take for a formula with a
 * leading apostrophe. appendCsvField adds the guard first and the quotes around it, and both
 * splitters undo this in reverse: quotes, then guard. splitCsvRecord takes one record and refuses
 * malformed quoting, while splitCsvFile accepts what it finds, counts lines and decodes the fields
 * to text.
 */
#include "record/csv.h"

#include <QStringDecoder>

namespace korvi {

namespace {

bool startsFormula(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// Apostrophes, then a character that starts a formula: the form that carries a guard.
bool guarded(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == '\'')
        ++i;
    return i < text.size() && startsFormula(text[i]);
}

} // namespace

QString csvFieldText(QByteArrayView utf8)
{
    // By default the decoder drops a leading byte order mark; the flag keeps it as part of the
    // field.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QByteArray unguardCsvField(QByteArray field)
{
    // Takes off just the one apostrophe that writing added. Since =1 is written as '=1 and '=1 as
    // ''=1, both come back unchanged, and 'tis is left alone in both directions.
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
        // A carriage return needs quotes as well, since splitCsvFile drops it outside them.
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
            wasQuoted = false;
        } else if (c == '"' && field.isEmpty() && !wasQuoted) {
            // Quotes open only at the start of a field; later in unquoted text the character is
            // kept as it is.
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

QList<CsvRecord> splitCsvFile(const QByteArray &bytes)
{
    QList<CsvRecord> records;
    qsizetype i = 0;
    int line = 1;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size()) {
        CsvRecord record;
        record.line = line;
        QByteArray field;
        bool quoted = false, ended = false;
        while (i < bytes.size()) {
            const char c = bytes[i++];
            if (quoted) {
                if (c == '"') {
                    if (i < bytes.size() && bytes[i] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    if (c == '\n')
                        ++line;
                    field += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                record.fields.append(csvFieldText(unguardCsvField(field)));
                field.clear();
            } else if (c == '\n') {
                ++line;
                ended = true;
                break;
            } else if (c != '\r') {
                field += c;
            }
        }
        record.fields.append(csvFieldText(unguardCsvField(field)));
        // False when the bytes end before a line break outside quotes, as with a last line only
        // partly written.
        record.complete = ended;
        records.append(record);
    }
    return records;
}

} // namespace korvi
