#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <array>

namespace korvi {

// The only command the program sends: it starts a reader's tag reports.
inline constexpr char kStartCommand[] = "A2";

// Longest command text that still fits a QL command frame (SOH + text + 2 check digits + CR)
// in the readers' 512-byte frame limit.
inline constexpr qsizetype kMaxCommandLength = 508;

// Size of the fixed RM800 start frame.
inline constexpr qsizetype kRm800CommandFrameSize = 39;

// XOR of all bytes; 0 for an empty sequence.
quint8 XorCheck(const quint8 *bytes, qsizetype length);

// The byte as two upper-case hexadecimal ASCII digits, high digit first.
std::array<char, 2> ByteToHex(quint8 value);

// The command frame for a reader model.
// QL (deviceType 1): SOH, the command text, two check digits (XOR of SOH and text), CR.
// Any other model: the fixed 39-byte RM800 start frame; the text is not used.
// A QL command text longer than kMaxCommandLength gives an empty frame: sending a shortened
// command would ask the reader for something else, so nothing is to be sent.
QByteArray buildCommandFrame(qint32 deviceType, QByteArrayView commandText);

} // namespace korvi
