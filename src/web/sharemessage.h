#pragma once

#include "web/sharerefusal.h"

#include <QByteArrayView>
#include <QPoint>
#include <QString>

namespace korvi {

// Longest message a page may send; anything longer is refused unread.
inline constexpr qsizetype kMaxShareMessage = 256;
// Plan positions a page may name lie within this distance of the origin (the plan itself is
// checked by the survey, which knows its size).
inline constexpr int kMaxSharePosition = 1000000;

// A message from a page, as parsed. Pages send JSON objects:
//   {"type":"take","x":120,"y":340}  take a survey point at that floor-plan position
//   {"type":"undo"}                  undo the newest survey point
//   {"type":"ping"}                  keep-alive; answered with {"t":"pong"}
struct ShareMessage
{
    enum class Kind { Invalid, Take, Undo, Ping };
    Kind kind = Kind::Invalid;
    QPoint pos;    // for Take
    ShareRefusal refusal = ShareRefusal::None; // for Invalid: why
    QString error;                             // for Invalid: why, in English words
};

// Strict: a JSON object of at most kMaxShareMessage bytes, a known "type", exactly the members
// that type has, and whole-number coordinates within kMaxSharePosition. Anything else is Invalid.
ShareMessage parseShareMessage(QByteArrayView text);

} // namespace korvi
