// Recording format, the recorder's file, reading a recording back, and replaying it, all from
// scripted runs on real files.
#include "record/csv.h"
#include "record/recordfile.h"
#include "record/recordformat.h"
#include "record/replaysource.h"
#include "record/runrecorder.h"
#include "record/scriptedsource.h"
#include "survey/surveyfile.h"

#include <QBuffer>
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

// The script gives these two tags to boxes 1 and 2. Only this one is stored in the recording's
// start row; the second is handed to a replay separately.
const QString kTag1 = QStringLiteral("2010072910309001");
const QString kTag2 = QStringLiteral("2010072910309002");

// Readers as the start of a run announces them. The first name holds a comma and quotes, so its
// field must be quoted with the quotes doubled; the second is not ASCII, so the file's UTF-8 is
// exercised. Types 1 and 2 come out as QL and RM800 in kExpected.
QList<korvi::RunDevice> runDevices()
{
    return {{1, QStringLiteral("Hall, \"north\""), 1, QStringLiteral("127.0.0.1:5001")},
            {2, QStringLiteral("車庫"), 2, QStringLiteral("COM3")}};
}

// The same two readers as the layout stores them. Slots and names must agree with runDevices(),
// because a replay skips rows whose slot is missing from the layout or whose reader has another
// name there. A test passes another name2 to provoke exactly that for slot 2.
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
    // The run starts at 1000 on the script's clock, so the file's elapsed_ms is the script's time
    // less 1000: the link event at 1005 is written with 5, the end at 12000 with 11000.
    s.begin(1000, kTag1, kTag2, runDevices());
    s.link(1005, 1, LinkState::Connecting);
    s.link(1010, 2, LinkState::Connected);
    s.link(1020, 1, LinkState::Connected);
    // Grey boxes that are not stale, and the coloured box changes further down, leave no row in
    // kExpected. A replay has to work them out from the readings.
    s.box(1100, 1, 1, BoxState::Grey);
    s.box(1100, 1, 2, BoxState::Grey);
    s.reading(1100, 1, 1, kTag1.toLatin1(), 180, 5);
    s.box(1100, 1, 1, BoxState::Band, 180, 5);
    // A reading of neither tag has box 0, written as an empty box column. The tag holds a comma,
    // quotes, a line end and the byte E9, which the file stores as the UTF-8 pair C3 A9.
    s.reading(1250, 1, 0, QByteArray("X,\"y\"\n\xe9z"), 7, 1);
    s.box(1300, 2, 1, BoxState::Grey);
    s.box(1300, 2, 2, BoxState::Grey);
    s.reading(1300, 2, 2, kTag2.toLatin1(), 100, 1);
    s.box(1300, 2, 2, BoxState::Band, 100, 1);
    // The last argument marks the box as stale, and that alone gives this change a row of its own,
    // with a box number but no tag, value or band.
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

// A file that cannot be opened gives an empty array, the same as an empty file, so callers compare
// contents and need no separate check.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The recorder takes the session's next run, as recording does at Start.
void recordNextRun(korvi::RunRecorder &recorder, korvi::RunSession &session)
{
    // This must be connected before the script begins, or the start goes by unrecorded. The
    // connection ends after one start, so a later run of the same session is not picked up, and it
    // also ends with the recorder, which is its context object. The lambda holds both objects by
    // reference, so they must outlive the start.
    QObject::connect(
        &session, &korvi::RunSession::runStarted, &recorder,
        [&recorder, &session](const korvi::RunStarted &started) { recorder.followSession(session, started); },
        Qt::SingleShotConnection);
}

// Records the script into `path` and waits until the file is complete.
bool record(const QString &path)
{
    korvi::RunSession session;
    ScriptedSource &source = *startScripted(session);
    // The recorder asks this function for its file when it takes a run. The path goes back through
    // the pointer and the open file is the return value.
    korvi::RunRecorder recorder([path](const korvi::RunStarted &, QString *p, QString *error) {
        *p = path;
        return korvi::RecordFile::create(path, error);
    });
    recordNextRun(recorder, session);
    // The spy is set up before the script plays, so that a done signal sent while it plays is
    // counted too.
    QSignalSpy done(&recorder, &korvi::RunRecorder::done);
    playScript(source);
    // wait() only returns true for a further signal, so a done that has already come must be
    // looked for first; otherwise the call would sit out the five seconds and report failure.
    return done.size() == 1 || done.wait(5000);
}

// What the window would see: one line per event.
struct EventLog : QObject
{
    // Lines stand in the order the signals arrive, so comparing the whole list checks the order of
    // events as well as their contents.
    QStringList lines;
    QStringList messages;
    void listen(korvi::ReplaySource *s)
    {
        connect(s, &korvi::RunEventSource::runStarted, this, [this](const korvi::RunStarted &e) {
            lines << QStringLiteral("start %1 %2").arg(e.tag1, e.tag2);
        });
        // The tag is left out of the line; box 0 is what marks a reading of another tag.
        connect(s, &korvi::RunEventSource::readingDecoded, this, [this](const korvi::Reading &e) {
            lines << QStringLiteral("reading %1 %2 %3 %4").arg(e.slot).arg(e.box).arg(e.value).arg(e.band);
        });
        connect(s, &korvi::RunEventSource::boxChanged, this, [this](const korvi::BoxChange &e) {
            // The state is written as its number: in the lists compared below, 1 is a grey box and
            // 2 one with a band. A stale change has the word added, which sets it apart from an
            // ordinary grey box.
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
        // One message is kept per end of playback, an empty one when there is nothing to report.
        // The number of messages therefore shows whether the end was told more than once.
        connect(s, &korvi::ReplaySource::playbackEnded, this, [this](const QString &m) { messages << m; });
    }
};

} // namespace

// Qt Test runs initTestCase() first and calls a test once for each row that the function of the
// same name ending in _data has added to its table.
class TestRecording : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsAsWritten();
    void rowsReachTheFileDuringTheRun();
    void readBack_data();
    void readBack();
    void positionRowsReadBack_data();
    void positionRowsReadBack();
    void spreadsheetSavedRecordingReadsTheSame();
    void formulaTextsAreGuardedAndReadBack_data();
    void formulaTextsAreGuardedAndReadBack();
    void csvReadInBlocksSplitsAsTheWholeFile_data();
    void csvReadInBlocksSplitsAsTheWholeFile();
    void formulaLikeNamesSurviveRecordingReplayAndSurvey();
    void failingDiskIsToldOnceAndCutBackToWholeRows();
    void replayShowsWhatTheRunShowed();
    void replaySkipsForeignReadersAndSaysWhereItStopped();
};

void TestRecording::initTestCase()
{
    // Central European time, so the offsets in the file are known (+01:00 in December).
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // The C library takes up the changed TZ here, so this has to follow qputenv(). In that
    // notation the sign is turned round: CET-1 means one hour ahead of UTC.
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
    // The refusal must also leave the file as it was, so its bytes are compared again after the
    // failed call.
    QVERIFY(!korvi::RecordFile::create(path, &error));
    QCOMPARE(error, QStringLiteral("the file already exists"));
    QCOMPARE(readAll(path), written);
}

void TestRecording::rowsReachTheFileDuringTheRun()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    korvi::RunSession session;
    ScriptedSource &source = *startScripted(session);
    korvi::RunRecorder recorder([path](const korvi::RunStarted &, QString *p, QString *error) {
        *p = path;
        return korvi::RecordFile::create(path, error);
    });
    recordNextRun(recorder, session);
    // The run has no second tag and is not ended in this test, so nothing but the recorder's own
    // flushing can bring the rows to the disk.
    source.begin(0, kTag1, QString(), runDevices());
    source.reading(10, 2, 1, kTag1.toLatin1(), 90, 1);
    // No Stop: the rows still reach the file, in whole lines.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(path).count('\n') == 3, 5000);
    // The three line ends awaited above belong to the header, the start row and the reading. Value
    // and band are the last two columns, so this ending shows that the reading's row is whole.
    QVERIFY(readAll(path).endsWith("90,1\n"));
}

// Each case is what follows the header, which readBack() puts in front again. A cut file sets
// error and loses its half row; a bad row in the middle sets firstBad instead and costs only
// itself, so nine of the ten rows remain.
void TestRecording::readBack_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("firstBad"); // empty: no row was skipped
    const QByteArray whole(kExpected);
    const QByteArray body = whole.mid(whole.indexOf('\n') + 1);
    QTest::newRow("whole") << body << 10 << QString() << QString();
    // A hard kill in the middle of a row: the half row is not data.
    QTest::newRow("cut in a row") << body.left(body.indexOf("stale") + 3) << 7
                                  << QStringLiteral("line 10 is cut short") << QString();
    // Cut inside the quoted tag that holds a line end.
    QTest::newRow("cut in quotes") << body.left(body.indexOf("\"X,") + 6) << 5
                                   << QStringLiteral("line 7 is cut short") << QString();
    // A bad row is skipped and counted; the rows after it are read.
    QByteArray badValue = body;
    badValue.replace(",180,5", ",280,5");
    QTest::newRow("value out of range") << badValue << 9 << QString() << QStringLiteral("line 6 (bad value)");
    QByteArray badColumns = body;
    // Taking away one comma leaves 11 fields. A row that is short of a column is refused whole,
    // not filled up with an empty field.
    badColumns.replace(",link,closed,,,,", ",link,closed,,,");
    QTest::newRow("missing column") << badColumns << 9 << QString()
                                    << QStringLiteral("line 11 (11 columns instead of 12)");
    // A zero offset may be written Z (older survey files do); an offset is never left out.
    QByteArray zulu = body;
    // The same instant written in UTC, 14:15 for 15:15 at +01:00, so the row keeps its time and
    // none is skipped.
    zulu.replace("2026-12-16T15:15:04.250+01:00", "2026-12-16T14:15:04.250Z");
    QTest::newRow("zero offset as Z") << zulu << 10 << QString() << QString();
    QByteArray noOffset = body;
    // Without an offset the time could mean different instants in different zones, so the row is
    // refused and not read as local time.
    noOffset.replace("2026-12-16T15:15:04.250+01:00", "2026-12-16T15:15:04.250");
    QTest::newRow("no offset") << noOffset << 9 << QString() << QStringLiteral("line 7 (bad time)");
    QByteArray badState = body;
    badState.replace("link,connecting", "link,asleep");
    QTest::newRow("unknown link state")
        << badState << 9 << QString() << QStringLiteral("line 3 (bad link state)");
}

// Position rows name no reader: slot, reader, link and model stay empty, and the state column
// holds either the coordinates or the reason why there are none. The first two cases come from the
// formatter, the others are written by hand.
void TestRecording::positionRowsReadBack_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<bool>("located");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("firstBad"); // empty: the row reads
    korvi::RecordFormatter format;
    korvi::RunStarted start;
    // Tick 0 and midnight UTC on 1 January 2026 in milliseconds, which is 01:00 at +01:00. The
    // hand-written rows below use the same start.
    start.time = {0, 1767225600000};
    // The formatter is told of the run's start before it is asked for a position; the table takes
    // only the position rows.
    format.runStarted(start);
    korvi::RecordedPosition at;
    at.located = true;
    // Coordinates are written with one decimal, so 250.34 is expected back as 250.3.
    at.x = 250.34;
    at.y = 249.8;
    at.radius = 18.6;
    at.readers = 4;
    at.wallMs = 1767225600100;
    QTest::newRow("located") << format.position(kTag1.toLatin1(), 1, at) << true << 250.3 << QString() << QString();
    korvi::RecordedPosition none;
    // The comma and the quotes force the state column to be quoted, and the reason must come back
    // exactly as it was.
    none.reason = QStringLiteral("not heard by any reader, \"yet\"");
    none.wallMs = 1767225600200;
    QTest::newRow("no position, quoted reason")
        << format.position(kTag2.toLatin1(), 2, none) << false << 0.0 << none.reason << QString();
    // The time and elapsed columns, ending in a comma. The four commas that follow in most cases
    // leave slot, reader, link and model empty, so that "position" lands in the event column.
    const QByteArray t = "2026-01-01T01:00:00.100+01:00,100,";
    QTest::newRow("every field quoted, as a spreadsheet saves it")
        << QByteArray("\"2026-01-01T01:00:00.100+01:00\",\"100\",\"\",\"\",\"\",\"\",\"position\",\"x=1.5 y=2 radius=3 "
                      "readers=1\",\"" + kTag1.toLatin1() + "\",\"1\",\"\",\"\"\n")
        << true << 1.5 << QString() << QString();
    QTest::newRow("negative radius") << t + ",,,,position,x=1 y=2 radius=-1 readers=4," + kTag1.toLatin1() + ",1,,\n"
                                     << false << 0.0 << QString() << QStringLiteral("line 2 (bad position)");
    QTest::newRow("a key missing") << t + ",,,,position,x=1 y=2 readers=4," + kTag1.toLatin1() + ",1,,\n" << false << 0.0
                                   << QString() << QStringLiteral("line 2 (bad position)");
    // Common number parsers accept "nan" as a floating-point value, so this row shows that such a
    // coordinate is refused all the same.
    QTest::newRow("not a number") << t + ",,,,position,x=nan y=2 radius=1 readers=4," + kTag1.toLatin1() + ",1,,\n"
                                  << false << 0.0 << QString() << QStringLiteral("line 2 (bad position)");
    // The row is correct but for the 3 in the slot column, and a position belongs to no single
    // reader.
    QTest::newRow("a slot") << t + "3,,,,position,x=1 y=2 radius=1 readers=4," + kTag1.toLatin1() + ",1,,\n" << false
                            << 0.0 << QString() << QStringLiteral("line 2 (bad slot)");
    QTest::newRow("no tag") << t + ",,,,position,x=1 y=2 radius=1 readers=4,,1,,\n" << false << 0.0 << QString()
                            << QStringLiteral("line 2 (position without a tag)");
    QTest::newRow("box 3") << t + ",,,,position,x=1 y=2 radius=1 readers=4," + kTag1.toLatin1() + ",3,,\n" << false
                           << 0.0 << QString() << QStringLiteral("line 2 (bad box)");
}

void TestRecording::positionRowsReadBack()
{
    QFETCH(QByteArray, row);
    QFETCH(bool, located);
    QFETCH(double, x);
    QFETCH(QString, reason);
    QFETCH(QString, firstBad);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(korvi::RecordFormatter::header() + row);
    f.close();

    korvi::RecordReader reader;
    // Reading positions has to be switched on; the second reader below leaves it off and gets no
    // row from the same file.
    reader.setReadsPositions(true);
    QVERIFY(reader.open(path));
    const std::optional<korvi::RecordRow> read = reader.next();
    QCOMPARE(reader.firstBadRow(), firstBad);
    // The file holds a single row, so when that row is bad next() has nothing to return, and the
    // checks on its contents are left out.
    if (!firstBad.isEmpty()) {
        QVERIFY(!read);
        return;
    }
    QVERIFY(read);
    QCOMPARE(read->event, korvi::RecordRow::Event::Position);
    // The empty slot column reads as 0, which is no reader's slot.
    QCOMPARE(read->slot, 0);
    QCOMPARE(read->position.located, located);
    QCOMPARE(read->position.x, x);
    QCOMPARE(read->position.reason, reason);
    // The position carries its own copy of the time, and it must agree with that of the row.
    QCOMPARE(read->position.wallMs, read->wallMs);
    // A replay's reader passes over it without counting it as a row it could not read.
    korvi::RecordReader replay;
    QVERIFY(replay.open(path));
    QVERIFY(!replay.next());
    QCOMPARE(replay.badRows(), 0);
}

void TestRecording::readBack()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, rows);
    QFETCH(QString, firstBad);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(korvi::RecordFormatter::header() + tail);
    f.close();

    korvi::RecordReader reader;
    QVERIFY(reader.open(path));
    QList<korvi::RecordRow> read;
    // next() passes over bad rows and ends the loop both at the end of the file and at a row cut
    // short; only error() afterwards tells these two apart.
    while (const std::optional<korvi::RecordRow> row = reader.next())
        read.append(*row);
    QCOMPARE(read.size(), rows);
    QTEST(reader.error(), "error");
    // No case spoils more than one row, so the count is 0 or 1 depending on whether firstBad is
    // empty.
    QCOMPARE(reader.badRows(), firstBad.isEmpty() ? 0 : 1);
    QCOMPARE(reader.firstBadRow(), firstBad);
    QCOMPARE(read[0].tag, kTag1);
    // Looks a row up by its line in the file, since skipped rows and the tag's line end make the
    // index in the list differ from it. The pointer leads into `read`, which must not change while
    // it is used.
    auto atLine = [&read](int line) -> const korvi::RecordRow * {
        for (const korvi::RecordRow &row : read) {
            if (row.line == line)
                return &row;
        }
        return nullptr;
    };
    if (const korvi::RecordRow *odd = atLine(7)) {
        QCOMPARE(odd->reader, QStringLiteral("Hall, \"north\""));
        QCOMPARE(odd->tag.toLatin1(), QByteArray("X,\"y\"\n\xe9z")); // the reader's bytes come back
        QCOMPARE(odd->box, 0);
        QCOMPARE(odd->wallMs, ScriptedSource::at(1250).wallMs);
    }
    if (rows >= 9) {
        QVERIFY(atLine(10)); // the quoted line end counts as a line
        QCOMPARE(atLine(10)->event, korvi::RecordRow::Event::Stale);
        QCOMPARE(read.last().state, QStringLiteral("stop"));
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

void TestRecording::spreadsheetSavedRecordingReadsTheSame()
{
    // The recording as a spreadsheet saves it: a byte order mark, CR LF, every field quoted, the
    // columns in another order and one more column; a blank line at the end, and one row broken
    // by hand in the middle.
    const QList<korvi::CsvRecord> records = korvi::splitCsvFile(QByteArray(kExpected));
    // Numbers of the original columns in their new order: event first, then time, reader, slot and
    // so on. The reader has to find columns by their names in the header, as no field but the last
    // original ones could be found by place.
    const QList<int> order{6, 0, 3, 2, 1, 8, 9, 10, 11, 7, 4, 5};
    // The text is taken by value because replace() changes it in place.
    auto quoted = [](QString text) { return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    QByteArray saved = "\xEF\xBB\xBF";
    for (qsizetype r = 0; r < records.size(); ++r) {
        if (records[r].fields.size() != korvi::kRecordColumns)
            continue; // nothing after the last line end
        QStringList fields;
        for (int c : order)
            fields << quoted(records[r].fields[c]);
        // The extra column stands third, behind event and time: its header is "note", and its
        // contents hold a comma.
        fields.insert(2, quoted(r == 0 ? QStringLiteral("note") : QStringLiteral("checked, ok")));
        saved += fields.join(u',').toUtf8() + "\r\n";
        if (r == 4)
            saved += "\"link\",\"soon\",\"x\",\"Hall\",\"1\",\"5\",,,,,\"connected\",,\r\n"; // line 6
    }
    // The blank line must count neither as a row nor as a bad one; the bad count expected below is
    // just the broken row.
    saved += "\r\n";
    QTemporaryDir dir;
    auto readAllRows = [](const QString &path, korvi::RecordReader &reader) {
        QList<korvi::RecordRow> rows;
        if (reader.open(path)) {
            while (const std::optional<korvi::RecordRow> row = reader.next())
                rows.append(*row);
        }
        return rows;
    };
    const QString original = dir.filePath(QStringLiteral("run.csv"));
    const QString touched = dir.filePath(QStringLiteral("touched.csv"));
    for (const auto &[path, bytes] :
         {std::pair{original, QByteArray(kExpected)}, std::pair{touched, saved}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    // The readers live outside the lambda so that their errors and counts can still be asked for
    // once the rows are read.
    korvi::RecordReader a, b;
    const QList<korvi::RecordRow> want = readAllRows(original, a);
    const QList<korvi::RecordRow> got = readAllRows(touched, b);
    QVERIFY2(b.error().isEmpty(), qPrintable(b.error()));
    QCOMPARE(b.badRows(), 1);
    QCOMPARE(b.firstBadRow(), QStringLiteral("line 6 (bad time)"));
    QCOMPARE(got.size(), want.size());
    // The line numbers are not compared, because the broken row moves those after it down by one.
    for (qsizetype i = 0; i < want.size(); ++i) {
        QCOMPARE(got[i].wallMs, want[i].wallMs);
        QCOMPARE(got[i].elapsedMs, want[i].elapsedMs);
        QCOMPARE(got[i].slot, want[i].slot);
        QCOMPARE(got[i].reader, want[i].reader);
        QCOMPARE(got[i].link, want[i].link);
        QCOMPARE(got[i].event, want[i].event);
        QCOMPARE(got[i].state, want[i].state);
        QCOMPARE(got[i].tag, want[i].tag);
        QCOMPARE(got[i].box, want[i].box);
        QCOMPARE(got[i].value, want[i].value);
        QCOMPARE(got[i].band, want[i].band);
    }

    // A header without the recording's columns is refused, naming what is missing.
    QFile f(touched);
    // Opening for writing empties the file first, so nothing but the short header is left in it.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("time,elapsed_ms,slot,reader,event,state,tag\n");
    f.close();
    korvi::RecordReader c;
    QVERIFY(!c.open(touched));
    QVERIFY2(c.error().endsWith(QStringLiteral(
                 "is not a recording of this tool (its header lacks link, model, box, value, band)")),
             qPrintable(c.error()));
}

// A text that begins with =, +, -, @ or a tab gets an apostrophe in front, which keeps a
// spreadsheet from taking it as a formula. Reading takes that apostrophe away again.
void TestRecording::formulaTextsAreGuardedAndReadBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << QStringLiteral("Hall") << QByteArray("Hall");
    // The apostrophe goes in first and the CSV quoting around it, so it stands inside the quotes.
    QTest::newRow("=") << QStringLiteral("=HYPERLINK(\"x\")") << QByteArray("\"'=HYPERLINK(\"\"x\"\")\"");
    QTest::newRow("+") << QStringLiteral("+4401") << QByteArray("'+4401");
    QTest::newRow("-") << QStringLiteral("-Garage") << QByteArray("'-Garage");
    QTest::newRow("@") << QStringLiteral("@SUM(1)") << QByteArray("'@SUM(1)");
    QTest::newRow("tab") << QStringLiteral("\tx") << QByteArray("'\tx");
    QTest::newRow("= and comma") << QStringLiteral("=1,2") << QByteArray("\"'=1,2\"");
    QTest::newRow("inside") << QStringLiteral("a=b-c") << QByteArray("a=b-c");
    // Texts that begin with apostrophes keep them.
    QTest::newRow("apostrophe, =") << QStringLiteral("'=x") << QByteArray("''=x");
    // One more apostrophe is added when a formula sign follows the leading ones: two become three
    // here, and reading removes one. Without this, a text that already had its own apostrophe
    // would lose it on the way back.
    QTest::newRow("two apostrophes, -") << QStringLiteral("''-x") << QByteArray("'''-x");
    // No formula sign follows the apostrophe, so nothing is added, and reading must not take the
    // apostrophe away.
    QTest::newRow("apostrophe only") << QStringLiteral("'Hall") << QByteArray("'Hall");
    // A name pasted with an invisible U+FEFF in front keeps it; it is no byte order mark.
    QTest::newRow("U+FEFF in front") << QString(QChar(0xFEFF)) + QStringLiteral("Hall")
                                     << QByteArray("\xEF\xBB\xBFHall");
}

void TestRecording::formulaTextsAreGuardedAndReadBack()
{
    QFETCH(QString, text);
    QByteArray row;
    korvi::appendCsvField(row, text);
    QTEST(row, "written");
    // The -5 is put in as raw bytes, as a number column would be, and must come back without any
    // change although it begins with a minus.
    const std::optional<QList<QByteArray>> fields = korvi::splitCsvRecord(row + ",-5");
    QVERIFY(fields);
    QCOMPARE(*fields, (QList<QByteArray>{text.toUtf8(), "-5"})); // a number is never touched
    QCOMPARE(korvi::csvFieldText(fields->at(0)), text);
    // In a file, behind the first field (in front of it a U+FEFF is the file's byte order mark).
    const QList<korvi::CsvRecord> records = korvi::splitCsvFile("-5," + row + ",-5\n");
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].fields, (QStringList{QStringLiteral("-5"), text, QStringLiteral("-5")}));
}

void TestRecording::csvReadInBlocksSplitsAsTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("fields");
    // Quotes doubled, commas and line ends inside quotes, a guard, CR LF line ends, an empty line.
    QTest::newRow("quoted") << QByteArray("a,\"b \"\"x\"\", c\"\r\n\"two\nlines\",'=1\r\n\n\"\"\"\"\n")
                            << QList<QStringList>{{"a", "b \"x\", c"}, {"two\nlines", "=1"}, {""}, {"\""}};
    // The file's byte order mark, and a last line cut short inside quotes.
    QTest::newRow("mark, cut short") << QByteArray("\xEF\xBB\xBFh,i\n1,\"2\"\"")
                                     << QList<QStringList>{{"h", "i"}, {"1", "2\""}};
    // A quote may close the field or be the first of a doubled pair; only the next byte tells, and
    // here the data ends instead.
    QTest::newRow("quote at the end") << QByteArray("x,\"y\"") << QList<QStringList>{{"x", "y"}};
    // A file with nothing but the mark has no records at all, not one with an empty field.
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << QList<QStringList>{};
}

void TestRecording::csvReadInBlocksSplitsAsTheWholeFile()
{
    // A survey file is read from the disk a block at a time: a record, a doubled quote or the
    // byte order mark cut by a block's end must split as the whole file in memory does.
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, fields);
    // A record together with the byte offsets where it begins and ends in the file, so that the
    // blocks are checked for position as well as for text.
    struct Seen
    {
        korvi::CsvRecord record;
        qint64 begin, end;
    };
    const auto read = [](korvi::CsvReader &reader) {
        QList<Seen> seen;
        while (reader.next())
            seen.append({reader.record(), reader.begin(), reader.end()});
        return seen;
    };
    korvi::CsvReader whole(bytes);
    const QList<Seen> expected = read(whole);
    QCOMPARE(expected.size(), fields.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(expected[i].record.fields, fields[i]);
    if (!expected.isEmpty()) {
        // The last record reaches to the end of the bytes and is complete only if a line end
        // closes it; a last line without one is still returned, marked as incomplete.
        QCOMPARE(expected.last().end, bytes.size());
        QCOMPARE(expected.last().record.complete, bytes.endsWith('\n'));
    }
    // With blocks of one byte, a block ends between any two bytes, so the three-byte mark and each
    // doubled quote are split. The longer blocks put the cuts in other places.
    for (const qint64 block : {1, 2, 3, 7}) {
        // A new buffer for each block size starts at the first byte again.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        korvi::CsvReader blocks(&buffer, block);
        const QList<Seen> seen = read(blocks);
        QCOMPARE(seen.size(), expected.size());
        for (qsizetype i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen[i].record.fields, expected[i].record.fields);
            QCOMPARE(seen[i].record.line, expected[i].record.line);
            QCOMPARE(seen[i].record.complete, expected[i].record.complete);
            QCOMPARE(seen[i].begin, expected[i].begin);
            QCOMPARE(seen[i].end, expected[i].end);
        }
    }
}

void TestRecording::formulaLikeNamesSurviveRecordingReplayAndSurvey()
{
    // This name needs both the apostrophe and the quoting; the other name and the tag begin with
    // formula signs but need no quotes.
    const QString hall = QStringLiteral("=HYPERLINK(\"http://x\",\"Hall\")");
    const QString garage = QStringLiteral("-Garage");
    const QByteArray tag = "+4401";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    {
        korvi::RunSession session;
        ScriptedSource &source = *startScripted(session);
        korvi::RunRecorder recorder([path](const korvi::RunStarted &, QString *p, QString *error) {
            *p = path;
            return korvi::RecordFile::create(path, error);
        });
        recordNextRun(recorder, session);
        QSignalSpy done(&recorder, &korvi::RunRecorder::done);
        source.begin(0, QString::fromLatin1(tag), QString(),
                     {{1, hall, 1, QStringLiteral("COM1")}, {2, garage, 2, QStringLiteral("COM2")}});
        source.reading(100, 1, 1, tag, 150, 4);
        source.reading(200, 2, 1, tag, 90, 1);
        source.end(300);
        QVERIFY(done.size() == 1 || done.wait(5000));
    }
    // The recorder and its session are gone by now, and done was awaited before that, so the file
    // is complete.
    const QByteArray written = readAll(path);
    // Besides looking for the guarded texts, this makes sure that none of the three signs stands
    // right after a comma. The +01:00 in the times does not disturb it, as digits come before the
    // sign.
    QVERIFY2(written.contains(",1,\"'=HYPERLINK(") && written.contains(",2,'-Garage,") &&
                 written.contains(",reading,,'+4401,1,150,4\n") && !written.contains(",=") &&
                 !written.contains(",-G") && !written.contains(",+"),
             written.constData());

    // The replay matches the names to the layout's and plays the readings with their tag.
    QList<korvi::DeviceRecord> layout = layoutDevices(garage);
    // The layout holds the plain names. They match the recording only if the apostrophes were
    // removed in reading; otherwise the rows would be skipped.
    layout[0].DeviceName = hall;
    korvi::ReplaySource replay(path, layout, QString(), 100.0);
    QList<QByteArray> tags;
    connect(&replay, &korvi::RunEventSource::readingDecoded, this,
            [&tags](const korvi::Reading &r) { tags << r.tag; });
    replay.start();
    QTRY_VERIFY_WITH_TIMEOUT(replay.hasEnded(), 5000);
    QCOMPARE(replay.skippedRows(), 0);
    QCOMPARE(tags, (QList<QByteArray>{tag, tag}));

    // The survey file, through the same CSV.
    korvi::SurveyPoint point;
    point.number = 1;
    // The negative coordinate is a number, so it is expected in the survey file as -5, without an
    // apostrophe.
    point.pos = QPoint(-5, 40);
    point.wallMs = ScriptedSource::kWall0;
    point.readings = {{1, hall, 150, 3}, {2, garage, 90, 1}};
    const QByteArray survey = korvi::surveyFileBytes({point});
    QVERIFY2(survey.contains(",'-Garage,") && survey.contains("1,-5,40,"), survey.constData());
    // The readers are given by slot and plain name, and an empty skipped list shows that both
    // names were recognised.
    const korvi::SurveyLoad load = korvi::parseSurveyFile(survey, {{1, hall}, {2, garage}});
    QVERIFY2(load.skipped.isEmpty(), qPrintable(load.skipped.join(u'\n')));
    QCOMPARE(load.points.size(), 1);
    QCOMPARE(load.points[0].pos, QPoint(-5, 40));
    QCOMPARE(load.points[0].readings.size(), 2);
    QCOMPARE(load.points[0].readings[0].reader, hall);
    QCOMPARE(load.points[0].readings[1].reader, garage);
}

void TestRecording::failingDiskIsToldOnceAndCutBackToWholeRows()
{
    // A full disk: every write fails with "No space left on device".
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    // The device file is needed for the test; without it there is no failing write to observe.
    QVERIFY(fd >= 0);
    korvi::RunSession session;
    ScriptedSource &source = *startScripted(session);
    // The recorder is handed a descriptor that is already open. The path is not opened here and
    // serves as the name shown in the message.
    korvi::RunRecorder recorder([fd](const korvi::RunStarted &, QString *p, QString *) {
        *p = QStringLiteral("/media/stick/site.csv");
        return korvi::RecordFile::adopt(fd, *p);
    });
    recordNextRun(recorder, session);
    QSignalSpy failed(&recorder, &korvi::RunRecorder::failed);
    // This spy listens to the source and not to the recorder, so it shows whether readings still
    // arrive after recording has failed.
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
    // Two flush intervals give the recorder time for another write, and so for a second message,
    // if it were still trying.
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
    // A false result means that the file can be replayed; the tag is read from its start row.
    QVERIFY(!korvi::ReplaySource::check(path, &tag1));
    QCOMPARE(tag1, kTag1);

    // 11 s of run at 100 times the speed.
    korvi::ReplaySource replay(path, layoutDevices(), kTag2, 100.0);
    EventLog log;
    // Listening begins before start(), so that the first events are not missed.
    log.listen(&replay);
    replay.start();
    QTRY_COMPARE_WITH_TIMEOUT(replay.hasEnded(), true, 10000);
    // The file has rows for the run's start and stop, links, readings and the stale box. The other
    // box lines are worked out in the replay, and TAG 2 in the start line comes from the
    // constructor. A box with band 5 shows as state 2 with value 180.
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
    // Reaching the end sends exactly one message, and it is empty when the file was whole and no
    // row was skipped.
    QCOMPARE(log.messages, QStringList{QString()}); // nothing to report
    QVERIFY(replay.isRunning());                    // the boxes keep their last state until Stop
    replay.stop();
    QVERIFY(!replay.isRunning());
    // Stopping after the end must not send the message a second time.
    QCOMPARE(log.messages.size(), 1);
}

void TestRecording::replaySkipsForeignReadersAndSaysWhereItStopped()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    QVERIFY(record(path));
    QByteArray bytes = readAll(path);
    // Keeps the bytes up to and including "sta", the first three letters of the stale row's event.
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
    // The second word is the slot, so this finds links, readings and boxes of slot 2. The start
    // line does not match, because its tag goes on after the 2.
    QCOMPARE(log.lines.filter(QRegularExpression(QStringLiteral("^\\w+ 2 "))).size(), 0);
    // The last whole row is a reading of slot 2, which is skipped, so the one before it is the
    // last to be shown.
    QCOMPARE(log.lines.last(), QStringLiteral("reading 1 0 7 1"));
    // Before the cut there are three link rows and three readings; the start row is not among the
    // six. Slot 2 owns one of each kind.
    QCOMPARE(replay.skippedRows(), 2);
    QCOMPARE(log.messages, QStringList{QStringLiteral(
                               "Replay of run.csv: The replay stopped: line 10 is cut short; everything "
                               "before it was played. 2 of 6 rows were skipped: their slot is not in this "
                               "layout, or its reader has another name.")});
    replay.stop();
    QCOMPARE(log.messages.size(), 1); // told once
}

// The tests need an event loop for timers and waiting but no window, so a core application is
// enough. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestRecording)
#include "tst_recording.moc"
