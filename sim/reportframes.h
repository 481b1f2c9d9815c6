#pragma once

// Frames of the two reader models as a reader sees them: the report frames it sends and the
// start commands it receives. Used by korvi-reader-sim and by tests and benchmarks that need
// report streams. Plain functions, no I/O.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace korvi::sim {

enum class ReaderModel { QL, RM800 };

// QL report: STX, the 4 prefix characters, 'T' in layout B, the 16-character tag ID, the signal
// value as two upper-case hex digits, the suffix, CR. The arguments are taken as they stand, so
// callers can also build malformed frames on purpose.
QByteArray qlReport(QByteArrayView prefix4, QByteArrayView tagId16, quint8 value, bool layoutB,
                    QByteArrayView suffix = {});

// RM800 report: 0x06, 16-bit big-endian length of the rest, the flags word, 8 zero bytes (plus 2
// when flag 0x0800 is set, plus 4 when flag 0x0400 is set), the 8 ID bytes, the signal byte and
// the trailer. tagId16hex is the ID as 16 hex digits (either case); anything else gives an empty
// result. An empty result is also given when the frame would not fit its 16-bit length.
QByteArray rm800Report(QByteArrayView tagId16hex, quint8 value, quint16 flags, QByteArrayView trailer = {});

// The number of zero bytes that rm800Report puts between the flags word and the tag ID.
int rm800GapBeforeId(quint16 flags);

// QL command: SOH, text, the XOR of SOH and the text as two upper-case hex digits, CR.
QByteArray qlCommand(QByteArrayView text);

// The one command an RM800 reader acts on: the fixed 39-byte start frame.
QByteArray rm800StartCommand();

// Finds start commands in the byte stream a reader receives, across any split of the stream.
// QL: every well-formed command (SOH, printable text, matching check digits in either case, CR)
// counts as a start; an SOH restarts a command, bytes outside commands are ignored, and a
// command without CR within 512 bytes is dropped. RM800: the exact 39-byte start frame,
// wherever it appears in the stream.
class StartCommandScanner
{
public:
    struct Event
    {
        bool start = false; // false: a QL command frame that was rejected
        QByteArray frame;   // the whole command frame as received
    };

    explicit StartCommandScanner(ReaderModel model) : m_model(model) {}

    QList<Event> feed(QByteArrayView bytes);
    void reset() { m_buffer.clear(); }

    // QL: the text of a well-formed command frame with matching check digits; empty otherwise.
    static QByteArray qlCommandText(QByteArrayView frame);

    static constexpr qsizetype MaxQlCommand = 512;

private:
    ReaderModel m_model;
    QByteArray m_buffer;
};

} // namespace korvi::sim
