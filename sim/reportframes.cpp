/*
 * Builds the frames a simulated reader sends and the commands that start it, and finds such
 * commands in a received byte stream. The builders keep no state, while the scanner holds an
 * unfinished command in m_buffer between calls of feed, so a command may arrive in pieces of any
 * size. Its model selects the search: one fixed frame for RM800, or SOH to CR with check digits
 * otherwise. qlCommand and qlCommandText are two directions of one framing and must change
 * together.
 */
#include "reportframes.h"

#include <array>

namespace korvi::sim {

namespace {

constexpr char STX = 0x02;
constexpr char SOH = 0x01;
constexpr char CR = 0x0D;

void appendHexByte(QByteArray &out, quint8 byte)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    out.append(digits[byte >> 4]);
    out.append(digits[byte & 0x0F]);
}

// Takes both cases and gives -1 for anything else, which callers must test before shifting.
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

constexpr std::array<quint8, 39> startFrame = {0x05, 0x00, 0x24, 0x00, 0x00, 0x60, 0x30, // header
                                               0xFF, 0xFF, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                                               0x00, 0x00, 0x00, // data block
                                               0x33, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

} // namespace

QByteArray qlReport(QByteArrayView prefix4, QByteArrayView tagId16, quint8 value, bool layoutB,
                    QByteArrayView suffix)
{
    QByteArray out;
    out.reserve(1 + prefix4.size() + 1 + tagId16.size() + 2 + suffix.size() + 1);
    out.append(STX);
    out.append(prefix4);
    if (layoutB)
        out.append('T');
    out.append(tagId16);
    // The value goes out as two upper-case hex digits, so 180 becomes B4.
    appendHexByte(out, value);
    out.append(suffix);
    out.append(CR);
    return out;
}

// The two flags add up independently: 0x0C00 gives 8 + 2 + 4 = 14 bytes, and no flags give 8.
int rm800GapBeforeId(quint16 flags)
{
    return 8 + ((flags & 0x0800) ? 2 : 0) + ((flags & 0x0400) ? 4 : 0);
}

QByteArray rm800Report(QByteArrayView tagId16hex, quint8 value, quint16 flags, QByteArrayView trailer)
{
    if (tagId16hex.size() != 16)
        return {};
    QByteArray id;
    id.reserve(8);
    for (qsizetype i = 0; i < 16; i += 2) {
        const int hi = hexDigit(tagId16hex[i]);
        const int lo = hexDigit(tagId16hex[i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        id.append(char(hi << 4 | lo));
    }

    // Counts what follows the two length bytes: flags, gap, ID, value and trailer. With flags 0
    // and no trailer that is 2 + 8 + 8 + 1 = 19, in a frame of 22 bytes. The field has 16 bits, so
    // a longer frame is refused with an empty result.
    const qsizetype rest = 2 + rm800GapBeforeId(flags) + 8 + 1 + trailer.size();
    if (rest > 0xFFFF)
        return {};
    QByteArray out;
    out.reserve(3 + rest);
    out.append(char(0x06));
    out.append(char(rest >> 8));
    out.append(char(rest & 0xFF));
    out.append(char(flags >> 8));
    out.append(char(flags & 0xFF));
    out.append(rm800GapBeforeId(flags), '\0');
    out.append(id);
    out.append(char(value));
    out.append(trailer);
    return out;
}

QByteArray qlCommand(QByteArrayView text)
{
    QByteArray out;
    out.reserve(text.size() + 4);
    out.append(SOH);
    out.append(text);
    quint8 check = 0;
    // The XOR includes the SOH. For the text "A" it is 0x01 ^ 0x41 = 0x40, sent as the digits 4
    // and 0.
    for (char c : out)
        check ^= quint8(c);
    appendHexByte(out, check);
    out.append(CR);
    return out;
}

QByteArray rm800StartCommand()
{
    return QByteArray(reinterpret_cast<const char *>(startFrame.data()), startFrame.size());
}

// An empty result means the frame is invalid; it cannot be mistaken for a valid one, whose text
// has at least one character.
QByteArray StartCommandScanner::qlCommandText(QByteArrayView frame)
{
    // SOH, at least one text character, two check digits, CR.
    const qsizetype n = frame.size() - 4;
    if (n < 1 || frame.front() != SOH || frame.back() != CR)
        return {};
    quint8 check = quint8(SOH);
    for (qsizetype i = 1; i <= n; ++i) {
        const quint8 c = quint8(frame[i]);
        if (c < 0x20 || c > 0x7E)
            return {};
        check ^= c;
    }
    const int hi = hexDigit(frame[n + 1]);
    const int lo = hexDigit(frame[n + 2]);
    if (hi < 0 || lo < 0 || quint8(hi << 4 | lo) != check)
        return {};
    return frame.sliced(1, n).toByteArray();
}

QList<StartCommandScanner::Event> StartCommandScanner::feed(QByteArrayView bytes)
{
    QList<Event> events;
    if (m_model == ReaderModel::RM800) {
        // Keep the last 39 bytes and compare: the frame is found whatever came before it.
        const QByteArrayView start(reinterpret_cast<const char *>(startFrame.data()), startFrame.size());
        for (char b : bytes) {
            m_buffer.append(b);
            if (m_buffer.size() > start.size())
                m_buffer.remove(0, 1);
            if (m_buffer.size() == start.size() && QByteArrayView(m_buffer) == start) {
                events.append({true, m_buffer});
                // Starting empty again means a second match needs 39 new bytes.
                m_buffer.clear();
            }
        }
        return events;
    }

    for (char b : bytes) {
        // SOH restarts the command wherever it appears, so a broken one before it is dropped
        // without an event.
        if (b == SOH) {
            m_buffer = QByteArray(1, SOH);
            continue;
        }
        if (m_buffer.isEmpty())
            continue;
        m_buffer.append(b);
        if (b == CR) {
            events.append({!qlCommandText(m_buffer).isEmpty(), m_buffer});
            m_buffer.clear();
        } else if (m_buffer.size() >= MaxQlCommand) {
            events.append({false, m_buffer});
            m_buffer.clear();
        }
    }
    return events;
}

} // namespace korvi::sim
