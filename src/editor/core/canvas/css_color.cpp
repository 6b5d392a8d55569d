// Parsing of CSS colour values (hex, rgb(), hsl(), names, keywords).
#include "editor/core/canvas/css_color.h"

#include "editor/core/canvas/css_tokens.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vl {

namespace {

// Gives the digit's value in either case, or -1 for any other character, which parseHex treats as
// a rejection.
int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

std::optional<QColor> parseHex(QStringView digits)
{
    const qsizetype n = digits.size();
    // Only these four lengths are colours, so "#12345" or a lone "#" (an empty view) gives
    // nothing.
    if (n != 3 && n != 4 && n != 6 && n != 8)
        return std::nullopt;
    int v[8];
    for (qsizetype i = 0; i < n; ++i)
        if ((v[i] = hexValue(digits[i])) < 0)
            return std::nullopt;
    // Multiplying by 17 repeats the digit, so "#f80" becomes (255, 136, 0) with alpha 255.
    if (n <= 4) // #rgb(a): each digit doubled
        return QColor(v[0] * 17, v[1] * 17, v[2] * 17, n == 4 ? v[3] * 17 : 255);
    // Each pair is one byte, so "#ff000080" is red with alpha 128.
    return QColor(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5], n == 8 ? v[6] * 16 + v[7] : 255);
}

// The arguments of rgb()/hsl(): three channels and an optional alpha, in
// the comma form or the space form ("r g b / a").
struct ColorArgs {
    std::vector<CssNumeric> channels;
    std::optional<CssNumeric> alpha;
    // Set when the arguments used commas; parseRgb and parseHsl then apply the comma form's
    // stricter channel rules.
    bool legacy = false;
};

std::optional<ColorArgs> splitColorArgs(QStringView inside)
{
    ColorArgs out;
    std::vector<QStringView> parts;
    std::optional<QStringView> alphaPart;
    // A single comma anywhere selects the comma form, which needs exactly three or four
    // components, the fourth being alpha.
    if (inside.contains(u',')) {
        out.legacy = true;
        auto split = splitCssComponents(inside, u',');
        if (!split || (split->size() != 3 && split->size() != 4))
            return std::nullopt;
        parts = *split;
        if (parts.size() == 4) {
            alphaPart = parts[3];
            parts.pop_back();
        }
    } else {
        // In the space form everything after the first slash must be exactly one component, the
        // alpha.
        const qsizetype slash = inside.indexOf(u'/');
        auto split = splitCssComponents(slash < 0 ? inside : inside.left(slash));
        if (!split || split->size() != 3)
            return std::nullopt;
        parts = *split;
        if (slash >= 0) {
            auto a = splitCssComponents(inside.mid(slash + 1));
            if (!a || a->size() != 1)
                return std::nullopt;
            alphaPart = a->front();
        }
    }
    for (QStringView p : parts) {
        auto n = parseCssNumeric(p);
        if (!n)
            return std::nullopt;
        out.channels.push_back(*n);
    }
    if (alphaPart) {
        auto a = parseCssNumeric(*alphaPart);
        // Alpha accepts only a plain number or a percentage; any other kind of numeric rejects the
        // colour.
        if (!a || !(a->isNumber() || a->isPercentage()))
            return std::nullopt;
        out.alpha = *a;
    }
    return out;
}

double alphaOf(const ColorArgs& args)
{
    if (!args.alpha)
        return 1.0;
    // For example, "50%" gives 0.5 and a number 2 clamps to 1.
    const double a = args.alpha->isPercentage() ? args.alpha->value / 100.0 : args.alpha->value;
    return std::clamp(a, 0.0, 1.0);
}

QColor makeColor(double r, double g, double b, double alpha)
{
    // Channels clamp before rounding, so 300 becomes 255 and 127.5 rounds to 128.
    auto level = [](double v) { return int(std::lround(std::clamp(v, 0.0, 255.0))); };
    QColor c(level(r), level(g), level(b));
    // The alpha keeps its fraction here instead of being rounded to a whole level.
    c.setAlphaF(float(alpha));
    return c;
}

std::optional<QColor> parseRgb(QStringView inside)
{
    auto args = splitColorArgs(inside);
    if (!args)
        return std::nullopt;
    double rgb[3];
    int percentages = 0;
    for (int i = 0; i < 3; ++i) {
        const CssNumeric& n = args->channels[size_t(i)];
        if (n.isPercentage()) {
            // Percentages scale to 0..255, so "rgb(100%, 50%, 0%)" gives 255, 127.5 and 0, which
            // round to 255, 128 and 0.
            rgb[i] = n.value * 255.0 / 100.0;
            ++percentages;
        } else if (n.isNumber()) {
            rgb[i] = n.value;
        } else {
            return std::nullopt;
        }
    }
    // The comma form does not mix numbers and percentages.
    if (args->legacy && percentages != 0 && percentages != 3)
        return std::nullopt;
    return makeColor(rgb[0], rgb[1], rgb[2], alphaOf(*args));
}

// The hue is in sixths of a turn. The result rises from t1 to t2 over 0..1, stays at t2 over 1..3,
// falls over 3..4 and stays at t1 over 4..6. A single wrap is enough because callers pass only
// h+2, h and h-2 with h in 0..6.
double hueToRgb(double t1, double t2, double hue)
{
    if (hue < 0)
        hue += 6;
    if (hue >= 6)
        hue -= 6;
    if (hue < 1)
        return (t2 - t1) * hue + t1;
    if (hue < 3)
        return t2;
    if (hue < 4)
        return (t2 - t1) * (4 - hue) + t1;
    return t1;
}

std::optional<QColor> parseHsl(QStringView inside)
{
    auto args = splitColorArgs(inside);
    if (!args)
        return std::nullopt;
    auto hue = cssAngleDegrees(args->channels[0], true);
    if (!hue)
        return std::nullopt;
    double sl[2];
    for (int i = 0; i < 2; ++i) {
        const CssNumeric& n = args->channels[size_t(i + 1)];
        // The comma form wants percentages; the space form also takes numbers.
        if (!n.isPercentage() && !(n.isNumber() && !args->legacy))
            return std::nullopt;
        // Saturation and lightness clamp to 0..1, so 150% counts as 100%.
        sl[i] = std::clamp(n.value / 100.0, 0.0, 1.0);
    }
    // Wraps any angle into 0..6; for example -30 degrees becomes 330 / 60 = 5.5.
    const double h = (*hue - 360.0 * std::floor(*hue / 360.0)) / 60.0;
    const double s = sl[0], l = sl[1];
    // For hsl(0, 100%, 50%), t2 = 0.5 * 2 = 1 and t1 = 0. Red samples hue 2, giving 1; green
    // samples hue 0, giving 0; blue samples hue -2, which wraps to 4, giving 0. The result is
    // (255, 0, 0).
    const double t2 = l <= 0.5 ? l * (s + 1) : l + s - l * s;
    const double t1 = l * 2 - t2;
    return makeColor(hueToRgb(t1, t2, h + 2) * 255, hueToRgb(t1, t2, h) * 255, hueToRgb(t1, t2, h - 2) * 255,
                     alphaOf(*args));
}

} // namespace

std::optional<QColor> parseCssColor(const QString& text)
{
    // Trimming and lowercasing happen before any test, which makes keywords and function names
    // case-insensitive.
    const QString s = cssLower(QStringView(text).trimmed());
    if (s.isEmpty())
        return std::nullopt;
    if (s.front() == u'#')
        return parseHex(QStringView(s).mid(1));
    if (s == u"transparent")
        return QColor(0, 0, 0, 0);
    if (s == u"currentcolor")
        return QColor(0, 0, 0);

    const qsizetype open = s.indexOf(u'(');
    if (open >= 0) {
        if (!s.endsWith(u')'))
            return std::nullopt;
        const QStringView name = QStringView(s).left(open);
        // For "rgb(1,2,3)", open is 3 and the view is mid(4, 5), which is "1,2,3" without the name
        // or the parentheses.
        const QStringView inside = QStringView(s).mid(open + 1, s.size() - open - 2);
        if (name == u"rgb" || name == u"rgba")
            return parseRgb(inside);
        if (name == u"hsl" || name == u"hsla")
            return parseHsl(inside);
        // Any other function name, and text with "(" that does not end in ")", gives nothing.
        return std::nullopt;
    }

    // Named colours: Qt knows the SVG list, which predates CSS's one addition.
    // Only plain words reach it, since its own parser also reads forms CSS
    // does not have.
    for (QChar c : s)
        if (c < u'a' || c > u'z')
            return std::nullopt;
    if (s == u"rebeccapurple")
        return QColor(102, 51, 153);
    const QColor named = QColor::fromString(s);
    // Lowercase words that are not named colours end here with nothing.
    if (!named.isValid())
        return std::nullopt;
    return named;
}

} // namespace vl
