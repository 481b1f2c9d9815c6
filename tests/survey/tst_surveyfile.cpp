// The survey file beside the layout: written point by point so that a killed program loses no
// point, read back against the layout's readers.
#include "survey/surveyfile.h"

#include "record/csv.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvi;

namespace {

const QList<SurveyReader> kLayout{
    {1, QStringLiteral("Hall")}, {2, QStringLiteral("Büro, \"Nord\"")}, {5, QStringLiteral("倉庫")}};

SurveyPoint makePoint(int number)
{
    SurveyPoint p;
    p.number = number;
    p.pos = QPoint(10 * number, 400 - number);
    p.wallMs = 1765861443123 + number * 1000;
    p.readings = {{1, kLayout[0].name, 100 + number % 150, 1 + number % 4},
                  {2, kLayout[1].name, -1, 0},
                  {5, kLayout[2].name, number % 256, 2}};
    return p;
}

// A sample of walked route `route` with the statistics of its window.
SurveyPoint makeSample(int number, int route)
{
    SurveyPoint p = makePoint(number);
    p.route = route;
    p.readings[0].mean = 100.25 + number;
    p.readings[0].lowest = 90;
    p.readings[0].highest = 200;
    p.readings[2].mean = 7;
    p.readings[2].lowest = 7;
    p.readings[2].highest = 7;
    p.readings[2].value = 7;
    return p;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void comparePoints(const SurveyPoint &a, const SurveyPoint &b)
{
    QCOMPARE(a.number, b.number);
    QCOMPARE(a.pos, b.pos);
    QCOMPARE(a.wallMs, b.wallMs);
    QCOMPARE(a.readings.size(), b.readings.size());
    for (qsizetype i = 0; i < a.readings.size(); ++i) {
        QCOMPARE(a.readings[i].slot, b.readings[i].slot);
        QCOMPARE(a.readings[i].reader, b.readings[i].reader);
        QCOMPARE(a.readings[i].value, b.readings[i].value);
        QCOMPARE(a.readings[i].reports, b.readings[i].reports);
        QCOMPARE(a.readings[i].mean, b.readings[i].mean);
        QCOMPARE(a.readings[i].lowest, b.readings[i].lowest);
        QCOMPARE(a.readings[i].highest, b.readings[i].highest);
    }
    QCOMPARE(a.route, b.route);
}

} // namespace

class TstSurveyFile : public QObject
{
    Q_OBJECT
private slots:
    void pathBesideTheLayout()
    {
        QCOMPARE(surveyFilePath("/site/flat.ini"), QStringLiteral("/site/flat.survey.csv"));
        QCOMPARE(surveyFilePath("/site/Flat.INI"), QStringLiteral("/site/Flat.survey.csv"));
        QCOMPARE(surveyFilePath("/site/plan"), QStringLiteral("/site/plan.survey.csv"));
    }

    void writtenAndReadBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("flat.survey.csv");
        SurveyFileWriter writer(path);
        QString error;
        for (int n = 1; n <= 3; ++n)
            QVERIFY2(writer.append(makePoint(n), &error), qPrintable(error));
        const QByteArray bytes = readAll(path);
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines[0],
                 QByteArray("point,x,y,time,slot,reader,value,reports,mean,lowest,highest,route,x_m,y_m"));
        QCOMPARE(lines.size(), 1 + 9 + 1); // header, 3 x 3 rows, nothing after the last LF
        QVERIFY(!bytes.contains('\r'));
        // Quotes and commas in a name follow RFC 4180; not heard is an empty value.
        // Not heard: no value and no statistics; a standing point is route 0; without a plan
        // scale no metres.
        QVERIFY2(lines[2].endsWith(",2,\"Büro, \"\"Nord\"\"\",,0,,,,0,,"), lines[2].constData());
        // Local time with its offset, to the millisecond.
        QVERIFY(
            QDateTime::fromString(QString::fromUtf8(lines[1].split(',')[3]), Qt::ISODateWithMs).isValid());

        const SurveyLoad load = loadSurveyFile(path, kLayout);
        QVERIFY(load.found);
        QVERIFY(load.error.isEmpty());
        QVERIFY2(load.skipped.isEmpty(), qPrintable(load.skipped.join('\n')));
        QCOMPARE(load.points.size(), 3);
        for (int n = 1; n <= 3; ++n)
            comparePoints(load.points[n - 1], makePoint(n));

        // Undo takes the newest point's rows off the end, and only those.
        QVERIFY2(writer.removePoint(load.points[2], &error), qPrintable(error));
        QCOMPARE(readAll(path), surveyFileBytes({makePoint(1), makePoint(2)}));
        // A point that is not in the file (its write had failed) leaves the file alone.
        QVERIFY(writer.removePoint(makePoint(9), &error));
        QCOMPARE(loadSurveyFile(path, kLayout).points.size(), 2);
        QVERIFY(!loadSurveyFile(dir.filePath("none.survey.csv"), kLayout).found);
    }

    void zeroOffsetOfOlderFilesReads()
    {
        // Older files wrote a zero UTC offset as Z; the same instant as +00:00 now.
        SurveyPoint p = makePoint(1);
        p.readings = {p.readings[0]};
        QByteArray bytes = surveyFileBytes({p});
        const QByteArray now = QDateTime::fromMSecsSinceEpoch(p.wallMs, Qt::UTC)
                                   .toString("yyyy-MM-dd'T'HH:mm:ss.zzz")
                                   .toLatin1();
        const QByteArray time = bytes.split(',')[16];
        bytes.replace(time, now + 'Z');
        QVERIFY(bytes.contains(now + "Z,1,Hall,"));
        const SurveyLoad load = parseSurveyFile(bytes, kLayout);
        QVERIFY2(load.skipped.isEmpty(), qPrintable(load.skipped.join('\n')));
        QCOMPARE(load.points.size(), 1);
        comparePoints(load.points[0], p);
    }

    void statisticsRoutesAndMetresReadBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("flat.survey.csv");
        QString error;
        // 40 pixels per metre: sample 3 at (30, 397) is at 0.75 m, 9.93 m (9.925 rounded).
        const QList<SurveyPoint> points{makePoint(1), makeSample(2, 1), makeSample(3, 1), makeSample(4, 2)};
        QVERIFY2(SurveyFileWriter(path, 40).append(points, &error), qPrintable(error));
        const QList<QByteArray> lines = readAll(path).split('\n');
        QVERIFY2(lines[7].startsWith("3,30,397,") &&
                     lines[7].endsWith(",1,Hall,103,4,103.25,90,200,1,0.75,9.93"),
                 lines[7].constData());
        const SurveyLoad load = loadSurveyFile(path, kLayout);
        QVERIFY2(load.damaged.isEmpty(), qPrintable(load.damaged.join('\n')));
        QCOMPARE(load.columns, SurveyColumns::All);
        QCOMPARE(load.points.size(), 4);
        for (int i = 0; i < 4; ++i)
            comparePoints(load.points[i], points[i]);
        QCOMPARE(load.points[2].readings[0].measured(SurveyMeasure::Mean), 103.25);
        QCOMPARE(load.points[2].readings[0].measured(SurveyMeasure::Lowest), 90.0);

        // Rows whose statistics make no sense are damage, not numbers to map.
        for (const QByteArray stats : {"300,1,2", "5,9,3", "5,,", "x,1,2"}) {
            const QByteArray bad = QByteArray(kSurveyHeader) +
                                   "\n1,5,5,2026-12-16T05:00:00.000Z,1,Hall,150,1," + stats + ",0,,\n";
            QCOMPARE(parseSurveyFile(bad, kLayout).damaged.size(), 1);
        }
        // Empty lines are passed over; a line of a stray byte (no whole character) is no empty
        // line but damage, and said.
        const QByteArray stray = QByteArray(kSurveyHeader) + "\n\n1,5,5,2026-12-16T05:00:00.000Z,1,Hall,150,1,,,,0,,\n" +
                                 "\xD3\n\r\n";
        const SurveyLoad strayLoad = parseSurveyFile(stray, kLayout);
        QCOMPARE(strayLoad.points.size(), 1);
        QCOMPARE(strayLoad.damaged, QStringList{"line 4: 1 fields instead of 14"});
    }

    void firstVersionFilesLoadAndKeepTheirColumns()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("flat.survey.csv");
        // A file as the first version wrote it: eight columns.
        QByteArray old = QByteArray(kPointsOnlySurveyHeader) + '\n';
        for (int n = 1; n <= 2; ++n)
            old += surveyRows(makePoint(n), 0, SurveyColumns::PointsOnly);
        QVERIFY(!old.contains(",,0,"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        SurveyLoad load = loadSurveyFile(path, kLayout);
        QCOMPARE(load.columns, SurveyColumns::PointsOnly);
        QCOMPARE(load.points.size(), 2);
        comparePoints(load.points[1], makePoint(2));
        // Without statistics every measure is the newest value.
        QVERIFY(!load.points[1].readings[0].hasStatistics());
        QCOMPARE(load.points[1].readings[0].measured(SurveyMeasure::Lowest), 102.0);

        // Points appended keep to its eight columns: one header, rows of one width.
        QString error;
        QVERIFY2(SurveyFileWriter(path, 40).append(makeSample(3, 1), &error), qPrintable(error));
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith(old));
        QCOMPARE(bytes.count("point,"), 1);
        for (const CsvRecord &record : splitCsvFile(bytes))
            QCOMPARE(record.fields.size(), 8);
        load = loadSurveyFile(path, kLayout);
        QVERIFY(load.damaged.isEmpty());
        QCOMPARE(load.points.size(), 3);
        QCOMPARE(load.points[2].readings[0].value, makeSample(3, 1).readings[0].value);
        // Undo takes that point out again, the first version's rows stay.
        QVERIFY2(SurveyFileWriter(path).removePoint(load.points[2], &error), qPrintable(error));
        QCOMPARE(readAll(path), old);
    }

    void spreadsheetRoundTripLoadsAndTakesMorePoints()
    {
        // Saved again by a spreadsheet: a byte order mark, CRLF, every field quoted.
        const QList<SurveyPoint> points{makeSample(1, 1), makePoint(2)};
        QByteArray edited = "\xEF\xBB\xBF";
        for (const CsvRecord &record : splitCsvFile(surveyFileBytes(points, 40))) {
            QByteArrayList fields;
            for (const QString &f : record.fields)
                fields << '"' + f.toUtf8().replace("\"", "\"\"") + '"';
            edited += fields.join(',') + "\r\n";
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("flat.survey.csv");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(edited) == edited.size());
        }
        SurveyLoad load = loadSurveyFile(path, kLayout);
        QVERIFY2(load.error.isEmpty() && load.damaged.isEmpty() && load.skipped.isEmpty(),
                 qPrintable(load.error + load.damaged.join('\n') + load.skipped.join('\n')));
        QCOMPARE(load.points.size(), 2);
        comparePoints(load.points[0], points[0]);
        QString error;
        QVERIFY2(SurveyFileWriter(path, 40).append(makeSample(3, 2), &error), qPrintable(error));
        load = loadSurveyFile(path, kLayout);
        QCOMPARE(load.points.size(), 3);
        comparePoints(load.points[2], makeSample(3, 2));
    }

    void mismatchedReadersAreSkippedAndNamed()
    {
        QByteArray bytes = surveyFileBytes({makePoint(1), makePoint(2)});
        // A point heard only by a reader that is gone now, and a row cut short at the end.
        bytes += "3,5,5,2026-12-16T05:00:00.000+01:00,9,Gone,150,1,150,150,150,0,,\n";
        bytes += "4,1,1,not a time,1,Hall,150,1,,,,0,,\n";
        bytes += "5,1,1,2026-12-16T05:00:00.000Z,1,Ha";
        // Slot 2 renamed, slot 5 emptied in the layout.
        const QList<SurveyReader> now{{1, QStringLiteral("Hall")}, {2, QStringLiteral("Office")}};
        const SurveyLoad load = parseSurveyFile(bytes, now);
        QVERIFY(load.error.isEmpty());
        QCOMPARE(load.points.size(), 2);
        QCOMPARE(load.points[0].readings.size(), 1);
        QCOMPARE(load.points[0].readings[0].reader, QStringLiteral("Hall"));
        // Rows of other readers are told apart from lines that are no whole row.
        const QString said = load.skipped.join('\n');
        QVERIFY2(said.contains("2 row(s) of reader \"Büro, \"Nord\"\": slot 2 holds \"Office\" now"),
                 qPrintable(said));
        QVERIFY2(said.contains("2 row(s) of reader \"倉庫\": slot 5 is empty"), qPrintable(said));
        QVERIFY2(said.contains("reader \"Gone\""), qPrintable(said));
        QVERIFY2(said.contains("1 point(s) with no reader of the layout"), qPrintable(said));
        QCOMPARE(load.damaged, QStringList({"line 9: not a valid row",
                                            "line 10: cut short (the last write did not finish)"}));
        // A new point is numbered after every row left out, so that none of them joins it.
        QCOMPARE(load.lastLeftOutNumber, 5);

        QVERIFY(!parseSurveyFile("slot,reader\n1,Hall\n", now).error.isEmpty());
    }

    void survivesKillAfterAnyPoint_data()
    {
        QTest::addColumn<int>("acknowledged");
        for (int n : {1, 2, 3, 8, 25})
            QTest::addRow("killed after point %d", n) << n;
    }
    void survivesKillAfterAnyPoint()
    {
        // A child takes points as fast as it can and says after each one that it was written;
        // it is killed once it has said so `acknowledged` times, perhaps in the middle of the
        // next write. Every acknowledged point must be in the file, whole.
        QFETCH(int, acknowledged);
        QTemporaryDir dir;
        const QString path = dir.filePath("site.survey.csv");
        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            SurveyFileWriter writer(path);
            QString error;
            for (int n = 1; n <= 100000; ++n) {
                if (!writer.append(makePoint(n), &error))
                    ::_exit(2);
                const char done = 'p';
                if (::write(pipeFds[1], &done, 1) != 1)
                    ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        for (int seen = 0; seen < acknowledged;) {
            char c;
            const ssize_t n = ::read(pipeFds[0], &c, 1);
            QVERIFY2(n == 1, "the child stopped writing");
            ++seen;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipeFds[0]);
        QVERIFY(WIFSIGNALED(status));

        const SurveyLoad load = loadSurveyFile(path, kLayout);
        QVERIFY(load.error.isEmpty());
        QVERIFY2(load.skipped.isEmpty(), qPrintable(load.skipped.join('\n')));
        QVERIFY(load.points.size() >= acknowledged);
        for (qsizetype i = 0; i < load.points.size(); ++i)
            comparePoints(load.points[i], makePoint(int(i) + 1));

        // The survey goes on after the restart: the next point follows on its own line.
        QString error;
        QVERIFY(SurveyFileWriter(path).append(makePoint(int(load.points.size()) + 1), &error));
        QCOMPARE(loadSurveyFile(path, kLayout).points.size(), load.points.size() + 1);
    }

    void pointAfterATornLastLineStartsOnItsOwnLine()
    {
        // A power cut can leave half a line; the next point must not be glued to it.
        QTemporaryDir dir;
        const QString path = dir.filePath("site.survey.csv");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(surveyFileBytes({makePoint(1)}) + "2,20,398,2026-12-16T05:00");
        f.close();
        QString error;
        QVERIFY(SurveyFileWriter(path).append(makePoint(3), &error));
        const SurveyLoad load = loadSurveyFile(path, kLayout);
        QCOMPARE(load.points.size(), 2);
        QCOMPARE(load.points[1].number, 3);
        QVERIFY(load.skipped.isEmpty());
        QCOMPARE(load.damaged.size(), 1);
        QVERIFY(load.damaged[0].startsWith("line 5: "));
    }

    void failedAppendLeavesOnlyWholeLines()
    {
        // A file size limit stands in for a disk that fills in the middle of a point's rows: the
        // write takes what fits, then fails. What the write added must go again.
        QTemporaryDir dir;
        const QString path = dir.filePath("site.survey.csv");
        const QByteArray before = surveyFileBytes({makePoint(1)});
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        f.close();
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(before.size() + 40), rlim_t(before.size() + 40)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(3);
            QString error;
            const bool written = SurveyFileWriter(path).append({makePoint(2), makePoint(3)}, &error);
            ::_exit(written ? 2 : error.contains("File too large") ? 0 : 4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(readAll(path), before);
    }

    void unreadableFilesAreLeftForTheNextName_data()
    {
        QTest::addColumn<QByteArrayList>("files"); // LAYOUT.survey.csv, -2, -3 ...
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("refused");
        const QByteArray survey = surveyFileBytes({makePoint(1)});
        QTest::newRow("none yet") << QByteArrayList() << "site.survey.csv" << 0 << 0;
        QTest::newRow("readable") << QByteArrayList{survey} << "site.survey.csv" << 1 << 0;
        QTest::newRow("empty") << QByteArrayList{""} << "site.survey.csv" << 0 << 0;
        QTest::newRow("semicolons") << QByteArrayList{"point;x;y;time;slot;reader;value;reports\n"}
                                    << "site.survey-2.csv" << 0 << 1;
        QTest::newRow("reordered, then a survey")
            << QByteArrayList{"x,y,point,time,slot,reader,value,reports\n", survey} << "site.survey-2.csv"
            << 1 << 1;
        QTest::newRow("two refused") << QByteArrayList{"a;b\n", "\xEF\xBB\xBF\"point\";x\n"}
                                     << "site.survey-3.csv" << 0 << 2;
    }
    void unreadableFilesAreLeftForTheNextName()
    {
        QFETCH(QByteArrayList, files);
        QFETCH(QString, chosen);
        QFETCH(int, points);
        QFETCH(int, refused);
        QTemporaryDir dir;
        const QString layout = dir.filePath("site.ini");
        for (int n = 1; n <= files.size(); ++n) {
            QFile f(surveyFilePath(layout, n));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(files[n - 1]);
        }
        const SurveyFileChoice choice = chooseSurveyFile(layout, kLayout);
        QCOMPARE(QFileInfo(choice.path).fileName(), chosen);
        QVERIFY(choice.load.error.isEmpty());
        QCOMPARE(choice.load.points.size(), points);
        QCOMPARE(choice.refused.size(), refused);
        if (refused > 0)
            QVERIFY2(choice.refused[0].startsWith("site.survey.csv: not a survey file"),
                     qPrintable(choice.refused[0]));
        for (int n = 1; n <= files.size(); ++n)
            QCOMPARE(readAll(surveyFilePath(layout, n)), files[n - 1]);
    }
};

QTEST_GUILESS_MAIN(TstSurveyFile)
#include "tst_surveyfile.moc"
