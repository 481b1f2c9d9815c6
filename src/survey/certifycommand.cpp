/*
 * Makes a certificate from a layout file and a survey file, for the command line and for callers
 * of prepareCertificate. Both go through loadCertificate, which reads the layout, then the survey,
 * then the plan picture, fills CertificateInput, has it judged and adds the file hashes. Any step
 * that cannot go on throws BadInput; the two public entry points catch it and turn it into an
 * error text or exit code 2. The surveyor and customer are left for the caller to fill in before
 * writing.
 */
#include "survey/certifycommand.h"

#include "survey/commandtable.h"
#include "survey/locator.h"

#include "core/devicerecord.h"
#include "core/language.h"
#include "layout/inidocument.h"
#include "layout/layoutcommands.h"
#include "layout/layoutsnapshot.h"
#include "survey/certificatereport.h"
#include "survey/surveyfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>
#include <memory>

namespace korvi {

namespace {

// Carries the finished message for the user, already in the interface's language. It does not
// derive from std::exception, so a handler has to name it.
struct BadInput
{
    QString line;
};

struct Args
{
    QString layout, survey, out, surveyor, customer;
    bool csv = false;
};

// Starts at 1 because the first argument is the program's name. `value` steps `i` past the
// option's value, so the loop does not take it for an option. A repeated option keeps its last
// value.
Args parse(const QStringList &arguments)
{
    Args a;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        const auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                throw BadInput{QObject::tr("%1 needs a value").arg(arg)};
            return arguments[++i];
        };
        if (arg == "--certify")
            a.layout = value();
        else if (arg == "--survey")
            a.survey = value();
        else if (arg == "--out")
            a.out = value();
        else if (arg == "--surveyor")
            a.surveyor = value();
        else if (arg == "--customer")
            a.customer = value();
        else if (arg == "--csv")
            a.csv = true;
        else
            throw BadInput{QObject::tr("unknown option \"%1\" for --certify").arg(arg)};
    }
    if (a.out.isEmpty())
        throw BadInput{QObject::tr("--certify needs --out FILE.pdf")};
    return a;
}

// No percent sign, and always a point as decimal separator, so programs can read the CSV column as
// a number.
QString share(double percent)
{
    return QString::number(percent, 'f', 1);
}

} // namespace

// Throws BadInput with the one line to say.
static CertificateDocument loadCertificate(const QString &layoutPath, const QString &surveyFile, const CodePage &codePage)
{
    CertificateDocument doc;
    if (!QFileInfo(layoutPath).isFile())
        throw BadInput{QObject::tr("%1 is no layout file").arg(layoutPath)};
    QString error;
    // The layout is read twice: as an INI document for its zones, and as a snapshot for readers,
    // scale and picture.
    IniDocument document(codePage);
    if (!document.load(layoutPath, &error))
        throw BadInput{error};
    const std::optional<LayoutSnapshot> layout = readLayoutSnapshot(layoutPath, codePage, &error);
    if (!layout)
        throw BadInput{error};

    CertificateInput &in = doc.input;
    in.zones = readZones(document);
    if (!in.zones.problems.isEmpty())
        throw BadInput{QStringLiteral("%1: %2").arg(layoutPath, in.zones.problems.join(QStringLiteral("; ")))};
    if (in.zones.zones.isEmpty())
        throw BadInput{QObject::tr("%1 has no zones (draw them with \"Zones…\" on the map menu)").arg(layoutPath)};
    QList<SurveyReader> known;
    for (const DeviceRecord &d : layout->devices) {
        // The layout saves a marker's top left corner, while the model needs its centre. Dividing
        // by 2.0 keeps the half pixel of an odd size.
        in.readers << ModelReader{d.UnitNo, d.DeviceName,
                                  QPointF(d.SavedLeft + kMarkerSize / 2.0, d.SavedTop + kMarkerSize / 2.0)};
        known << SurveyReader{d.UnitNo, d.DeviceName};
    }
    if (in.readers.isEmpty())
        throw BadInput{QObject::tr("%1 has no readers").arg(layoutPath)};
    const QString surveyPath = surveyFile.isEmpty() ? chooseSurveyFile(layoutPath, known).path : surveyFile;
    if (!QFileInfo(surveyPath).isFile())
        throw BadInput{QObject::tr("no survey: %1 does not exist").arg(surveyPath)};
    const SurveyLoad load = loadSurveyFile(surveyPath, known);
    if (!load.error.isEmpty())
        throw BadInput{QObject::tr("survey %1: %2").arg(surveyPath, load.error)};
    if (load.points.isEmpty())
        throw BadInput{QObject::tr("survey %1 has no point of the layout's readers").arg(surveyPath)};
    in.points = load.points;
    // The site's positioning figures, from its own survey by the tag locator's leave-one-out
    // (worked out only when a zone asks for them: it refits the readers near each point).
    const bool positioningAsked = std::any_of(in.zones.zones.cbegin(), in.zones.zones.cend(), [&in](const Zone &z) {
        return in.zones.requirementOf(z).positioningP90.has_value();
    });
    if (positioningAsked) {
        const LocatingAccuracy accuracy = siteLocatingAccuracy(*layout, in.points);
        // Without a single held-out point the figures stay unset, which tells the judging that
        // positioning cannot be judged, rather than passing on errors of 0.
        if (accuracy.points > 0)
            in.positioning = positioningFigures(accuracy);
    }
    doc.surveyLeftOut = load.skipped + load.damaged;
    in.pixelsPerMetre = layout->pixelsPerMetre;

    if (!layout->pictureName.isEmpty()) {
        QString file = findLayoutPicture(layout->pictureName, QString(), layoutPath);
        if (file.isEmpty())
            file = QDir(QCoreApplication::applicationDirPath()).filePath(layout->pictureName);
        QImageReader reader(file);
        // A picture that cannot be read gives a null image of size 0 by 0, so it is treated below
        // like a layout without one.
        doc.plan = reader.read();
    }
    in.plan = doc.plan.size();
    if (in.plan.isEmpty()) {
        // No plan picture: the points, readers and zones with a margin.
        QRect box;
        // The 1 by 1 size matters: a rectangle of no size is null, and uniting with it would leave
        // the point out.
        for (const SurveyPoint &p : in.points)
            box |= QRect(p.pos, QSize(1, 1));
        for (const ModelReader &r : in.readers)
            box |= QRect(r.position.toPoint(), QSize(1, 1));
        for (const Zone &z : in.zones.zones)
            box |= polygonBounds(z.corners);
        // Measured from the plan's origin, not from the box's left and top, so all coordinates
        // stay as they are. With the rightmost pixel at 500 the width is 560. The floor of 1
        // covers a box that lies wholly at negative coordinates.
        in.plan = QSize(std::max(1, box.right() + 60), std::max(1, box.bottom() + 60));
    }

    // Must come after the positioning, scale and plan size are set, as the judging gets nothing
    // but `in`.
    doc.judgement = judgeZones(in);
    doc.site = QFileInfo(layoutPath).completeBaseName();
    doc.layoutFile = QFileInfo(layoutPath).absoluteFilePath();
    doc.surveyFile = QFileInfo(surveyPath).absoluteFilePath();
    doc.layoutSha256 = fileSha256(layoutPath, &error);
    doc.surveySha256 = fileSha256(surveyPath, &error);
    if (doc.layoutSha256.isEmpty() || doc.surveySha256.isEmpty())
        throw BadInput{error};
    doc.date = QDateTime::currentDateTime();
    return doc;
}

std::optional<CertificateDocument> prepareCertificate(const QString &layoutPath, const QString &surveyFile,
                                                      const CodePage &codePage, QString *error)
{
    try {
        return loadCertificate(layoutPath, surveyFile, codePage);
    } catch (const BadInput &bad) {
        *error = bad.line;
        return std::nullopt;
    }
}

bool isCertifyCommand(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--certify"));
}

// The PDF is written before the table is printed, also when zones fail; exit code 1 then tells of
// the failure. A PDF that cannot be written counts as bad input, code 2.
int runCertifyCommand(const QStringList &arguments, FILE *out, FILE *err)
{
    try {
        const Args a = parse(arguments);
        const CodePage codePage = CodePage::fromEnvironment();
        CertificateDocument doc = loadCertificate(a.layout, a.survey, codePage);
        QString error;
        doc.surveyor = a.surveyor;
        doc.customer = a.customer;
        if (!writeCertificate(a.out, doc, &error))
            throw BadInput{QObject::tr("the certificate could not be written to %1: %2").arg(a.out, error)};

        // The table in the interface's language; as CSV it is read by programs, so its words are
        // the same in every language.
        std::unique_ptr<LanguageScope> english;
        if (a.csv)
            english = std::make_unique<LanguageScope>(UiLanguage::English);
        // `doc` already holds finished texts, such as a fix's, from before the English scope
        // began. For CSV everything is therefore loaded and judged again inside the scope, which
        // lasts until the table is printed. The PDF keeps the interface's language.
        const CertificateDocument table = a.csv ? loadCertificate(a.layout, a.survey, codePage) : doc;
        QList<QStringList> rows{{QStringLiteral("zone"), QStringLiteral("requirement"), QStringLiteral("measured"),
                                 QStringLiteral("predicted"), QStringLiteral("result"), QStringLiteral("fix")}};
        for (const ZoneJudgement &z : table.judgement.zones)
            rows << QStringList{z.zone.name, z.requirement.describe(), share(z.measuredShare), share(z.predictedShare),
                                zoneResultText(z.result), z.fix ? z.fix->text : QString()};
        printCommandTable(out, rows, a.csv);
        return table.judgement.allPass() ? 0 : 1;
    } catch (const BadInput &bad) {
        std::fprintf(err, "korvi-signal-test: %s\n", bad.line.toUtf8().constData());
        return 2;
    }
}

} // namespace korvi
