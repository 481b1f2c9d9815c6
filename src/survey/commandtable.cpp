/*
 * Prints rows as CSV or as aligned columns, measuring every row before the first is printed.
 */
#include "survey/commandtable.h"

#include <algorithm>

namespace korvi {

void printCommandTable(FILE *out, const QList<QStringList> &rows, bool csv)
{
    QList<qsizetype> widths;
    for (const QStringList &row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) {
            // Rows may differ in length; `i` rises by one, so one append is enough.
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            QString field = row[i];
            if (csv) {
                // Inner quotes are doubled: Hall "A" becomes "Hall ""A""".
                if (field.contains(',') || field.contains('"') || field.contains('\n'))
                    field = '"' + field.replace('"', "\"\"") + '"';
                line += (i ? "," : "") + field;
            } else {
                // The last field is not padded, which avoids trailing spaces.
                line += (i ? "  " : "") + (i + 1 < row.size() ? field.leftJustified(widths[i]) : field);
            }
        }
        std::fprintf(out, "%s\n", line.toUtf8().constData());
    }
}

} // namespace korvi
