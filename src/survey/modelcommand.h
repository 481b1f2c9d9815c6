#pragma once

// The predicted-coverage modes of the command line, without a display:
//   --survey-model LAYOUT.ini [--survey FILE.csv] [--points OTHER.csv] [--threshold VALUE] [--csv]
//   --suggest-readers LAYOUT.ini [--survey FILE.csv] --threshold VALUE [--count N]
//                     [--area surveyed|plan] [--share PERCENT] [--csv]
// Read apart from the window's options, so they stay out of its option table.

#include <QStringList>

#include <cstdio>

namespace korvi {

// True when `arguments` (program name first) ask for one of these modes.
bool isModelCommand(const QStringList &arguments);
// Runs it: the table on `out`, one line on `err` and exit code 2 for bad input.
int runModelCommand(const QStringList &arguments, FILE *out, FILE *err);

} // namespace korvi
