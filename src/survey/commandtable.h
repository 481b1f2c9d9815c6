#pragma once

#include <QList>
#include <QStringList>

#include <cstdio>

namespace korvi {

// The command line's answers (--certify, --locate, --survey-model, --suggest-readers): rows as
// CSV (a field quoted only when it holds a comma, quote or line end; numbers and words as they
// are, so scripts read them plainly) or as a table of columns aligned by their widest field.
void printCommandTable(FILE *out, const QList<QStringList> &rows, bool csv);

} // namespace korvi
