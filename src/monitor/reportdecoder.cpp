/*
 * Turns one complete report frame into a tag ID of at most 16 characters and a signal value from 0
 * to 255. decodeReportBytes picks the decoder by device type, and decodeReport wraps its result in
 * a QString. Both decoders bound their reads by the frame size, so a short frame gives a shortened
 * or zero-filled result, not an error.
 */
#include "monitor/reportdecoder.h"

#include "core/devicerecord.h"
#include "monitor/commandframe.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace korvi {

namespace {

constexpr char kCr = 0x0D;
constexpr qsizetype kIdLength = 16;
constexpr qsizetype kRm800IdBytes = 8;
static_assert(kIdLength <= qsizetype(std::tuple_size_v<decltype(TagReportBytes::id)>));

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One or two hex digits; anything else is 0.
int signalValue(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 2)
        return 0;
    int value = 0;
    for (const char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return 0;
        // "4B" gives 4, then 4 * 16 + 11 = 75; two digits cap the value at 255.
        value = value * 16 + digit;
    }
    return value;
}

TagReportBytes decodeQl(QByteArrayView frame)
{
    // The text runs from offset 1 up to and including the first CR (or to the end of the frame).
    qsizetype end = frame.size();
    // Without this guard, end - 1 would wrap to a huge size_t on an empty frame.
    if (end > 1) {
        const void *cr = std::memchr(frame.data() + 1, kCr, size_t(end - 1));
        if (cr)
            end = static_cast<const char *>(cr) - frame.data() + 1;
    }
    const auto part = [&](qsizetype offset, qsizetype length) {
        if (offset >= end)
            return QByteArrayView();
        return frame.sliced(offset, std::min(length, end - offset));
    };

    const bool layoutA = end > 5 && frame[5] >= '0' && frame[5] <= '9';
    const qsizetype idOffset = layoutA ? 5 : 6;
    const QByteArrayView id = part(idOffset, kIdLength);
    TagReportBytes report;
    std::copy(id.begin(), id.end(), report.id.begin());
    report.idSize = id.size();
    // The usable text includes the CR, so a lone digit before it arrives as two characters and
    // gives 0.
    report.value = signalValue(part(idOffset + kIdLength, 2));
    return report;
}

TagReportBytes decodeRm800(QByteArrayView frame)
{
    // The quint8 cast keeps bytes from 0x80 up from turning negative where char is signed.
    const auto byteAt = [&](qsizetype offset) -> quint8 {
        return offset < frame.size() ? quint8(frame[offset]) : 0;
    };
    const int flags = (byteAt(3) << 8) | byteAt(4);
    // Flags 0x0C00 give k = 12: ID bytes 19 to 26, signal byte 27.
    const qsizetype k = 6 + ((flags & 0x0800) ? 2 : 0) + ((flags & 0x0400) ? 4 : 0);

    TagReportBytes report;
    for (qsizetype i = 0; i < kRm800IdBytes; ++i) {
        const auto hex = ByteToHex(byteAt(k + 7 + i));
        report.id[size_t(2 * i)] = hex[0];
        report.id[size_t(2 * i + 1)] = hex[1];
    }
    // Full length even for a short frame, whose missing bytes became "00" pairs.
    report.idSize = kIdLength;
    report.value = byteAt(k + 15);
    return report;
}

} // namespace

TagReportBytes decodeReportBytes(qint32 deviceType, QByteArrayView frame)
{
    return deviceType == kTypeQL ? decodeQl(frame) : decodeRm800(frame);
}

TagReport decodeReport(qint32 deviceType, QByteArrayView frame)
{
    const TagReportBytes report = decodeReportBytes(deviceType, frame);
    return {QString::fromLatin1(report.tagId()), report.value};
}

} // namespace korvi
