/*
 * Cuts report frames out of a byte stream that arrives in pieces of any size. feed calls take
 * repeatedly, and each call stops right behind the first completed frame, leaving the rest of the
 * input for the next call. Progress survives between calls in m_fill: -1 while waiting for a start
 * byte, otherwise the number of bytes stored in m_buffer.
 */
#include "monitor/reportframer.h"

#include "core/devicerecord.h"

#include <algorithm>
#include <cstring>

namespace korvi {

namespace {

constexpr char kStx = 0x02;
constexpr char kCr = 0x0D;
constexpr char kRm800Start = 0x06;
constexpr int kRm800HeaderSize = 3; // start byte and the two length bytes

} // namespace

bool ReportFramer::isQl(qint32 deviceType)
{
    return deviceType == kTypeQL;
}

void ReportFramer::setDeviceType(qint32 deviceType)
{
    m_ql = isQl(deviceType);
    reset();
}

qsizetype ReportFramer::take(QByteArrayView bytes, Frame &frame)
{
    // feed reuses one Frame for all its calls, so a size left from the previous frame would be
    // reported as a new one.
    frame.size = 0;
    return m_ql ? takeQl(bytes, frame) : takeRm800(bytes, frame);
}

void ReportFramer::complete(Frame &frame)
{
    frame.size = m_fill;
    std::memcpy(frame.bytes.data(), m_buffer.data(), size_t(m_fill));
    // Reset only after the copy, which still needs the fill count as its length.
    m_fill = -1;
}

qsizetype ReportFramer::takeQl(QByteArrayView bytes, Frame &frame)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char b = data[i];
        if (b == kStx)
            m_fill = 0;
        else if (m_fill < 0)
            continue;
        m_buffer[size_t(m_fill++)] = b;
        if (b == kCr) {
            complete(frame);
            return i + 1;
        }
        // Tested after the CR, so a frame whose 512th byte is the CR still completes; any other
        // full buffer is dropped before the next write could run past its end.
        if (m_fill == kMaxFrameSize)
            m_fill = -1;
    }
    return size;
}

qsizetype ReportFramer::takeRm800(QByteArrayView bytes, Frame &frame)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        if (m_fill < 0) {
            // Skip to the next start byte.
            const void *start = std::memchr(data + i, kRm800Start, size_t(size - i));
            if (!start)
                return size;
            i = static_cast<const char *>(start) - data + 1;
            m_buffer[0] = kRm800Start;
            m_fill = 1;
            continue;
        }
        if (m_fill < kRm800HeaderSize) {
            m_buffer[size_t(m_fill++)] = data[i++];
            if (m_fill < kRm800HeaderSize)
                continue;
            const int length = (quint8(m_buffer[1]) << 8) | quint8(m_buffer[2]);
            m_expected = kRm800HeaderSize + length;
            // The largest length accepted is 509, since 3 + 509 = 512; this bound also keeps the
            // memcpy below inside m_buffer.
            if (m_expected > kMaxFrameSize) {
                m_fill = -1; // can never fit: drop it now and look for the next frame
                continue;
            }
        } else {
            // Takes no more than the frame still lacks, so bytes of a following frame stay
            // unconsumed.
            const qsizetype chunk = std::min<qsizetype>(size - i, m_expected - m_fill);
            std::memcpy(m_buffer.data() + m_fill, data + i, size_t(chunk));
            m_fill += int(chunk);
            i += chunk;
        }
        // Also reached straight after the header: a length of 0 makes m_expected 3, and the frame
        // completes without data bytes.
        if (m_fill == m_expected) {
            complete(frame);
            return i;
        }
    }
    return size;
}

} // namespace korvi
