// CSS colour values as a canvas accepts them for fillStyle, strokeStyle,
// shadowColor and drop-shadow(): hex forms, rgb()/rgba(), hsl()/hsla(),
// named colours, "transparent" and "currentcolor".
#pragma once

#include <QColor>
#include <QString>
#include <optional>

namespace vl {

// Parses a CSS colour; nothing when the text is not one. Keywords and
// function names are case-insensitive. rgb()/hsl() take the comma form
// (all-number or all-percentage channels, optional alpha) and the space form
// with an optional "/ alpha"; channels clamp to 0..255 and round to whole
// levels, alpha (a number or a percentage) clamps to 0..1 and keeps its
// fraction. "currentcolor" is opaque black, the colour a canvas resolves it to
// by default.
std::optional<QColor> parseCssColor(const QString& text);

} // namespace vl
