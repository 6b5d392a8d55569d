// #rrggbb conversions.
#include "editor/core/color_hex.h"

#include <algorithm>
#include <cmath>

namespace vl {

Rgb hexToRgb(const QString& hex)
{
    // Only the text after an optional leading "#" is read, and it must be exactly six characters
    // that parse as one base-16 number; anything else gives {} (black). Example: "#ff8800" is
    // 0xff8800, so r = 255, g = 136, b = 0.
    const QStringView digits = hex.startsWith(u'#') ? QStringView(hex).mid(1) : QStringView(hex);
    if (digits.size() != 6)
        return {};
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return {};
    return {int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff)};
}

QString rgbToHex(double r, double g, double b)
{
    // Non-finite values become 0 before rounding and clamping, so NaN gives "00", 127.5 gives 128
    // ("80") and 300 gives 255 ("ff"); width 2 with '0' fill pads single digits, so 10 gives "0a".
    auto channel = [](double v) {
        const double rounded = std::isfinite(v) ? std::round(v) : 0.0;
        return int(std::clamp(rounded, 0.0, 255.0));
    };
    return QStringLiteral("#%1%2%3")
        .arg(channel(r), 2, 16, QLatin1Char('0'))
        .arg(channel(g), 2, 16, QLatin1Char('0'))
        .arg(channel(b), 2, 16, QLatin1Char('0'));
}

} // namespace vl
