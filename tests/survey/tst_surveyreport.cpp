// The survey report as a reader of the PDF sees it: its text through pdftotext (poppler-utils),
// page by page, and the ways writing it fails.
#include "survey/surveyreport.h"
#include "survey/zones.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <QScopeGuard>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvi;

namespace {

// Pairs in `slotValues` are slot and value. A negative value stands for a reader that heard
// nothing and gets 0 reports, any other value gets 2: {3, -1} becomes a reading of slot 3 with
// value -1 and no reports. The readings are named R1, R2 and so on, unlike the readers in
// sampleInput(), so a name such as "Dock West" in the report can only come from the reader list.
SurveyPoint point(int number, int route, QPoint pos, QList<QPair<int, int>> slotValues)
{
    SurveyPoint p;
    p.number = number;
    p.route = route;
    p.pos = pos;
    // Each point lies as many seconds after 10:00 local time as its number, so times rise with the
    // numbers: point 6 is at 10:00:06.
    p.wallMs = QDateTime(QDate(2026, 12, 16), QTime(10, 0)).toMSecsSinceEpoch() + number * 1000;
    for (const auto &[slot, value] : slotValues)
        p.readings.append({slot, QStringLiteral("R%1").arg(slot), value, value >= 0 ? 2 : 0});
    return p;
}

// Three readers on a 400 x 300 plan at 20 pixels per metre; two standing points, one walked route
// of three samples (20 + 40 px = 3 m), one point where nothing was heard.
SurveyReportInput sampleInput()
{
    SurveyReportInput in;
    in.site = QStringLiteral("Warehouse North");
    in.layoutFile = QStringLiteral("/srv/sites/warehouse-north.ini");
    in.date = QDateTime(QDate(2026, 12, 16), QTime(14, 30));
    in.tag1 = QStringLiteral("2010072910309001");
    in.tag2 = QStringLiteral("2010072910309002");
    in.surveyor = QStringLiteral("Mira Oakley");
    in.customer = QStringLiteral("Harbour Logistics Ltd");
    in.area = QSize(400, 300);
    // The scale turns pixels into the metres the tests look for: point 4 at x 120 stands at 120 /
    // 20 = 6.00 m. Zero means that the plan has no scale.
    in.pixelsPerMetre = 20;
    in.options.reach = 60;
    in.points = {point(1, 0, {50, 50}, {{1, 200}, {2, 120}, {3, 90}}),
                 point(2, 0, {300, 60}, {{1, 130}, {2, 210}, {3, -1}}),
                 point(3, 1, {100, 200}, {{1, 170}, {2, 150}, {3, 180}}),
                 point(4, 1, {120, 200}, {{1, 160}, {2, 140}, {3, 190}}),
                 point(5, 1, {160, 200}, {{1, 150}, {2, 130}, {3, 200}}),
                 point(6, 0, {350, 250}, {{1, -1}, {2, -1}, {3, -1}})};
    // The first value is the slot, which ties a reader to the readings of that slot in the points
    // above. The text rows of the reader table below are separate data, so a change to a reader
    // has to be made in both.
    in.readers = {{1, "Dock West", {40, 40}}, {2, "Dock East", {320, 40}}, {3, "Office", {150, 220}}};
    in.readerTableTitle = QStringLiteral("Readers of the layout");
    in.readerTableHeader = {"Slot", "Name", "Model", "Link"};
    in.readerTableRows = {{"1", "Dock West", "QL", "127.0.0.1:4001"},
                          {"2", "Dock East", "RM800", "127.0.0.1:4002"},
                          {"3", "Office", "QL", "COM3"}};
    return in;
}

// The text of each page of a PDF: laid out as on the page, or (`layout` false) in the order it
// was drawn, where the lines of a text wrapped in a table's cell follow each other.
QStringList pdfPages(const QString &path, bool layout = true)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {layout ? QStringLiteral("-layout") : QStringLiteral("-raw"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The fonts of a PDF as pdffonts lists them: one "NAME TYPE EMBEDDED" a font, of those embedded.
QStringList pdfFonts(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QStringList embedded;
    // name, type (one or two words), encoding, emb, sub, uni, object ID (two numbers).
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n').mid(2)) {
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        if (columns.size() >= 7 && columns[columns.size() - 5] == QLatin1String("yes"))
            embedded << columns.first();
    }
    return embedded;
}

QString share(const HoleSummary &holes)
{
    return QStringLiteral("%1 %").arg(QString::number(100 * holes.holeShare(), 'f', 1));
}

} // namespace

class TstSurveyReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure in initTestCase() makes Qt Test run none of the other tests, so a missing tool
        // is reported once instead of as missing text in test after test.
        if (QStandardPaths::findExecutable("pdftotext").isEmpty())
            QFAIL("pdftotext is missing: scripts/install-deps.sh installs it (poppler-utils)");
    }

    void routeLengthAddsEachRouteOnItsOwn()
    {
        // Route 2's samples come out of order; the gap between routes and the standing point
        // between them add nothing.
        const QList<SurveyPoint> points{point(1, 1, {0, 0}, {}),   point(2, 1, {30, 40}, {}),
                                        point(3, 0, {500, 500}, {}), point(5, 2, {100, 10}, {}),
                                        point(4, 2, {100, 0}, {}),  point(6, 2, {100, 30}, {})};
        // Route 1 is a 30 by 40 step, 50 px long. Route 2 in order of number runs from y 0 to 10
        // to 30, which adds 10 + 20; taken in list order it would add 10 + 30 and the total would
        // be 90 instead of 80.
        QCOMPARE(routeLengthPixels(points), 50.0 + 10.0 + 20.0);
        // Route 0 marks standing points, so the 10 px between these two are no walked length.
        QCOMPARE(routeLengthPixels({point(1, 0, {0, 0}, {}), point(2, 0, {10, 0}, {})}), 0.0);
        QCOMPARE(reportLengthText(80, 20), QStringLiteral("4.0 m"));
        QCOMPARE(reportLengthText(80, 0), QStringLiteral("80 px"));
        // An area is divided by the square of the scale: 800 / (20 * 20) = 2.0.
        QCOMPARE(reportAreaText(800, 20), QStringLiteral("2.0 m²"));
    }

    void reportTextHoldsEveryField()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("report.pdf");
        const SurveyReportInput in = sampleInput();
        QString error;
        QVERIFY2(writeSurveyReport(path, in, &error), qPrintable(error));
        const QStringList pages = pdfPages(path);
        QVERIFY(!pages.isEmpty());

        // The cover.
        for (const QString &field : {in.site, in.layoutFile, QStringLiteral("2026-12-16 14:30"), in.tag1, in.tag2,
                                     in.surveyor, in.customer})
            QVERIFY2(pages[0].contains(field), qPrintable(field + " missing from the cover:\n" + pages[0]));

        // The summary: the counts, the route's 3 m, the areas in m², the share of every map.
        const SurveyReport report = buildSurveyReport(in);
        const QString &summary = pages[1];
        // Of the six points only 1, 2 and 6 have route 0 and count as standing points; the three
        // samples of route 1 are counted in the next row.
        QVERIFY2(summary.contains(QRegularExpression("Points\\s+3\\b")), qPrintable(summary));
        QVERIFY2(summary.contains(QRegularExpression("Walked routes\\s+1 \\(3 samples\\)")), qPrintable(summary));
        QVERIFY2(summary.contains(QRegularExpression("Route length\\s+3.0 m")), qPrintable(summary));
        QVERIFY2(summary.contains(reportAreaText(report.summary.surveyedAreaPixels, 20)), qPrintable(summary));
        QVERIFY(report.summary.surveyedAreaPixels > 0);
        // The dot in a pattern does not match a line break, so the share has to stand in the same
        // row as the name. It is escaped because its decimal point would otherwise match any
        // character.
        QVERIFY2(summary.contains(QRegularExpression("all readers \\(best\\).*" +
                                                     QRegularExpression::escape(share(report.summary.best.holes)))),
                 qPrintable(summary));
        for (const ReportMapFigures &r : report.summary.readers) {
            QVERIFY2(summary.contains(QRegularExpression(QRegularExpression::escape(r.name) + "\\s+" +
                                                         QString::number(r.slot) + "\\s.*" +
                                                         QRegularExpression::escape(share(r.holes)))),
                     qPrintable(r.name + ":\n" + summary));
        }
        // The readers' shares differ, so a row cannot pass with another reader's figure.
        QVERIFY(share(report.summary.readers[0].holes) != share(report.summary.readers[1].holes));

        // One map page for the best of all readers and one per reader, each with its share.
        QStringList mapTitles;
        for (const QString &page : pages) {
            static const QRegularExpression title("Coverage: (all readers \\(best\\)|reader .* \\(slot \\d+\\))");
            auto matches = title.globalMatch(page);
            int onPage = 0;
            while (matches.hasNext()) {
                mapTitles << matches.next().captured(1);
                ++onPage;
            }
            QVERIFY(onPage <= 1);
        }
        // Titles were collected in page order, so this also checks the order of the maps: the best
        // of all readers first, then the readers as the input lists them.
        QCOMPARE(mapTitles, QStringList({"all readers (best)", "reader Dock West (slot 1)",
                                         "reader Dock East (slot 2)", "reader Office (slot 3)"}));
        for (qsizetype i = 0; i < report.summary.readers.size(); ++i) {
            // Page 0 is the cover, 1 the summary and 2 the map of all readers, so reader i is on
            // page 3 + i. Three readers fill pages 3 to 5, which is why the tables are looked for
            // from page 6 on. Another page or reader in the sample shifts both numbers.
            const QString page = pages[3 + i];
            QVERIFY2(page.contains(QStringLiteral("Below at least 141: %1 of the surveyed area")
                                       .arg(share(report.summary.readers[i].holes))),
                     qPrintable(page));
        }

        // The reader table and the list of points, with positions in metres.
        const QString rest = pages.mid(6).join('\n');
        QVERIFY2(rest.contains(QRegularExpression("3\\s+Office\\s+QL\\s+COM3")), qPrintable(rest));
        QVERIFY2(rest.contains(QRegularExpression("\\b4\\s+1\\s+6.00, 10.00 m")), qPrintable(rest));
        // The position follows the number directly because a standing point shows no route. 350 /
        // 20 and 250 / 20 give the metres.
        QVERIFY2(rest.contains(QRegularExpression("\\b6\\s+17.50, 12.50 m.*0 of 3\\s+not heard")), qPrintable(rest));
    }

    void withoutScaleLengthsAndAreasAreInPixels()
    {
        QTemporaryDir dir;
        SurveyReportInput in = sampleInput();
        in.pixelsPerMetre = 0;
        QString error;
        QVERIFY2(writeSurveyReport(dir.filePath("r.pdf"), in, &error), qPrintable(error));
        const QString text = pdfPages(dir.filePath("r.pdf")).join('\n');
        QVERIFY2(text.contains(QRegularExpression("Route length\\s+60 px")), qPrintable(text));
        QVERIFY(text.contains(" px²"));
        QVERIFY(!text.contains(" m²"));
        QVERIFY(text.contains("50, 50 px"));
    }

    void hugePlanGetsCoarserCells()
    {
        // A 20,000 x 16,000 pixel plan: 20 million cells per map at 4 pixels, a few hundred
        // thousand in the report; the figures still come from the whole plan.
        SurveyReportInput in = sampleInput();
        in.area = QSize(20000, 16000);
        in.options.reach = 2000;
        for (SurveyPoint &p : in.points)
            p.pos *= 50;
        const SurveyReport report = buildSurveyReport(in);
        const CoverageGrid &grid = report.bestScene.grid;
        QVERIFY(grid.cellSize() > 4);
        // The plan has 320 million pixels, so at most 250,000 square cells can cover it only with
        // sides of 36 pixels or more.
        QVERIFY(grid.columns() * grid.rows() <= 250000);
        QCOMPARE(report.readerScenes.size(), 3);
        // The area is in pixels of the plan, not in cells: a count of at most 250,000 cells could
        // never get past this bound.
        QVERIFY(report.summary.surveyedAreaPixels > 1e7);
        QVERIFY(!surveyReportPdf(report).isEmpty());
        // A plan of an ordinary size keeps its cells.
        QCOMPARE(buildSurveyReport(sampleInput()).bestScene.grid.cellSize(), 4);
    }

    void longLayoutPathWraps()
    {
        // A layout deep in a share: its whole path is on the cover, over two lines or more.
        QTemporaryDir dir;
        SurveyReportInput in = sampleInput();
        in.layoutFile = "/srv/customers/harbour-logistics/warehouse-north/2026-12-survey/second-visit/"
                        "layouts/warehouse-north-ground-floor-after-antenna-change.ini";
        QString error;
        QVERIFY2(writeSurveyReport(dir.filePath("r.pdf"), in, &error), qPrintable(error));
        // value(0) gives an empty string when no page could be read, so the test fails at the
        // check below instead of indexing an empty list.
        const QString cover = pdfPages(dir.filePath("r.pdf")).value(0);
        QString joined = cover;
        // The path has no spaces of its own, so removing all white space only closes the gaps
        // where it was wrapped.
        joined.remove(QRegularExpression("\\s+"));
        QVERIFY2(joined.contains(in.layoutFile), qPrintable(cover));
        QVERIFY(!cover.contains(in.layoutFile)); // it did not fit on one line
    }

    void longTextsStandWhole()
    {
        // A reader named with 150 characters and a serial link with its device path: nowhere cut
        // with "…", the name whole (over as many lines as it needs) in its map's title, the share
        // table and the reader table, the short texts of the row still on one line each; a
        // reader's name on the maps not cut by the plan's edge.
        QTemporaryDir dir;
        SurveyReportInput in = sampleInput();
        const QString name = "Dock " + QString(140, u'W') + " gate";
        in.readers[0].name = name;
        // A reader in the plan's lower right corner: its name on the maps stays inside the plan.
        in.readers[2] = {3, "Office by the north-west stairs", {395, 295}};
        const QString link = "COM3 → /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0";
        in.readerTableHeader = {"Slot", "Name", "Model", "Link", "State", "TAG 1\nlast", "TAG 2\nlast"};
        in.readerTableRows = {{"1", name, "QL", link, "closed by the reader", "200", "181"},
                              {"2", "Dock East", "RM800", "127.0.0.1:40002", "connected", "", ""}};
        QString error;
        QVERIFY2(writeSurveyReport(dir.filePath("r.pdf"), in, &error), qPrintable(error));
        const QString text = pdfPages(dir.filePath("r.pdf")).join('\n');
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
        QString joined = pdfPages(dir.filePath("r.pdf"), false).join('\n');
        joined.remove(QRegularExpression("\\s+"));
        QString wholeName = name;
        wholeName.remove(u' ');
        QCOMPARE(joined.count("Coverage:reader" + wholeName + "(slot1)"), 1);
        QCOMPARE(joined.count(wholeName), 3); // the map's title, the share table, the reader table
        // The share table, its map's title and the four maps.
        QCOMPARE(joined.count("Officebythenorth-weststairs"), 6);
        QString wholeLink = link;
        wholeLink.remove(u' ');
        QVERIFY2(joined.contains(wholeLink), qPrintable(joined.right(1000)));
        for (const QString &whole : {QStringLiteral("closed by the reader"), QStringLiteral("127.0.0.1:40002"),
                                     QStringLiteral("connected")})
            QVERIFY2(text.contains(whole), qPrintable(whole + " missing from:\n" + text));
    }

    void chineseNamesStandInTheText()
    {
        // A layout from Traditional Chinese Windows: its site, readers and zone named in Chinese.
        // pdftotext finds each name where it stands (cover, tables, map titles, the names on the
        // maps), in a CJK font embedded in the file; the Latin text keeps its own font.
        QTemporaryDir dir;
        SurveyReportInput in = sampleInput();
        in.site = QStringLiteral("北區倉庫");
        in.customer = QStringLiteral("港灣物流股份有限公司");
        in.readers[0].name = QStringLiteral("大廳讀取器");
        in.readers[1].name = QStringLiteral("東側碼頭");
        in.readerTableRows[0][1] = in.readers[0].name;
        in.zones = {Zone{QStringLiteral("收貨區"), {QPoint(10, 10), QPoint(200, 10), QPoint(200, 150), QPoint(10, 150)}, {}, 0}};
        const QString path = dir.filePath("r.pdf");
        QString error;
        QVERIFY2(writeSurveyReport(path, in, &error), qPrintable(error));
        const QString text = pdfPages(path, false).join('\n');
        QVERIFY2(text.contains(in.site) && text.contains(in.customer), qPrintable(text.left(2000)));
        // The map's title, the share table, the reader table and the name on each of the four maps.
        QVERIFY2(text.count(in.readers[0].name) >= 7, qPrintable(text));
        QVERIFY2(text.count(QStringLiteral("Coverage: reader 東側碼頭 (slot 2)")) == 1, qPrintable(text));
        QVERIFY2(text.count(QStringLiteral("收貨區")) >= 4, qPrintable(text)); // outlined on every map
        QVERIFY2(text.contains(QStringLiteral("Surveyor Mira Oakley")), qPrintable(text.left(600)));

        const QStringList fonts = pdfFonts(path);
        QVERIFY2(std::any_of(fonts.begin(), fonts.end(), [](const QString &f) { return f.contains("WenQuanYi") || f.contains("CJK"); }),
                 qPrintable(fonts.join('\n')));
        QVERIFY2(std::any_of(fonts.begin(), fonts.end(), [](const QString &f) { return f.contains("DejaVuSans"); }),
                 qPrintable(fonts.join('\n')));
    }

    void longListsGoOnOverPages()
    {
        // 300 route samples: the list of points runs over several pages, each row once.
        QTemporaryDir dir;
        SurveyReportInput in = sampleInput();
        in.points.clear();
        for (int n = 1; n <= 300; ++n)
            in.points.append(point(n, 1, {10 + n, 100}, {{1, 100 + n % 100}}));
        QString error;
        QVERIFY2(writeSurveyReport(dir.filePath("r.pdf"), in, &error), qPrintable(error));
        const QStringList pages = pdfPages(dir.filePath("r.pdf"));
        const QString text = pages.join('\n');
        // The pattern ties the number to the start of a line and to route 1. A count of exactly
        // one catches a row lost at a page break as well as one printed twice.
        for (int n : {1, 150, 300})
            QCOMPARE(text.count(QRegularExpression(QStringLiteral("\\n\\s*%1\\s+1\\s+").arg(n))), 1);
        int withHeader = 0;
        for (const QString &page : pages)
            withHeader += page.contains(QRegularExpression("Point\\s+Route\\s+Position")) ? 1 : 0;
        QVERIFY2(withHeader >= 3, "the header repeats on each page of the list");
    }

    void failuresLeaveNothingHalfWritten_data()
    {
        QTest::addColumn<QString>("target"); // relative to the site folder
        // Names the obstacle the test sets up before writing. It is empty where the target itself
        // is the obstacle.
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no points") << "r.pdf" << "no points" << "the survey has no points yet";
        QTest::newRow("missing folder") << "gone/r.pdf" << "" << "does not exist";
        QTest::newRow("a folder") << "sub" << "" << "is a folder";
        QTest::newRow("read-only report") << "old.pdf" << "read-only file" << "read-only";
        QTest::newRow("full disk") << "r.pdf" << "full disk" << "No space left on device";
        QTest::newRow("read-only disk") << "old.pdf" << "read-only disk" << "old.pdf";
    }
    void failuresLeaveNothingHalfWritten()
    {
        QFETCH(QString, target);
        QFETCH(QString, trouble);
        QFETCH(QString, reason);
        // Root is not held back by permission bits, and only root can mount, so no single user
        // runs every row: root skips the read-only file, others skip the two disk rows.
        const bool root = ::geteuid() == 0;
        const bool ownDisk = trouble.endsWith("disk");
        if (trouble == "read-only file" && root)
            QSKIP("root may replace a read-only file");
        if (ownDisk && !root)
            QSKIP("a full or read-only disk is a small file system of its own, which only root can mount");
        QTemporaryDir dir;
        const QString site = dir.filePath("site");
        QVERIFY(QDir().mkpath(site));
        const QByteArray siteName = QFile::encodeName(site);
        if (ownDisk && ::mount("tmpfs", siteName.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
            QSKIP("no tmpfs can be mounted here");
        // Declared after `dir`, so it runs first on every way out, and the file system is detached
        // before the temporary folder is removed. MNT_DETACH works even while a file on it is
        // still open.
        const auto unmount = qScopeGuard([&] {
            if (ownDisk)
                ::umount2(siteName.constData(), MNT_DETACH);
        });
        QVERIFY(QDir(site).mkdir("sub"));
        // An earlier report, which a failed write must leave as it was.
        const QString old = QDir(site).filePath("old.pdf");
        {
            // The block closes the file before the disk is filled or turned read-only; a remount
            // to read-only fails while a file is open for writing.
            QFile f(old);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF- an earlier report");
        }
        if (trouble == "read-only file")
            QVERIFY(::chmod(QFile::encodeName(old).constData(), 0444) == 0);
        if (trouble == "full disk") {
            QFile filler(QDir(site).filePath("filler"));
            // Without a buffer each write reaches the file system at once and fails as soon as the
            // disk is full, which ends the loop. At 64 KiB that takes at most 16 blocks.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'x');
            while (filler.write(block) > 0) {
            }
        }
        if (trouble == "read-only disk")
            QVERIFY(::mount("tmpfs", siteName.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                            "size=64k") == 0);
        // Taken after the obstacle is in place, so `sub` and the filler belong to it. Hidden
        // entries are listed too, so that a temporary file left behind by the failed write shows
        // up in the comparison.
        const QStringList before =
            QDir(site).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        SurveyReportInput in = sampleInput();
        if (trouble == "no points")
            in.points.clear();
        QString error;
        QVERIFY(!writeSurveyReport(QDir(site).filePath(target), in, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QCOMPARE(QDir(site).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QFile f(old);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("%PDF- an earlier report"));
    }
};

// The include below brings in the moc output, which a Q_OBJECT class declared in a .cpp file needs
// in order to link.
QTEST_MAIN(TstSurveyReport)
#include "tst_surveyreport.moc"
