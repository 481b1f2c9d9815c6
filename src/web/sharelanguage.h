#pragma once

#include <QByteArrayView>
#include <QString>

namespace korvi {

// The languages the shared page speaks. The page holds its own words for each (resources/web/
// words.js); the server only picks one per request and names it in the page's <html lang>.
enum class ShareLanguage {
    English,
    TraditionalChinese, // as read in Taiwan (zh-TW)
};

// The BCP 47 tag the page is told: "en" or "zh-TW".
QString shareLanguageTag(ShareLanguage language);

// The language for a browser's Accept-Language header (RFC 9110 §12.5.4): of the ranges it names
// with a weight above 0, the weightiest one the page speaks, the first of equal weights. zh-TW,
// zh-HK, zh-MO and any zh-Hant give Traditional Chinese; en and * English; every other range
// (zh-CN and plain zh among them: Simplified Chinese) nothing. English when nothing matches, and
// for a header that is no list of language ranges: a malformed entry is passed over, never an error.
ShareLanguage pickShareLanguage(QByteArrayView acceptLanguage);

} // namespace korvi
