#include "views/statustip.h"

#include "app/clock.h"

namespace korvi {

QString readingAge(quint32 ageMs)
{
    const quint32 seconds = ageMs / 1000;
    if (seconds < 120)
        return QStringLiteral("%1 s ago").arg(seconds);
    return QStringLiteral("%1 min ago").arg(seconds / 60);
}

QString statusToolTip(const RunTrace::Device &device, quint32 nowTick)
{
    QStringList lines;
    lines << device.device.name;
    QString link = device.device.link;
    if (device.link)
        link += QStringLiteral(" · ") + linkStateWords(*device.link);
    lines << link;
    for (int box = 1; box <= 2; ++box) {
        const RunTrace::Box &b = device.boxes[size_t(box - 1)];
        QString text = b.last ? QStringLiteral("%1, %2")
                                    .arg(b.last->value)
                                    .arg(readingAge(elapsedMs(nowTick, b.last->time.tick)))
                              : QStringLiteral("not heard");
        lines << QStringLiteral("TAG %1: %2").arg(box).arg(text);
    }
    return lines.join(u'\n');
}

} // namespace korvi
