#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <array>

namespace korvi {

// What one report frame says: which tag was heard and how strongly.
struct TagReport
{
    QString tagId; // at most 16 characters; empty when the frame is too short to hold one
    int value = 0; // signal value 0..255

    bool operator==(const TagReport &) const = default;
};

// Decodes one complete report frame (start and end bytes included), as cut by ReportFramer.
//
// QL (deviceType 1): the characters from offset 1 up to and including the first CR are used.
// If offset 5 holds a decimal digit the tag ID is offsets 5..20 and the signal offsets 21..22,
// otherwise the ID is 6..21 and the signal 22..23. A short frame gives a shorter ID, taken as
// it stands (it may end in the CR). The signal is read as 1 or 2 hexadecimal digits of either
// case; any other text, or none, gives 0. Bytes become characters one to one (Latin-1).
//
// RM800 (any other deviceType): with the flags word at bytes 3-4, k = 6, plus 2 for flag 0x0800,
// plus 4 for flag 0x0400; the ID is bytes k+7..k+14 written as upper-case hex pairs and the
// signal is byte k+15. The frame length is not checked against this layout: bytes past the end
// of `frame` read as zero.
TagReport decodeReport(qint32 deviceType, QByteArrayView frame);

// The same report with its tag ID as bytes (one Latin-1 character each), for the run engine,
// which decodes every report of every reader and needs no string of its own for each.
struct TagReportBytes
{
    std::array<char, 16> id{};
    qsizetype idSize = 0;
    int value = 0;

    QByteArrayView tagId() const { return {id.data(), idSize}; }
};
TagReportBytes decodeReportBytes(qint32 deviceType, QByteArrayView frame);

} // namespace korvi
