// The replay's index and seek, without a window: the state after a seek is the state playing up
// to that moment reaches, on every reader and box, also in a file cut short or saved again by a
// spreadsheet; pause and speed move the replay's clock as they should.
#include "core/clock.h"
#include "record/replayindex.h"
#include "record/replaysource.h"
#include "support/recordinggenerator.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <random>

namespace {

// What the run's listeners see of each slot: its link and its boxes.
struct Shown
{
    int link = -1;
    std::array<std::array<int, 3>, 2> boxes{}; // state, value, band
    bool operator==(const Shown &) const = default;
};
using Map = std::array<Shown, korvi::kSlotTableSize>;

QString describe(const Map &map)
{
    QStringList parts;
    for (int slot = 1; slot < korvi::kSlotTableSize; ++slot) {
        const Shown &s = map[size_t(slot)];
        if (s == Shown{})
            continue;
        parts << QStringLiteral("%1:L%2 [%3 %4 %5] [%6 %7 %8]")
                     .arg(slot)
                     .arg(s.link)
                     .arg(s.boxes[0][0])
                     .arg(s.boxes[0][1])
                     .arg(s.boxes[0][2])
                     .arg(s.boxes[1][0])
                     .arg(s.boxes[1][1])
                     .arg(s.boxes[1][2]);
    }
    return parts.join(u' ');
}

// A listener that keeps the map the events make, and forgets it at a rewind.
struct Listener
{
    Map map{};
    quint32 base = 0;
    // Called before each event with its elapsed time (for taking the map at given moments).
    std::function<void(qint64)> before;

    void attach(korvi::RunEventSource *source)
    {
        QObject::connect(source, &korvi::RunEventSource::runStarted, source, [this](const korvi::RunStarted &e) {
            map = {};
            base = e.time.tick;
        });
        QObject::connect(source, &korvi::RunEventSource::runRewound, source, [this](const korvi::RunRewound &) {
            map = {};
        });
        QObject::connect(source, &korvi::RunEventSource::linkChanged, source, [this](const korvi::LinkChange &e) {
            at(e.time);
            map[size_t(e.slot)].link = int(e.state);
        });
        QObject::connect(source, &korvi::RunEventSource::boxChanged, source, [this](const korvi::BoxChange &e) {
            at(e.time);
            map[size_t(e.slot)].boxes[size_t(e.box - 1)] = {int(e.state), e.value, e.band};
        });
    }
    void at(const korvi::EventTime &t)
    {
        if (before)
            before(qint64(quint32(t.tick - base)));
    }
};

QList<korvi::DeviceRecord> layoutOf(int readers)
{
    QList<korvi::DeviceRecord> devices;
    for (int slot = 1; slot <= readers; ++slot) {
        korvi::DeviceRecord d;
        d.UnitNo = slot;
        d.DeviceName = recordgen::readerName(slot);
        d.DeviceType = slot % 2 ? 1 : 2;
        d.Manner = korvi::kMannerTcp;
        d.IPAddress = QStringLiteral("127.0.0.1");
        d.PortNo = 50000 + slot;
        devices << d;
    }
    return devices;
}

// Plays the whole recording as fast as the event loop goes and takes the map at each moment
// (sorted) as playing reaches it: the map after every row up to that moment.
std::map<qint64, Map> playedMaps(const QString &path, const QList<korvi::DeviceRecord> &layout,
                                 QList<qint64> moments, const QString &tag2 = recordgen::kTag2)
{
    std::sort(moments.begin(), moments.end());
    std::map<qint64, Map> result;
    korvi::ReplaySource source(path, layout, tag2, 1e9);
    Listener listener;
    int next = 0;
    listener.before = [&](qint64 elapsed) {
        while (next < moments.size() && moments[next] < elapsed)
            result[moments[next++]] = listener.map;
    };
    listener.attach(&source);
    source.start();
    if (!QTest::qWaitFor([&source] { return source.hasEnded(); }, 120000))
        return {}; // the callers find no map
    while (next < moments.size())
        result[moments[next++]] = listener.map;
    return result;
}

class ManualClock : public korvi::Clock
{
public:
    quint32 ms = 5000;
    quint32 milliseconds() const override { return ms; }
};

} // namespace

class TestReplaySeek : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void seekShowsWhatPlayingShows();
    void cutShortAndSpreadsheetFilesSeekAsFarAsTheyAreWhole();
    void pauseAndSpeedMoveTheReplaysClock();
    void timesReadAsTheGeneralParserReadsThem();
    void sameTagInBothListsShowsInBothBoxes();

private:
    QTemporaryDir m_dir;
    QString m_path;
    recordgen::Options m_options;
};

void TestReplaySeek::initTestCase()
{
    // Three hours: long enough that the index thins its checkpoints and marks.
    m_options.readers = 8;
    m_options.durationMs = 3 * 3600 * 1000;
    m_options.rate = 2;
    m_path = m_dir.filePath(QStringLiteral("night.csv"));
    QVERIFY(recordgen::write(m_path, m_options));
}

void TestReplaySeek::seekShowsWhatPlayingShows()
{
    QString error;
    std::shared_ptr<const korvi::ReplayIndex> index(korvi::ReplayIndex::build(m_path, {}, &error));
    QVERIFY2(index, qPrintable(error));
    QVERIFY(index->isComplete());
    QCOMPARE(index->durationMs(), m_options.durationMs);
    // Bounded whatever the length: thinned, not grown.
    QVERIFY(index->checkpoints().size() <= size_t(korvi::ReplayIndex::kMaxCheckpoints));
    QVERIFY(index->markBins().size() <= size_t(korvi::ReplayIndex::kMaxMarkBins));
    QVERIFY(index->markBinMs() > 100);
    // The recording's marks: link changes at the start, stale boxes, and its one gap of a minute.
    const auto bins = index->markBins();
    QVERIFY(bins.front() & korvi::ReplayIndex::LinkMark);
    QVERIFY(std::any_of(bins.begin(), bins.end(), [](quint8 b) { return b & korvi::ReplayIndex::StaleMark; }));
    const qint64 gap = m_options.durationMs * 2 / 5 + 30000;
    QVERIFY(bins[size_t(gap / index->markBinMs())] & korvi::ReplayIndex::GapMark);
    QVERIFY(!(bins[size_t(gap / 2 / index->markBinMs())] & korvi::ReplayIndex::GapMark));

    // A hundred random moments, and the edges: the start, a checkpoint's own moment, the end.
    std::mt19937 random(7);
    QList<qint64> moments{0, index->checkpoints()[10].elapsedMs, m_options.durationMs};
    while (moments.size() < 103)
        moments << qint64(random() % quint32(m_options.durationMs));
    const QList<korvi::DeviceRecord> layout = layoutOf(m_options.readers);
    const std::map<qint64, Map> played = playedMaps(m_path, layout, moments);
    QVERIFY(played.size() == size_t(QSet<qint64>(moments.begin(), moments.end()).size()));

    ManualClock clock;
    korvi::ReplaySource source(m_path, layout, recordgen::kTag2, 1.0, &clock);
    source.setIndex(index);
    Listener listener;
    listener.attach(&source);
    source.start();
    source.setPaused(true);
    int stale = 0, white = 0;
    for (const qint64 moment : moments) { // in random order: back and forth
        QVERIFY(source.seek(moment));
        QCOMPARE(source.position(), moment);
        const Map &expected = played.at(moment);
        QVERIFY2(listener.map == expected,
                 qPrintable(QStringLiteral("at %1 ms:\n seek %2\n play %3")
                                .arg(moment)
                                .arg(describe(listener.map), describe(expected))));
        for (int slot = 1; slot <= m_options.readers; ++slot) {
            for (const auto &box : expected[size_t(slot)].boxes) {
                stale += box[0] == int(korvi::BoxState::Grey) ? 1 : 0;
                white += box[0] == int(korvi::BoxState::White) ? 1 : 0;
            }
        }
    }
    // The moments met grey (stale) boxes too, not only coloured ones.
    QVERIFY(stale > 0);
    QVERIFY(white > 0); // the start
    QVERIFY(!source.hasEnded());

    // After a seek the replay plays on from there.
    QVERIFY(source.seek(m_options.durationMs - 2000));
    source.setPaused(false);
    clock.ms += 3000;
    QTRY_VERIFY(source.hasEnded());
    QVERIFY(source.reachedEnd());
    QCOMPARE(listener.map, played.at(m_options.durationMs));
}

void TestReplaySeek::cutShortAndSpreadsheetFilesSeekAsFarAsTheyAreWhole()
{
    QFile original(m_path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    const QList<korvi::DeviceRecord> layout = layoutOf(m_options.readers);

    // Cut short in the middle of a line, as a run killed hard leaves it.
    const QString cutPath = m_dir.filePath(QStringLiteral("cut.csv"));
    {
        QFile cut(cutPath);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() * 3 / 5 + 17));
    }
    QString error;
    std::shared_ptr<const korvi::ReplayIndex> cut(korvi::ReplayIndex::build(cutPath, {}, &error));
    QVERIFY2(cut, qPrintable(error));
    QVERIFY(!cut->isComplete());
    QVERIFY2(cut->endNote().contains(QStringLiteral("cut short")), qPrintable(cut->endNote()));
    QVERIFY(cut->durationMs() > m_options.durationMs / 2 && cut->durationMs() < m_options.durationMs * 3 / 4);
    const qint64 inside = cut->durationMs() - 60000;
    const std::map<qint64, Map> played = playedMaps(m_path, layout, {inside, cut->durationMs()});
    QCOMPARE(played.size(), size_t(2));
    {
        ManualClock clock;
        korvi::ReplaySource source(cutPath, layout, recordgen::kTag2, 1.0, &clock);
        source.setIndex(cut);
        Listener listener;
        listener.attach(&source);
        source.start();
        source.setPaused(true);
        QVERIFY(source.seek(inside));
        QCOMPARE(listener.map, played.at(inside));
        // Past its last whole row: at the end of what is whole.
        QVERIFY(source.seek(m_options.durationMs));
        QCOMPARE(source.position(), cut->durationMs());
        QCOMPARE(listener.map, played.at(cut->durationMs()));
    }

    // Saved again by a spreadsheet: byte order mark, CR LF, every field quoted, the columns in
    // another order and one more. It seeks to the same maps as the file it came from.
    const QString sheetPath = m_dir.filePath(QStringLiteral("sheet.csv"));
    {
        QByteArray sheet = "\xEF\xBB\xBF";
        const QList<QByteArray> lines = bytes.split('\n');
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            QList<QByteArray> f = line.split(','); // the generator's names and tags hold no comma
            f.move(11, 0);                          // band first
            f.insert(3, line.startsWith("time") ? "note" : "");
            for (QByteArray &x : f)
                x = '"' + x + '"';
            sheet += f.join(',') + "\r\n";
        }
        QFile file(sheetPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sheet);
    }
    std::shared_ptr<const korvi::ReplayIndex> sheet(korvi::ReplayIndex::build(sheetPath, {}, &error));
    QVERIFY2(sheet, qPrintable(error));
    QVERIFY(sheet->isComplete());
    QCOMPARE(sheet->durationMs(), m_options.durationMs);
    const std::map<qint64, Map> sheetPlayed = playedMaps(m_path, layout, {inside, 1234567});
    QCOMPARE(sheetPlayed.size(), size_t(2));
    ManualClock clock;
    korvi::ReplaySource source(sheetPath, layout, recordgen::kTag2, 1.0, &clock);
    source.setIndex(sheet);
    Listener listener;
    listener.attach(&source);
    source.start();
    source.setPaused(true);
    for (const qint64 moment : {inside, qint64(1234567)}) {
        QVERIFY(source.seek(moment));
        QCOMPARE(listener.map, sheetPlayed.at(moment));
    }
}

void TestReplaySeek::pauseAndSpeedMoveTheReplaysClock()
{
    QString error;
    std::shared_ptr<const korvi::ReplayIndex> index(korvi::ReplayIndex::build(m_path, {}, &error));
    QVERIFY(index);
    ManualClock clock;
    korvi::ReplaySource source(m_path, layoutOf(m_options.readers), recordgen::kTag2, 10.0, &clock);
    source.setIndex(index);
    source.setStartPosition(60000); // Start plays from the slider's place
    source.start();
    QCOMPARE(source.position(), 60000);
    clock.ms += 1000;
    QCOMPARE(source.position(), 70000); // ten times as fast
    source.setPaused(true);
    clock.ms += 5000;
    QCOMPARE(source.position(), 70000); // stands still while paused
    QCOMPARE(source.runClock()->wallMs, m_options.startWallMs + 70000);
    source.setSpeed(100);
    source.setPaused(false);
    clock.ms += 100;
    QCOMPARE(source.position(), 80000);
    // Seeking while paused keeps it paused; the clock stands at the moment sought.
    source.setPaused(true);
    QVERIFY(source.seek(30000));
    clock.ms += 1000;
    QCOMPARE(source.position(), 30000);
    QCOMPARE(source.runClock()->tick - (clock.ms - 1100 - 5000 - 1000), quint32(30000));
    source.stop();
    QCOMPARE(source.position(), 30000); // where the next Start would begin
}

void TestReplaySeek::timesReadAsTheGeneralParserReadsThem()
{
    // Recording times are read digit by digit for speed; they must mean what QDateTime reads.
    QStringList texts{QStringLiteral("2026-12-16T14:15:03.123+01:00"), QStringLiteral("2024-02-29T23:59:59.999-23:59"),
                      QStringLiteral("2026-02-29T00:00:00.000+00:00"), QStringLiteral("2026-12-16T24:00:00.000+00:00"),
                      QStringLiteral("2026-12-16T14:15:60.000+00:00"), QStringLiteral("0001-01-01T00:00:00.000+23:00"),
                      QStringLiteral("1900-02-29T12:00:00.000+05:30"), QStringLiteral("2000-02-29T12:00:00.000-09:30"),
                      QStringLiteral("2026-12-16T14:15:03.123Z"), QStringLiteral("2026-13-16T14:15:03.123+01:00"),
                      QStringLiteral("2026-12-16T14:15:03.1x3+01:00"), QStringLiteral("2026-12-16T14:15:03.123+01:60")};
    std::mt19937 random(3);
    for (int i = 0; i < 2000; ++i) {
        const qint64 ms = qint64(random()) * 997 % (qint64(400) * 365 * 86400 * 1000);
        const int offset = int(random() % 1680) - 840;
        texts << QDateTime::fromMSecsSinceEpoch(ms - qint64(200) * 365 * 86400 * 1000, QTimeZone(offset * 60))
                     .toString(Qt::ISODateWithMs);
    }
    for (const QString &text : texts) {
        const QDateTime general = QDateTime::fromString(text, Qt::ISODateWithMs);
        const std::optional<qint64> read = korvi::parseIsoTime(text);
        if (text.size() != 29 && text.size() != 24)
            continue; // other forms are refused before either parser (offsets of whole hours read "+01:00")
        QVERIFY2(read.has_value() == general.isValid(), qPrintable(text));
        if (read)
            QVERIFY2(*read == general.toMSecsSinceEpoch(), qPrintable(text));
    }
}

void TestReplaySeek::sameTagInBothListsShowsInBothBoxes()
{
    // The layout's TAG 2 is the recording's TAG 1: as in a live run, box 2 shows what box 1
    // shows, playing and after a seek; the recording's own box-2 tag shows nowhere.
    QString error;
    std::shared_ptr<const korvi::ReplayIndex> index(korvi::ReplayIndex::build(m_path, {}, &error));
    QVERIFY(index);
    const QList<korvi::DeviceRecord> layout = layoutOf(m_options.readers);
    const QList<qint64> moments{600000, 3600000, 7777777};
    const std::map<qint64, Map> played = playedMaps(m_path, layout, moments, recordgen::kTag1);
    QCOMPARE(played.size(), size_t(3));
    ManualClock clock;
    korvi::ReplaySource source(m_path, layout, recordgen::kTag1, 1.0, &clock);
    source.setIndex(index);
    Listener listener;
    listener.attach(&source);
    source.start();
    source.setPaused(true);
    int bands = 0;
    for (const qint64 moment : moments) {
        QVERIFY(source.seek(moment));
        QCOMPARE(listener.map, played.at(moment));
        for (int slot = 1; slot <= m_options.readers; ++slot) {
            const Shown &s = listener.map[size_t(slot)];
            QCOMPARE(s.boxes[1], s.boxes[0]);
            bands += s.boxes[0][0] == int(korvi::BoxState::Band) ? 1 : 0;
        }
    }
    QVERIFY(bands > 0);
}

QTEST_GUILESS_MAIN(TestReplaySeek)
#include "tst_replayseek.moc"
