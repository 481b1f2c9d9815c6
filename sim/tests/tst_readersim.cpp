// korvi-reader-sim as a process: its links, start commands, reports, faults and shutdown.

#include "reportframes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace korvi::sim;

namespace {

// The simulator process; stopped with SIGTERM when the test ends.
class Sim
{
public:
    // Does nothing after terminate() or a failed start that ended the process, because the state
    // is then NotRunning. Otherwise it gives the simulator five seconds to leave by itself, so
    // that it can still remove its COM links, and kills it after that.
    ~Sim()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(5000))
                m_process.kill();
        }
    }

    // Starts it and waits for the READY line; links() then holds one entry per reader.
    bool start(const QStringList &args, const QString &serialDir = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The environment is copied from the shell that runs the test, so a KORVI_SERIAL_DIR set
        // there must be taken out, or a test that passes no directory would use it.
        if (serialDir.isEmpty())
            env.remove("KORVI_SERIAL_DIR");
        else
            env.insert("KORVI_SERIAL_DIR", serialDir);
        m_process.setProcessEnvironment(env);
        m_process.start(KORVI_SIM_PATH, args);
        if (!m_process.waitForStarted())
            return false;
        QByteArray out;
        // The READY line can arrive in several pieces, so output is collected until a newline is
        // in it. The ten seconds apply to each wait and not to the whole start; the wait also ends
        // early when the process exits, which is how a refused start gets here.
        while (!out.contains('\n')) {
            if (!m_process.waitForReadyRead(10000)) {
                // Filled on this path alone, so errors() stays empty when the process could not be
                // started or when its first line was not READY.
                m_errors = m_process.readAllStandardError();
                qWarning().noquote() << "no READY line; stderr:" << m_errors;
                return false;
            }
            out += m_process.readAllStandardOutput();
        }
        const QList<QByteArray> words = out.left(out.indexOf('\n')).split(' ');
        if (words.value(0) != "READY")
            return false;
        for (const QByteArray &w : words.mid(1))
            m_links.append(QString::fromLocal8Bit(w));
        return true;
    }

    QStringList links() const { return m_links; }
    quint16 tcpPort(int reader) const { return quint16(m_links.value(reader).section(':', 2).toUInt()); }

    // Returns the exit code, or -1 on a timeout or when the process did not exit normally. Death
    // by an unhandled SIGTERM is no normal exit, so a result of 0 shows that the simulator caught
    // the signal and shut itself down.
    int terminate()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(10000) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

    QProcess &process() { return m_process; }
    // What it wrote to stderr when it failed to start.
    QByteArray errors() const { return m_errors; }

private:
    QProcess m_process;
    QByteArray m_errors;
    QStringList m_links;
};

// Cuts the complete frames off the front of the stream; bytes outside frames count as junk.
QList<QByteArray> takeFrames(QByteArray &stream, ReaderModel model, qsizetype *junk = nullptr)
{
    // Works in place: each round drops the bytes before the next start byte, then cuts one frame.
    // An incomplete frame stays at the front of `stream` for the next call, which is what lets
    // frames split over several reads come out whole.
    QList<QByteArray> frames;
    const char startByte = model == ReaderModel::QL ? '\x02' : '\x06';
    for (;;) {
        const qsizetype at = stream.indexOf(startByte);
        // Without a start byte the whole buffer is junk. It is removed as it is counted, so a
        // later call does not count it again.
        const qsizetype skipped = at < 0 ? stream.size() : at;
        if (junk)
            *junk += skipped;
        stream.remove(0, skipped);
        qsizetype size = -1;
        if (model == ReaderModel::QL) {
            // The junk is already gone here, so a carriage return inside it cannot be mistaken for
            // the end of a frame.
            const qsizetype cr = stream.indexOf('\r');
            size = cr < 0 ? -1 : cr + 1;
        } else if (stream.size() >= 3) {
            // Bytes 1 and 2 hold the length of what follows the three header bytes, high byte
            // first: 06 00 15 means 21 more bytes, 24 in all. The casts keep a byte of 0x80 or
            // more from turning negative where char is signed.
            size = (quint8(stream[1]) << 8 | quint8(stream[2])) + 3;
            if (stream.size() < size)
                size = -1;
        }
        // Also ends the loop when the buffer is empty, since neither model finds a size then.
        if (size < 0)
            return frames;
        frames.append(stream.left(size));
        stream.remove(0, size);
    }
}

// Collects the frames a reader sends over one link.
struct Receiver
{
    Receiver(QIODevice *d, ReaderModel m) : device(d), model(m) {}

    QIODevice *device;
    ReaderModel model;
    QByteArray stream;
    QList<QByteArray> frames;
    qsizetype junk = 0;

    // Does not wait: it takes what has arrived and returns the number of frames since the start,
    // not the number of new ones. That makes it fit for QTRY_VERIFY, which calls it again and
    // again while events are processed.
    qsizetype pump()
    {
        stream += device->readAll();
        frames += takeFrames(stream, model, &junk);
        return frames.size();
    }
};

// Returns the path, or an empty string if the file could not be written. The QFile closes on
// return, so the content is on disk before a test starts the simulator with it.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

bool connectTo(QTcpSocket &socket, quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5000);
}

// The last three bytes of a QL frame are two hex digits and the carriage return, so a frame ending
// in "B4\r" gives 180. Counting from the end makes this work with and without the "T" that layout
// B puts before the tag ID.
int qlValue(const QByteArray &frame)
{
    return frame.mid(frame.size() - 3, 2).toInt(nullptr, 16);
}

// QDir::System is needed to list symbolic links whose target is gone; without it a COM link left
// behind after its terminal closed would go unnoticed.
QStringList entries(const QTemporaryDir &dir)
{
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each test starts its own simulator process and talks to it over its links, so tests share no
// state. TCP port 0 lets the system pick a free port, which the test then learns from the READY
// line.
class TestReaderSim : public QObject
{
    Q_OBJECT

private slots:
    void tcpReportsOnlyAfterStartCommand();
    void rm800OverSerialLinkSurvivesReopen();
    void sigtermRemovesOnlyItsLinks();
    void refusesToReplaceAFile();
    void faultsKeepFramesIntact_data();
    void faultsKeepFramesIntact();
    void dropFaultClosesConnection();
    void signalSequenceMatchesReportLog();
    void tagBehaviours();
    void walkerBehindAWallLogsItsNoiseFreeValue();
    void scenarioErrors_data();
    void scenarioErrors();
};

void TestReaderSim::tcpReportsOnlyAfterStartCommand()
{
    QTemporaryDir dir;
    const QString scenario = writeFile(dir, "s.json", R"({"readers": [
        {"model": "QL", "tcp": 0, "layout": "B",
         "tags": [{"id": "2010072910309001", "rate": 200, "fixed": 180}]}]})");
    Sim sim;
    QVERIFY(sim.start({"--scenario", scenario}));
    QVERIFY(sim.links().value(0).startsWith("tcp:127.0.0.1:"));

    // Two receivers on the same reader; only the one that sent a start command gets reports.
    QTcpSocket idle, started;
    QVERIFY(connectTo(idle, sim.tcpPort(0)));
    QVERIFY(connectTo(started, sim.tcpPort(0)));
    // The literal is in two parts because a hex escape takes in all hex digits that follow;
    // written as one, "A273" would become part of the \x01.
    idle.write("\x01"
               "A273\r"); // wrong check digits: not a command
    started.write(qlCommand("A2"));
    Receiver a{&started, ReaderModel::QL}, b{&idle, ReaderModel::QL};
    QTRY_VERIFY(a.pump() >= 20);
    for (const QByteArray &frame : a.frames)
        QCOMPARE(frame, QByteArray("\x02R001T2010072910309001B4\r"));
    QCOMPARE(a.junk, 0);
    // The 20 frames seen on the other connection are the clock here: reports were flowing all that
    // time, so silence on this one is not just a matter of reading too early.
    QCOMPARE(b.pump(), 0);
    QVERIFY(b.stream.isEmpty());

    // The refused command must not leave the session stuck: a correct one on the same connection
    // still starts the reports.
    idle.write(qlCommand("A2"));
    QTRY_VERIFY(b.pump() >= 5);

    // A new connection is a new session: silent until its own start command.
    started.disconnectFromHost();
    QTcpSocket fresh;
    QVERIFY(connectTo(fresh, sim.tcpPort(0)));
    Receiver c{&fresh, ReaderModel::QL};
    // The idle receiver, now started, serves as the clock: 20 more of its frames at 200 reports/s
    // are about 0.1 s in which the new connection must stay silent.
    const qsizetype seen = b.pump();
    QTRY_VERIFY(b.pump() >= seen + 20);
    QCOMPARE(c.pump(), 0);
    QVERIFY(c.stream.isEmpty());
    fresh.write(qlCommand("A2"));
    QTRY_VERIFY(c.pump() >= 5);
}

void TestReaderSim::rm800OverSerialLinkSurvivesReopen()
{
    QTemporaryDir dir;
    const QString scenario = writeFile(dir, "s.json", R"({"readers": [
        {"model": "RM800", "com": 7301, "flags": "0x0800",
         "tags": [{"id": "2010072910309001", "rate": 100, "fixed": 200}]}]})");
    const QString serialDir = dir.filePath("ports");
    Sim sim;
    QVERIFY(sim.start({"--scenario", scenario}, serialDir));
    const QString link = serialDir + "/COM7301";
    QCOMPARE(sim.links(), QStringList{"com:" + link});
    QVERIFY(QFileInfo(link).isSymLink());

    // Length 0x15 = 21 covers the two flag bytes, ten zero bytes, the eight bytes of the tag ID
    // and the value, 200 = 0xC8.
    const QByteArray expected = QByteArray::fromHex("060015"
                                                    "0800"
                                                    "00000000000000000000"
                                                    "2010072910309001"
                                                    "C8");
    // The receiver closes the port and opens it again, as the tool does between runs.
    for (int round = 0; round < 2; ++round) {
        QSerialPort port(link);
        port.setBaudRate(115200);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write(rm800StartCommand());
        // A new receiver in each round starts with an empty buffer, so the junk check below also
        // shows that the second round begins on a frame boundary, with no rest of a frame from the
        // first.
        Receiver r{&port, ReaderModel::RM800};
        QTRY_VERIFY(r.pump() >= 3);
        for (const QByteArray &frame : r.frames)
            QCOMPARE(frame.toHex(), expected.toHex());
        QCOMPARE(r.junk, 0);
        port.close();
    }
}

void TestReaderSim::sigtermRemovesOnlyItsLinks()
{
    QTemporaryDir dir;
    writeFile(dir, "notes.txt", "not ours");
    // A link left behind by an earlier run is replaced, and then removed like the others.
    QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("COM7302")));
    const QString scenario = writeFile(dir, "s.json", R"({"readers": [
        {"model": "RM800", "com": 7302},
        {"model": "QL", "com": 7303},
        {"model": "QL", "tcp": 0, "offline": true}]})");
    const QString readyFile = dir.filePath("ready");
    Sim sim;
    QVERIFY(sim.start({"--scenario", scenario, "--ready-file", readyFile}, dir.path()));
    QCOMPARE(sim.links().value(2), "off");
    QVERIFY(QFileInfo(dir.filePath("COM7302")).symLinkTarget().startsWith("/dev/pts/"));
    QVERIFY(QFileInfo(dir.filePath("COM7303")).symLinkTarget().startsWith("/dev/pts/"));
    QFile ready(readyFile);
    QVERIFY(ready.open(QIODevice::ReadOnly));
    // The ready file must carry the same line as standard output, including "off" for the offline
    // reader.
    QCOMPARE(ready.readAll().trimmed(), "READY " + sim.links().join(' ').toLocal8Bit());

    QCOMPARE(sim.terminate(), 0);
    // The ready file was written into this directory too, so its absence from the list shows that
    // the simulator removes it along with both links.
    QCOMPARE(entries(dir), (QStringList{"notes.txt", "s.json"}));
}

void TestReaderSim::refusesToReplaceAFile()
{
    QTemporaryDir dir;
    writeFile(dir, "COM7304", "keep me");
    // The order matters: the link for COM7305 is due before COM7304 fails, so the test can check
    // that a failed start takes back what it had made.
    const QString scenario = writeFile(dir, "s.json", R"({"readers": [
        {"model": "QL", "com": 7305},
        {"model": "RM800", "com": 7304}]})");
    Sim sim;
    QVERIFY(!sim.start({"--scenario", scenario}, dir.path()));
    // start() can return as soon as the output ends, a little before the exit has been noticed,
    // hence the retry. The exit code is 1 here, while a bad scenario gives 2.
    QTRY_COMPARE(sim.process().state(), QProcess::NotRunning);
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 1);
    QVERIFY(sim.errors().contains("COM7304 exists and is not a symbolic link"));
    QFile kept(dir.filePath("COM7304"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), "keep me");
    // The link made for the first reader went with the failed start.
    QCOMPARE(entries(dir), (QStringList{"COM7304", "s.json"}));
}

void TestReaderSim::faultsKeepFramesIntact_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("expected");
    // Without a layout in the options the tag ID follows the reader number directly, with no "T"
    // between them. 0xB4 is the value 180 given on the command line.
    QTest::newRow("QL") << "QL" << QByteArray("\x02R0012010072910309001B4\r");
    QTest::newRow("RM800") << "RM800" << rm800Report("2010072910309001", 0xB4, 0);
}

void TestReaderSim::faultsKeepFramesIntact()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, expected);
    Sim sim;
    // With both faults at 1 and a fixed seed, the run has the same random choices each time.
    QVERIFY(sim.start({"--reader", "model=" + model + ",tcp=0,tag=2010072910309001:180:300", "--faults",
                       "junk=1,split=1", "--seed", "5"}));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, sim.tcpPort(0)));
    const ReaderModel m = model == "QL" ? ReaderModel::QL : ReaderModel::RM800;
    socket.write(m == ReaderModel::QL ? qlCommand("A2") : rm800StartCommand());
    Receiver r{&socket, m};
    QTRY_VERIFY(r.pump() >= 40);
    // Junk that held a start byte would be cut as the beginning of a frame and fail this
    // comparison, so it checks the content of the junk as well as the reports.
    for (const QByteArray &frame : r.frames)
        QCOMPARE(frame.toHex(), expected.toHex());
    // Junk before every frame, and none of it looks like the start of a frame.
    QVERIFY(r.junk >= r.frames.size());
}

void TestReaderSim::dropFaultClosesConnection()
{
    Sim sim;
    QVERIFY(sim.start({"--reader", "model=QL,tcp=0", "--faults", "drop=0.2"}));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, sim.tcpPort(0)));
    socket.write(qlCommand("A2"));
    // The test does not close the socket itself, so this state can be reached only by the
    // simulator ending the connection.
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    // The reader still takes new connections.
    QTcpSocket again;
    QVERIFY(connectTo(again, sim.tcpPort(0)));
}

void TestReaderSim::signalSequenceMatchesReportLog()
{
    QTemporaryDir dir;
    const QString reportLog = dir.filePath("reports.txt");
    Sim sim;
    QVERIFY(sim.start({"--reader", "model=QL,tcp=0,tag=2010072910309001:1:300", "--signal-sequence",
                       "--report-log", reportLog}));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, sim.tcpPort(0)));
    socket.write(qlCommand("A2"));
    Receiver r{&socket, ReaderModel::QL};
    // 270 frames go past the wrap at 256: frame 255 carries 255 and frame 256 carries 0. The
    // sequence replaces the fixed value 1 given for the tag.
    QTRY_VERIFY_WITH_TIMEOUT(r.pump() >= 270, 10000);
    for (qsizetype i = 0; i < r.frames.size(); ++i)
        QCOMPARE(qlValue(r.frames[i]), int(i % 256));
    // ReportLog collects lines and writes them on a timer, so the file is read after the process
    // has ended.
    QCOMPARE(sim.terminate(), 0);

    QFile file(reportLog);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting leaves an empty element after the last newline, so this holds even if the log has
    // exactly one line per received frame. More lines are fine, as reports may go out after the
    // receiver stopped reading.
    QVERIFY(lines.size() > r.frames.size());
    qint64 lastNs = 0;
    for (qsizetype i = 0; i < r.frames.size(); ++i) {
        const QList<QByteArray> f = lines[i].split(' ');
        QCOMPARE(f.size(), 4);
        QCOMPARE(f[0], "1");
        QCOMPARE(f[1], "2010072910309001");
        QCOMPARE(f[2].toInt(), int(i % 256));
        // Equal times are allowed; the log just must not run backwards.
        QVERIFY(f[3].toLongLong() >= lastNs);
        lastNs = f[3].toLongLong();
    }
}

void TestReaderSim::tagBehaviours()
{
    QTemporaryDir dir;
    const QString scenario = writeFile(dir, "s.json", R"({"readers": [{"model": "QL", "tcp": 0, "tags": [
        {"id": "1000000000000001", "rate": 100, "fixed": 42},
        {"id": "1000000000000002", "rate": 100, "walk": {"min": 100, "max": 120, "step": 3, "start": 110}},
        {"id": "1000000000000003", "rate": 100, "sequence": [
            {"value": 10, "seconds": 0.2}, {"silent": true, "seconds": 0.2}, {"value": 20, "seconds": 0.2}]}]}]})");
    Sim sim;
    QVERIFY(sim.start({"--scenario", scenario}));
    QTcpSocket socket;
    QVERIFY(connectTo(socket, sim.tcpPort(0)));
    socket.write(qlCommand("A2"));
    Receiver r{&socket, ReaderModel::QL};
    // Searches all frames so far for the value 20 from the tag ending in 3. That value comes after
    // 0.2 s of 10 and 0.2 s of silence, so once it is seen the whole script has been passed
    // through.
    const auto sawScriptedTwenty = [&] {
        r.pump();
        return std::any_of(r.frames.begin(), r.frames.end(), [](const QByteArray &f) {
            return f.mid(5, 16).endsWith('3') && qlValue(f) == 20;
        });
    };
    QTRY_VERIFY(sawScriptedTwenty());

    QList<int> walk, script;
    // The fixed tag measures the silence: `sinceScript` counts its reports since the scripted tag
    // last spoke, and `silenceGap` is -1 until the first 20 arrives.
    int sinceScript = 0, silenceGap = -1;
    for (const QByteArray &f : r.frames) {
        // Index 20 is the last digit of the ID: one start byte, four bytes of reader number, then
        // the ID in bytes 5 to 20.
        const char tag = f.at(20);
        const int v = qlValue(f);
        if (tag == '1') {
            QCOMPARE(v, 42);
            ++sinceScript;
        } else if (tag == '2') {
            walk.append(v);
        } else {
            QCOMPARE(tag, '3');
            // The count must be taken before it is reset below. Later reports of 20 follow each
            // other closely and must not overwrite it.
            if (v == 20 && silenceGap < 0)
                silenceGap = sinceScript;
            sinceScript = 0;
            script.append(v);
        }
    }
    // value(0) gives 0 for an empty list, so this also fails when the walking tag sent nothing.
    QCOMPARE(walk.value(0), 110);
    for (qsizetype i = 0; i < walk.size(); ++i) {
        QVERIFY(walk[i] >= 100 && walk[i] <= 120);
        if (i > 0)
            QVERIFY(qAbs(walk[i] - walk[i - 1]) <= 3);
    }
    QCOMPARE(script.first(), 10);
    QCOMPARE(script.last(), 20);
    QVERIFY(std::all_of(script.begin(), script.end(), [](int v) { return v == 10 || v == 20; }));
    // 0.2 s of silence at 100 reports/s: about 20 reports of the fixed tag and none of this one.
    QVERIFY2(silenceGap >= 10, qPrintable(QString::number(silenceGap)));
}

void TestReaderSim::walkerBehindAWallLogsItsNoiseFreeValue()
{
    // The walker stands 200 px from two readers without noise: the first hears the law,
    // 235 - 80 log10(200 / 30) = 169.09; the second, 5 units below its make (offset) and behind a
    // wall of 20, 144.09. The report log carries both values and their noise-free value.
    QTemporaryDir dir;
    // The wall stands at x = 300, between the walker at 200 and the second reader at 400; the line
    // from the first reader at 0 ends before it. A path of one point keeps the walker in place.
    const QString scenario = writeFile(dir, "s.json", R"({"walker": {"path": [[200, 0]], "repeat": false},
        "walls": [[300, -50, 300, 50, 20]],
        "readers": [
          {"model": "QL", "tcp": 0, "position": [0, 0], "pathloss": {"noise": 0},
           "tags": [{"id": "2010072910309001", "rate": 50, "walker": true}, {"id": "2010072910309002", "fixed": 42}]},
          {"model": "QL", "tcp": 0, "position": [400, 0], "pathloss": {"noise": 0, "offset": -5},
           "tags": [{"id": "2010072910309001", "rate": 50, "walker": true}]}]})");
    const QString reportLog = dir.filePath("reports.txt");
    Sim sim;
    QVERIFY(sim.start({"--scenario", scenario, "--report-log", reportLog}));
    QTcpSocket first, second;
    QVERIFY(connectTo(first, sim.tcpPort(0)) && connectTo(second, sim.tcpPort(1)));
    first.write(qlCommand("A2"));
    second.write(qlCommand("A2"));
    Receiver a{&first, ReaderModel::QL}, b{&second, ReaderModel::QL};
    // The second pump() is not called until the first receiver has five frames; until then its
    // data waits in the socket.
    QTRY_VERIFY_WITH_TIMEOUT(a.pump() >= 5 && b.pump() >= 5, 10000);
    QCOMPARE(sim.terminate(), 0);
    QCOMPARE(qlValue(b.frames[0]), 144);

    QFile file(reportLog);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QSet<QByteArray> seen;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (line.isEmpty())
            continue;
        if (f[1] == "2010072910309002") {
            QCOMPARE(f.size(), 4); // a fixed tag has no noise to take off
            continue;
        }
        QCOMPARE(f.size(), 5);
        // The send time f[3] is left out because it differs from line to line. Equal reports
        // collapse into one entry, so a single report with another value would add an entry and
        // fail the comparison below.
        seen.insert(f[0] + ' ' + f[2] + ' ' + f[4]);
    }
    QCOMPARE(seen, (QSet<QByteArray>{"1 169 169.09", "2 144 144.09"}));
}

void TestReaderSim::scenarioErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");
    // The stray comma is on the second line, so the message must count lines and not just give a
    // position.
    QTest::newRow("syntax") << QByteArray("{\n\"readers\": [,]}") << "line 2:";
    QTest::newRow("unknown key") << QByteArray(R"({"readers": [{"model": "QL", "tcp": 0, "rat": 5}]})")
                                 << "reader 1: unknown key \"rat\"";
    QTest::newRow("no link") << QByteArray(R"({"readers": [{"model": "QL"}]})") << "give either \"tcp\"";
    // "A" is a valid hex digit, so this ID is refused for its first character alone.
    QTest::newRow("layout A ID") << QByteArray(R"({"readers": [{"model": "QL", "tcp": 0,
        "tags": [{"id": "A010072910309001", "fixed": 1}]}]})")
                                 << "must start with a digit";
    // The ID has the right length of 16; its last character is what makes it invalid.
    QTest::newRow("RM800 ID") << QByteArray(R"({"readers": [{"model": "RM800", "tcp": 0,
        "tags": [{"id": "201007291030900X", "fixed": 1}]}]})")
                              << "16 hex digits";
    QTest::newRow("two behaviours") << QByteArray(R"({"readers": [{"model": "QL", "tcp": 0,
        "tags": [{"id": "2010072910309001", "fixed": 1, "walk": {"min": 1, "max": 2}}]}]})")
                                    << "exactly one of";
    // The clash is found across reader models. Port 0 is exempt, as other tests give it to several
    // readers at once.
    QTest::newRow("port twice") << QByteArray(R"({"readers": [{"model": "QL", "tcp": 5999},
        {"model": "RM800", "tcp": 5999}]})")
                                << "reader 2: TCP port 5999 is used by another reader";
}

// Runs the process directly instead of through Sim, because it is meant to exit by itself without
// a READY line. Each row needs just a part of the message to match.
void TestReaderSim::scenarioErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString scenario = writeFile(dir, "s.json", json);
    QProcess process;
    process.start(KORVI_SIM_PATH, {"--scenario", scenario});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
    // A script that waits for READY on standard output must not see anything it could take for a
    // start.
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestReaderSim)
#include "tst_readersim.moc"
