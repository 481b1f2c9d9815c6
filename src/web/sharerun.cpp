/*
 * Turns the session's run state and a located tag into the JSON objects that ShareServer sends to
 * its pages as text. The functions keep nothing between calls, so a message shows the state at the
 * moment it is built. The server sends the run message before those of its readers, and adds its
 * own clock to each reader message so that a page can work out the age of "at".
 */
#include "web/sharerun.h"

#include "session/runtrace.h"

#include <QJsonArray>

#include <cmath>

namespace korvi {

QJsonObject shareRunJson(const RunTrace &trace)
{
    // Null until there is a run to tell of: the tags are then empty strings and the reader list an
    // empty array, but no key is left out.
    const RunStarted *started = trace.started();
    QJsonArray readerSlots;
    if (started) {
        for (const RunDevice &d : started->devices)
            readerSlots.append(d.slot);
    }
    return QJsonObject{{QStringLiteral("t"), QStringLiteral("run")},
                       {QStringLiteral("running"), trace.isRunning()},
                       {QStringLiteral("tag1"), started ? started->tag1 : QString()},
                       {QStringLiteral("tag2"), started ? started->tag2 : QString()},
                       {QStringLiteral("readers"), readerSlots}};
}

QJsonObject shareReaderJson(const RunTrace &trace, int slot)
{
    QJsonObject json{{QStringLiteral("t"), QStringLiteral("reader")}, {QStringLiteral("slot"), slot}};
    const RunTrace::Device *device = trace.device(slot);
    if (!device)
        return json;
    // An unset link gives an empty string, so a missing "link" key marks only a slot the run
    // lacks.
    json.insert(QStringLiteral("link"), device->link ? QString::fromLatin1(linkStateName(*device->link)) : QString());
    json.insert(QStringLiteral("reports"), double(device->reports));
    QJsonArray boxes;
    // An entry carries no box number; its place in the array identifies it, so no box may be
    // skipped.
    for (const RunTrace::Box &b : device->boxes) {
        QJsonObject box{{QStringLiteral("s"), b.state == BoxState::Band   ? QStringLiteral("band")
                                              : b.state == BoxState::Grey ? QStringLiteral("grey")
                                                                          : QStringLiteral("white")}};
        if (b.state == BoxState::Band)
            box.insert(QStringLiteral("b"), b.band);
        if (b.stale)
            box.insert(QStringLiteral("stale"), true);
        // Negative means no value yet, and both keys stay out; 0 is a value and is sent.
        if (b.lastValue >= 0) {
            box.insert(QStringLiteral("v"), b.lastValue);
            box.insert(QStringLiteral("at"), double(b.lastWallMs));
        }
        boxes.append(box);
    }
    json.insert(QStringLiteral("boxes"), boxes);
    return json;
}

QJsonObject sharePositionJson(int box, const TagPosition &p)
{
    QJsonObject o{{QStringLiteral("t"), QStringLiteral("position")}, {QStringLiteral("box"), box},
                  {QStringLiteral("valid"), p.valid}};
    if (p.valid) {
        // Rounded to a tenth of a pixel: 18.46 becomes 184.6, then 185, then 18.5.
        o.insert(QStringLiteral("x"), std::round(p.pos.x() * 10) / 10);
        o.insert(QStringLiteral("y"), std::round(p.pos.y() * 10) / 10);
        o.insert(QStringLiteral("r"), std::round(p.radius * 10) / 10);
        o.insert(QStringLiteral("readers"), p.readersUsed);
    } else {
        o.insert(QStringLiteral("reason"), p.reason); // English: the page words it in its own language
    }
    return o;
}

} // namespace korvi
