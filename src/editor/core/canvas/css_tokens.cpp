// CSS numeric tokens and component splitting for the colour and filter parsers.
#include "editor/core/canvas/css_tokens.h"

#include <cmath>
#include <numbers>

namespace vl {

namespace {

bool isCssSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Drops CSS whitespace from both ends; used for separator-delimited parts, which may carry spaces
// around the separator.
QStringView trimmed(QStringView s)
{
    while (!s.isEmpty() && isCssSpace(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && isCssSpace(s.back()))
        s.chop(1);
    return s;
}

} // namespace

// Only A to Z change, so "PX" becomes "px" while non-ASCII letters keep their case.
QString cssLower(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

std::optional<CssNumeric> parseCssNumeric(QStringView token)
{
    // [+-]? (digits ('.' digits)? | '.' digits) ([eE] [+-]? digits)? unit?
    const qsizetype n = token.size();
    qsizetype i = 0;
    if (i < n && (token[i] == u'+' || token[i] == u'-'))
        ++i;
    // Counts integer and fraction digits together, so ".5" and "5" pass while "+", "." or "px"
    // alone fail.
    qsizetype digits = 0;
    while (i < n && isDigit(token[i]))
        ++i, ++digits;
    // A point belongs to the number only when a digit follows it; in "1." the point is left as the
    // unit and rejected.
    if (i + 1 < n && token[i] == u'.' && isDigit(token[i + 1])) {
        ++i;
        while (i < n && isDigit(token[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    // An exponent only when digits follow; "1em" is a number with a unit.
    if (i < n && (token[i] == u'e' || token[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (token[j] == u'+' || token[j] == u'-'))
            ++j;
        // Without digits the e stays in the unit: "1e3" is 1000, "1em" is 1 with unit "em", and
        // "1e+" fails on its '+'.
        if (j < n && isDigit(token[j])) {
            while (j < n && isDigit(token[j]))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double value = token.left(i).toString().toDouble(&ok);
    // An overflowing value such as "1e999" is rejected here rather than kept as infinity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;

    CssNumeric out;
    out.value = value;
    const QStringView unit = token.mid(i);
    if (unit == u"%") {
        out.unit = QStringLiteral("%");
        return out;
    }
    // Any unit other than "%" must be ASCII letters only; an empty unit passes the loop and makes
    // a plain number.
    for (QChar c : unit)
        if (!isAsciiLetter(c))
            return std::nullopt;
    out.unit = cssLower(unit);
    return out;
}

std::optional<double> cssAngleDegrees(const CssNumeric& n, bool allowBareNumber)
{
    if (n.isNumber()) {
        if (allowBareNumber || n.value == 0)
            return n.value;
        return std::nullopt;
    }
    if (n.unit == u"deg")
        return n.value;
    // Worked values: pi rad is 180 degrees, 100grad is 90 and 0.5turn is 180.
    if (n.unit == u"rad")
        return n.value * 180.0 / std::numbers::pi;
    if (n.unit == u"grad")
        return n.value * 0.9;
    if (n.unit == u"turn")
        return n.value * 360.0;
    return std::nullopt;
}

std::optional<double> cssLengthPixels(const CssNumeric& n)
{
    if (n.isNumber())
        return n.value == 0 ? std::optional<double>(0.0) : std::nullopt;
    const QString& u = n.unit;
    double scale = 0;
    // Absolute units at 96 px per inch: 1in is 96, 12pt is 16, 1pc is 16 and 1cm about 37.8; em, %
    // and any other unit fail.
    if (u == u"px")
        scale = 1;
    else if (u == u"in")
        scale = 96;
    else if (u == u"cm")
        scale = 96 / 2.54;
    else if (u == u"mm")
        scale = 96 / 25.4;
    else if (u == u"q")
        scale = 96 / 101.6;
    else if (u == u"pt")
        scale = 96.0 / 72.0;
    else if (u == u"pc")
        scale = 16;
    else
        return std::nullopt;
    return n.value * scale;
}

std::optional<std::vector<QStringView>> splitCssComponents(QStringView text, QChar separator)
{
    std::vector<QStringView> parts;
    const bool bySeparator = !separator.isNull();
    int depth = 0;
    qsizetype start = -1; // start of the current whitespace-separated component
    qsizetype partStart = 0; // start of the current separator-delimited part
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Whitespace splits only at depth 0, so "6px rgb(0, 0, 0)" gives two components.
        if (!bySeparator && depth == 0 && isCssSpace(c)) {
            if (start >= 0)
                parts.push_back(text.mid(start, i - start));
            start = -1;
            continue;
        }
        if (start < 0)
            start = i;
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            // A ")" with no open group fails at once, even if later text would balance the count.
            if (--depth < 0)
                return std::nullopt;
        } else if (bySeparator && depth == 0 && c == separator) {
            parts.push_back(trimmed(text.mid(partStart, i - partStart)));
            partStart = i + 1;
        }
    }
    if (depth != 0)
        return std::nullopt;
    // With a separator the tail is always added, so "" gives one empty part and "1,,2" gives "1",
    // "" and "2"; without one, "" gives no parts.
    if (bySeparator)
        parts.push_back(trimmed(text.mid(partStart)));
    else if (start >= 0)
        parts.push_back(text.mid(start));
    return parts;
}

} // namespace vl
