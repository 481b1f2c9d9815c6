#pragma once

// Positioning from a survey, without a display:
//   --locate LAYOUT.ini [--survey FILE.csv] [--csv]
//       each survey point located from its own readings with a model fitted without it (and
//       without every point closer than 1 m): point,x,y,est_x,est_y,error
//   --locate LAYOUT.ini [--survey FILE.csv] --points OTHER.csv [--csv]
//       the points of a validation walk located from their readings alone, with the survey as
//       the site's (without one, the readers' places and the default law)
// Read apart from the window's options, so they stay out of its option table.

#include <QStringList>

#include <cstdio>

namespace korvi {

bool isLocateCommand(const QStringList &arguments);
// Runs it: the table on `out`, notes and one line for bad input (exit code 2) on `err`.
int runLocateCommand(const QStringList &arguments, FILE *out, FILE *err);

} // namespace korvi
