// The run session without any window: what it owns, the order in which listeners are told of a
// run, and how it ends, under QCoreApplication.
#include "../record/scriptedsource.h"

#include "monitor/runengine.h"
#include "session/runsession.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

// The leading numbers 3 and 7 are those the tests give to device(). Scripted runs announce this
// whole list whatever start() was given, so a session started with only 3 still hears of 7.
const QList<korvi::RunDevice> kDevices{{3, QStringLiteral("Hall"), 1, QStringLiteral("COM3")},
                                       {7, QStringLiteral("Gate"), 2, QStringLiteral("127.0.0.1:5001")}};

// Sets no connection fields, which is enough for a scripted source. A test that uses the live
// engine must fill in Manner, IPAddress and PortNo itself.
korvi::DeviceRecord device(int slot, const QString &name)
{
    korvi::DeviceRecord d;
    d.UnitNo = slot;
    d.DeviceName = name;
    d.DeviceType = korvi::kTypeQL;
    return d;
}

// A session whose runs are scripted sources; `made` is the last one.
struct ScriptedSession
{
    korvi::RunSession session;
    // The session owns the source. This guarded pointer turns null when the source is deleted,
    // which lets the tests observe when that happens.
    QPointer<ScriptedSource> made;
    QList<korvi::DeviceRecord> devicesGiven;
    QString tagsGiven;

    ScriptedSession()
    {
        // The factory writes to the members declared after `session`, and those are destroyed
        // before it, so it must not be called while the session is being destroyed.
        session.setSourceFactory(
            [this](const QList<korvi::DeviceRecord> &devices, const QString &tag1, const QString &tag2) {
                devicesGiven = devices;
                // Both tags in one string: "T1" and "T2" give "T1|T2", and an empty second tag
                // gives "T1|".
                tagsGiven = tag1 + u'|' + tag2;
                auto source = std::make_unique<ScriptedSource>();
                // Must be read before the move below, which leaves `source` empty.
                made = source.get();
                return std::unique_ptr<korvi::RunEventSource>(std::move(source));
            });
    }
};

} // namespace

class TstRunSession : public QObject
{
    Q_OBJECT
private slots:
    // The session hands on every event of its run, after its summary has counted it, and
    // nothing of a run it has stopped; a listener connected once follows every run.
    void listenersFollowEveryRunThroughTheSession()
    {
        ScriptedSession s;
        QStringList seen;
        quint64 countedWhenSeen = 0;
        connect(&s.session, &korvi::RunSession::runStarted, this, [&] { seen << "start"; });
        connect(&s.session, &korvi::RunSession::readingDecoded, this, [&](const korvi::Reading &r) {
            seen << QStringLiteral("reading %1").arg(r.value);
            countedWhenSeen = s.session.summary().totalReports();
        });
        connect(&s.session, &korvi::RunSession::readingsDecoded, this, [&](korvi::ReadingBatch group) {
            seen << QStringLiteral("group of %1").arg(group.size());
        });
        connect(&s.session, &korvi::RunSession::boxChanged, this, [&] { seen << "box"; });
        connect(&s.session, &korvi::RunSession::linkChanged, this, [&] { seen << "link"; });
        connect(&s.session, &korvi::RunSession::runStopped, this, [&] { seen << "stop"; });
        for (int run = 0; run < 2; ++run) {
            QVERIFY(s.session.start({device(3, "Hall"), device(7, "Gate")}, QStringLiteral("T1"), QStringLiteral("T2")));
            ScriptedSource *source = s.made;
            source->begin(0, "T1", "T2", kDevices);
            source->link(1, 3, korvi::LinkState::Connected);
            source->reading(2, 3, 1, "T1", 150 + run, 5);
            source->box(3, 3, 1, korvi::BoxState::Band, 150 + run, 5);
            QCOMPARE(countedWhenSeen, quint64(1)); // the model first
            source->end(4);
            s.session.stop();
            source->reading(5, 3, 1, "T1", 99, 1); // nothing of a stopped run goes on
        }
        QCOMPARE(seen, (QStringList{"start", "link", "reading 150", "group of 1", "box", "stop", "start", "link",
                                    "reading 151", "group of 1", "box", "stop"}));
    }

    // A source that groups its readings: the model takes each, listeners of single readings hear
    // each, listeners of groups the group after them; the source's own single readings are not
    // counted twice. A listener that ends the run within a group stops the rest of it.
    void readingsInGroups()
    {
        ScriptedSession s;
        QStringList seen;
        connect(&s.session, &korvi::RunSession::readingDecoded, this, [&](const korvi::Reading &r) {
            seen << QStringLiteral("reading %1").arg(r.value);
            if (r.value == 12)
                s.session.stop();
        });
        connect(&s.session, &korvi::RunSession::readingsDecoded, this, [&](korvi::ReadingBatch group) {
            QStringList values;
            for (const korvi::Reading &r : group)
                values << QString::number(r.value);
            seen << QStringLiteral("group %1 (counted %2)").arg(values.join(u' ')).arg(s.session.summary().totalReports());
        });
        s.session.setSourceFactory([&](const QList<korvi::DeviceRecord> &, const QString &, const QString &) {
            auto grouping = std::make_unique<ScriptedSource>();
            grouping->groups = true;
            s.made = grouping.get();
            return std::unique_ptr<korvi::RunEventSource>(std::move(grouping));
        });
        QVERIFY(s.session.start({device(3, "Hall")}, QStringLiteral("T1"), QStringLiteral("T2")));
        ScriptedSource *source = s.made;
        source->begin(0, "T1", "T2", kDevices);
        source->readings(1, 3, 1, "T1", {1, 2, 3});
        QVERIFY(s.session.trace().device(3));
        QCOMPARE(s.session.trace().device(3)->reports, quint64(3)); // each once
        source->readings(2, 3, 1, "T1", {11, 12, 13});
        QCOMPARE(seen, (QStringList{"reading 1", "reading 2", "reading 3", "group 1 2 3 (counted 3)", "reading 11",
                                    "reading 12"}));
        QVERIFY(!s.session.isRunning());
    }

    void startHandsTheSourceToListenersBeforeItRuns()
    {
        ScriptedSession s;
        // Both flags start at the value that fails, so the test also fails if the signal never
        // comes.
        bool runningWhenCreated = true;
        bool traceAttachedWhenCreated = false;
        // The flags are checked right after start() returns, so this handler has to run inside
        // start().
        QObject::connect(&s.session, &korvi::RunSession::sourceCreated, this, [&](korvi::RunEventSource *source) {
            QCOMPARE(source, s.session.source());
            runningWhenCreated = source->isRunning();
            // The trace and the summary are in place before any other listener.
            emit static_cast<ScriptedSource *>(source)->runStarted({ScriptedSource::at(0), "T1", "T2", kDevices});
            // The signal above is delivered by direct calls within this thread, so its effect on
            // the trace and the summary can be read at once.
            traceAttachedWhenCreated = s.session.trace().isRunning() && s.session.summary().isRunning();
        });
        QVERIFY(!s.session.isRunning() && !s.session.hasSource() && !s.session.source());

        QVERIFY(s.session.start({device(3, "Hall"), device(7, "Gate")}, QStringLiteral("T1"), QStringLiteral("T2")));
        QVERIFY(!runningWhenCreated);
        QVERIFY(traceAttachedWhenCreated);
        QCOMPARE(s.devicesGiven.size(), 2);
        QCOMPARE(s.tagsGiven, QStringLiteral("T1|T2"));
        QVERIFY(s.session.isRunning() && s.session.hasSource());
        QVERIFY(!s.session.engine()); // a scripted source is no engine

        // Every event reaches the session's trace and summary.
        s.made->reading(100, 7, 1, "T1", 150, 5);
        s.made->box(100, 7, 1, korvi::BoxState::Band, 150, 5);
        QCOMPARE(s.session.summary().figures(7).reports, quint64(1));
        QCOMPARE(s.session.trace().device(7)->boxes[0].state, korvi::BoxState::Band);
    }

    void stopEndsTheRunAndKeepsItsFigures()
    {
        ScriptedSession s;
        QSignalSpy stopped(&s.session, &korvi::RunSession::stopped);
        QVERIFY(s.session.start({device(3, "Hall")}, QStringLiteral("T1"), QString()));
        s.made->begin(0, "T1", "", kDevices);
        s.made->reading(50, 3, 1, "T1", 90, 1);
        QPointer<ScriptedSource> first = s.made;
        // The source ends first, yet the session still holds it, so the stop() that follows has
        // something to release and signals once.
        first->end(60);
        s.session.stop();
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!s.session.isRunning() && !s.session.hasSource());
        // Deleted once control is back in the event loop, not inside the stop.
        QVERIFY(first);
        // Turns the event loop until the deferred deletion has run, and fails if it does not
        // happen within the timeout.
        QTRY_VERIFY(!first);
        // The trace and the summary belong to the session and outlive the source: the single
        // reading for 3 still counts as 1.
        QVERIFY(s.session.trace().hasRun() && !s.session.trace().isRunning());
        QCOMPARE(s.session.summary().figures(3).reports, quint64(1));

        s.session.stop(); // nothing to stop: no second signal
        QCOMPARE(stopped.count(), 1);
    }

    void aSecondStartStopsTheFirstRun()
    {
        ScriptedSession s;
        QVERIFY(s.session.start({device(3, "Hall")}, QStringLiteral("T1"), QString()));
        // Kept apart because the second start makes the factory overwrite `made`.
        QPointer<ScriptedSource> first = s.made;
        first->begin(0, "T1", "", kDevices);
        QVERIFY(s.session.start({device(7, "Gate")}, QStringLiteral("T2"), QString()));
        QVERIFY(s.made != first);
        // The old source is already stopped but still exists, its deletion waiting for the event
        // loop; the null check guards the call.
        QVERIFY(first && !first->isRunning());
        QCOMPARE(s.session.source(), s.made.data());
        QTRY_VERIFY(!first);
    }

    void aSourceThatEndsByItselfIsNoLongerRunning()
    {
        ScriptedSession s;
        QVERIFY(s.session.start({device(3, "Hall")}, QStringLiteral("T1"), QString()));
        s.made->begin(0, "T1", "", kDevices);
        s.made->end(500); // a replay at the end of its file
        // Running follows the source's own state, while having a source depends on the session
        // still holding it.
        QVERIFY(!s.session.isRunning());
        QVERIFY(s.session.hasSource()); // until stop()
        s.session.stop();
        QVERIFY(!s.session.hasSource());
    }

    void noSourceNoRun()
    {
        korvi::RunSession session;
        session.setSourceFactory([](const QList<korvi::DeviceRecord> &, const QString &, const QString &) {
            return std::unique_ptr<korvi::RunEventSource>();
        });
        QSignalSpy created(&session, &korvi::RunSession::sourceCreated);
        // An empty pointer from the factory makes start() return false before any listener hears
        // of a source.
        QVERIFY(!session.start({device(3, "Hall")}, QStringLiteral("T1"), QString()));
        QCOMPARE(created.count(), 0);
        QVERIFY(!session.isRunning() && !session.hasSource());
    }

    void withoutAFactoryTheLiveEngineRuns()
    {
        // A reader's TCP server on loopback: the engine dials it.
        QTcpServer reader;
        // Without a port argument the system picks a free one, so listening must come before
        // serverPort() is read.
        QVERIFY(reader.listen(QHostAddress::LocalHost));
        korvi::DeviceRecord d = device(5, QStringLiteral("Dock"));
        d.Manner = korvi::kMannerTcp;
        d.IPAddress = QStringLiteral("127.0.0.1");
        d.PortNo = reader.serverPort();

        korvi::RunSession session;
        QVERIFY(session.start({d}, QStringLiteral("T1"), QString()));
        korvi::RunEngine *engine = session.engine();
        QVERIFY(engine);
        QVERIFY(session.isRunning());
        QCOMPARE(engine->devices().size(), 1);
        QCOMPARE(engine->devices().constFirst().slot, 5);
        // Blocks for up to 5 s without turning this thread's event loop.
        QVERIFY(reader.waitForNewConnection(5000));
        QVERIFY(session.trace().device(5));
        session.stop();
        QVERIFY(!session.engine());
    }

    void destroyingTheSessionStopsItsRun()
    {
        // Declared outside the inner block so that it can still be checked after the session is
        // gone.
        QPointer<ScriptedSource> source;
        {
            ScriptedSession s;
            QVERIFY(s.session.start({device(3, "Hall")}, QStringLiteral("T1"), QString()));
            source = s.made;
        }
        // Gone with the session, not left for an event loop that may never run again.
        QVERIFY(!source);
    }
};

// Provides the QCoreApplication whose event loop the deferred deletions need, without requiring a
// display.
QTEST_GUILESS_MAIN(TstRunSession)
#include "tst_runsession.moc"
