// Zones in the layout file and judging them against their requirements, on a site whose answer
// is worked out by hand.
#include "layout/inidocument.h"
#include "survey/certificate.h"
#include "survey/zones.h"
#include "zonefixture.h"

#include <QTest>

#include <cmath>

using namespace korvi;
using namespace zonefixture;

namespace {

const QByteArray kLayout = "; a hand-made layout\r\n"
                           "[KORVI]\r\nPicture=flat.jpg\r\n"
                           "[KORVI001]\r\nName=Hall\r\nCommunication=127.0.0.1:1\r\nTop=284\r\nLeft=284\r\nType=1\r\n"
                           "[TAG01]\r\n01=TAG-1\r\n";

const ZoneJudgement *byName(const CertificateJudgement &j, const QString &name)
{
    for (const ZoneJudgement &z : j.zones)
        if (z.zone.name == name)
            return &z;
    return nullptr;
}

} // namespace

class TstZones : public QObject
{
    Q_OBJECT
private slots:
    // Written as a section of its own after everything else; rewritten unchanged, not one byte
    // moves; a deleted zone takes only its own keys; a layout without zones reads none.
    void keptInASectionOfTheirOwn()
    {
        IniDocument none = IniDocument::fromBytes(kLayout);
        QVERIFY(readZones(none).zones.isEmpty());
        QCOMPARE(readZones(none).defaults, ZoneRequirement());

        IniDocument d = IniDocument::fromBytes(kLayout);
        ZoneSet set;
        set.defaults.share = 99.5;
        ZoneRequirement own;
        own.band = 5;
        own.readers = 2;
        own.positioningP90 = 1.5;
        set.zones << zone(QStringLiteral("Room 101 病房"), QRect(10, 20, 90, 60), own)
                  << zone(QStringLiteral("Hall"), QRect(0, 0, 50, 50));
        QVERIFY(writeZones(d, set));
        const QByteArray written = d.toBytes();
        QVERIFY(written.startsWith(kLayout));
        QCOMPARE(written.mid(kLayout.size()),
                 QByteArray("[ZONES]\r\nBand=4\r\nShare=99.5\r\nReaders=1\r\n"
                            "Zone1=Room 101 病房\r\nZone1.Corners=10,20 100,20 100,80 10,80\r\n"
                            "Zone1.Band=5\r\nZone1.Share=95\r\nZone1.Readers=2\r\nZone1.P90=1.5\r\n"
                            "Zone2=Hall\r\nZone2.Corners=0,0 50,0 50,50 0,50\r\n"));

        const ZoneSet back = readZones(IniDocument::fromBytes(written));
        QVERIFY(back.problems.isEmpty());
        QCOMPARE(back.defaults, set.defaults);
        QCOMPARE(back.zones, set.zones);
        QCOMPARE(back.requirementOf(back.zones[1]).share, 99.5);

        ZoneSet again = back;
        IniDocument same = IniDocument::fromBytes(written);
        QVERIFY(writeZones(same, again));
        QCOMPARE(same.toBytes(), written);

        // The first zone deleted: its keys go, the second keeps its number.
        again.zones.removeFirst();
        QVERIFY(writeZones(same, again));
        QCOMPARE(same.toBytes(), kLayout + "[ZONES]\r\nBand=4\r\nShare=99.5\r\nReaders=1\r\n"
                                           "Zone2=Hall\r\nZone2.Corners=0,0 50,0 50,50 0,50\r\n");
    }

    // The section's own bytes, to take along into another file: up to the next section, in any
    // line ends; added after a last line without a line break.
    void sectionBytesAsTheyStand()
    {
        const QByteArray zones = "[ ZONES ]\n; kept\nZone1=A\rZone1.Corners=0,0 1,0 1,1\r\n";
        QCOMPARE(zonesSectionBytes("[KORVI]\nPicture=a.jpg\n" + zones + "[TAG01]\n01=x\n"), zones);
        QCOMPARE(zonesSectionBytes("\xEF\xBB\xBF" + zones), zones);
        QCOMPARE(zonesSectionBytes(kLayout), QByteArray());
        QCOMPARE(withZonesSection("[KORVI]\r\nPicture=a.jpg", "[ZONES]\r\nZone1=A"),
                 QByteArray("[KORVI]\r\nPicture=a.jpg\r\n[ZONES]\r\nZone1=A\r\n"));
    }

    // Entries a person broke are reported and left alone by a later write; nothing unholdable
    // or shapeless is written.
    void damagedEntriesAreReportedAndKept()
    {
        const QByteArray bytes = kLayout + "[ZONES]\r\nShare=150\r\nZone1=Bad\r\nZone1.Corners=1,2 3\r\n"
                                           "Zone2=Odd\r\nZone2.Corners=0,0 9,0 9,9\r\nZone2.Band=nine\r\n"
                                           "Zone4=Good\r\nZone4.Corners=0,0 9,0 9,9\r\n";
        IniDocument d = IniDocument::fromBytes(bytes);
        ZoneSet set = readZones(d);
        QCOMPARE(set.problems.size(), 3);
        QCOMPARE(set.defaults.share, 95.0);
        QCOMPARE(set.zones.size(), 1);
        QCOMPARE(set.zones[0].key, 4);
        set.zones << zone(QStringLiteral("New"), QRect(0, 0, 5, 5));
        QVERIFY(writeZones(d, set));
        const QByteArray out = d.toBytes();
        // The unreadable default stays for a person to mend, until the defaults are set anew.
        QVERIFY(out.contains("[ZONES]\r\nShare=150\r\nZone1=Bad"));
        QVERIFY(out.contains("Zone1=Bad\r\nZone1.Corners=1,2 3\r\n"));
        QVERIFY(out.contains("Zone2.Band=nine\r\n"));
        QVERIFY(out.contains("Zone3=New\r\n")); // the first free number

        ZoneSet bad;
        bad.zones << Zone{QStringLiteral("Line"), {QPoint(0, 0), QPoint(5, 5)}, {}, 0};
        QString error;
        QVERIFY(!writeZones(d, bad, &error));
        QVERIFY(error.contains("three corners"));
        IniDocument big5 = IniDocument::fromBytes(kLayout, *CodePage::fromName("CP950"));
        ZoneSet emoji;
        emoji.zones << zone(QStringLiteral("Room 🙂"), QRect(0, 0, 5, 5));
        QVERIFY(!writeZones(big5, emoji, &error));
        QVERIFY(error.contains("CP950"));
    }

    // The hand-worked site: Hall passes on the survey, Store only with the prediction, Garage
    // fails and gets a reader added (the one reader serves the other two zones).
    void judgedOnTheHandWorkedSite()
    {
        const CertificateJudgement j = judgeZones(fixture());
        QCOMPARE(j.zones.size(), 3);
        const ZoneJudgement *hall = byName(j, "Hall"), *store = byName(j, "Store"), *garage = byName(j, "Garage");

        QCOMPARE(hall->result, ZoneResult::Pass);
        QCOMPARE(hall->measuredShare, 100.0);
        QCOMPARE(hall->predictedShare, 0.0);
        QVERIFY(hall->failingCells.isEmpty());

        // By hand: 80 of the zone's 100 px width are within 120 px of the points at x 360.
        QCOMPARE(store->result, ZoneResult::PassByPrediction);
        QVERIFY2(std::abs(store->measuredShare - 80) < 1, qPrintable(QString::number(store->measuredShare)));
        QVERIFY2(std::abs(store->predictedShare - 20) < 1, qPrintable(QString::number(store->predictedShare)));
        QCOMPARE(store->area, 100.0 * 120);
        // The predicted cells are the zone's strip beyond x 480.
        QRect predictedBox;
        for (const QRect &r : store->predictedCells)
            predictedBox |= r;
        QVERIFY2(std::abs(predictedBox.left() - 480) <= 4 && predictedBox.right() == 499, qPrintable(QString::number(predictedBox.left())));
        QVERIFY(store->failingCells.isEmpty());
        QVERIFY(!store->fix);

        QCOMPARE(garage->result, ZoneResult::Fail);
        QCOMPARE(garage->measuredShare, 0.0);
        QCOMPARE(garage->unmeasuredShare, 0.0);
        // Every cell fails: the runs of failing cells cover the zone.
        double failing = 0;
        for (const QRect &r : garage->failingCells)
            failing += double(r.width()) * r.height();
        QCOMPARE(failing, 180.0 * 400);
        QVERIFY(garage->fix);
        QVERIFY2(garage->fix->add && garage->fix->enough, qPrintable(garage->fix->text));
        QVERIFY(QRectF(700, 100, 180, 400).contains(garage->fix->to));
        QVERIFY(garage->fix->shareAfter >= 95);
        QVERIFY(garage->fix->text.startsWith("add a reader at ("));
        QVERIFY(!j.allPass());
    }

    // A zone thinner than a cell (three corners on a line, a sliver) is still judged, on the cell
    // under its middle, instead of failing with no area.
    void aSliverIsJudgedOnTheCellUnderIt()
    {
        CertificateInput in = fixture();
        in.zones.zones = {Zone{QStringLiteral("Sliver"), {QPoint(250, 250), QPoint(260, 250), QPoint(270, 250)}, {}, 0}};
        const CertificateJudgement j = judgeZones(in);
        QCOMPARE(j.zones[0].area, 16.0);
        QCOMPARE(j.zones[0].result, ZoneResult::Pass);
    }

    // Redundancy and positioning requirements, each in a row of its own.
    void otherRequirements_data()
    {
        QTest::addColumn<int>("readers");
        QTest::addColumn<double>("p90");         // the requirement; 0 for none
        QTest::addColumn<double>("measuredP90"); // the site's figures; 0 for none
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("positioning");
        QTest::newRow("two readers, one there") << 2 << 0.0 << 0.0 << int(ZoneResult::Fail) << "";
        QTest::newRow("positioning without figures") << 1 << 1.5 << 0.0 << int(ZoneResult::Pass)
                                                     << "not judged: no positioning figures";
        QTest::newRow("positioning kept") << 1 << 1.5 << 1.2 << int(ZoneResult::Pass) << "p90 1.20 m ≤ 1.5 m over 40 points: pass";
        QTest::newRow("positioning missed") << 1 << 1.5 << 2.0 << int(ZoneResult::Fail) << "p90 2.00 m > 1.5 m over 40 points: fail";
    }
    void otherRequirements()
    {
        QFETCH(int, readers);
        QFETCH(double, p90);
        QFETCH(double, measuredP90);
        QFETCH(int, result);
        QFETCH(QString, positioning);
        CertificateInput in = fixture();
        in.zones.zones = {in.zones.zones[0]};
        ZoneRequirement r;
        r.readers = readers;
        if (p90 > 0)
            r.positioningP90 = p90;
        in.zones.zones[0].requirement = r;
        if (measuredP90 > 0)
            in.positioning = PositioningFigures{40, measuredP90 / 2, measuredP90, measuredP90 * 2, true};
        const CertificateJudgement j = judgeZones(in);
        QCOMPARE(int(j.zones[0].result), result);
        QCOMPARE(j.zones[0].positioning, positioning);
    }
};

QTEST_GUILESS_MAIN(TstZones)
#include "tst_zones.moc"
