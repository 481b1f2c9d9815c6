// Any byte stream through the framer and decoder of both reader models: frames stay within
// bounds, decoded values are in range, and the stream fed whole or in pieces gives the same frames.
#include "monitor/reportdecoder.h"
#include "monitor/reportframer.h"

#include <QByteArray>
#include <QList>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QList<QByteArray> frames(qint32 type, QByteArrayView data, qsizetype piece)
{
    korvi::ReportFramer framer(type);
    QList<QByteArray> out;
    for (qsizetype at = 0; at < data.size(); at += piece) {
        framer.feed(data.sliced(at, qMin(piece, data.size() - at)), [&](QByteArrayView frame) {
            check(frame.size() > 0 && frame.size() <= korvi::kMaxFrameSize);
            const korvi::TagReport report = korvi::decodeReport(type, frame);
            check(report.tagId.size() <= 16);
            check(report.value >= 0 && report.value <= 255);
            out.append(frame.toByteArray());
        });
        check(framer.fill() >= -1 && framer.fill() < korvi::kMaxFrameSize);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qint32 type = data[0] & 1 ? 1 : 2;
    const qsizetype piece = 1 + data[1] % 64;
    const QByteArrayView stream(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const QList<QByteArray> whole = frames(type, stream, qMax<qsizetype>(1, stream.size()));
    check(frames(type, stream, piece) == whole);
    check(frames(type, stream, 1) == whole);
    return 0;
}
