/*
 * Builds the bytes sent to a reader: a command text framed with check digits for the QL type, a
 * constant frame for the others.
 */
#include "monitor/commandframe.h"

#include "core/devicerecord.h"

namespace korvi {

namespace {

constexpr char kSoh = 0x01;
constexpr char kCr = 0x0D;

// 05, length 36 (big-endian), flags word 0, value 0x6030, then the 32-byte data block.
constexpr std::array<quint8, kRm800CommandFrameSize> kRm800StartFrame{
    0x05, 0x00, 0x24, 0x00, 0x00, 0x60, 0x30,                         // header
    0xFF, 0xFF, 0x01, 0x00, 0x01,                                     // data block start
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,                   // eight 00
    0x33,                                                             //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // eighteen 00
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

} // namespace

quint8 XorCheck(const quint8 *bytes, qsizetype length)
{
    quint8 check = 0;
    for (qsizetype i = 0; i < length; ++i)
        check ^= bytes[i];
    return check;
}

std::array<char, 2> ByteToHex(quint8 value)
{
    constexpr char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

QByteArray buildCommandFrame(qint32 deviceType, QByteArrayView commandText)
{
    // The size is passed explicitly because the frame contains zero bytes, which would otherwise
    // end the copy early.
    if (deviceType != kTypeQL)
        return QByteArray(reinterpret_cast<const char *>(kRm800StartFrame.data()), kRm800StartFrame.size());

    if (commandText.size() > kMaxCommandLength)
        return {};

    QByteArray frame;
    frame.reserve(commandText.size() + 4);
    frame.append(kSoh);
    frame.append(commandText);
    // The check is taken before the digits and CR are added, so it covers SOH and text only. For
    // "A2" it is 01 xor 41 xor 32 = 72 in hexadecimal, and the whole frame is 01 41 32 37 32 0D.
    const auto hex = ByteToHex(XorCheck(reinterpret_cast<const quint8 *>(frame.constData()), frame.size()));
    frame.append(hex.data(), hex.size());
    frame.append(kCr);
    return frame;
}

} // namespace korvi
