// Site health on events given by hand and on a simulated site: each rule raises its alert and
// ends it on recovery, nothing is raised without a cause, and the baseline file is kept beside
// the layout without ever writing over a file it did not read.
#include "siteweek.h"

#include "health/healthwatch.h"
#include "health/sitehealth.h"
#include "layout/inidocument.h"
#include "session/runsession.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using korvi::AlertKind;
using korvi::LinkState;

namespace {

constexpr qint64 kT0 = 1798794000000; // 2027-01-01T09:00Z

korvi::RunStarted started(int readers, qint64 t = kT0)
{
    korvi::RunStarted e;
    e.time = {0, t};
    e.tag1 = QStringLiteral("2010072910309001");
    for (int s = 1; s <= readers; ++s)
        e.devices.append(korvi::RunDevice{s, QStringLiteral("R%1").arg(s), 1, QStringLiteral("127.0.0.1:%1").arg(s)});
    return e;
}

korvi::Reading reading(qint64 t, int slot, const QByteArray &tag = "2010072910309001", int value = 150)
{
    return {{0, t}, slot, tag == "2010072910309001" ? 1 : 0, tag, value, 1 + value / 32};
}

// Every reader connected at kT0; `reporting` report once a second until `untilMs`.
void playSteady(korvi::SiteHealth &h, const QList<int> &reporting, qint64 fromMs, qint64 untilMs)
{
    for (qint64 t = fromMs; t < untilMs; t += 1000)
        for (int slot : reporting)
            h.reading(reading(t + slot, slot));
    h.advanceTo(untilMs);
}

QStringList kinds(const korvi::SiteHealth &h)
{
    QStringList out;
    for (const auto &a : h.alerts())
        out << QStringLiteral("%1:%2%3").arg(a.slot).arg(korvi::alertKindName(a.kind)).arg(a.isOpen() ? "" : "/ended");
    return out;
}

} // namespace

class TestSiteHealth : public QObject
{
    Q_OBJECT
private slots:
    void linkAndSilenceRules();
    void rateAndReferenceRulesAfterLearning();
    void simulatedWeek();
    void baselineJson_data();
    void baselineJson();
    void baselineFileBesideTheLayout();
    void referenceTagsSection();
};

// Link lost after 5 s (not for a reconnect within them), silent only while another reader
// reports, both ended by recovery; a run's end ends what is open.
void TestSiteHealth::linkAndSilenceRules()
{
    korvi::SiteHealth h;
    h.runStarted(started(3));
    for (int s = 1; s <= 3; ++s)
        h.linkChanged({{0, kT0 + 10}, s, LinkState::Connected});
    playSteady(h, {1, 2}, kT0, kT0 + 40000);
    QCOMPARE(kinds(h), QStringList{"3:silent"}); // reader 3 never reported while 1 and 2 did

    h.reading(reading(kT0 + 40100, 3));
    QCOMPARE(kinds(h), QStringList{"3:silent/ended"});

    // A reconnect within 5 s is no alert; a link down for longer is, and ends when it is back.
    h.linkChanged({{0, kT0 + 41000}, 2, LinkState::Closed});
    h.linkChanged({{0, kT0 + 43000}, 2, LinkState::Connected});
    playSteady(h, {1, 2, 3}, kT0 + 43000, kT0 + 50000);
    h.linkChanged({{0, kT0 + 50000}, 1, LinkState::Closed});
    playSteady(h, {2, 3}, kT0 + 50000, kT0 + 54000);
    QCOMPARE(kinds(h).size(), 1);
    playSteady(h, {2, 3}, kT0 + 54000, kT0 + 57000);
    QCOMPARE(kinds(h).last(), QStringLiteral("1:link-lost"));
    QVERIFY(h.alerts().back().figures().contains(QStringLiteral("link down")));
    h.linkChanged({{0, kT0 + 60000}, 1, LinkState::Connected});
    QCOMPARE(kinds(h).last(), QStringLiteral("1:link-lost/ended"));

    // A whole site gone quiet (night, nobody about) is no silent reader.
    h.advanceTo(kT0 + 200000);
    QCOMPARE(h.openAlerts().size(), 0);

    h.linkChanged({{0, kT0 + 200000}, 2, LinkState::Refused});
    h.advanceTo(kT0 + 210000);
    QCOMPARE(h.openAlerts().size(), 1);

    // A replay moved back to its start judges afresh from there: the same silence comes again.
    h.runRewound({{0, kT0}});
    QCOMPARE(h.alerts().size(), size_t(0));
    for (int s = 1; s <= 3; ++s)
        h.linkChanged({{0, kT0 + 10}, s, LinkState::Connected});
    playSteady(h, {1, 2}, kT0, kT0 + 40000);
    QCOMPARE(kinds(h), QStringList{"3:silent"});
    h.runStopped({{0, kT0 + 220000}});
    QCOMPARE(h.openAlerts().size(), 0);
}

// Rates and levels are judged only once a normal was learnt: a reader whose reports halve and a
// reference tag 6 units down each raise their alert after 15 minutes, and end when they recover.
void TestSiteHealth::rateAndReferenceRulesAfterLearning()
{
    korvi::HealthSettings settings;
    settings.learnMs = 2 * 3600000; // two hours of normal
    korvi::SiteHealth h(settings);
    h.setReferenceTags({QStringLiteral("REF0000000000001")});
    h.runStarted(started(4));
    for (int s = 1; s <= 4; ++s)
        h.linkChanged({{0, kT0 + 1}, s, LinkState::Connected});
    const auto play = [&h](qint64 from, qint64 to, bool halve, bool drop) {
        for (qint64 t = from; t < to; t += 1000) {
            for (int s = 1; s <= 4; ++s) {
                if (s == 2 && halve && (t / 1000) % 2)
                    continue;
                h.reading(reading(t + s * 10, s));
            }
            if (t % 10000 == 0)
                h.reading(reading(t + 50, 3, "REF0000000000001", drop ? 174 : 180 + int((t / 10000) % 3) - 1));
        }
        h.advanceTo(to);
    };
    const qint64 learnt = kT0 + 2 * 3600000 + 60000;
    play(kT0, learnt, false, false);
    QVERIFY(!h.learning());
    QCOMPARE(kinds(h), QStringList());

    // Judged over the last 15 minutes: not after 10 minutes of it, by the end of 15 minutes.
    play(learnt, learnt + 10 * 60000, true, true);
    QCOMPARE(kinds(h), QStringList());
    play(learnt + 10 * 60000, learnt + 15 * 60000 + 1000, true, true);
    QCOMPARE(kinds(h), (QStringList{"3:reference-low", "2:reports-low"}));
    QVERIFY(h.alerts()[1].figures().contains(QStringLiteral("reports in 15 min")));
    QVERIFY(qAbs(h.alerts()[0].normal - 180) < 1.5);

    play(learnt + 15 * 60000 + 1000, learnt + 30 * 60000, false, false);
    QCOMPARE(kinds(h), (QStringList{"3:reference-low/ended", "2:reports-low/ended"}));
}

// A simulated day and a half of 100 readers with one fault of each kind: each is found within its
// time, and nothing else is raised.
void TestSiteHealth::simulatedWeek()
{
    korvi::HealthSettings settings;
    settings.learnMs = 12 * 3600000;
    korvi::SiteHealth h(settings);
    h.setReferenceTags({QString::fromLatin1(bench::referenceTagId(0))});
    bench::SiteWeek week;
    week.referenceTags = 1;
    const qint64 at = week.startMs + 24 * 3600000LL + 11 * 3600000LL;
    week.faults = {{AlertKind::LinkLost, 40, at, 10 * 60000},
                   {AlertKind::Silent, 50, at + 3600000, 20 * 60000},
                   {AlertKind::ReferenceLow, 1, at + 2 * 3600000, 3600000, 0},
                   {AlertKind::ReportsLow, 60, at + 3 * 3600000, 3600000}};
    bench::playSiteWeek(week, h, (24 + 16) * 60);
    QStringList found;
    for (const auto &a : h.alerts()) {
        found << QStringLiteral("%1:%2").arg(a.slot).arg(korvi::alertKindName(a.kind));
        const auto fault = std::find_if(week.faults.begin(), week.faults.end(),
                                        [&a](const bench::Fault &f) { return f.slot == a.slot; });
        QVERIFY2(fault != week.faults.end(), qPrintable(korvi::healthAlertLine(a)));
        const qint64 within = a.kind == AlertKind::LinkLost ? 10000 : a.kind == AlertKind::Silent ? 60000 : 17 * 60000;
        QVERIFY2(a.startMs >= fault->startMs && a.startMs - fault->startMs <= within, qPrintable(korvi::healthAlertLine(a)));
    }
    QCOMPARE(found, (QStringList{"40:link-lost", "50:silent", "1:reference-low", "60:reports-low"}));
}

void TestSiteHealth::baselineJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("good");
    const QByteArray hours = "[" + QByteArray("[1,1],").repeated(23) + "[1,1]]";
    const QByteArray reader = R"({"slot":1,"reader":"Hall","up_ms":10,"seen_ms":20,"reports_per_minute":)" + hours +
                              R"(,"tag1_per_minute":)" + hours + R"(,"tag2_per_minute":)" + hours +
                              R"(,"reference_level":{"REF1":[180.5,60]}})";
    const QByteArray head = R"({"format":"korvi-health-baseline","version":1,"learnt_ms":5,"readers":[)";
    QTest::newRow("good") << head + reader + "]}" << true;
    QTest::newRow("not json") << QByteArray("{\"format\":") << false;
    QTest::newRow("other format") << QByteArray(R"({"format":"x","version":1})") << false;
    QTest::newRow("newer version") << QByteArray(head).replace("\"version\":1", "\"version\":2") + "]}" << false;
    QTest::newRow("slot 0") << head + QByteArray(reader).replace("\"slot\":1", "\"slot\":0") + "]}" << false;
    QTest::newRow("slot twice") << head + reader + "," + reader + "]}" << false;
    QTest::newRow("23 hours") << head + QByteArray(reader).replace(hours, "[" + QByteArray("[1,1],").repeated(22) + "[1,1]]") + "]}" << false;
    QTest::newRow("negative mean") << head + QByteArray(reader).replace("[180.5,60]", "[-1,60]") + "]}" << false;
    QTest::newRow("up above seen") << head + QByteArray(reader).replace("\"up_ms\":10", "\"up_ms\":30") + "]}" << false;
}

void TestSiteHealth::baselineJson()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, good);
    QString error;
    const auto baseline = korvi::SiteBaseline::fromJson(json, &error);
    QCOMPARE(bool(baseline), good);
    if (!good) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // Written and read again, it is the same.
    const auto again = korvi::SiteBaseline::fromJson(baseline->toJson(), &error);
    QVERIFY(again);
    QCOMPARE(again->toJson(), baseline->toJson());
    QCOMPARE(again->readers[1].referenceLevel.value("REF1").mean, 180.5);
}

// The baseline is written beside the layout at the end of a run and read at the next; a file
// it cannot read, or that another program changed, is left as it is and said once; a folder
// that turned read-only is said once and the run goes on.
void TestSiteHealth::baselineFileBesideTheLayout()
{
    QTemporaryDir dir;
    korvi::LayoutSnapshot layout;
    layout.file = dir.filePath(QStringLiteral("site.ini"));
    const QString path = dir.filePath(QStringLiteral("site.health.json"));
    QCOMPARE(korvi::healthBaselinePath(layout.file), path);

    // One run of five minutes fed to the watch's health, as a session's source would.
    const auto oneRun = [&layout](korvi::HealthWatch &watch) {
        watch.setLayout(layout);
        watch.loadBaseline();
        korvi::SiteHealth &h = watch.health();
        h.runStarted(started(2));
        h.linkChanged({{0, kT0 + 1}, 1, LinkState::Connected});
        h.linkChanged({{0, kT0 + 1}, 2, LinkState::Connected});
        playSteady(h, {1, 2}, kT0, kT0 + 5 * 60000);
        h.runStopped({{0, kT0 + 5 * 60000}});
        return watch.saveBaseline();
    };
    const auto learntOnDisk = [&path]() -> qint64 {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const auto baseline = korvi::SiteBaseline::fromJson(file.readAll(), nullptr);
        return baseline ? baseline->learntMs : -2;
    };
    korvi::RunSession session;
    {
        korvi::HealthWatch watch(session);
        QVERIFY(oneRun(watch));
    }
    QCOMPARE(learntOnDisk(), 5 * 60000);
    {
        // The next program reads it and learns on.
        korvi::HealthWatch watch(session);
        QVERIFY(oneRun(watch));
    }
    QCOMPARE(learntOnDisk(), 10 * 60000);

    // Another program changes the file while this one runs: not written over, said once.
    {
        korvi::HealthWatch watch(session);
        QSignalSpy notices(&watch, &korvi::HealthWatch::notice);
        QVERIFY(oneRun(watch));
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
        other.write("{\"edited\": true}");
        other.close();
        QVERIFY(!watch.saveBaseline());
        QVERIFY(!watch.saveBaseline());
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0][0].toString().contains(QStringLiteral("changed by another")));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{\"edited\": true}"));
    file.close();

    // A file that is no baseline is left as it is.
    {
        korvi::HealthWatch watch(session);
        QSignalSpy notices(&watch, &korvi::HealthWatch::notice);
        QVERIFY(!oneRun(watch));
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0][0].toString().contains(QStringLiteral("cannot read the baseline")));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("{\"edited\": true}"));
    file.close();

    // A folder that takes no file: said once, nothing else lost.
    if (::geteuid() != 0) {
        QFile::remove(path);
        QFile(dir.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        korvi::HealthWatch watch(session);
        QSignalSpy notices(&watch, &korvi::HealthWatch::notice);
        QVERIFY(!oneRun(watch));
        QVERIFY(!watch.saveBaseline());
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices[0][0].toString().contains(QStringLiteral("could not be written")));
        QFile(dir.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// Reference tags live in a section of their own; writing it changes nothing else of the file.
void TestSiteHealth::referenceTagsSection()
{
    const QByteArray before = "[KORVI]\r\nPicture=plan.jpg\r\n[KORVI001]\r\nName=Hall\r\n; a comment\r\n";
    korvi::IniDocument document = korvi::IniDocument::fromBytes(before);
    QVERIFY(korvi::readReferenceTags(document).isEmpty());
    korvi::writeReferenceTags(document, {QStringLiteral(" REF1 "), QString(), QStringLiteral("REF2")});
    QCOMPARE(korvi::readReferenceTags(document), (QStringList{"REF1", "REF2"}));
    QVERIFY(document.toBytes().startsWith(before));
    korvi::writeReferenceTags(document, {});
    QVERIFY(korvi::readReferenceTags(document).isEmpty());
    QVERIFY(document.toBytes().startsWith(before));
}

QTEST_GUILESS_MAIN(TestSiteHealth)
#include "tst_sitehealth.moc"
