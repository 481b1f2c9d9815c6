#pragma once

#include <QString>

namespace korvi {

// Why the share refused what a page asked. A page is told the code, which its own words turn into
// the phone's language, and the English text beside it for a client that has no words for the
// code (an older page, a script).
enum class ShareRefusal {
    None,
    // The message itself (parseShareMessage).
    MessageTooLong,
    NotJsonObject,
    NoType,
    UnknownType,
    UnexpectedMembers,
    PointNeedsWholeNumbers,
    // The link and the survey.
    ViewOnly,
    NoSurveyHere,
    NoSurveyOn,
    RouteWalking,
    RunStopped,
    OutsideMap,
    OutsidePlan,
    ReaderOrPointThere,
    NotSaved,
    NothingToUndo,
    NotRemoved,
};
inline constexpr int kShareRefusalCount = int(ShareRefusal::NotRemoved) + 1;

// The stable code the page is sent, such as "route-walking"; empty for None.
QString shareRefusalCode(ShareRefusal refusal);
// The English text, such as "a route is being walked in the window; points are taken there
// until End route"; empty for None.
QString shareRefusalText(ShareRefusal refusal);

} // namespace korvi
