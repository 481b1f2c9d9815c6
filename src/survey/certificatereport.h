#pragma once

// The hand-over certificate as PDF: the site, the requirement, a summary table of every zone's
// measured and predicted share and result, a page per zone with its map, failing cells and fix,
// the readers, and the SHA-256 of the layout and survey files it was made from. Text is real
// text, so a PDF reader finds and copies it. Qt Gui, no widgets.

#include "survey/certificate.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

class QPainter;

namespace korvi {

struct CertificateDocument
{
    QString site;       // the layout's name
    QString layoutFile; // full paths
    QString surveyFile;
    QString layoutSha256; // hex
    QString surveySha256;
    QDateTime date;
    QString surveyor;
    QString customer;
    QImage plan; // null: a plain background
    // What loading the survey left out (rows of readers renamed or removed, damaged lines).
    QStringList surveyLeftOut;
    CertificateInput input;
    CertificateJudgement judgement;
};

// The SHA-256 of a file's bytes in hex; empty (and *error set) when it cannot be read.
QString fileSha256(const QString &path, QString *error = nullptr);

// The summary table's rows: zone, requirement, measured share, predicted share, result, fix.
QStringList certificateTableHeader();
QList<QStringList> certificateTableRows(const CertificateJudgement &judgement);

QByteArray certificatePdf(const CertificateDocument &document);
// Writes the PDF to `path` in one step (writeFileAtomically). False with the reason when the
// folder does not exist, the path is a folder or the file cannot be written.
bool writeCertificate(const QString &path, const CertificateDocument &document, QString *error);

} // namespace korvi
