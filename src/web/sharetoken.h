#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace korvi {

// The secrets of one share of the live map: one for the "view" link (map and table) and one for
// the "survey" link (which may also take and undo survey points). Each is 128 bits from the
// system's random source, written as 32 lower-case hex digits. A new share makes new ones, so a
// link handed out for an earlier share stops working.
struct ShareTokens
{
    QByteArray view;
    QByteArray survey;

    static ShareTokens generate();
};

// 32 hex digits from the system's cryptographic random source.
QByteArray randomToken();

// Compares a token taken from a request with a known one in time that does not depend on where
// they differ, so the response time tells nothing about the secret.
bool tokenEquals(QByteArrayView given, QByteArrayView known);

} // namespace korvi
