#pragma once

#include "survey/locator.h"

#include <QJsonObject>

namespace korvi {

class RunTrace;

// The run as the shared pages see it, read from the session's model (RunTrace). Widget-free.

// {"t":"run","running":bool,"tag1":"...","tag2":"...","readers":[slot,...]}
QJsonObject shareRunJson(const RunTrace &trace);
// {"t":"reader","slot":n,"link":"connected","reports":n,
//  "boxes":[{"s":"band","v":180,"b":5,"at":wallMs},{"s":"grey","stale":true,...}]}
// "s" is white, grey or band; "v" and "at" are the tag's last value and its wall time when one
// was heard (also after the box went grey). A slot the run lacks gives only "t" and "slot".
QJsonObject shareReaderJson(const RunTrace &trace, int slot);
// Where the tag of `box` (1 or 2) is:
// {"t":"position","box":1,"valid":true,"x":250.0,"y":250.0,"r":18.5,"readers":4}
// (x, y and the radius r in plan pixels); valid false with "reason" when not located.
QJsonObject sharePositionJson(int box, const TagPosition &position);

} // namespace korvi
