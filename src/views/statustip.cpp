#include "views/statustip.h"

#include "core/clock.h"
#include "record/runtrace.h"

namespace korvi {

QString readingAge(quint32 ageMs)
{
    const quint32 seconds = ageMs / 1000;
    if (seconds < 120)
        return QStringLiteral("%1 s ago").arg(seconds);
    return QStringLiteral("%1 min ago").arg(seconds / 60);
}

QString statusToolTip(const DeviceFigures &device, quint32 nowTick)
{
    QStringList lines;
    lines << device.name;
    QString link = device.link;
    if (device.linkKnown)
        link += QStringLiteral(" · ") + linkStateWords(device.linkState);
    lines << link;
    for (int box = 1; box <= 2; ++box) {
        const TagFigures &tag = device.tags[size_t(box - 1)];
        const QString text = tag.last >= 0 ? QStringLiteral("%1, %2").arg(tag.last).arg(
                                                 readingAge(elapsedMs(nowTick, tag.lastTime.tick)))
                                           : QStringLiteral("not heard");
        lines << QStringLiteral("TAG %1: %2").arg(box).arg(text);
    }
    return lines.join(u'\n');
}

} // namespace korvi
