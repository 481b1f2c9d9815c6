/*
 * Gives each refusal its code for the page and its English text. Both public functions go through
 * wordsOf(), which uses the enum's value as the index into one constant table, so a new reason
 * needs its row at the same position as its enumerator.
 */
#include "web/sharerefusal.h"

namespace korvi {

namespace {

// Both point to ASCII string literals, which last as long as the program and can be read as
// Latin-1.
struct Words
{
    const char *code;
    const char *text;
};

// In the order of ShareRefusal. The page's own words (resources/web/words.js) have each code.
constexpr Words kWords[kShareRefusalCount] = {
    {"", ""},
    {"message-too-long", "message too long"},
    {"not-json-object", "not a JSON object"},
    {"no-type", "no type"},
    {"unknown-type", "unknown type"},
    {"unexpected-members", "unexpected members"},
    {"point-needs-whole-numbers", "a point needs whole-number x and y"},
    {"view-only", "this link may only view; survey points need the survey link"},
    {"no-survey-here", "no survey can be taken here"},
    {"no-survey-on", "no survey is on; start one in the window"},
    {"route-walking", "a route is being walked in the window; points are taken there until End route"},
    {"run-stopped", "the run has stopped"},
    {"outside-map", "the position lies outside the map"},
    {"outside-plan", "the position lies outside the floor plan"},
    {"reader-or-point-there", "a reader or a point lies there; tap the floor plan beside it"},
    {"not-saved", "the point is kept but the survey file could not be written; the window says why"},
    {"nothing-to-undo", "there is no point to undo"},
    {"not-removed", "the point was not removed; the window says why"},
};

const Words &wordsOf(ShareRefusal refusal)
{
    const int i = int(refusal);
    // A value outside the enum falls back to the row of None and so gives empty strings. The
    // table's fixed size rejects a surplus row at compile time, but a forgotten one would leave
    // null pointers at the end.
    return kWords[i >= 0 && i < kShareRefusalCount ? i : 0];
}

} // namespace

QString shareRefusalCode(ShareRefusal refusal)
{
    return QString::fromLatin1(wordsOf(refusal).code);
}

QString shareRefusalText(ShareRefusal refusal)
{
    return QString::fromLatin1(wordsOf(refusal).text);
}

} // namespace korvi
