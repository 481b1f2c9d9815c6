// The hand-over certificate from the command line: the table, the exit code, and the PDF's text
// as pdftotext reads it (every zone, figure and hash), on the hand-worked site.
#include "support/programrun.h"
#include "survey/coveragepicture.h"
#include "survey/surveyreport.h"
#include "zonefixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLineF>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace korvi;
using namespace zonefixture;

namespace {

// True only when every byte was accepted. The file is closed, and so flushed, as `f` goes out of
// scope, so a program started afterwards reads it whole.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Hashes the file as it lies on disk, in lower-case hex, the form the certificate is expected to
// print.
QString sha256(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

using Run = testsupport::ProgramRun;

// Runs the built program as a process of its own, so exit code, stdout and stderr are what a shell
// would see. A test that needs another environment passes a changed copy, and its own process
// keeps the old one.
Run certify(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    return testsupport::runProgram(QStringLiteral(KORVI_APP_PATH), arguments, environment);
}

// The PDF's text in drawing order, one string.
QString pdfText(const QString &path)
{
    QProcess p;
    // "-raw" keeps the order in which the text was drawn, so the cells of one table row follow
    // each other on one line, which the row checks rely on; the last "-" sends the text to stdout.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    // A timeout or a failed run gives an empty text, in which no expected string can be found.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The site of the fixture written into `dir`: site.ini and site.survey.csv.
void writeSite(const QTemporaryDir &dir, const QList<Zone> &zones)
{
    // The survey is found by its name beside the layout: the command line names only site.ini. A
    // QVERIFY that fails here leaves this helper only; the test is marked as failed, but its
    // caller runs on.
    QVERIFY(writeBytes(dir.filePath("site.ini"), layoutBytes(zones)));
    QVERIFY(writeBytes(dir.filePath("site.survey.csv"), surveyFileBytes(fixture().points)));
}

} // namespace

// Most tests write a layout and its survey into a temporary folder, run the program on them and
// read back what it made. The exit codes they hold it to: 0 when every zone passes, 1 when a zone
// fails though the certificate is written, 2 when there is no certificate.
class TstCertificate : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this first and skips all tests when it fails, so a missing tool gives one clear
    // message instead of a row of empty texts.
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QFAIL("pdftotext is missing: scripts/install-deps.sh installs it (poppler-utils)");
    }

    // One zone fails: exit 1, the table says which and how to fix it, and the PDF holds every
    // zone with its figures, the fix and both files' hashes, each whole.
    void certificateOfTheHandWorkedSite()
    {
        QTemporaryDir dir;
        writeSite(dir, fixture().zones.zones);
        const QString pdf = dir.filePath("hand-over.pdf");
        const Run r = certify({"--certify", dir.filePath("site.ini"), "--out", pdf, "--csv", "--surveyor",
                               "Wang Surveys", "--customer", "St. Mary 病院"});
        QCOMPARE(r.code, 1);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // The header and one line for each of the three zones.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], "zone,requirement,measured,predicted,result,fix");
        // The requirement holds a comma, so the CSV quotes it; a zone that passes has an empty
        // last field, hence the comma at the end.
        QCOMPARE(lines[1], "Hall,\"band 4 (141~160) or better, 95 % of the area\",100.0,0.0,pass,");
        // 80.0 measured alone misses the 95 % asked for; with the 20.0 predicted it comes to 100,
        // so the pass rests on the prediction. The fix after the last comma is left open.
        QVERIFY2(lines[2].startsWith("Store,\"band 4 (141~160) or better, 95 % of the area\",80.0,20.0,pass by prediction,"),
                 qPrintable(lines[2]));
        QVERIFY2(lines[3].contains(",0.0,0.0,fail,\"add a reader at ("), qPrintable(lines[3]));

        const QString text = pdfText(pdf);
        // Each string is sought as one piece, so a hash or table row broken over two lines would
        // not be found. The hashes are worked out anew from the files the program read.
        for (const QString &expected :
             {QStringLiteral("Hand-over certificate"), QStringLiteral("Wang Surveys"), QStringLiteral("St. Mary 病院"),
              QStringLiteral("Zone: Hall"), QStringLiteral("Zone: Store"), QStringLiteral("Zone: Garage"),
              QStringLiteral("Store band 4 (141~160) or better, 95 % of the area 80.0 % 20.0 % pass by prediction"),
              QStringLiteral("Garage band 4 (141~160) or better, 95 % of the area 0.0 % 0.0 % fail"),
              QStringLiteral("1 of 3 zones fail"), QStringLiteral("add a reader at ("),
              QStringLiteral("Layout file SHA-256: ") + sha256(dir.filePath("site.ini")),
              QStringLiteral("Survey file SHA-256: ") + sha256(dir.filePath("site.survey.csv"))})
            QVERIFY2(text.contains(expected), qPrintable(expected));

        // In Traditional Chinese the certificate is, its CSV is not: programs read the same words.
        const QString zhPdf = dir.filePath("zh.pdf");
        const Run zh = certify({"--lang", "zh_TW", "--certify", dir.filePath("site.ini"), "--out", zhPdf, "--csv"});
        QCOMPARE(zh.code, 1);
        QCOMPARE(zh.out, r.out);
        const QString zhText = pdfText(zhPdf);
        // "Hall" is the site's own data and stays untranslated. Finding it also proves that the
        // text was read at all: an empty one would pass both checks for missing English words.
        QVERIFY2(zhText.contains("Zone") == false && zhText.contains("Hall") && !zhText.contains("Hand-over certificate"),
                 qPrintable(zhText));
    }

    // A layout from Traditional Chinese Windows (CP950): the reader's and the zones' Chinese names
    // stand in the certificate's text as pdftotext reads it, in a CJK font the PDF embeds.
    void chineseNamesOfACp950Layout()
    {
        const QString reader = QStringLiteral("大廳讀取器");
        // The middle zone keeps its ASCII name, so both kinds of name stand in one file.
        QList<Zone> zones = fixture().zones.zones;
        zones[0].name = QStringLiteral("大廳");
        zones[2].name = QStringLiteral("地下車庫");
        const CodePage cp950 = *CodePage::fromName("CP950");
        IniDocument layout = IniDocument::fromBytes(
            cp950.encode(QStringLiteral("[KORVI]\r\n[KORVI001]\r\nName=%1\r\nCommunication=127.0.0.1:1\r\n"
                                        "Top=284\r\nLeft=284\r\nType=1\r\n").arg(reader)),
            cp950);
        ZoneSet set;
        set.zones = zones;
        // The zones are added to a document that already has its code page, so toBytes() writes
        // their names in CP950 too.
        QVERIFY(writeZones(layout, set));
        QList<SurveyPoint> points = fixture().points;
        // The survey has to name the reader as the layout now does. Each fixture point must hold
        // at least one reading for this.
        for (SurveyPoint &p : points)
            p.readings[0].reader = reader;
        QTemporaryDir dir;
        QVERIFY(!layout.toBytes().contains(reader.toUtf8())); // in CP950 bytes, not UTF-8
        QVERIFY(writeBytes(dir.filePath("site.ini"), layout.toBytes()));
        QVERIFY(writeBytes(dir.filePath("site.survey.csv"), surveyFileBytes(points)));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set for the started program only; the other tests run without it.
        environment.insert(QStringLiteral("KORVI_CODEPAGE"), QStringLiteral("CP950"));
        const QString pdf = dir.filePath("hand-over.pdf");
        const Run r = certify({"--certify", dir.filePath("site.ini"), "--out", pdf}, environment);
        QVERIFY2(r.code == 1, qPrintable(r.err));
        const QString text = pdfText(pdf);
        for (const QString &expected : {QStringLiteral("Zone: 大廳"), QStringLiteral("Zone: 地下車庫"),
                                        QStringLiteral("地下車庫 band 4 (141~160) or better"), reader})
            QVERIFY2(text.contains(expected), qPrintable(expected + " missing from:\n" + text));
        // Three zones with one map each make at least three.
        QVERIFY2(text.count(reader) >= 3, qPrintable(text)); // on each zone's map

        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {pdf});
        QVERIFY(fonts.waitForFinished(30000));
        const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
        // A pdffonts line ends in the columns emb, sub and uni and the two numbers of the object.
        // The "yes" must have two more words and then two numbers after it, so it can only be emb:
        // "yes yes yes 12 0" matches, "no yes yes 12 0" does not.
        QVERIFY2(list.contains(QRegularExpression("\\n\\S*(WenQuanYi|CJK)\\S*\\s.*\\byes\\s+\\S+\\s+\\S+\\s+\\d+\\s+\\d+")),
                 qPrintable(list));
    }

    // The survey report's maps and the exported coverage picture outline the zones with their
    // names.
    void zonesOnTheReportAndThePicture()
    {
        const CertificateInput site = fixture();
        SurveyReportInput in;
        in.site = QStringLiteral("Flat");
        in.date = QDateTime(QDate(2027, 1, 2), QTime(10, 0));
        in.area = site.plan;
        in.points = site.points;
        // The reader's point, not its corner: Top and Left of 284 plus 16 give 300, the same shift
        // the positioning test adds to its corners.
        in.readers = {{1, QStringLiteral("Hall"), QPoint(300, 300)}};
        in.zones = site.zones.zones;
        QTemporaryDir dir;
        QString error;
        QVERIFY2(writeSurveyReport(dir.filePath("r.pdf"), in, &error), qPrintable(error));
        const QString text = pdfText(dir.filePath("r.pdf"));
        // "Hall" is the name of the reader here as well as of a zone, so counting it would prove
        // nothing about the zones.
        for (const char *name : {"Store", "Garage"})
            QVERIFY2(text.count(QLatin1String(name)) >= 2, name); // on the best reader's map and the reader's

        CoverageScene scene = makeCoverageScene(site.points, 0, site.plan);
        const QImage without = renderCoveragePicture(scene, {});
        // Nothing but the zones changes between the two pictures, so any difference in the pixels
        // comes from drawing them.
        scene.zones = site.zones.zones;
        const QImage with = renderCoveragePicture(scene, {});
        QVERIFY(without != with);
    }

    void everyZonePassingExitsZero()
    {
        QTemporaryDir dir;
        // The first two zones, Hall and Store, without the failing Garage. Store passes only by
        // prediction, and that is enough for exit code 0.
        writeSite(dir, fixture().zones.zones.mid(0, 2));
        const Run r = certify({"--certify", dir.filePath("site.ini"), "--out", dir.filePath("c.pdf")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("pass by prediction"));
        QVERIFY(QFile::exists(dir.filePath("c.pdf")));
    }

    // A positioning requirement is judged from the site's own survey by the tag locator's
    // leave-one-out: four readers round a square of 10 m, a survey on a grid heard by all four,
    // one zone over it asking p90 within 1000 m: the certificate states the figures and passes.
    void positioningRequirementIsJudged()
    {
        QTemporaryDir dir;
        QByteArray ini = "[KORVI]\nPixelsPerMetre=30\n";
        // Left and top of each reader: 384 - 84 = 300 pixels, which at 30 pixels per metre is the
        // side of 10 m.
        const QPoint corners[] = {{84, 84}, {384, 84}, {84, 384}, {384, 384}};
        // The first arg() fills every %1, so section, name and address share one number; the fixed
        // "00" holds for single digits only. Top takes y and Left takes x.
        for (int i = 0; i < 4; ++i)
            ini += QStringLiteral("[KORVI00%1]\nName=R%1\nCommunication=127.0.0.1:%1\nTop=%2\nLeft=%3\nType=1\n")
                       .arg(i + 1)
                       .arg(corners[i].y())
                       .arg(corners[i].x())
                       .toUtf8();
        ZoneRequirement requirement;
        requirement.band = 1;
        requirement.share = 50;
        // 1000 m is far wider than the square, so the test shows that positioning is judged and
        // stated, not how exact the locator is.
        requirement.positioningP90 = 1000;
        IniDocument document = IniDocument::fromBytes(ini);
        ZoneSet set;
        set.zones = {zone(QStringLiteral("Square"), QRect(100, 100, 300, 300), requirement)};
        writeZones(document, set);
        QVERIFY(writeBytes(dir.filePath("square.ini"), document.toBytes()));
        QList<SurveyPoint> survey;
        // 40, 100, ... 460 is 8 steps each way, so 64 points, some of them outside the zone.
        for (int y = 40; y <= 460; y += 60)
            for (int x = 40; x <= 460; x += 60) {
                SurveyPoint p;
                p.number = int(survey.size()) + 1;
                p.pos = QPoint(x, y);
                p.wallMs = 1767225600000 + p.number * 1000;
                for (int slot = 1; slot <= 4; ++slot) {
                    const QPointF at(corners[slot - 1] + QPoint(16, 16));
                    SurveyReading r;
                    r.slot = slot;
                    r.reader = QStringLiteral("R%1").arg(slot);
                    // 210 up to 30 pixels (1 m), then 100 less for each tenfold distance: 300
                    // pixels give 110. The readers stand on grid points, such as (100, 100), where
                    // the distance is 0; without the lower limit of 30 the logarithm would be
                    // infinite.
                    r.value = int(std::lround(210 - 100 * std::log10(std::max(30.0, QLineF(at, QPointF(x, y)).length()) / 30)));
                    r.mean = r.value;
                    r.lowest = r.highest = r.value;
                    r.reports = 3;
                    p.readings.append(r);
                }
                survey.append(p);
            }
        // The scale given here is the layout's PixelsPerMetre.
        QVERIFY(writeBytes(dir.filePath("square.survey.csv"), surveyFileBytes(survey, 30)));
        const Run r = certify({"--certify", dir.filePath("square.ini"), "--out", dir.filePath("c.pdf"), "--csv"});
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        const QString text = pdfText(dir.filePath("c.pdf"));
        QVERIFY2(!text.contains("not judged"), qPrintable(text));
        // The figures are left open, but the limit, the count of points and the verdict must be
        // there.
        QVERIFY2(text.contains(QRegularExpression("p90 [0-9.]+ m ≤ 1000 m over [0-9]+ points: pass")), qPrintable(text));
    }

    // Bad input: one line on stderr, exit 2, no file.
    void badInput_data()
    {
        // "what" picks the one thing that badInput() spoils in an otherwise good site; "message"
        // is a part of the line expected on stderr.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("no --out") << "no out" << "--certify needs --out FILE.pdf";
        QTest::newRow("no layout") << "no layout" << "is no layout file";
        QTest::newRow("no zones") << "no zones" << "has no zones";
        QTest::newRow("a broken zone") << "broken zone" << "Zone9 (\"Bad\"): its corners are no list";
        QTest::newRow("no survey") << "no survey" << "no survey:";
        QTest::newRow("folder gone") << "folder gone" << "the certificate could not be written";
    }
    void badInput()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QList<Zone> zones = fixture().zones.zones;
        if (what == "no zones")
            zones.clear();
        writeSite(dir, zones);
        QString layout = dir.filePath("site.ini");
        // Overwrites the good layout. The added lines fall into the last section of the file, and
        // a single corner makes no zone.
        if (what == "broken zone")
            QVERIFY(writeBytes(layout, layoutBytes(zones) + "Zone9=Bad\r\nZone9.Corners=1,1\r\n"));
        if (what == "no survey")
            QVERIFY(QFile::remove(dir.filePath("site.survey.csv")));
        if (what == "no layout")
            layout = dir.filePath("none.ini");
        // The folder "gone" is never made, so only the writing at the end can fail.
        QString out = what == "folder gone" ? dir.filePath("gone/c.pdf") : dir.filePath("c.pdf");
        QStringList arguments{"--certify", layout};
        if (what != "no out")
            arguments << "--out" << out;
        const Run r = certify(arguments);
        QCOMPARE(r.code, 2);
        // Only the program's own lines count; warnings from Qt or the platform may stand beside
        // them on stderr.
        const QStringList errLines = r.err.split('\n', Qt::SkipEmptyParts).filter("korvi-signal-test:");
        QCOMPARE(errLines.size(), 1);
        QVERIFY2(errLines[0].contains(message), qPrintable(errLines[0]));
        QVERIFY(!QFile::exists(out));
    }
};

// The report and the picture are drawn in this process with text on them, which needs a GUI
// application object; QTEST_GUILESS_MAIN would not make one.
QTEST_MAIN(TstCertificate)
#include "tst_certificate.moc"
