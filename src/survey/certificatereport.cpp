/*
 * Turns judged zones into the certificate, drawn in memory as a PDF and then written to disk
 * whole. certificatePdf takes input and judgement from one CertificateDocument and judges nothing
 * itself, so the two must belong together: the judgement gives shares, results, cells and fixes,
 * the input gives the scale, points and readers for the maps. Places and areas are given in metres
 * when the plan has a scale, else in plan pixels. The file hashes are not worked out during
 * drawing; they must already be in the document.
 */
#include "survey/certificatereport.h"

#include "layout/atomicfile.h"
#include "survey/coveragepicture.h"
#include "survey/reportpages.h"
#include "survey/zonepicture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace korvi {

namespace {



// Rounded for reading only: 94.96 prints as "95.0 %". The result shown beside it comes from the
// judgement, not from this text.
QString percentText(double percent)
{
    return QStringLiteral("%1 %").arg(percent, 0, 'f', 1);
}

// `p` is in plan pixels, `ppm` in pixels per metre. At 20 per metre the point 250, 130 reads
// "12.50, 6.50 m"; with no scale (0) it reads "250, 130 px".
QString placeText(QPointF p, double ppm)
{
    if (ppm > 0)
        return QStringLiteral("%1, %2 m").arg(p.x() / ppm, 0, 'f', 2).arg(p.y() / ppm, 0, 'f', 2);
    return QObject::tr("%1, %2 px").arg(std::lround(p.x())).arg(std::lround(p.y()));
}

// An area shrinks by the square of the scale: 5000 square pixels at 20 per metre are 5000 / 400 =
// 12.5 m².
QString areaText(double squarePixels, double ppm)
{
    if (ppm > 0)
        return QStringLiteral("%1 m²").arg(squarePixels / (ppm * ppm), 0, 'f', 1);
    return QObject::tr("%1 px²").arg(std::lround(squarePixels));
}

} // namespace

// Even an empty file hashes to 64 hex digits, so an empty result means failure and nothing else;
// loadCertificate relies on that. `error` may be null here.
QString fileSha256(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QObject::tr("%1 cannot be read: %2").arg(path, f.errorString());
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads to the end of the file and is false when reading breaks off, so the hash of a
    // part is not passed on as the file's.
    if (!hash.addData(&f)) {
        if (error)
            *error = QObject::tr("%1 cannot be read: %2").arg(path, f.errorString());
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Must match certificateTableRows in the number and order of columns, as certificatePdf hands both
// to one table.
QStringList certificateTableHeader()
{
    return {QObject::tr("Zone"), QObject::tr("Requirement"), QObject::tr("Measured"),
            QObject::tr("Predicted"), QObject::tr("Result")};
}

QList<QStringList> certificateTableRows(const CertificateJudgement &judgement)
{
    QList<QStringList> rows;
    // z.result also takes in positioning, so a zone can show a high measured share and still read
    // "fail".
    for (const ZoneJudgement &z : judgement.zones)
        rows << QStringList{z.zone.name, z.requirement.describe(), percentText(z.measuredShare),
                            percentText(z.predictedShare), zoneResultText(z.result)};
    return rows;
}

QByteArray certificatePdf(const CertificateDocument &doc)
{
    const CertificateInput &in = doc.input;
    const double ppm = in.pixelsPerMetre;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // This block destroys `out` and then `pdf` while `buffer` still exists, so `bytes` is
        // returned only once the writer can add nothing more.
        QPdfWriter pdf(&buffer);
        ReportPages::setUpPdf(pdf, QObject::tr("Hand-over certificate %1").arg(doc.site));
        const QString date = doc.date.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        ReportPages out(pdf, QObject::tr("Hand-over certificate %1, %2").arg(doc.site, date));

        const CertificateJudgement &j = doc.judgement;
        // The two counts choose the Result row below, where a failure outranks passes by
        // prediction. Of five zones with one failed and two passing by prediction it says "1 of 5
        // zones fail" and leaves the two to the table.
        const qsizetype failed = std::count_if(j.zones.cbegin(), j.zones.cend(),
                                               [](const ZoneJudgement &z) { return z.result == ZoneResult::Fail; });
        const qsizetype byPrediction = std::count_if(j.zones.cbegin(), j.zones.cend(), [](const ZoneJudgement &z) {
            return z.result == ZoneResult::PassByPrediction;
        });
        out.line(QObject::tr("Hand-over certificate"), 24, true);
        out.space(0.5);
        out.fields({{QObject::tr("Site"), doc.site},
                    {QObject::tr("Layout file"), doc.layoutFile},
                    {QObject::tr("Survey file"), doc.surveyFile},
                    {QObject::tr("Date"), date},
                    {QObject::tr("Surveyor"), doc.surveyor},
                    {QObject::tr("Customer"), doc.customer},
                    {QObject::tr("Requirement"), in.zones.defaults.describe()},
                    {QObject::tr("Survey"), QObject::tr("%1 points and route samples, reach %2")
                                                   .arg(in.points.size())
                                                   .arg(ppm > 0 ? QStringLiteral("%1 m").arg(formatZoneNumber(in.reachMetres))
                                                                : QObject::tr("%1 px").arg(kDefaultReachPixels))},
                    {QObject::tr("Left out"), doc.surveyLeftOut.isEmpty()
                                                     ? QObject::tr("nothing of the survey file")
                                                     : doc.surveyLeftOut.join(QStringLiteral("; "))},
                    {QObject::tr("Result"),
                     failed ? QObject::tr("%1 of %2 zones fail").arg(failed).arg(j.zones.size())
                            : byPrediction ? QObject::tr("every zone passes, %1 of them by prediction").arg(byPrediction)
                                           : QObject::tr("every zone passes on the survey")}});
        out.line(QObject::tr("The requirement holds for every zone that sets none of its own; the table "
                                "names each zone's."),
                 9);
        out.space(0.5);
        out.line(QObject::tr("Measured: share of the zone where the survey reaches and the requirement is met. "
                                "Predicted: share beyond the survey's reach that the reader model predicts to meet it. "
                                "A zone passes on the measured share alone, passes by prediction when only both "
                                "together meet the requirement, and fails otherwise."),
                 9);
        out.space(0.5);
        out.table(certificateTableHeader(), certificateTableRows(j));
        out.space(0.5);
        out.line(QObject::tr("Files it was made from"), 11, true);
        // Each hash whole on a line of its own, so it is found and copied in one piece.
        out.line(QObject::tr("Layout file SHA-256: %1").arg(doc.layoutSha256), 9);
        out.line(QObject::tr("Survey file SHA-256: %1").arg(doc.surveySha256), 9);

        // A page per zone: the measured map of the best reader with the zone, its failing cells
        // and the fix.
        CoverageOptions options;
        // The reach is needed in plan pixels: reachMetres is converted on a scaled plan and
        // ignored on any other, as in the Survey row above.
        options.reach = ppm > 0 ? coverageReachPixels(ppm, in.reachMetres) : kDefaultReachPixels;
        options.measure = in.measure;
        // Cells are at least 4 pixels and grow once the plan exceeds 4,000,000 square pixels,
        // which holds their number near 250,000. A 4000 by 3000 plan gives 12,000,000 / 250,000 =
        // 48, root 6.93, so 7 pixels; 1000 by 800 stays at 4. The product is taken in double
        // because it could overflow an int.
        options.cellSize = std::max(4, int(std::ceil(std::sqrt(double(in.plan.width()) * in.plan.height() / 250000.0))));
        // Built once and copied for each zone, as only the threshold band differs from map to map.
        CoverageScene scene = makeCoverageScene(in.points, 0, in.plan, options);
        scene.plan = doc.plan;
        scene.pixelsPerMetre = ppm;
        for (const ModelReader &r : in.readers)
            scene.readers << CoverageReaderMark{r.slot, r.name, r.position.toPoint()};
        scene.thresholdBand = 3;
        for (const ZoneJudgement &z : j.zones) {
            out.newPage();
            out.heading(QObject::tr("Zone: %1").arg(z.zone.name));
            QList<QPair<QString, QString>> rows{
                {QObject::tr("Requirement"), z.requirement.describe()},
                {QObject::tr("Area"), areaText(z.area, ppm)},
                {QObject::tr("Measured share"), percentText(z.measuredShare)},
                {QObject::tr("Predicted share"), percentText(z.predictedShare) +
                                                        QObject::tr(" (beyond the survey's reach: %1)").arg(percentText(z.unmeasuredShare))},
                {QObject::tr("Result"), zoneResultText(z.result)}};
            if (!z.positioning.isEmpty())
                rows << QPair{QObject::tr("Positioning"), z.positioning};
            // A failed zone without a fix says that none was found; a zone that passes, also by
            // prediction, needs none.
            rows << QPair{QObject::tr("Fix"), z.fix ? z.fix->text
                                                       : z.result == ZoneResult::Fail ? QObject::tr("none found by the model")
                                                                                      : QObject::tr("none needed")};
            out.fields(rows);
            out.line(QObject::tr("The map: the measured coverage of the best reader; failing cells in red; cells "
                                    "beyond the survey's reach predicted to meet the requirement dotted blue; a "
                                    "fix's place as a hollow square."),
                     9);
            CoverageScene zoneScene = scene;
            // One below the requirement's band number: band 4 gives 3. It is set on the copy, so
            // no zone's threshold reaches the next map.
            zoneScene.thresholdBand = z.requirement.band - 1;
            // Draws in plan pixels, the unit of the cells and the fix. The order matters: cells
            // first, the outline over them, the fix on top, so the tint covers neither.
            out.map(zoneScene, [&z](QPainter &p) {
                p.save();
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(220, 0, 0, 110));
                for (const QRect &r : z.failingCells)
                    p.drawRect(r);
                p.setBrush(QBrush(QColor(0, 60, 200, 200), Qt::Dense6Pattern));
                for (const QRect &r : z.predictedCells)
                    p.drawRect(r);
                p.restore();
                paintZoneOutlines(p, {z.zone});
                if (z.fix) {
                    p.save();
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setPen(QPen(QColor(200, 0, 0), 3));
                    p.setBrush(Qt::NoBrush);
                    // Only a moved reader has a place it comes from; an added one gets the square
                    // alone.
                    if (!z.fix->add)
                        p.drawLine(z.fix->from, z.fix->to);
                    // 18 pixels wide and centred on the target: for 100, 50 it spans 91, 41 to
                    // 109, 59.
                    p.drawRect(QRectF(z.fix->to - QPointF(9, 9), QSizeF(18, 18)));
                    p.restore();
                }
            });
            if (!z.failingCells.isEmpty()) {
                QRect box;
                for (const QRect &r : z.failingCells)
                    box |= r;
                // QRect's bottom right is the last pixel inside, so 1 is added to reach the outer
                // edge. A lone 4 by 4 cell at 40, 20 ends at pixel 43, 23 and is given as 44, 24,
                // or "4.40, 2.40 m" at 10 pixels per metre.
                out.line(QObject::tr("Failing cells: %1 within %2 to %3").arg(z.failingCells.size())
                             .arg(placeText(box.topLeft(), ppm), placeText(box.bottomRight() + QPoint(1, 1), ppm)),
                         9);
            }
        }

        out.newPage();
        out.heading(QObject::tr("Readers"));
        QList<QStringList> readerRows;
        // A reader the model could not fit stays in the list with the reason, its offset and slope
        // left blank.
        for (const ReaderFit &f : j.fits)
            readerRows << QStringList{QString::number(f.reader.slot), f.reader.name, placeText(f.reader.position, ppm),
                                      f.valid() ? QObject::tr("%1 heard, %2 not").arg(f.heardCount).arg(f.notHeardCount)
                                                : QObject::tr("not modelled: %1").arg(f.error()),
                                      f.valid() ? QString::number(f.offset, 'f', 1) : QString(),
                                      f.valid() ? QString::number(f.slope, 'f', 1) : QString()};
        out.table({QObject::tr("Slot"), QObject::tr("Reader"), QObject::tr("Position"),
                   QObject::tr("Survey points"), QObject::tr("Offset"), QObject::tr("Slope")},
                  readerRows);
        out.finish();
    }
    return bytes;
}

// `error` must not be null: every failure writes through it. The target is checked before the
// drawing, so a wrong path costs no work.
bool writeCertificate(const QString &path, const CertificateDocument &document, QString *error)
{
    const QFileInfo target(path);
    if (!target.absoluteDir().exists()) {
        *error = QObject::tr("the folder %1 does not exist").arg(target.absolutePath());
        return false;
    }
    if (target.isDir()) {
        *error = QObject::tr("%1 is a folder").arg(path);
        return false;
    }
    // The PDF is complete in memory before `path` is written, so a drawing that yields nothing
    // leaves an existing file there as it was.
    const QByteArray bytes = certificatePdf(document);
    if (bytes.isEmpty()) {
        *error = QObject::tr("the certificate could not be drawn");
        return false;
    }
    QString reason;
    if (!writeFileAtomically(path, bytes, &reason)) {
        *error = reason;
        return false;
    }
    return true;
}

} // namespace korvi
