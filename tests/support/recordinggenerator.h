#pragma once
// Writes a recording in the recording format directly, as a long recorded run would have left
// it, without running readers for its length: every reader reports at its rate (TAG 1, TAG 2 and
// now and then another tag), falls silent now and then (its boxes go stale 10 s later, as the
// engine's rule turns them), sometimes loses its link while silent, and the whole recording has
// one gap of a minute (a laptop asleep: no row at all). The same seed gives the same file.

#include "monitor/colourscale.h"
#include "record/recordformat.h"

#include <QFile>
#include <QString>
#include <random>
#include <vector>

namespace recordgen {

struct Options
{
    int readers = 100;
    qint64 durationMs = 60 * 60 * 1000;
    int rate = 10; // reports per second of each reader
    quint32 seed = 1;
    qint64 startWallMs = 1797498000000; // 2026-12-16 around 9:00 UTC
    bool stopRow = true;
};

inline const QString kTag1 = QStringLiteral("2010072910309001");
inline const QString kTag2 = QStringLiteral("2010072910309002");

inline QString readerName(int slot)
{
    return QStringLiteral("Reader %1").arg(slot);
}

// Writes the recording to `path`; false when it cannot be written.
inline bool write(const QString &path, const Options &o)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937 random(o.seed);
    auto chance = [&random](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    korvi::RecordFormatter formatter;
    QByteArray out = korvi::RecordFormatter::header();
    auto at = [&o](qint64 ms) { return korvi::EventTime{quint32(ms), o.startWallMs + ms}; };

    korvi::RunStarted started;
    started.time = at(0);
    started.tag1 = kTag1;
    started.tag2 = kTag2;
    for (int slot = 1; slot <= o.readers; ++slot)
        started.devices.append({slot, readerName(slot), slot % 2 ? 1 : 2,
                                QStringLiteral("127.0.0.1:%1").arg(50000 + slot)});
    out += formatter.runStarted(started);

    struct Reader
    {
        int value = 150;
        qint64 silentUntil = -1;
        bool linkDown = false;
        std::array<qint64, 2> shownAt{-1, -1}; // time of the reading a box shows, -1 for none
    };
    std::vector<Reader> readers(size_t(o.readers + 1));
    for (int slot = 1; slot <= o.readers; ++slot) {
        out += formatter.linkChanged({at(slot), slot, korvi::LinkState::Connecting});
        out += formatter.linkChanged({at(slot + 5), slot, korvi::LinkState::Connected});
    }
    const qint64 step = 1000 / std::max(1, o.rate);
    const qint64 gapFrom = o.durationMs * 2 / 5, gapTo = gapFrom + 60000;
    for (qint64 t = 100; t + step <= o.durationMs; t += step) {
        if (t >= gapFrom && t < gapTo)
            continue; // asleep: nothing written
        for (int slot = 1; slot <= o.readers; ++slot) {
            Reader &r = readers[size_t(slot)];
            const qint64 now = t + (slot - 1) * step / o.readers;
            if (r.silentUntil < 0 && chance(1.0 / (600.0 * o.rate))) {
                // Silent for 5 to 40 s, about once in ten minutes; now and then the link goes too.
                r.silentUntil = now + 5000 + qint64(random() % 35000);
                if (chance(0.3)) {
                    r.linkDown = true;
                    out += formatter.linkChanged({at(now), slot, korvi::LinkState::Closed});
                }
            }
            if (r.silentUntil >= 0) {
                for (int box = 1; box <= 2; ++box) {
                    qint64 &shown = r.shownAt[size_t(box - 1)];
                    if (shown >= 0 && now - shown > 10000) {
                        out += formatter.boxChanged({at(now), slot, box, korvi::BoxState::Grey, 0, 0, true});
                        shown = -1;
                    }
                }
                if (now < r.silentUntil)
                    continue;
                r.silentUntil = -1;
                if (r.linkDown) {
                    r.linkDown = false;
                    out += formatter.linkChanged({at(now), slot, korvi::LinkState::Connecting});
                    out += formatter.linkChanged({at(now), slot, korvi::LinkState::Connected});
                }
            }
            r.value = std::clamp(r.value + int(random() % 21) - 10, 0, 255);
            const int pick = int(random() % 10);
            const int box = pick < 6 ? 1 : pick < 9 ? 2 : 0;
            const QString &tag = box == 1 ? kTag1 : box == 2 ? kTag2 : QStringLiteral("2010072910309777");
            int band = 1;
            while (band < 8 && r.value > korvi::kSignalBands[size_t(band - 1)].upperBound)
                ++band;
            out += formatter.reading({at(now), slot, box, tag.toLatin1(), r.value, band});
            if (box != 0)
                r.shownAt[size_t(box - 1)] = now;
        }
        if (out.size() > (8 << 20)) {
            if (file.write(out) != out.size())
                return false;
            out.clear();
        }
    }
    if (o.stopRow)
        out += formatter.runStopped({at(o.durationMs)});
    return file.write(out) == out.size() && file.flush();
}

} // namespace recordgen
