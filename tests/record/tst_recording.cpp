// Recording format, the recorder's file, reading a recording back, and replaying it, all from
// scripted runs on real files.
#include "record/recordfile.h"
#include "record/recordformat.h"
#include "record/replaysource.h"
#include "record/runrecorder.h"
#include "record/scriptedsource.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <time.h>

using korvi::BoxState;
using korvi::LinkState;

namespace {

const QString kTag1 = QStringLiteral("2010072910309001");
const QString kTag2 = QStringLiteral("2010072910309002");

QList<korvi::RunDevice> runDevices()
{
    return {{1, QStringLiteral("Hall, \"north\""), 1, QStringLiteral("127.0.0.1:5001")},
            {2, QStringLiteral("車庫"), 2, QStringLiteral("COM3")}};
}

QList<korvi::DeviceRecord> layoutDevices(const QString &name2 = QStringLiteral("車庫"))
{
    korvi::DeviceRecord a;
    a.DeviceName = QStringLiteral("Hall, \"north\"");
    a.DeviceType = 1;
    a.UnitNo = 1;
    a.Manner = 2;
    a.IPAddress = QStringLiteral("127.0.0.1");
    a.PortNo = 5001;
    korvi::DeviceRecord b;
    b.DeviceName = name2;
    b.DeviceType = 2;
    b.UnitNo = 2;
    b.Manner = 1;
    b.ComPortNo = 3;
    return {a, b};
}

// A short run with every kind of row: links, readings of both tags and of another tag (one with
// awkward bytes), a stale box, start and stop.
void playScript(ScriptedSource &s)
{
    s.begin(1000, kTag1, kTag2, runDevices());
    s.link(1005, 1, LinkState::Connecting);
    s.link(1010, 2, LinkState::Connected);
    s.link(1020, 1, LinkState::Connected);
    s.box(1100, 1, 1, BoxState::Grey);
    s.box(1100, 1, 2, BoxState::Grey);
    s.reading(1100, 1, 1, kTag1.toLatin1(), 180, 5);
    s.box(1100, 1, 1, BoxState::Band, 180, 5);
    s.reading(1250, 1, 0, QByteArray("X,\"y\"\n\xe9z"), 7, 1);
    s.box(1300, 2, 1, BoxState::Grey);
    s.box(1300, 2, 2, BoxState::Grey);
    s.reading(1300, 2, 2, kTag2.toLatin1(), 100, 1);
    s.box(1300, 2, 2, BoxState::Band, 100, 1);
    s.box(11400, 1, 1, BoxState::Grey, 0, 0, true);
    s.link(11500, 2, LinkState::Closed);
    s.end(12000);
}

const char kExpected[] =
    "time,elapsed_ms,slot,reader,link,model,event,state,tag,box,value,band\n"
    "2026-12-16T15:15:04.000+01:00,0,,,,,run,start,2010072910309001,,,\n"
    "2026-12-16T15:15:04.005+01:00,5,1,\"Hall, \"\"north\"\"\",127.0.0.1:5001,QL,link,connecting,,,,\n"
    "2026-12-16T15:15:04.010+01:00,10,2,車庫,COM3,RM800,link,connected,,,,\n"
    "2026-12-16T15:15:04.020+01:00,20,1,\"Hall, \"\"north\"\"\",127.0.0.1:5001,QL,link,connected,,,,\n"
    "2026-12-16T15:15:04.100+01:00,100,1,\"Hall, "
    "\"\"north\"\"\",127.0.0.1:5001,QL,reading,,2010072910309001,1,180,5\n"
    "2026-12-16T15:15:04.250+01:00,250,1,\"Hall, "
    "\"\"north\"\"\",127.0.0.1:5001,QL,reading,,\"X,\"\"y\"\"\n\xc3\xa9z\",,7,1\n"
    "2026-12-16T15:15:04.300+01:00,300,2,車庫,COM3,RM800,reading,,2010072910309002,2,100,1\n"
    "2026-12-16T15:15:14.400+01:00,10400,1,\"Hall, \"\"north\"\"\",127.0.0.1:5001,QL,stale,,,1,,\n"
    "2026-12-16T15:15:14.500+01:00,10500,2,車庫,COM3,RM800,link,closed,,,,\n"
    "2026-12-16T15:15:15.000+01:00,11000,,,,,run,stop,,,,\n";

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Records the script into `path` and waits until the file is complete.
bool record(const QString &path)
{
    ScriptedSource source;
    korvi::RunRecorder recorder([path](const korvi::RunStarted &, QString *p, QString *error) {
        *p = path;
        return korvi::RecordFile::create(path, error);
    });
    recorder.attach(&source);
    QSignalSpy done(&recorder, &korvi::RunRecorder::done);
    playScript(source);
    return done.size() == 1 || done.wait(5000);
}

// What the window would see: one line per event.
struct EventLog : QObject
{
    QStringList lines;
    QStringList messages;
    void listen(korvi::ReplaySource *s)
    {
        connect(s, &korvi::RunEventSource::runStarted, this, [this](const korvi::RunStarted &e) {
            lines << QStringLiteral("start %1 %2").arg(e.tag1, e.tag2);
        });
        connect(s, &korvi::RunEventSource::readingDecoded, this, [this](const korvi::Reading &e) {
            lines << QStringLiteral("reading %1 %2 %3 %4").arg(e.slot).arg(e.box).arg(e.value).arg(e.band);
        });
        connect(s, &korvi::RunEventSource::boxChanged, this, [this](const korvi::BoxChange &e) {
            lines << QStringLiteral("box %1 %2 %3 %4%5")
                         .arg(e.slot)
                         .arg(e.box)
                         .arg(int(e.state))
                         .arg(e.value)
                         .arg(e.stale ? " stale" : "");
        });
        connect(s, &korvi::RunEventSource::linkChanged, this, [this](const korvi::LinkChange &e) {
            lines << QStringLiteral("link %1 %2").arg(e.slot).arg(korvi::linkStateName(e.state));
        });
        connect(s, &korvi::ReplaySource::playbackEnded, this, [this](const QString &m) { messages << m; });
    }
};

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsAsWritten();
    void rowsReachTheFileDuringTheRun();
    void readBack_data();
    void readBack();
    void failingDiskIsToldOnceAndCutBackToWholeRows();
    void replayShowsWhatTheRunShowed();
    void replaySkipsForeignReadersAndSaysWhereItStopped();
};

void TestRecording::initTestCase()
{
    // Central European time, so the offsets in the file are known (+01:00 in December).
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
}

void TestRecording::rowsAsWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QVERIFY(record(path));
    const QByteArray written = readAll(path);
    QCOMPARE(written, QByteArray(kExpected));

    // An existing file is never replaced.
    QString error;
    QVERIFY(!korvi::RecordFile::create(path, &error));
    QCOMPARE(error, QStringLiteral("the file already exists"));
    QCOMPARE(readAll(path), written);
}

void TestRecording::rowsReachTheFileDuringTheRun()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    ScriptedSource source;
    korvi::RunRecorder recorder([path](const korvi::RunStarted &, QString *p, QString *error) {
        *p = path;
        return korvi::RecordFile::create(path, error);
    });
    recorder.attach(&source);
    source.begin(0, kTag1, QString(), runDevices());
    source.reading(10, 2, 1, kTag1.toLatin1(), 90, 1);
    // No Stop: the rows still reach the file, in whole lines.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(path).count('\n') == 3, 5000);
    QVERIFY(readAll(path).endsWith("90,1\n"));
}

void TestRecording::readBack_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error");
    const QByteArray whole(kExpected);
    const QByteArray body = whole.mid(whole.indexOf('\n') + 1);
    QTest::newRow("whole") << body << 10 << QString();
    // A hard kill in the middle of a row: the half row is not data.
    QTest::newRow("cut in a row") << body.left(body.indexOf("stale") + 3) << 7
                                  << QStringLiteral("line 10 is cut short");
    // Cut inside the quoted tag that holds a line end.
    QTest::newRow("cut in quotes") << body.left(body.indexOf("\"X,") + 6) << 5
                                   << QStringLiteral("line 7 is cut short");
    QByteArray badValue = body;
    badValue.replace(",180,5", ",280,5");
    QTest::newRow("value out of range")
        << badValue << 4 << QStringLiteral("line 6 is not a valid row (bad value)");
    QByteArray badColumns = body;
    badColumns.replace(",link,closed,,,,", ",link,closed,,,");
    QTest::newRow("missing column") << badColumns << 8
                                    << QStringLiteral(
                                           "line 11 is not a valid row (11 columns instead of 12)");
    // A zero offset may be written Z (older survey files do); an offset is never left out.
    QByteArray zulu = body;
    zulu.replace("2026-12-16T15:15:04.250+01:00", "2026-12-16T14:15:04.250Z");
    QTest::newRow("zero offset as Z") << zulu << 10 << QString();
    QByteArray noOffset = body;
    noOffset.replace("2026-12-16T15:15:04.250+01:00", "2026-12-16T15:15:04.250");
    QTest::newRow("no offset") << noOffset << 5 << QStringLiteral("line 7 is not a valid row (bad time)");
    QByteArray badState = body;
    badState.replace("link,connecting", "link,asleep");
    QTest::newRow("unknown link state")
        << badState << 1 << QStringLiteral("line 3 is not a valid row (bad link state)");
}

void TestRecording::readBack()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(korvi::RecordFormatter::header() + tail);
    f.close();

    korvi::RecordReader reader;
    QVERIFY(reader.open(path));
    QList<korvi::RecordRow> read;
    while (const std::optional<korvi::RecordRow> row = reader.next())
        read.append(*row);
    QCOMPARE(read.size(), rows);
    QTEST(reader.error(), "error");
    QCOMPARE(read[0].tag, kTag1);
    if (rows > 5) {
        const korvi::RecordRow &odd = read[5];
        QCOMPARE(odd.line, 7);
        QCOMPARE(odd.reader, QStringLiteral("Hall, \"north\""));
        QCOMPARE(odd.tag.toLatin1(), QByteArray("X,\"y\"\n\xe9z")); // the reader's bytes come back
        QCOMPARE(odd.box, 0);
        QCOMPARE(odd.wallMs, ScriptedSource::at(1250).wallMs);
    }
    if (rows == 10) {
        QCOMPARE(read[7].line, 10); // the quoted line end counts as a line
        QCOMPARE(read[7].event, korvi::RecordRow::Event::Stale);
        QCOMPARE(read[9].state, QStringLiteral("stop"));
    }

    // Not a recording at all.
    QFile other(dir.filePath(QStringLiteral("site.ini")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("[KORVI]\n");
    other.close();
    korvi::RecordReader wrong;
    QVERIFY(!wrong.open(other.fileName()));
    QVERIFY(wrong.error().contains(QStringLiteral("is not a recording")));
}

void TestRecording::failingDiskIsToldOnceAndCutBackToWholeRows()
{
    // A full disk: every write fails with "No space left on device".
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    ScriptedSource source;
    korvi::RunRecorder recorder([fd](const korvi::RunStarted &, QString *p, QString *) {
        *p = QStringLiteral("/media/stick/site.csv");
        return korvi::RecordFile::adopt(fd, *p);
    });
    recorder.attach(&source);
    QSignalSpy failed(&recorder, &korvi::RunRecorder::failed);
    QSignalSpy shown(&source, &korvi::RunEventSource::readingDecoded);
    playScript(source);
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(),
             QStringLiteral("Recording stopped: /media/stick/site.csv could not be written "
                            "(No space left on device). The run goes on without recording."));
    // The run itself went on: every event still reached the other listeners, and later runs'
    // events do not repeat the message.
    QCOMPARE(shown.size(), 3);
    source.reading(13000, 1, 1, kTag1.toLatin1(), 200, 6);
    QTest::qWait(2 * korvi::RunRecorder::kFlushIntervalMs);
    QCOMPARE(failed.size(), 1);
    QVERIFY(recorder.isDone());
}

void TestRecording::replayShowsWhatTheRunShowed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QVERIFY(record(path));
    QString tag1;
    QVERIFY(!korvi::ReplaySource::check(path, &tag1));
    QCOMPARE(tag1, kTag1);

    // 11 s of run at 100 times the speed.
    korvi::ReplaySource replay(path, layoutDevices(), kTag2, 100.0);
    EventLog log;
    log.listen(&replay);
    replay.start();
    QTRY_COMPARE_WITH_TIMEOUT(replay.hasEnded(), true, 10000);
    const QStringList expected{
        "start 2010072910309001 2010072910309002",
        "link 1 connecting",
        "link 2 connected",
        "link 1 connected",
        // The first report of a reader turns both its boxes grey, as in the run.
        "box 1 1 1 0",
        "box 1 2 1 0",
        "reading 1 1 180 5",
        "box 1 1 2 180",
        "reading 1 0 7 1",
        "box 2 1 1 0",
        "box 2 2 1 0",
        "reading 2 2 100 1",
        "box 2 2 2 100",
        "box 1 1 1 0 stale",
        "link 2 closed",
    };
    QCOMPARE(log.lines, expected);
    QCOMPARE(log.messages, QStringList{QString()}); // nothing to report
    QVERIFY(replay.isRunning());                    // the boxes keep their last state until Stop
    replay.stop();
    QVERIFY(!replay.isRunning());
    QCOMPARE(log.messages.size(), 1);
}

void TestRecording::replaySkipsForeignReadersAndSaysWhereItStopped()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QVERIFY(record(path));
    QByteArray bytes = readAll(path);
    bytes.chop(bytes.size() - bytes.indexOf("stale") - 3); // a hard kill in line 10
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    // Slot 2 holds a reader of another name in this layout.
    korvi::ReplaySource replay(path, layoutDevices(QStringLiteral("Garage")), QString(), 100.0);
    EventLog log;
    log.listen(&replay);
    replay.start();
    QTRY_COMPARE_WITH_TIMEOUT(replay.hasEnded(), true, 10000);
    QCOMPARE(log.lines.filter(QRegularExpression(QStringLiteral("^\\w+ 2 "))).size(), 0);
    QCOMPARE(log.lines.last(), QStringLiteral("reading 1 0 7 1"));
    QCOMPARE(replay.skippedRows(), 2);
    QCOMPARE(log.messages, QStringList{QStringLiteral(
                               "Replay of run.csv: The replay stopped: line 10 is cut short; everything "
                               "before it was played. 2 of 6 rows were skipped: their slot is not in this "
                               "layout, or its reader has another name.")});
    replay.stop();
    QCOMPARE(log.messages.size(), 1); // told once
}

QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
