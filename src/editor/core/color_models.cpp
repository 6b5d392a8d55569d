// HSB, hex-field and CMYK conversions of the colour picker.
#include "editor/core/color_models.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Scales a 0..1 value to 0..255 and rounds it; NaN or infinity gives 0 and values outside the
// range are clamped. Example: 0.5 becomes 127.5, then 128.
int channel255(double v)
{
    const double r = std::isfinite(v) ? std::round(v * 255) : 0.0;
    return int(std::clamp(r, 0.0, 255.0));
}

} // namespace

Rgb hsbToRgb(double h, double s, double v)
{
    if (!std::isfinite(h))
        h = 0;
    // The hue circle is cut into six sectors: `scaled` is the sector and f is how far along it h
    // lies. Example: h = 0.25 gives h x 6 = 1.5, sector 1 and f = 0.5, so r = q, g = v and b = p.
    const double scaled = std::floor(h * 6);
    const double f = h * 6 - scaled;
    const double p = v * (1 - s);
    const double q = v * (1 - f * s);
    const double t = v * (1 - (1 - f) * s);
    // h = 1 is a full turn: i = 6 wraps to the red sector like i = 0; the
    // clamp keeps the cast defined for any finite h.
    const long long i = static_cast<long long>(std::clamp(scaled, -1e15, 1e15));
    double r = 0, g = 0, b = 0;
    // Adding 6 before the second modulo maps negative sectors too: h = -0.1 gives floor(-0.6) =
    // -1, which becomes sector 5.
    switch (((i % 6) + 6) % 6) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
    }
    return {channel255(r), channel255(g), channel255(b)};
}

Hsb rgbToHsb(int r8, int g8, int b8)
{
    // Brightness is the largest channel and saturation is the spread divided by it. The hue comes
    // from whichever channel is largest, offset by 0, 2 or 4 sixths. Example: (255, 128, 0) gives
    // b = 1, s = 1 and h = (128/255) / 6, about 0.084.
    const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx - mn;
    Hsb out;
    out.b = mx;
    out.s = mx == 0 ? 0 : d / mx;
    if (d == 0)
        out.h = 0;
    else if (mx == r)
        out.h = ((g - b) / d + (g < b ? 6 : 0)) / 6;
    else if (mx == g)
        out.h = ((b - r) / d + 2) / 6;
    else
        out.h = ((r - g) / d + 4) / 6;
    return out;
}

std::optional<QString> parseHexField(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    if (digits.size() != 3 && digits.size() != 6)
        return std::nullopt;
    // Each character is tested against ASCII ranges, so signs, spaces inside the text and other
    // scripts' digits are refused.
    for (const QChar c : digits) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return std::nullopt;
    }
    if (digits.size() == 3) {
        QString doubled;
        for (const QChar c : digits)
            doubled += QString(2, c);
        digits = doubled;
    }
    return QStringLiteral("#") + digits.toLower();
}

Cmyk rgbToCmyk(const Rgb& rgb)
{
    const double r = rgb.r / 255.0, g = rgb.g / 255.0, b = rgb.b / 255.0;
    const double k = 1 - std::max({r, g, b});
    // Pure black would divide by 1 - k = 0, so it is answered directly. Example: (255, 128, 0)
    // gives k = 0, c = 0, m = about 0.498 and y = 1.
    if (k >= 1)
        return {0, 0, 0, 1};
    return {(1 - r - k) / (1 - k), (1 - g - k) / (1 - k), (1 - b - k) / (1 - k), k};
}

QString cmykText(const Cmyk& cmyk)
{
    // Each value is clamped to 0..1 before it becomes a whole percent; lround sends halves away
    // from zero, so 0.125 shows as 13%.
    const auto pct = [](double v) { return QString::number(std::lround(std::clamp(v, 0.0, 1.0) * 100)); };
    return QStringLiteral("C: %1%  M: %2%  Y: %3%  K: %4%").arg(pct(cmyk.c), pct(cmyk.m), pct(cmyk.y), pct(cmyk.k));
}

} // namespace vl
