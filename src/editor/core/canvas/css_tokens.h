// Small pieces of CSS value syntax shared by the colour and filter parsers:
// numeric tokens (numbers, percentages, dimensions), angles, lengths, and
// splitting a value into its top-level components.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace vl {

// A numeric token: "1.5" (unit empty), "50%" (unit "%"), "4px" (unit "px",
// lower-cased).
struct CssNumeric {
    double value = 0;
    QString unit;
    bool isNumber() const { return unit.isEmpty(); }
    bool isPercentage() const { return unit == QLatin1String("%"); }
};

// Parses one whole token; leading and trailing whitespace is not allowed.
// Non-finite values are rejected.
std::optional<CssNumeric> parseCssNumeric(QStringView token);

// Degrees of an angle token (deg, rad, grad, turn). A bare number is accepted
// only when allowBareNumber is set (hsl() hues), a bare 0 always.
std::optional<double> cssAngleDegrees(const CssNumeric& n, bool allowBareNumber);

// Pixels of a length token in an absolute unit (px, in, cm, mm, q, pt, pc);
// a bare 0 counts as 0 px.
std::optional<double> cssLengthPixels(const CssNumeric& n);

// Splits text into its top-level components, keeping parenthesised groups
// whole. Without a separator, components are separated by whitespace; with
// one (e.g. ','), only by that character, each part trimmed and empty parts
// kept so the caller can reject "1,,2". Returns nothing when the parentheses
// do not balance.
std::optional<std::vector<QStringView>> splitCssComponents(QStringView text, QChar separator = QChar());

// ASCII-only lower-casing, as CSS keywords are matched.
QString cssLower(QStringView text);

} // namespace vl
