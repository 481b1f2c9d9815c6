#pragma once

// The hand-over certificate without a display:
//   --certify LAYOUT.ini [--survey FILE.csv] --out FILE.pdf [--csv]
//             [--surveyor TEXT] [--customer TEXT]
// writes the certificate, prints the zones' table and exits 0 when every zone passes (also by
// prediction), 1 when one fails, 2 on bad input (one line on stderr).

#include "layout/codepage.h"
#include "survey/certificatereport.h"

#include <QStringList>

#include <optional>

#include <cstdio>

namespace korvi {

// The certificate of a layout file and its survey (LAYOUT.survey.csv or the file the window
// would choose when `surveyFile` is empty), judged and ready to write but for the surveyor, the
// customer and the date. Nothing, with one line in *error, for a layout without readers or
// zones, a zone entry that cannot be read, a survey that is missing or has no point.
std::optional<CertificateDocument> prepareCertificate(const QString &layoutPath, const QString &surveyFile,
                                                      const CodePage &codePage, QString *error);

bool isCertifyCommand(const QStringList &arguments);
// Needs a QGuiApplication (the PDF's text).
int runCertifyCommand(const QStringList &arguments, FILE *out, FILE *err);

} // namespace korvi
