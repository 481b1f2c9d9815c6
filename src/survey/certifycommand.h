#pragma once

// The hand-over certificate without a display:
//   --certify LAYOUT.ini [--survey FILE.csv] --out FILE.pdf [--csv]
//             [--surveyor TEXT] [--customer TEXT]
// writes the certificate, prints the zones' table and exits 0 when every zone passes (also by
// prediction), 1 when one fails, 2 on bad input (one line on stderr).

#include <QStringList>

#include <cstdio>

namespace korvi {

bool isCertifyCommand(const QStringList &arguments);
// Needs a QGuiApplication (the PDF's text).
int runCertifyCommand(const QStringList &arguments, FILE *out, FILE *err);

} // namespace korvi
