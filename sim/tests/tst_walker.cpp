// The simulator's walker and path loss, and their scenario keys: plain data.
#include "scenario.h"
#include "siteeffects.h"
#include "walker.h"

#include <QTest>

using namespace korvi::sim;

class TstWalker : public QObject
{
    Q_OBJECT
private slots:
    void walksThePathAndPauses()
    {
        // A 100 x 50 rectangle at 50 px/s with 1 s at each corner: a round takes 4 + 6 = 10 s.
        WalkerConfig w;
        w.path = {{0, 0}, {100, 0}, {100, 50}, {0, 50}};
        w.speed = 50;
        w.pause = 1;
        QCOMPARE(walkerRoundSeconds(w), 10.0);
        QCOMPARE(walkerPosition(w, 0.5), QPointF(0, 0));   // standing at the start
        QCOMPARE(walkerPosition(w, 2.0), QPointF(50, 0));  // halfway along the first leg
        QCOMPARE(walkerPosition(w, 3.5), QPointF(100, 0)); // standing at the corner
        QCOMPARE(walkerPosition(w, 9.5), QPointF(0, 25));  // back to the start
        QCOMPARE(walkerPosition(w, 12.0), QPointF(50, 0)); // round two
        w.repeat = false;
        QCOMPARE(walkerPosition(w, 100), QPointF(0, 50)); // stays at the end
    }

    void valueFallsWithDistance()
    {
        PathLoss model; // 235 within 30 px, 80 less per tenfold distance
        model.noise = 0;
        QRandomGenerator rng(1);
        QCOMPARE(pathLossValue(model, 10, rng), 235);
        QCOMPARE(pathLossValue(model, 300, rng), 155);
        QCOMPARE(pathLossValue(model, 3000, rng), 75);
        model.cutoff = 80;
        QCOMPARE(pathLossValue(model, 3000, rng), -1); // not heard
        // Noise scatters around the mean.
        model.noise = 4;
        double sum = 0;
        for (int i = 0; i < 2000; ++i)
            sum += pathLossValue(model, 300, rng);
        QVERIFY(std::abs(sum / 2000 - 155) < 0.5);
    }

    void scenarioKeys()
    {
        Scenario s;
        QCOMPARE(
            parseScenario(R"({"walker": {"path": [[0, 0], [10, 0]], "speed": 20, "pause": 2, "repeat": false},
            "readers": [{"model": "QL", "tcp": 0, "position": [5, 40],
                         "pathloss": {"value0": 220, "distance0": 10, "slope": 60, "noise": 0, "cutoff": 50},
                         "tags": [{"id": "2010072910309001", "walker": true}]}]})",
                          &s),
            QString());
        QVERIFY(s.hasWalker);
        QCOMPARE(s.walker.path.size(), 2);
        QCOMPARE(s.walker.pause, 2.0);
        QVERIFY(!s.walker.repeat);
        QCOMPARE(s.readers[0].position, QPointF(5, 40));
        QCOMPARE(s.readers[0].pathLoss.value0, 220.0);
        QCOMPARE(s.readers[0].pathLoss.cutoff, 50);
        QCOMPARE(s.readers[0].tags[0].kind, TagConfig::Kind::Walker);

        // A walker tag needs the walker and the reader's position.
        Scenario bad;
        QVERIFY(parseScenario(R"({"readers": [{"model": "QL", "tcp": 0, "position": [5, 40],
            "tags": [{"id": "2010072910309001", "walker": true}]}]})",
                              &bad)
                    .contains("needs the scenario's \"walker\""));
        QVERIFY(parseScenario(R"({"walker": {"path": [[0, 0]]}, "readers": [{"model": "QL", "tcp": 0,
            "tags": [{"id": "2010072910309001", "walker": true}]}]})",
                              &bad)
                    .contains("needs the reader's \"position\""));
        QVERIFY(parseScenario(R"({"walker": {"path": [[0]]}, "readers": []})", &bad).contains("[x, y]"));
    }

    void wallsTakeTheirLossWhereCrossed()
    {
        const QList<Wall> walls{{QLineF(100, 0, 100, 200), 12}, {QLineF(0, 100, 200, 100), 7}};
        QCOMPARE(wallLoss(walls, {50, 50}, {80, 50}), 0.0);   // no wall between
        QCOMPARE(wallLoss(walls, {50, 50}, {150, 50}), 12.0); // one
        QCOMPARE(wallLoss(walls, {50, 50}, {150, 150}), 19.0); // both
        QCOMPARE(wallLoss(walls, {50, 50}, {150, 250}), 19.0); // past the end of neither
        QCOMPARE(wallLoss(walls, {50, 150}, {150, 250}), 12.0);

        Scenario s;
        QCOMPARE(parseScenario(R"({"walls": [[100, 0, 100, 200, 12]], "shadowing": {"distance": 120,
            "deviation": 4}, "readers": [{"model": "QL", "tcp": 0, "pathloss": {"offset": -6}}]})",
                               &s),
                 QString());
        QCOMPARE(s.effects.walls.size(), 1);
        QCOMPARE(s.effects.walls[0].loss, 12.0);
        QCOMPARE(s.effects.shadowing.distance, 120.0);
        QCOMPARE(s.readers[0].pathLoss.offset, -6.0);
        // The offset moves the whole law.
        PathLoss law;
        const double base = pathLossMean(law, 300);
        law.offset = -6;
        QCOMPARE(pathLossMean(law, 300), base - 6);
        // Old scenarios have no site effects.
        Scenario old;
        QCOMPARE(parseScenario(R"({"readers": []})", &old), QString());
        QVERIFY(old.effects.walls.isEmpty() && !old.effects.shadowing.any());

        Scenario bad;
        QVERIFY(parseScenario(R"({"walls": [[1, 2, 3, 4]], "readers": []})", &bad).contains("wall 1"));
        QVERIFY(parseScenario(R"({"walls": [[1, 2, 3, 4, -1]], "readers": []})", &bad).contains("wall 1"));
        QVERIFY(parseScenario(R"({"shadowing": {"distance": 0, "deviation": 4}, "readers": []})", &bad)
                    .contains("distance"));
    }

    void shadowingIsSmoothSeededAndOfItsDeviation()
    {
        const ShadowingConfig config{120, 4};
        const ShadowField a(config, 11, 1), again(config, 11, 1), other(config, 11, 2);
        QCOMPARE(a.at({300, 200}), again.at({300, 200}));
        QVERIFY(a.at({300, 200}) != other.at({300, 200}));
        QCOMPARE(ShadowField(ShadowingConfig{}, 11, 1).at({300, 200}), 0.0); // off by default

        // Over many readers' fields: deviation about 4, neighbours 10 px apart nearly equal,
        // points 600 px apart unrelated.
        double sum2 = 0, nearDiff2 = 0, farProduct = 0;
        const int n = 400;
        for (int r = 0; r < n; ++r) {
            const ShadowField f(config, 7, r);
            const double v = f.at({1000, 1000});
            sum2 += v * v;
            nearDiff2 += std::pow(v - f.at({1010, 1000}), 2);
            farProduct += v * f.at({1600, 1000});
        }
        const double deviation = std::sqrt(sum2 / n);
        QVERIFY2(deviation > 3.4 && deviation < 4.6, qPrintable(QString::number(deviation)));
        QVERIFY(std::sqrt(nearDiff2 / n) < 0.5);
        QVERIFY(std::abs(farProduct / n) < 2.5); // correlation below about 0.15
    }
};

QTEST_GUILESS_MAIN(TstWalker)
#include "tst_walker.moc"
