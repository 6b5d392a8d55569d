// Conversions between the colour models the colour picker shows: hue,
// saturation and brightness (each 0..1) to and from 0..255 RGB, the hex
// field's shorthand forms, and the CMYK percentages of the readout.
#pragma once

#include "editor/core/color_hex.h"

#include <QString>
#include <optional>

namespace vl {

struct Hsb {
    double h = 0, s = 0, b = 0;
};

struct Cmyk {
    double c = 0, m = 0, y = 0, k = 0; // each 0..1
};

// HSB (each 0..1) to channels 0..255, each rounded.
Rgb hsbToRgb(double h, double s, double v);
// Channels 0..255 to HSB. Greys (max = min) have h = 0; black has s = 0.
Hsb rgbToHsb(int r, int g, int b);

// What the hex field's text means: 3 or 6 hex digits, "#" optional; 3 digits
// are doubled ("f80" -> "#ff8800"). Anything else is nothing. The result is
// "#rrggbb" in lower case.
std::optional<QString> parseHexField(const QString& text);

// k = 1 - max(r, g, b); c, m, y = (1 - channel - k) / (1 - k), 0 when k = 1.
Cmyk rgbToCmyk(const Rgb& rgb);
// "C: 12%  M: 0%  Y: 40%  K: 3%", each value round(100 x value).
QString cmykText(const Cmyk& cmyk);

} // namespace vl
