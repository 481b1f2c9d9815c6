// The session's one model: a scripted run played through the session, and after every event, as
// a listener of the session hears it, the trace, the shared page's JSON and the broker's reader
// states say the same of every reader. Under QCoreApplication.
#include "../record/scriptedsource.h"

#include "mqtt/sitepublisher.h"
#include "session/runsession.h"
#include "web/sharerun.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QTest>

using korvi::BoxState;
using korvi::LinkState;
using korvi::RunTrace;

namespace {

const QList<korvi::RunDevice> kDevices{{2, QStringLiteral("Hall"), 1, QStringLiteral("COM2")},
                                       {5, QStringLiteral("Gate"), 2, QStringLiteral("127.0.0.1:5001")},
                                       {9, QStringLiteral("Dock"), 1, QStringLiteral("COM9")}};
// The run's readers, one that never reports (9) and a slot the run lacks (40).
const QList<int> kSlotsChecked{2, 5, 9, 40};

const char *stateWord(BoxState state)
{
    return state == BoxState::Band ? "band" : state == BoxState::Grey ? "grey" : "white";
}

// Where the three disagree on `slot`, in words; empty when they agree.
QString disagreement(const RunTrace &trace, int slot)
{
    const RunTrace::Device *device = trace.device(slot);
    const QJsonObject page = korvi::shareReaderJson(trace, slot);
    const korvi::ReaderState site = korvi::siteReaderState(trace, slot, 0);
    const auto say = [slot](const QString &what) { return QStringLiteral("slot %1: %2").arg(slot).arg(what); };
    if (page.value("slot").toInt() != slot || site.slot != slot)
        return say("slot numbers");
    if (!device) {
        korvi::ReaderState none;
        none.slot = slot;
        if (page.size() != 2 || site != none)
            return say("a reader the run lacks has state");
        return {};
    }
    const QString link = device->link ? QString::fromLatin1(korvi::linkStateName(*device->link)) : QString();
    if (page.value("link").toString() != link || site.linkKnown != device->link.has_value()
        || (device->link && (site.link != *device->link || site.linkSinceMs != device->linkSinceMs)))
        return say("link " + link);
    if (page.value("reports").toInteger() != qint64(device->reports))
        return say("reports");
    const QJsonArray pageBoxes = page.value("boxes").toArray();
    if (pageBoxes.size() != 2)
        return say("two boxes");
    for (int b = 0; b < 2; ++b) {
        const RunTrace::Box &box = device->boxes[size_t(b)];
        const QJsonObject onPage = pageBoxes[b].toObject();
        const korvi::BoxReport &onBroker = site.boxes[size_t(b)];
        const QString where = say(QStringLiteral("box %1: ").arg(b + 1));
        const bool band = box.state == BoxState::Band;
        if (onPage.value("s").toString() != QLatin1String(stateWord(box.state)) || onBroker.state != box.state)
            return where + "state";
        if (onPage.value("b").toInt(0) != (band ? box.band : 0) || onBroker.band != (band ? box.band : 0)
            || onBroker.value != (band ? box.value : 0) || onBroker.timeMs != (band ? box.shownWallMs : 0))
            return where + "value, band or its time";
        if (onPage.value("stale").toBool() != box.stale)
            return where + "stale";
        if (onPage.value("v").toInt(-1) != box.lastValue
            || (box.lastValue >= 0 && onPage.value("at").toInteger() != box.lastWallMs))
            return where + "last value";
        const QString tag = b == 0 ? trace.started()->tag1 : trace.started()->tag2;
        if (onBroker.tag != tag)
            return where + "tag";
    }
    return {};
}

} // namespace

class TstRunModel : public QObject
{
    Q_OBJECT
private slots:
    void traceSharePageAndBrokerAgreeAfterEveryEvent()
    {
        korvi::RunSession session;
        ScriptedSource &run = *startScripted(session);
        // Checked as every listener hears each event: the model already holds it.
        int heard = 0;
        QStringList faults;
        const auto check = [&] {
            ++heard;
            for (int slot : kSlotsChecked) {
                const QString fault = disagreement(session.trace(), slot);
                if (!fault.isEmpty())
                    faults << QStringLiteral("event %1, %2").arg(heard).arg(fault);
            }
        };
        // ... and holds the event itself, so a listener reading it is never one event behind.
        const auto holds = [&](int slot, const auto &isHeld) {
            const RunTrace::Device *device = session.trace().device(slot);
            if (device && !isHeld(*device))
                faults << QStringLiteral("event %1 not yet in the model").arg(heard);
        };
        QHash<int, quint64> reports;
        connect(&session, &korvi::RunSession::runStarted, this, check);
        connect(&session, &korvi::RunSession::readingDecoded, this, [&](const korvi::Reading &e) {
            check();
            const quint64 count = ++reports[e.slot];
            holds(e.slot, [&](const RunTrace::Device &d) {
                return d.reports == count && (e.box == 0 || d.boxes[size_t(e.box - 1)].lastWallMs == e.time.wallMs);
            });
        });
        connect(&session, &korvi::RunSession::boxChanged, this, [&](const korvi::BoxChange &e) {
            check();
            holds(e.slot, [&](const RunTrace::Device &d) { return d.boxes[size_t(e.box - 1)].state == e.state; });
        });
        connect(&session, &korvi::RunSession::linkChanged, this, [&](const korvi::LinkChange &e) {
            check();
            holds(e.slot, [&](const RunTrace::Device &d) { return d.link == e.state; });
        });
        connect(&session, &korvi::RunSession::runStopped, this, [&] {
            check();
            if (session.trace().isRunning())
                faults << QStringLiteral("the stop not yet in the model");
        });

        run.begin(0, "T1", "T2", kDevices);
        run.link(10, 2, LinkState::Connecting);
        run.link(20, 2, LinkState::Connected);
        run.link(20, 5, LinkState::Refused);
        // The first report turns both boxes grey, then its tag's box shows it.
        run.box(100, 2, 1, BoxState::Grey);
        run.box(100, 2, 2, BoxState::Grey);
        run.reading(100, 2, 1, "T1", 180, 6);
        run.box(100, 2, 1, BoxState::Band, 180, 6);
        run.reading(150, 2, 0, "OTHER", 50, 2); // another tag: a report, no box
        run.reading(200, 2, 2, "T2", 90, 2);
        run.box(200, 2, 2, BoxState::Band, 90, 2);
        run.reading(300, 2, 1, "T1", 180, 6); // the same value: only its time moves on
        QCOMPARE(korvi::siteReaderState(session.trace(), 2, 0).boxes[0].timeMs, ScriptedSource::at(300).wallMs);

        // Greyed by the stale rule: no value shown, the last one still told to the page.
        run.box(5000, 2, 1, BoxState::Grey, 0, 0, true);
        const QJsonObject stale = korvi::shareReaderJson(session.trace(), 2).value("boxes").toArray()[0].toObject();
        QCOMPARE(stale, (QJsonObject{{"s", "grey"}, {"stale", true}, {"v", 180},
                                     {"at", double(ScriptedSource::at(300).wallMs)}}));
        QCOMPARE(korvi::siteReaderState(session.trace(), 2, 0).boxes[0].value, 0);

        // A reading alone (no box change of its own) is what its box shows.
        run.link(5100, 5, LinkState::Connected);
        run.reading(5200, 5, 1, "T1", 120, 4);
        QCOMPARE(korvi::shareReaderJson(session.trace(), 5).value("boxes").toArray()[0].toObject().value("b").toInt(), 4);
        run.reading(5300, 40, 1, "T1", 99, 3); // a slot the run lacks
        run.link(6000, 2, LinkState::Closed);
        run.end(7000);

        QCOMPARE(heard, 18);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // What they agree on is the run: counted reports, the closed link, the run's end.
        QCOMPARE(korvi::shareReaderJson(session.trace(), 2).value("reports").toInt(), 4);
        QCOMPARE(korvi::siteReaderState(session.trace(), 2, 0).link, LinkState::Closed);
        QVERIFY(!korvi::shareRunJson(session.trace()).value("running").toBool());
        QCOMPARE(korvi::shareRunJson(session.trace()).value("readers").toArray(), (QJsonArray{2, 5, 9}));
    }

    // A new run starts the model afresh: nothing of the last run's boxes or links is told.
    void aNewRunStartsAfresh()
    {
        korvi::RunSession session;
        ScriptedSource *run = startScripted(session);
        run->begin(0, "T1", "", kDevices);
        run->link(10, 2, LinkState::Connected);
        run->reading(20, 2, 1, "T1", 200, 7);
        session.stop();
        run = startScripted(session);
        run->begin(0, "T9", "", kDevices);
        QCOMPARE(korvi::shareReaderJson(session.trace(), 2).value("link").toString(), QString());
        QCOMPARE(korvi::shareReaderJson(session.trace(), 2).value("reports").toInt(), 0);
        const korvi::ReaderState site = korvi::siteReaderState(session.trace(), 2, 0);
        QVERIFY(!site.linkKnown);
        QCOMPARE(site.boxes[0].state, BoxState::White);
        QCOMPARE(site.boxes[0].tag, QStringLiteral("T9"));
        QVERIFY(disagreement(session.trace(), 2).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstRunModel)
#include "tst_runmodel.moc"
