#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <array>
#include <functional>
#include <type_traits>
#include <utility>

namespace korvi {

// Largest report frame a reader sends; an incomplete frame that reaches it is dropped.
inline constexpr qsizetype kMaxFrameSize = 512;

// Most input one poll step hands to a framer. When more waits, only the newest bytes are kept and
// the framer is reset (RunEngine::PollDevice): older data is stale anyway, and the bound keeps
// one step short.
inline constexpr qsizetype kSerialKeepLimit = 1024;
inline constexpr qsizetype kSocketKeepLimit = 2047;

// Cuts one reader's byte stream into report frames. One framer per device slot; it keeps the
// partial frame between feeds, so a frame may arrive spread over any number of reads.
//
// QL (deviceType 1): a frame starts at STX (0x02) and ends at the first CR (0x0D). An STX inside an
// unfinished frame starts the frame again at that STX.
// RM800 (any other deviceType): a frame starts at 0x06 and is 3 + L bytes long, L being the
// big-endian length in its bytes 1-2. Once a frame has started, every byte is frame data, 0x06
// included: tag IDs, signal values and lengths may contain that byte. A frame whose length cannot
// fit in kMaxFrameSize is dropped as soon as its length bytes are in.
// Both: bytes outside a frame are dropped; an unfinished frame that reaches kMaxFrameSize bytes is
// dropped. After a complete or dropped frame the framer waits for the next start byte.
//
// No allocation: the state is a fixed buffer and a fill index.
class ReportFramer
{
public:
    ReportFramer() = default; // RM800 framing
    explicit ReportFramer(qint32 deviceType) : m_ql(isQl(deviceType)) {}

    // Chooses the framing and forgets any partial frame.
    void setDeviceType(qint32 deviceType);
    bool isQlFraming() const { return m_ql; }

    // Forgets any partial frame and waits for a start byte. Call it whenever input of this
    // stream is thrown away, so that a partial frame is never completed with unrelated bytes.
    void reset() { m_fill = -1; }

    // Bytes of the partial frame held; -1 while waiting for a start byte.
    int fill() const { return m_fill; }

    // Feeds bytes in stream order and calls onFrame(QByteArrayView frame) for each frame completed,
    // start and end bytes included. The view points at a copy that stays valid during the call;
    // it is not backed by this framer, and the framer has already returned to waiting.
    // onFrame may return void, or bool: false stops the feed at once. After a stop neither this
    // framer nor `bytes` is touched again, so onFrame may destroy both before returning false.
    // Returns the number of frames handed to onFrame.
    template <class F> int feed(QByteArrayView bytes, F &&onFrame);

private:
    struct Frame
    {
        qsizetype size = 0;
        std::array<char, kMaxFrameSize> bytes;
    };

    static bool isQl(qint32 deviceType);

    // Consumes bytes up to and including the end of the first frame completed (copied to `frame`,
    // size 0 if none) and returns the number of bytes consumed.
    qsizetype take(QByteArrayView bytes, Frame &frame);
    qsizetype takeQl(QByteArrayView bytes, Frame &frame);
    qsizetype takeRm800(QByteArrayView bytes, Frame &frame);
    void complete(Frame &frame);

    bool m_ql = false;
    int m_fill = -1;
    int m_expected = 0; // RM800: full frame size, known once the length bytes are in
    std::array<char, kMaxFrameSize> m_buffer{};
};

template <class F> int ReportFramer::feed(QByteArrayView bytes, F &&onFrame)
{
    int frames = 0;
    Frame frame;
    while (!bytes.isEmpty()) {
        const qsizetype used = take(bytes, frame);
        if (frame.size == 0)
            break;
        bytes = bytes.sliced(used);
        ++frames;
        const QByteArrayView view(frame.bytes.data(), frame.size);
        if constexpr (std::is_void_v<std::invoke_result_t<F &, QByteArrayView>>) {
            std::invoke(onFrame, view);
        } else {
            if (!std::invoke(onFrame, view))
                break;
        }
    }
    return frames;
}

} // namespace korvi
