// #rrggbb colour texts and their channels, as the colour fields and the
// painting tools exchange them.
#pragma once

#include <QString>

namespace vl {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The channels of "#rrggbb" (the "#" is optional, either case). Anything else
// gives black: colours reach this from our own fields, which hold this form.
Rgb hexToRgb(const QString& hex);
// "#rrggbb" in lower case; each value rounded and clamped to 0..255.
QString rgbToHex(double r, double g, double b);

} // namespace vl
