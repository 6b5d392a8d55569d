// Parsing of CSS filter lists ("brightness(1.2) blur(4px) drop-shadow(...)").
#include "editor/core/canvas/css_filter.h"

#include "editor/core/canvas/css_color.h"
#include "editor/core/canvas/css_tokens.h"

#include <algorithm>

namespace vl {

namespace {

using Kind = FilterFunction::Kind;

// Characters a function name may hold; the name ends at the first other character, which must be
// "(", so "drop shadow(4px)" is rejected at the space.
bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
        || c == u'_';
}

// The five CSS whitespace characters; any other Unicode space between functions makes the list
// fail.
bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The argument of a function taking at most one component: nothing when it
// is empty, the component otherwise; "invalid" for more than one.
struct SingleArg {
    // False rejects the function; true with no value means the function's default applies.
    bool valid = false;
    std::optional<CssNumeric> value;
};

// Splits on top-level whitespace: "" gives zero parts and so the default, "50%" gives one part
// with value 50 and unit "%", while "1 2", an unbalanced parenthesis or a non-numeric part is
// invalid.
SingleArg singleNumericArg(QStringView arg)
{
    auto parts = splitCssComponents(arg);
    if (!parts || parts->size() > 1)
        return {};
    if (parts->empty())
        return {true, std::nullopt};
    auto n = parseCssNumeric(parts->front());
    if (!n)
        return {};
    return {true, n};
}

// brightness() and its kin: <number> | <percentage>, default 1, not negative.
// The functions whose full effect is 1 clamp larger amounts to 1.
std::optional<FilterFunction> parseAmount(Kind kind, QStringView arg, bool clampToOne)
{
    const SingleArg a = singleNumericArg(arg);
    if (!a.valid)
        return std::nullopt;
    FilterFunction f;
    f.kind = kind;
    // The default for an empty argument, so "grayscale()" is full grayscale.
    f.amount = 1.0;
    if (a.value) {
        // A percentage is divided by 100: "150%" and "1.5" both give 1.5; a dimension such as
        // "2px" is rejected.
        if (a.value->isPercentage())
            f.amount = a.value->value / 100.0;
        else if (a.value->isNumber())
            f.amount = a.value->value;
        else
            return std::nullopt;
    }
    // Negative amounts fail for every kind, before any clamp; clamping only lowers large values,
    // so "grayscale(2)" becomes 1.
    if (f.amount < 0)
        return std::nullopt;
    if (clampToOne)
        f.amount = std::min(f.amount, 1.0);
    return f;
}

std::optional<FilterFunction> parseHueRotate(QStringView arg)
{
    const SingleArg a = singleNumericArg(arg);
    if (!a.valid)
        return std::nullopt;
    FilterFunction f;
    f.kind = Kind::HueRotate;
    f.amount = 0;
    if (a.value) {
        // Bare numbers are refused except 0: "hue-rotate(90)" fails, "hue-rotate(0)" gives 0 and
        // "0.25turn" gives 90 degrees; negative angles pass.
        auto deg = cssAngleDegrees(*a.value, false);
        if (!deg)
            return std::nullopt;
        f.amount = *deg;
    }
    return f;
}

std::optional<FilterFunction> parseBlur(QStringView arg)
{
    const SingleArg a = singleNumericArg(arg);
    if (!a.valid)
        return std::nullopt;
    FilterFunction f;
    f.kind = Kind::Blur;
    f.amount = 0;
    if (a.value) {
        auto px = cssLengthPixels(*a.value);
        // Only absolute lengths or a bare 0 pass, and not negative ones: "4px" gives 4 and "1in"
        // 96, while "50%" and "-1px" fail.
        if (!px || *px < 0)
            return std::nullopt;
        f.amount = *px;
    }
    return f;
}

// drop-shadow( <color>? && <length>{2,3} ): the colour before or after the
// lengths, never between them.
std::optional<FilterFunction> parseDropShadow(QStringView arg)
{
    auto parts = splitCssComponents(arg);
    if (!parts)
        return std::nullopt;
    std::optional<QColor> color;
    bool colorAfterLengths = false;
    std::vector<double> lengths;
    for (QStringView part : *parts) {
        // Each part that reads as a number is a length; every other part must be the single
        // colour, which the split keeps whole with its parentheses.
        if (auto n = parseCssNumeric(part)) {
            if (colorAfterLengths)
                return std::nullopt; // "<length> <color> <length>"
            auto px = cssLengthPixels(*n);
            if (!px)
                return std::nullopt;
            lengths.push_back(*px);
        } else {
            if (color)
                return std::nullopt;
            color = parseCssColor(part.toString());
            if (!color)
                return std::nullopt;
            // Set only when the colour follows a length, so a further length means the colour sat
            // between lengths: "red 2px 3px" and "2px 3px red" pass, "2px red 3px" fails.
            colorAfterLengths = !lengths.empty();
        }
    }
    if (lengths.size() < 2 || lengths.size() > 3)
        return std::nullopt;
    FilterFunction f;
    f.kind = Kind::DropShadow;
    f.dx = lengths[0];
    f.dy = lengths[1];
    // Offsets may be negative, the deviation may not; "6px 6px 4px #000000" gives dx 6, dy 6 and
    // deviation 4.
    f.deviation = lengths.size() == 3 ? lengths[2] : 0.0;
    if (f.deviation < 0)
        return std::nullopt;
    f.color = color.value_or(QColor(Qt::black));
    return f;
}

// Names arrive lower-cased from the caller; an unknown name returns nothing, which rejects the
// whole list.
std::optional<FilterFunction> parseFunction(const QString& name, QStringView arg)
{
    if (name == u"brightness")
        return parseAmount(Kind::Brightness, arg, false);
    if (name == u"contrast")
        return parseAmount(Kind::Contrast, arg, false);
    if (name == u"saturate")
        return parseAmount(Kind::Saturate, arg, false);
    if (name == u"grayscale")
        return parseAmount(Kind::Grayscale, arg, true);
    if (name == u"sepia")
        return parseAmount(Kind::Sepia, arg, true);
    if (name == u"invert")
        return parseAmount(Kind::Invert, arg, true);
    if (name == u"opacity")
        return parseAmount(Kind::Opacity, arg, true);
    if (name == u"hue-rotate")
        return parseHueRotate(arg);
    if (name == u"blur")
        return parseBlur(arg);
    if (name == u"drop-shadow")
        return parseDropShadow(arg);
    return std::nullopt;
}

} // namespace

std::optional<FilterChain> parseFilter(const QString& text)
{
    const QStringView s = QStringView(text).trimmed();
    FilterChain chain;
    // An empty or "none" text, in any case, is a valid empty chain, unlike a bad list, which
    // returns nothing; "none" followed by functions fails as a name without "(".
    if (s.isEmpty() || cssLower(s) == u"none")
        return chain;

    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        // Whitespace between functions is optional: "blur(1px)brightness(2)" reads as two
        // functions.
        while (i < n && isSpace(s[i]))
            ++i;
        if (i == n)
            break;
        const qsizetype nameStart = i;
        while (i < n && isNameChar(s[i]))
            ++i;
        // A function token: the name runs straight into "(".
        if (i == nameStart || i == n || s[i] != u'(')
            return std::nullopt;
        const QString name = cssLower(s.mid(nameStart, i - nameStart));
        const qsizetype argStart = ++i;
        // Depth counts nested groups, so a colour function inside drop-shadow() does not end the
        // argument early.
        int depth = 1;
        while (i < n && depth > 0) {
            if (s[i] == u'(')
                ++depth;
            else if (s[i] == u')')
                --depth;
            ++i;
        }
        if (depth != 0)
            return std::nullopt;
        // i is one past the closing ")": for "blur(4px)" argStart is 5, the loop stops at 9 and
        // the argument is the 3 characters "4px".
        auto f = parseFunction(name, s.mid(argStart, i - 1 - argStart));
        if (!f)
            return std::nullopt;
        chain.functions.push_back(*f);
    }
    return chain;
}

} // namespace vl
