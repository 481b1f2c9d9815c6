#pragma once

#include "monitor/runevents.h"
#include "session/runsession.h"

#include <memory>
#include <vector>

// A run source that emits what a test tells it to, with times the test chooses.
class ScriptedSource : public korvi::RunEventSource
{
    Q_OBJECT
public:
    using RunEventSource::RunEventSource;

    void start() override { m_running = true; }
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }
    // As the live engine does: readings also in groups, told by readings().
    bool groups = false;
    bool groupsReadings() const override { return groups; }

    static korvi::EventTime at(quint32 tick, qint64 wallMs = 0)
    {
        // A wallMs of 0 means "derive it": tick 1500 gives kWall0 + 1500, which is 1.5 s after
        // tick 0.
        return {tick, wallMs ? wallMs : kWall0 + tick};
    }
    // 2026-12-16 14:15:03 UTC: the wall-clock time of tick 0 in these scripts.
    static constexpr qint64 kWall0 = 1797430503000;

    void begin(quint32 tick, const QString &tag1, const QString &tag2, const QList<korvi::RunDevice> &devices)
    {
        m_running = true;
        emit runStarted({at(tick), tag1, tag2, devices});
    }
    void reading(quint32 tick, int slot, int box, const QByteArray &tag, int value, int band)
    {
        emit readingDecoded({at(tick), slot, box, tag, value, band});
    }
    void box(quint32 tick, int slot, int box, korvi::BoxState state, int value = 0, int band = 0,
             bool stale = false)
    {
        emit boxChanged({at(tick), slot, box, state, value, band, stale});
    }
    // Readings that came together, each as its own reading, then the group.
    void readings(quint32 tick, int slot, int box, const QByteArray &tag, const QList<int> &values)
    {
        std::vector<korvi::Reading> group;
        for (int value : values) {
            group.push_back({at(tick), slot, box, tag, value, 1});
            emit readingDecoded(group.back());
        }
        emit readingsDecoded(group);
    }
    void link(quint32 tick, int slot, korvi::LinkState state) { emit linkChanged({at(tick), slot, state}); }
    void end(quint32 tick)
    {
        m_running = false;
        emit runStopped({at(tick)});
    }

private:
    bool m_running = false;
};

// Starts a run of `session` whose source is a new ScriptedSource and gives that source: what the
// test plays on it reaches the session's model and listeners as a run's events do.
inline ScriptedSource *startScripted(korvi::RunSession &session)
{
    session.setSourceFactory([](const QList<korvi::DeviceRecord> &, const QString &, const QString &) {
        return std::make_unique<ScriptedSource>();
    });
    session.start({}, {}, {});
    return static_cast<ScriptedSource *>(session.source());
}
