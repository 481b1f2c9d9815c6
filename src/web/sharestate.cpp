/*
 * Keeps the latest picture of a run in memory and turns it into the JSON that the shared pages
 * read. Each run event updates one part of that picture and then a signal names what changed: the
 * run, one reader or one tag position. The JSON methods only read the stored values, so they can
 * be called at any moment. The start of a run sets up the readers, and events for other slots are
 * dropped, so it has to arrive before the rest.
 */
#include "web/sharestate.h"

#include "session/runsession.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace korvi {

void ShareState::followSession(RunSession &session)
{
    // The source that exists now is connected by hand, because sourceCreated tells only of later
    // ones.
    if (session.source())
        followRun(session.source());
    connect(&session, &RunSession::sourceCreated, this, &ShareState::followRun);
}

void ShareState::followRun(RunEventSource *source)
{
    connect(source, &RunEventSource::runStarted, this, &ShareState::runStarted);
    connect(source, &RunEventSource::readingDecoded, this, &ShareState::reading);
    connect(source, &RunEventSource::boxChanged, this, &ShareState::boxChanged);
    connect(source, &RunEventSource::linkChanged, this, &ShareState::linkChanged);
    connect(source, &RunEventSource::runStopped, this, [this] { runStopped(); });
}

void ShareState::runStarted(const RunStarted &event)
{
    m_running = true;
    m_tag1 = event.tag1;
    m_tag2 = event.tag2;
    m_devices = event.devices;
    // Every reader of the run gets a blank entry, so counts and values of the run before cannot
    // show through. The later handlers only look entries up and never add one.
    m_readers.clear();
    for (const RunDevice &d : event.devices)
        m_readers.insert(d.slot, Reader());
    // Only the flags are cleared. The old coordinates stay in m_positions, so hasPosition() has to
    // be asked before positionJson() is used.
    m_hasPosition[0] = m_hasPosition[1] = false;
    emit runChanged();
}

void ShareState::setTagPosition(int box, const TagPosition &position)
{
    if (box < 1 || box > 2)
        return;
    m_positions[box - 1] = position;
    m_hasPosition[box - 1] = true;
    emit positionChanged(box);
}

QJsonObject ShareState::positionJson(int box) const
{
    // The clamp only keeps the index inside the array; the "box" field still carries the number
    // the caller gave.
    const TagPosition &p = m_positions[std::clamp(box, 1, 2) - 1];
    QJsonObject o{{QStringLiteral("t"), QStringLiteral("position")}, {QStringLiteral("box"), box},
                  {QStringLiteral("valid"), p.valid}};
    if (p.valid) {
        // Rounded to one decimal: 18.46 becomes 184.6, then 185, then 18.5.
        o.insert(QStringLiteral("x"), std::round(p.pos.x() * 10) / 10);
        o.insert(QStringLiteral("y"), std::round(p.pos.y() * 10) / 10);
        o.insert(QStringLiteral("r"), std::round(p.radius * 10) / 10);
        o.insert(QStringLiteral("readers"), p.readersUsed);
    } else {
        o.insert(QStringLiteral("reason"), p.reason);
    }
    return o;
}

void ShareState::reading(const Reading &event)
{
    auto it = m_readers.find(event.slot);
    if (it == m_readers.end())
        return;
    // Counts every reading of a known reader, also one whose box is neither 1 nor 2.
    ++it->reports;
    if (event.box == 1 || event.box == 2) {
        Box &box = it->boxes[event.box - 1];
        box.lastValue = event.value;
        box.lastWallMs = event.time.wallMs;
    }
    emit readerChanged(event.slot);
}

void ShareState::boxChanged(const BoxChange &event)
{
    auto it = m_readers.find(event.slot);
    if (it == m_readers.end() || (event.box != 1 && event.box != 2))
        return;
    Box &box = it->boxes[event.box - 1];
    box.state = event.state;
    // The band is kept only with the Band state and is 0 otherwise. The last value and its time
    // stay untouched, so a box that went grey can still show them.
    box.band = event.state == BoxState::Band ? event.band : 0;
    box.stale = event.stale;
    emit readerChanged(event.slot);
}

void ShareState::linkChanged(const LinkChange &event)
{
    auto it = m_readers.find(event.slot);
    if (it == m_readers.end())
        return;
    it->hasLink = true;
    it->link = event.state;
    emit readerChanged(event.slot);
}

void ShareState::runStopped()
{
    // The readers keep what they showed last; the page says the run has stopped.
    m_running = false;
    emit runChanged();
}

QJsonObject ShareState::runJson() const
{
    QJsonArray readerSlots;
    for (const RunDevice &d : m_devices)
        readerSlots.append(d.slot);
    return QJsonObject{{QStringLiteral("t"), QStringLiteral("run")},
                       {QStringLiteral("running"), m_running},
                       {QStringLiteral("tag1"), m_tag1},
                       {QStringLiteral("tag2"), m_tag2},
                       {QStringLiteral("readers"), readerSlots}};
}

QJsonObject ShareState::readerJson(int slot) const
{
    QJsonObject json{{QStringLiteral("t"), QStringLiteral("reader")}, {QStringLiteral("slot"), slot}};
    const auto it = m_readers.constFind(slot);
    // A slot outside the run gets only its type and number, with no boxes.
    if (it == m_readers.constEnd())
        return json;
    json.insert(QStringLiteral("link"), it->hasLink ? QString::fromLatin1(linkStateName(it->link)) : QString());
    // JSON numbers are doubles, so the count is exact up to 2^53.
    json.insert(QStringLiteral("reports"), double(it->reports));
    QJsonArray boxes;
    for (const Box &b : it->boxes) {
        QJsonObject box{{QStringLiteral("s"), b.state == BoxState::Band   ? QStringLiteral("band")
                                              : b.state == BoxState::Grey ? QStringLiteral("grey")
                                                                          : QStringLiteral("white")}};
        if (b.state == BoxState::Band)
            box.insert(QStringLiteral("b"), b.band);
        if (b.stale)
            box.insert(QStringLiteral("stale"), true);
        // -1 marks a tag not heard in this run; then both the value and its time are left out.
        if (b.lastValue >= 0) {
            box.insert(QStringLiteral("v"), b.lastValue);
            box.insert(QStringLiteral("at"), double(b.lastWallMs));
        }
        boxes.append(box);
    }
    json.insert(QStringLiteral("boxes"), boxes);
    return json;
}

} // namespace korvi
