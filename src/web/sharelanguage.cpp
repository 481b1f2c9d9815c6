/*
 * Picks the shared page's language from a browser's Accept-Language header. pickShareLanguage()
 * walks the comma-separated entries once, has rangeLanguage() judge the range and weight() the
 * part after the semicolon, and keeps the best pair so far. Nothing is kept between calls, and bad
 * input only loses its own entry.
 */
#include "web/sharelanguage.h"

#include "web/sharerequest.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace korvi {

namespace {

// ASCII only and independent of the locale, unlike std::isalpha(); bytes above 0x7f are no
// letters.
bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A weight "q=0.8" in thousandths; none for anything else (RFC 9110 §12.4.2: at most three
// decimals, nothing above 1).
std::optional<int> weight(QByteArrayView parameter)
{
    parameter = trimmedHeaderValue(parameter);
    if (parameter.size() < 3 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=')
        return std::nullopt;
    const QByteArrayView q = parameter.sliced(2);
    if (q[0] != '0' && q[0] != '1')
        return std::nullopt;
    int thousandths = q[0] == '1' ? 1000 : 0;
    if (q.size() == 1)
        return thousandths;
    // At most "0." and three decimals, five characters in all. "0." alone passes as 0.
    if (q[1] != '.' || q.size() > 5)
        return std::nullopt;
    int scale = 100;
    for (char c : q.sliced(2)) {
        // After a leading 1 only zeros may follow: "1.000" is 1000, "1.001" is refused. "0.85"
        // adds 8 * 100 and 5 * 10 to make 850.
        if (!isDigit(c) || (thousandths == 1000 && c != '0'))
            return std::nullopt;
        thousandths += (c - '0') * scale;
        scale /= 10;
    }
    return thousandths;
}

// What a language range gives the page: one of its languages, another language, or nothing for
// a malformed range (RFC 4647 §2.1: 1*8ALPHA *("-" 1*8alphanum), or "*").
enum class Range { Malformed, Other, English, TraditionalChinese };

Range rangeLanguage(QByteArrayView range)
{
    if (range == "*")
        return Range::English;
    const QList<QByteArray> subtags = range.toByteArray().toLower().split('-');
    for (qsizetype i = 0; i < subtags.size(); ++i) {
        const QByteArray &s = subtags[i];
        if (s.isEmpty() || s.size() > 8)
            return Range::Malformed;
        for (char c : s) {
            // Digits are allowed from the second subtag on: "es-419" is well formed, "4x" is not.
            if (!isAlpha(c) && (i == 0 || !isDigit(c)))
                return Range::Malformed;
        }
    }
    if (subtags[0] == "en")
        return Range::English;
    // An explicit Hans outweighs the region, so "zh-Hans-TW" is not Traditional Chinese.
    if (subtags[0] == "zh" && !subtags.contains("hans")) {
        for (const char *traditional : {"hant", "tw", "hk", "mo"}) {
            if (subtags.contains(traditional))
                return Range::TraditionalChinese;
        }
    }
    return Range::Other;
}

} // namespace

QString shareLanguageTag(ShareLanguage language)
{
    return language == ShareLanguage::TraditionalChinese ? QStringLiteral("zh-TW") : QStringLiteral("en");
}

ShareLanguage pickShareLanguage(QByteArrayView acceptLanguage)
{
    ShareLanguage best = ShareLanguage::English;
    int bestWeight = 0;
    qsizetype at = 0;
    // `at` may equal the size, which gives one last empty entry for an empty header or a trailing
    // comma; `at` then moves past the end and the loop stops.
    while (at <= acceptLanguage.size()) {
        qsizetype comma = acceptLanguage.indexOf(',', at);
        if (comma < 0)
            comma = acceptLanguage.size();
        const QByteArrayView entry = acceptLanguage.sliced(at, comma - at);
        at = comma + 1;
        const qsizetype semicolon = entry.indexOf(';');
        const QByteArrayView range = trimmedHeaderValue(semicolon < 0 ? entry : entry.first(semicolon));
        if (range.isEmpty())
            continue;
        int w = 1000;
        if (semicolon >= 0) {
            // Everything after the first semicolon counts as one parameter, so "en;q=0.8;x=1" is
            // passed over.
            const std::optional<int> q = weight(entry.sliced(semicolon + 1));
            if (!q)
                continue;
            w = *q;
        }
        const Range language = rangeLanguage(range);
        // Strictly greater keeps the first of equal weights, and starting from 0 drops "q=0". For
        // "en;q=0.5, zh-TW;q=0.9, *;q=0.9" the best goes from English at 500 to Traditional
        // Chinese at 900 and stays.
        if ((language != Range::English && language != Range::TraditionalChinese) || w <= bestWeight)
            continue;
        best = language == Range::English ? ShareLanguage::English : ShareLanguage::TraditionalChinese;
        bestWeight = w;
    }
    return best;
}

} // namespace korvi
