#include "survey/planscale.h"

#include <QLineF>

#include <cmath>

namespace korvi {

std::optional<double> parsePixelsPerMetre(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Digits with at most one '.', nothing else: toDouble() alone would also take "1e3", "inf"
    // and a locale's grouping, which a hand-edited file should not turn into a scale.
    int points = 0;
    int digits = 0;
    for (const QChar c : text) {
        if (c == u'.')
            ++points;
        else if (c >= u'0' && c <= u'9')
            ++digits;
        else
            return std::nullopt;
    }
    if (points > 1 || digits == 0)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < kMinPixelsPerMetre || value > kMaxPixelsPerMetre)
        return std::nullopt;
    return value;
}

QString formatPixelsPerMetre(double pixelsPerMetre)
{
    QString text = QString::number(pixelsPerMetre, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

std::optional<double> pixelsPerMetreBetween(QPointF a, QPointF b, double metres)
{
    const double pixels = QLineF(a, b).length();
    if (!(metres > 0) || !std::isfinite(metres) || pixels <= 0)
        return std::nullopt;
    // Through the key's own text, so the scale in use is the one a reload reads back.
    return parsePixelsPerMetre(formatPixelsPerMetre(pixels / metres));
}

double scaleBarMetres(double pixelsPerMetre, double maxPixels)
{
    if (!(pixelsPerMetre > 0) || !(maxPixels > 0))
        return 0;
    const double maxMetres = maxPixels / pixelsPerMetre;
    if (maxMetres < 0.001)
        return 0;
    const double power = std::pow(10.0, std::floor(std::log10(maxMetres)));
    for (const double step : {5.0, 2.0, 1.0}) {
        // A little slack, so 5 m is taken when 4.9999999 m of room is a rounding of 5.
        if (step * power <= maxMetres * (1 + 1e-9))
            return step * power;
    }
    return power;
}

QString scaleBarCaption(double metres)
{
    const auto number = [](double v) {
        QString text = QString::number(v, 'f', 3);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
        return text;
    };
    if (metres >= 1000)
        return number(metres / 1000) + QStringLiteral(" km");
    if (metres < 0.1)
        return number(metres * 100) + QStringLiteral(" cm");
    return number(metres) + QStringLiteral(" m");
}

} // namespace korvi
