/*
 * Turns one device's figures into the words of its status panel's tooltip: statusToolTip() puts
 * the name, the link with its state and a line per tag together from what the functions above it
 * return. No clock is read here; ages are counted from the tick the caller passes in.
 */
#include "views/statustip.h"

#include "core/clock.h"
#include "session/runtrace.h"
#include "serial/serialports.h"

#include <QDateTime>

namespace korvi {

QString readingAge(quint32 ageMs)
{
    // Whole seconds, rounded down: 119999 ms gives "119 s ago", 120000 ms gives "2 min ago".
    const quint32 seconds = ageMs / 1000;
    if (seconds < 120)
        return QObject::tr("%1 s ago").arg(seconds);
    return QObject::tr("%1 min ago").arg(seconds / 60);
}

QString linkWithDevice(const DeviceFigures &device)
{
    if (device.linkDevice.isEmpty())
        return device.link;
    return QStringLiteral("%1 → %2").arg(device.link, device.linkDevice);
}

QString linkStateText(const DeviceFigures &device)
{
    if (!device.linkKnown)
        return {};
    // Tested before the state, so this text replaces the state's words whatever `linkState` holds.
    if (device.linkNotPermitted)
        return QString::fromLatin1(kSerialNotPermittedText);
    if (device.linkState == LinkState::PortMissing && !device.linkDevice.isEmpty())
        return QStringLiteral("%1: %2").arg(linkStateWords(device.linkState), device.linkDevice);
    if (device.linkReopened)
        return QObject::tr("reopened %1 after the port came back")
            .arg(QDateTime::fromMSecsSinceEpoch(device.linkSince.wallMs).toString(QStringLiteral("HH:mm:ss")));
    return linkStateWords(device.linkState);
}

QString statusToolTip(const DeviceFigures &device, quint32 nowTick)
{
    QStringList lines;
    lines << device.name;
    QString link = linkWithDevice(device);
    if (device.linkKnown)
        link += QStringLiteral(" · ") + linkStateText(device);
    lines << link;
    for (int box = 1; box <= 2; ++box) {
        const TagFigures &tag = device.tags[size_t(box - 1)];
        // A negative `last` means no reading yet; `lastTime` is then not looked at.
        const QString text = tag.last >= 0 ? QStringLiteral("%1, %2").arg(tag.last).arg(
                                                 readingAge(elapsedMs(nowTick, tag.lastTime.tick)))
                                           : QObject::tr("not heard");
        lines << QObject::tr("TAG %1: %2").arg(box).arg(text);
    }
    return lines.join(u'\n');
}

} // namespace korvi
