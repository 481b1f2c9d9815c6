// The unattended run as a user starts it: the program as a child process with no display, against
// the reader simulator, recorded, ended by SIGTERM or SIGKILL; and every way its start can fail.
#include "app/commandline.h"
#include "app/textwidth.h"
#include "monitor/colourscale.h"
#include "record/recordformat.h"
#include "record/replayindex.h"
#include "record/unattendedrun.h"
#include "session/runsession.h"
#include "simfixture.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>

using namespace recordtest;

namespace {

// The program with no display variables at all.
QProcessEnvironment noDisplay()
{
    // The child keeps the rest of the caller's environment, such as PATH and HOME, so only the
    // display settings differ from an ordinary start.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: a value set for the test run would otherwise reach the child and
    // give it a platform to open windows on.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// What a finished child left behind, with its two output streams kept apart so that a test can
// demand text on one and silence on the other.
struct Result
{
    // Stays -1 when the program crashed or was killed by a signal, so such an end never equals the
    // 0 or 2 a test expects.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the program to its end and blocks meanwhile, so it suits runs that stop by themselves: a
// failed start or one with --duration. Tests that must act during the run drive their own
// QProcess.
Result runApp(const QStringList &args)
{
    QProcess app;
    app.setProcessEnvironment(noDisplay());
    app.start(QStringLiteral(KORVI_APP_PATH), args);
    app.waitForFinished(20000);
    return {app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1, app.readAllStandardOutput(),
            app.readAllStandardError()};
}

// Gives the rows read before any failure together with the error, and leaves the judgement to the
// caller: a run ended by SIGTERM must have no error, a killed one may have a cut last line.
QList<korvi::RecordRow> readRecording(const QString &path, QString *error)
{
    QList<korvi::RecordRow> rows;
    korvi::RecordReader reader;
    if (!reader.open(path)) {
        *error = reader.error();
        return rows;
    }
    // The loop stops at an empty optional, which does not tell a good end from a failure, so the
    // error is asked for afterwards.
    while (const std::optional<korvi::RecordRow> row = reader.next())
        rows.append(*row);
    *error = reader.error();
    return rows;
}

// Tag 2010072910309777 is in neither tag list of the layout, so its readings must be recorded with
// box 0. The ports are not known from here: the test takes them from the simulator's READY line.
const char kScenario[] = R"({"seed": 3, "address": "127.0.0.1", "readers": [
  {"name": "Hall", "model": "QL", "tcp": 0, "tags": [
    {"id": "2010072910309001", "rate": 20, "walk": {"min": 90, "max": 230, "step": 9, "start": 150}},
    {"id": "2010072910309777", "rate": 5, "fixed": 60}]},
  {"name": "Garage", "model": "RM800", "tcp": 0, "flags": "0x0800", "tags": [
    {"id": "2010072910309002", "rate": 10, "walk": {"min": 100, "max": 200, "step": 5, "start": 120}}]},
  {"name": "Porch", "model": "QL", "tcp": 0, "faults": {"drop_every": 1.5}, "tags": [
    {"id": "2010072910309001", "rate": 10, "fixed": 200}]}
]})";

} // namespace

// Each test makes its own temporary folder and its own processes or session, so the tests share no
// state and can run alone or in any order.
class TestHeadless : public QObject
{
    Q_OBJECT
private slots:
    void recordedRunMatchesWhatTheReadersSent();
    void hardKillLeavesOnlyWholeRows();
    void recordingKeepsTagPositionsBesideTheReadings();
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once for
    // each row added here.
    void badStartsWriteNothing_data();
    void badStartsWriteNothing();
    void deletedRecordingFolderIsToldAndExitsOne();
    void summaryShowsAMissingTagAsMissingInAlignedColumns();
    void unattendedRunKeepsNoSignalHistory();
    void replayOfABadFileOnADesktopOpensTheWindow();
};

// Checks one run from three sides: the simulator's log of what it sent, the recording, and the
// summary on stdout. The log is the reference for the readings, and the recording is then the
// reference for the summary's figures.
void TestHeadless::recordedRunMatchesWhatTheReadersSent()
{
    QTemporaryDir dir;
    QFile scenario(dir.filePath(QStringLiteral("scenario.json")));
    QVERIFY(scenario.open(QIODevice::WriteOnly) && scenario.write(kScenario) > 0);
    // Closing flushes the text to disk before the simulator opens the file.
    scenario.close();
    Sim sim;
    QVERIFY(sim.start(dir, {QStringLiteral("--scenario"), scenario.fileName()}));
    // The simulator has three readers but the layout gets four: the third layout entry points at a
    // port where nothing listens.
    QCOMPARE(sim.ports.size(), 3);
    // Slot 3 refuses; slot 4 is dropped by its reader after 1.5 s.
    const QString layout = writeLayout(dir, QStringLiteral("site.ini"),
                                       {{QStringLiteral("Hall"), 1, sim.ports[0]},
                                        {QStringLiteral("Garage, east"), 2, sim.ports[1]},
                                        {QStringLiteral("Attic"), 1, refusingPort()},
                                        {QStringLiteral("Porch"), 1, sim.ports[2]}});
    const QString recording = dir.filePath(QStringLiteral("run.csv"));

    QProcess app;
    app.setProcessEnvironment(noDisplay());
    app.start(QStringLiteral(KORVI_APP_PATH), {"--headless", layout, "--record", recording});
    QVERIFY(app.waitForStarted());
    // Runs until every reader has reported and the porch reader has dropped; the rows are in the
    // file while the run goes on.
    auto seen = [&recording] {
        // Opened anew at each poll, so it sees what has been written since. A file that is not
        // there yet gives empty text, which counts as not seen rather than as a failure.
        QFile f(recording);
        const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // The last pattern is TAG 2 followed by its box number, so it also waits for a reading of
        // the garage reader that was matched to box 2.
        return text.contains(",Porch,") && text.contains(",link,closed,") && text.contains(",Hall,") &&
               text.contains("2010072910309002,2,");
    };
    QTRY_VERIFY_WITH_TIMEOUT(seen(), 20000);
    // Still running here proves that the rows just seen were written during the run and not at its
    // end.
    QCOMPARE(app.state(), QProcess::Running);
    // On Unix this sends SIGTERM. Unhandled, it would end the process as a crash, so the normal
    // exit with code 0 below shows that the program shuts down in order.
    app.terminate();
    QVERIFY(app.waitForFinished(10000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    const QString out = QString::fromUtf8(app.readAllStandardOutput());

    QString error;
    const QList<korvi::RecordRow> rows = readRecording(recording, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(rows.size() > 20);
    // The run's start and stop rows must enclose all others; the start row carries TAG 1 in its
    // tag column.
    QCOMPARE(rows.first().event, korvi::RecordRow::Event::Run);
    QCOMPARE(rows.first().tag, QString::fromLatin1(kTag1));
    QCOMPARE(rows.last().event, korvi::RecordRow::Event::Run);
    QCOMPARE(rows.last().state, QStringLiteral("stop"));

    // Every reading, per reader, is what the simulator sent, in order, with the right box.
    sim.stop();
    // The simulator has been stopped by now, which is what makes its log complete; read earlier,
    // it could lack reports that the recording already holds.
    const QHash<int, QList<QPair<QByteArray, int>>> sent = sim.sent();
    // Indexed by layout slot, giving the simulator's reader number. Slots count from 1, so entry 0
    // is filler; slot 3 has no simulated reader, so slot 4 maps to reader 3.
    const QList<int> simReaderOfSlot{0, 1, 2, 0, 3};
    QHash<int, QList<korvi::RecordRow>> readings;
    QHash<int, QStringList> links;
    for (const korvi::RecordRow &row : rows) {
        if (row.event == korvi::RecordRow::Event::Reading)
            readings[row.slot].append(row);
        else if (row.event == korvi::RecordRow::Event::Link)
            links[row.slot].append(row.state);
    }
    for (int slot : {1, 2, 4}) {
        const QList<QPair<QByteArray, int>> &s = sent[simReaderOfSlot[slot]];
        const QList<korvi::RecordRow> &r = readings[slot];
        // The recording may be shorter than the log, since reports can still be under way when the
        // program ends. It may not be longer, and what it has must match the log from the first
        // entry on.
        QVERIFY2(!r.isEmpty() && r.size() <= s.size(), qPrintable(QString::number(slot)));
        for (int i = 0; i < r.size(); ++i) {
            QCOMPARE(r[i].tag.toLatin1(), s[i].first);
            QCOMPARE(r[i].value, s[i].second);
            // The expected box follows from the tag alone: 1 for TAG 1, 2 for TAG 2, and 0 for a
            // tag in neither list, such as the hall reader's second one.
            QCOMPARE(r[i].box, s[i].first == kTag1 ? 1 : s[i].first == kTag2 ? 2 : 0);
            // Bands are recorded from 1 while signalBandIndex counts from 0, so index 0 is
            // recorded as band 1.
            QCOMPARE(r[i].band, korvi::signalBandIndex(r[i].value) + 1);
        }
    }
    QCOMPARE(rows[1].reader, QStringLiteral("Hall"));
    // The comma in this name would split the row into one field too many if the recording did not
    // protect it.
    QCOMPARE(readings[2].first().reader, QStringLiteral("Garage, east"));
    QCOMPARE(readings[2].first().model, QStringLiteral("RM800"));
    // The lists are compared whole, so a second attempt after the refusal, or after the drop in
    // slot 4, would add entries and fail the test.
    QCOMPARE(links[3], (QStringList{"connecting", "refused"}));
    QCOMPARE(links[4], (QStringList{"connecting", "connected", "closed"}));
    QCOMPARE(links[1], (QStringList{"connecting", "connected"}));

    // The summary table on stdout agrees with the file.
    for (int slot : {1, 2, 3, 4}) {
        // The multiline option lets ^ and $ match at each line of the output. The two spaces after
        // the number keep slot 1 from matching a number that only begins with 1.
        const QRegularExpression line(QStringLiteral("^\\s*%1  .*$").arg(slot),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        // Columns are at least two spaces apart, so a name with a single space in it, such as
        // "Garage, east", stays one cell.
        const QStringList cells =
            m.captured(0).split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts);
        // Five cells describe the reader and five follow for each of the two boxes: 5 + 2 * 5 =
        // 15.
        QCOMPARE(cells.size(), 15);
        const QList<korvi::RecordRow> &r = readings[slot];
        QCOMPARE(cells[3], slot == 3   ? QStringLiteral("refused")
                           : slot == 4 ? QStringLiteral("closed")
                                       : QStringLiteral("connected"));
        // This column counts all readings of the reader, including those with box 0, so it can
        // exceed the number of values in the two boxes together.
        QCOMPARE(cells[4].toInt(), r.size());
        for (int box : {1, 2}) {
            QList<int> values;
            for (const korvi::RecordRow &row : r) {
                if (row.box == box)
                    values.append(row.value);
            }
            // Box 1 has cells 5 to 9 and box 2 has cells 10 to 14. The first four are last, min,
            // median and max; the fifth is the share of time without a value and is left out here.
            const QStringList figures = cells.mid(5 + 5 * (box - 1), 4);
            if (values.isEmpty()) {
                QCOMPARE(figures, (QStringList{"-", "-", "-", "-"}));
                continue;
            }
            // Taken before the sort, which destroys the order of arrival.
            const int last = values.last();
            std::sort(values.begin(), values.end());
            // With an even number of values the median is the lower of the middle two: for 4
            // values the index is (4 - 1) / 2 = 1, for 5 it is 2.
            QCOMPARE(figures, (QStringList{QString::number(last), QString::number(values.first()),
                                           QString::number(values[(values.size() - 1) / 2]),
                                           QString::number(values.last())}));
        }
    }
    QVERIFY(out.contains(QStringLiteral("100.0%"))); // the refusing reader's boxes stayed white
}

// The recording is then read twice, once with the position rows and once as a replay does, and the
// row counts of the two are compared.
void TestHeadless::recordingKeepsTagPositionsBesideTheReadings()
{
    // Four readers round a square (markers' centres at 100 and 400 pixels) hear TAG 1 alike: it
    // is at the square's centre. No reader hears TAG 2.
    QTemporaryDir dir;
    Sim sim;
    // One description serves all four readers. Equal signals are what places the tag at the
    // centre, so a reader that differed would move the expected point.
    const QString alike = QStringLiteral("model=QL,tcp=0,tag=%1:150:10").arg(QString::fromLatin1(kTag1));
    QVERIFY(sim.start(dir, {"--reader", alike, "--reader", alike, "--reader", alike, "--reader", alike}));
    QCOMPARE(sim.ports.size(), 4);
    // Written by hand because writeLayout sets its own marker places and has no section for the
    // scale.
    QByteArray ini = "[KORVI]\nPixelsPerMetre=30\n";
    // These are the markers' left and top edges. The centres lie 16 pixels further on: 84 + 16 =
    // 100 and 384 + 16 = 400, which puts the middle of the square at 250.
    const QPoint corners[] = {{84, 84}, {384, 84}, {84, 384}, {384, 384}};
    for (int i = 0; i < 4; ++i)
        ini += QStringLiteral("[KORVI00%1]\nName=R%1\nCommunication=127.0.0.1:%2\nTop=%3\nLeft=%4\nType=1\n")
                   .arg(i + 1)
                   .arg(sim.ports[i])
                   .arg(corners[i].y())
                   .arg(corners[i].x())
                   .toUtf8();
    ini += "[TAG01]\n01=" + kTag1 + "\n[TAG02]\n01=" + kTag2 + "\n";
    const QString layout = dir.filePath(QStringLiteral("square.ini"));
    QFile layoutFile(layout);
    QVERIFY(layoutFile.open(QIODevice::WriteOnly) && layoutFile.write(ini) == ini.size());
    layoutFile.close();
    const QString recording = dir.filePath(QStringLiteral("run.csv"));
    QProcess app;
    app.setProcessEnvironment(noDisplay());
    app.start(QStringLiteral(KORVI_APP_PATH), {"--headless", layout, "--record", recording, "--locate-tags"});
    QVERIFY(app.waitForStarted());
    auto seen = [&recording] {
        QFile f(recording);
        const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // Waits for both kinds of position row, one with coordinates and one with the reason why
        // there are none, so that the loop below has both to check.
        return text.contains(",position,x=") && text.contains(",position,not heard by any reader," + kTag2 + ",2,");
    };
    QTRY_VERIFY_WITH_TIMEOUT(seen(), 20000);
    app.terminate();
    QVERIFY(app.waitForFinished(10000));
    QCOMPARE(app.exitCode(), 0);

    korvi::RecordReader reader;
    // Position rows are given only when asked for; without this call next() passes over them, as
    // the replay part below relies on.
    reader.setReadsPositions(true);
    QVERIFY(reader.open(recording));
    QList<korvi::RecordRow> positions;
    qint64 lastElapsed = 0, rows = 0;
    bool stopped = false;
    while (const std::optional<korvi::RecordRow> row = reader.next()) {
        ++rows;
        // Position rows are mixed in with the others, so the times may repeat but must never go
        // back.
        QVERIFY(row->elapsedMs >= lastElapsed);
        lastElapsed = row->elapsedMs;
        if (row->event == korvi::RecordRow::Event::Position) {
            // The count already includes this row, so above 1 means that it is not the first. The
            // flag is updated only after this check, once the stop row itself has been seen.
            QVERIFY(!stopped && rows > 1); // between the run's start and stop
            positions.append(*row);
        }
        stopped = stopped || (row->event == korvi::RecordRow::Event::Run && row->state == u"stop");
    }
    QVERIFY(reader.error().isEmpty());
    QCOMPARE(reader.badRows(), 0);
    // Overwritten by each later row for TAG 1, because early positions may rest on fewer than four
    // readers.
    std::optional<korvi::RecordRow> last1;
    for (const korvi::RecordRow &p : std::as_const(positions)) {
        if (p.tag == QString::fromLatin1(kTag1)) {
            QCOMPARE(p.box, 1);
            QVERIFY(p.position.located && p.position.radius > 0);
            last1 = p;
        } else {
            QCOMPARE(p.tag, QString::fromLatin1(kTag2));
            QCOMPARE(p.box, 2);
            QVERIFY(!p.position.located);
            QCOMPARE(p.position.reason, QStringLiteral("not heard by any reader"));
        }
    }
    // Once all four have been heard: the centre.
    QVERIFY(last1);
    // Allows 3 pixels either way on each axis, so x and y may each lie from 247 to 253.
    QVERIFY2(std::abs(last1->position.x - 250) <= 3 && std::abs(last1->position.y - 250) <= 3,
             qPrintable(last1->state));
    QCOMPARE(last1->position.readers, 4);

    // A replay reads the readings alone: it works the positions out again, so the rows neither
    // play nor count as rows it could not read.
    korvi::RecordReader replay;
    QVERIFY(replay.open(recording));
    qint64 played = 0;
    while (const std::optional<korvi::RecordRow> row = replay.next()) {
        QVERIFY(row->event != korvi::RecordRow::Event::Position);
        ++played;
    }
    // Exactly the position rows are missing: of 100 rows with 30 positions, 70 would play.
    QCOMPARE(played, rows - positions.size());
    QCOMPARE(replay.badRows(), 0);
    QString error;
    // The index reads the file on its own path, so it has to pass over position rows without
    // counting them as bad as well.
    const std::unique_ptr<korvi::ReplayIndex> index = korvi::ReplayIndex::build(recording, {}, &error);
    QVERIFY2(index, qPrintable(error));
    QCOMPARE(index->badRows(), 0);
}

// Kills the program while it is writing, then shows that what reached the file still reads as
// whole rows.
void TestHeadless::hardKillLeavesOnlyWholeRows()
{
    QTemporaryDir dir;
    Sim sim;
    QVERIFY(sim.start(dir, {"--reader", "model=QL,tcp=0,tag=2010072910309001:100-200:200", "--reader",
                            "model=RM800,tcp=0,tag=2010072910309002:150:200"}));
    const QString layout =
        writeLayout(dir, QStringLiteral("site.ini"),
                    {{QStringLiteral("Hall"), 1, sim.ports[0]}, {QStringLiteral("Garage"), 2, sim.ports[1]}});
    const QString recording = dir.filePath(QStringLiteral("run.csv"));
    QProcess app;
    app.setProcessEnvironment(noDisplay());
    // The duration is far longer than the wait below, so it is the kill that ends the run and not
    // the time limit.
    app.start(QStringLiteral(KORVI_APP_PATH),
              {"--headless", layout, "--record", recording, "--duration", "60"});
    QVERIFY(app.waitForStarted());
    // Rows reach the file while the run goes on.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(recording).size() > 20000, 15000);
    // SIGKILL cannot be caught, so the program gets no chance to write a stop row or flush what it
    // still holds.
    app.kill();
    QVERIFY(app.waitForFinished(5000));

    QString error;
    const QList<korvi::RecordRow> rows = readRecording(recording, &error);
    // The file had over 20000 bytes before the kill, which is more than 100 rows as long as a row
    // averages under 200 bytes.
    QVERIFY(rows.size() > 100);
    // Every row read is whole; a cut last line is reported, never taken for data.
    QVERIFY2(error.isEmpty() || error.endsWith(QStringLiteral("is cut short")), qPrintable(error));
    // No stop row at the end confirms that the program was really cut off and did not finish in
    // order.
    QVERIFY(rows.last().event != korvi::RecordRow::Event::Run);
}

// Each row has one cause of failure and a piece of the message it must give. "DIR/" stands in for
// the temporary folder, which exists only once the test function runs; it is replaced in both
// columns there.
void TestHeadless::badStartsWriteNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString d = QStringLiteral("DIR/");
    QTest::newRow("missing layout") << QStringList{"--headless", d + "nothere.ini", "--record", d + "run.csv"}
                                    << "cannot read the layout DIR/nothere.ini: no such file";
    // Only the start of the message is given, which is enough because the test looks for the text
    // anywhere in stderr.
    QTest::newRow("layout is a folder") << QStringList{"--headless", d + "sub", "--record", d + "run.csv"}
                                        << "cannot read the layout DIR/sub";
    QTest::newRow("no readers") << QStringList{"--headless", d + "empty.ini", "--record", d + "run.csv"}
                                << "the layout DIR/empty.ini has no readers";
    QTest::newRow("no TAG 1")
        << QStringList{"--headless", d + "notags.ini", "--record", d + "run.csv"}
        << "no TAG 1: the layout DIR/notags.ini has no TAG 1 list; give one with --tag1 ID";
    QTest::newRow("blank --tag1") << QStringList{"--headless", d + "site.ini", "--tag1",
                                                 " ",          "--record",     d + "run.csv"}
                                  << "--tag1 is empty";
    QTest::newRow("bad duration") << QStringList{"--headless", d + "site.ini", "--duration",
                                                 "ten",        "--record",     d + "run.csv"}
                                  << "--duration needs a number of seconds above 0, not \"ten\"";
    QTest::newRow("no layout") << QStringList{"--headless", "--record", d + "run.csv"}
                               << "--headless needs a layout file";
    QTest::newRow("unknown option") << QStringList{"--headless", d + "site.ini", "--colour", "red"}
                                    << "Unknown option 'colour'.";
    QTest::newRow("window option") << QStringList{"--headless", d + "site.ini", "--record-dir", d}
                                   << "--record-dir is for the window";
    QTest::newRow("record folder missing")
        << QStringList{"--headless", d + "site.ini", "--record", d + "gone/run.csv"}
        << "cannot create the recording DIR/gone/run.csv: No such file or directory";
    // The replay rows have no --headless, so they ask for a window. With no display they must
    // still end like the others, with a line on stderr and exit code 2.
    QTest::newRow("replay of a missing file")
        << QStringList{"--replay", d + "none.csv", d + "site.ini"} << "cannot read DIR/none.csv";
    // The layout file is passed as the recording too: it exists and can be read, so its content is
    // the only thing wrong.
    QTest::newRow("replay of a layout") << QStringList{"--replay", d + "site.ini", d + "site.ini"}
                                        << "DIR/site.ini is not a recording of this tool";
    // old.csv holds no recording either, yet the message asked for is the one about the speed.
    QTest::newRow("replay speed") << QStringList{"--replay", d + "old.csv", d + "site.ini", "--speed", "0"}
                                  << "--speed needs a factor from 0.01 to 1000, not \"0\"";
    QTest::newRow("record folder for the window")
        << QStringList{"--record-dir", d + "gone", d + "site.ini"}
        << "--record-dir DIR/gone is not a folder this program can write into";
    QTest::newRow("record file exists")
        << QStringList{"--headless", d + "site.ini", "--record", d + "old.csv"}
        << "cannot create the recording DIR/old.csv: the file already exists";
}

void TestHeadless::badStartsWriteNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    QVERIFY(QDir(d).mkdir(QStringLiteral("sub")));
    writeLayout(dir, QStringLiteral("site.ini"), {{QStringLiteral("Hall"), 1, refusingPort()}});
    // The empty last argument replaces the default tag lists, leaving a layout whose only lack is
    // its tags.
    writeLayout(dir, QStringLiteral("notags.ini"), {{QStringLiteral("Hall"), 1, refusingPort()}}, "");
    // The reverse case: the default tag lists are there but no reader is.
    writeLayout(dir, QStringLiteral("empty.ini"), {});
    QFile old(d + QStringLiteral("old.csv"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("keep me\n") == 8);
    old.close();
    // Taken after the last file is prepared and before the program starts, so any difference later
    // is the program's doing.
    const QStringList before = QDir(d).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    for (QString &a : args)
        a.replace(QStringLiteral("DIR/"), d);
    const Result r = runApp(args);
    // Code 2 means that the run never started; a run that started but lost its recording ends with
    // 1.
    QCOMPARE(r.exitCode, 2);
    // replace() changes the fetched local copy and returns it, so the message names the real
    // folder by the time it is compared.
    QVERIFY2(QString::fromUtf8(r.err).contains(message.replace(QStringLiteral("DIR/"), d)),
             r.err.constData());
    // A failed start speaks on stderr alone, so a script that reads the summary from stdout gets
    // nothing it could mistake for one.
    QVERIFY(r.out.isEmpty());
    // Nothing written: no new file, and the old recording untouched.
    QCOMPARE(QDir(d).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("keep me\n"));
}

void TestHeadless::deletedRecordingFolderIsToldAndExitsOne()
{
    QTemporaryDir dir;
    Sim sim;
    QVERIFY(sim.start(dir, {"--reader", "model=QL,tcp=0,tag=2010072910309001:100-200:20"}));
    const QString layout =
        writeLayout(dir, QStringLiteral("site.ini"), {{QStringLiteral("Hall"), 1, sim.ports[0]}});
    // A folder of its own, so that deleting it takes away the recording but neither the layout nor
    // the simulator's log.
    const QString folder = dir.filePath(QStringLiteral("night"));
    QVERIFY(QDir().mkpath(folder));
    const QString recording = folder + QStringLiteral("/run.csv");
    QProcess app;
    app.setProcessEnvironment(noDisplay());
    app.start(QStringLiteral(KORVI_APP_PATH), {"--headless", layout, "--record", recording});
    QVERIFY(app.waitForStarted());
    auto rows = [&recording] {
        QFile f(recording);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(rows().contains(",reading,"), 15000);
    // On Unix a deleted file that is still open goes on accepting writes, so a write error alone
    // would not reveal the loss.
    QVERIFY(QDir(folder).removeRecursively());

    QByteArray err;
    // The whole line with its line end, so that the count further down finds complete messages
    // only.
    const QByteArray told =
        "korvi-signal-test: Recording stopped: " + recording.toUtf8() +
        " could not be written (it is no longer there: the file or its folder was deleted "
        "or moved). The run goes on without recording.\n";
    // Each read empties the process's buffer and may bring only part of the line, so the pieces
    // are gathered in err.
    QTRY_VERIFY_WITH_TIMEOUT((err += app.readAllStandardError()).contains(told), 5000);
    QCOMPARE(app.state(), QProcess::Running); // the run goes on, its summary still comes
    // Leaves time for a repeated message to appear; the count of exactly one below depends on this
    // wait.
    QTest::qWait(1200);
    app.terminate();
    QVERIFY(app.waitForFinished(10000));
    err += app.readAllStandardError();
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    // The exit was orderly, but the code tells the caller that the recording is not complete.
    QCOMPARE(app.exitCode(), 1);
    QCOMPARE(err.count(told), 1);
    QVERIFY(app.readAllStandardOutput().contains("Run of "));
    // The program must not create the folder again in order to go on recording.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestHeadless::summaryShowsAMissingTagAsMissingInAlignedColumns()
{
    QTemporaryDir dir;
    Sim sim;
    QVERIFY(sim.start(dir, {"--reader", "model=QL,tcp=0,tag=2010072910309001:150:20"}));
    // A wide name, a name with a tab, and a reader that refuses.
    const QString layout = writeLayout(
        dir, QStringLiteral("site.ini"),
        {{QStringLiteral("車庫東側"), 1, sim.ports[0]}, {QStringLiteral("Hall\tEast"), 1, refusingPort()}});
    // TAG 1 is a tag no reader has: the reporting reader's boxes are grey all run.
    const Result r = runApp({"--headless", layout, "--tag1", "9999999999999999", "--duration", "3"});
    QCOMPARE(r.exitCode, 0);
    const QString out = QString::fromUtf8(r.out);
    // Drops the line above the table, leaving the header and one line for each of the two readers.
    QStringList table = out.split(u'\n', Qt::SkipEmptyParts).mid(1);
    QCOMPARE(table.size(), 3);
    QVERIFY2(
        table[0].endsWith(QStringLiteral("T1 no value  T2 last  T2 min  T2 median  T2 max  T2 no value")),
        qPrintable(table[0]));
    const QStringList cells =
        table[1].split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts);
    QCOMPARE(cells.size(), 15);
    QCOMPARE(cells[1], QStringLiteral("車庫東側"));
    // The simulated tag is TAG 1 in the layout, but --tag1 takes the place of that list, so its
    // reports count here without giving box 1 a value.
    QVERIFY(cells[4].toInt() > 0); // it reported, only never the tag
    // Cell 9 is the last of box 1's five and cell 14 the last of box 2's. Neither box had a value
    // at any time, so both show the full share.
    QCOMPARE(cells[9], QStringLiteral("100.0%"));
    QCOMPARE(cells[14], QStringLiteral("100.0%"));
    // Every line ends in the same character cell: wide characters count two, a tab one space.
    QVERIFY(!out.contains(u'\t'));
    QVERIFY(table[2].contains(QStringLiteral("Hall East")));
    // Compared in character cells and not in string length: the four wide characters of the first
    // name take 8 cells, so lines of equal width differ in length.
    for (const QString &line : table)
        QVERIFY2(korvi::displayCells(line) == korvi::displayCells(table[0]), qPrintable(out));
}

// Runs inside the test process, unlike the other tests, because the trace it looks at cannot be
// seen from outside.
void TestHeadless::unattendedRunKeepsNoSignalHistory()
{
    // No window shows the history of an unattended run: keeping it grew the run's memory by about
    // 6 MB per 100 reporting boxes through its first hour. The boxes' state is still followed.
    QTemporaryDir dir;
    Sim sim;
    QVERIFY(sim.start(dir, {"--reader", "model=QL,tcp=0,tag=2010072910309001:150:50"}));
    korvi::CommandLine options;
    options.action = korvi::CommandLine::Action::Headless;
    options.layout = writeLayout(dir, QStringLiteral("site.ini"), {{QStringLiteral("Hall"), 1, sim.ports[0]}});
    // Takes both the output and the error text of the run. The run keeps using this stream, so it
    // is closed only after finish() has returned.
    std::FILE *quiet = std::fopen("/dev/null", "w");
    korvi::RunSession session;
    korvi::UnattendedRun run(options, session, quiet, quiet);
    QString error;
    QVERIFY2(run.prepare(&error), qPrintable(error));
    run.start();
    // Looks the box up afresh at each call and gives null while the trace has no device 1 yet, so
    // it can be polled from the start. Index 0 is box 1.
    const auto box = [&]() -> const korvi::RunTrace::Box * {
        const korvi::RunTrace::Device *device = session.trace().device(1);
        return device ? &device->boxes[0] : nullptr;
    };
    // Twenty reports are enough for a kept history to have entries; without this wait an empty
    // history would prove nothing. The Band state shows that the box itself is followed.
    QTRY_VERIFY_WITH_TIMEOUT(box() && box()->state == korvi::BoxState::Band && session.summary().totalReports() >= 20,
                             20000);
    run.finish();
    std::fclose(quiet);
    QVERIFY(box()->history.empty());
}

void TestHeadless::replayOfABadFileOnADesktopOpensTheWindow()
{
    // Started from a desktop (a display is there): the window opens and says it in a box, and
    // the terminal still gets the line. Without a display it stays exit code 2 (see above).
    QTemporaryDir dir;
    const QString layout =
        writeLayout(dir, QStringLiteral("site.ini"), {{QStringLiteral("Hall"), 1, refusingPort()}});
    QProcess app;
    QProcessEnvironment env = noDisplay();
    // Qt's offscreen platform lets windows open without a real display, so the program takes the
    // desktop path on a machine that has none.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    // The same file serves as recording and as layout. It is a good layout, so the recording is
    // the only thing to complain about.
    app.start(QStringLiteral(KORVI_APP_PATH), {"--replay", layout, layout});
    QVERIFY(app.waitForStarted());
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += app.readAllStandardError()).contains("is not a recording of this tool"),
                             10000);
    // False means that the process was still running after 1.5 s, which is the sign here that it
    // did not exit with an error code.
    QVERIFY(!app.waitForFinished(1500)); // the window is open
    // Nobody is there to close the window, so the test ends the process and then waits, to avoid
    // destroying a QProcess that still runs.
    app.kill();
    app.waitForFinished(5000);
}

// Gives the test an event loop without a GUI application, so it needs no display itself; the QTRY
// waits and the run inside this process depend on that loop.
QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
