// RGB <-> HSL conversions shared by the colour filters and adjustments.
#pragma once

#include <array>

namespace vl {

struct Hsl {
    double h, s, l; // each 0..1
};

// r, g, b in 0..255. Grey gives h = s = 0. When two channels share the
// maximum, red wins over green and green over blue for the hue formula.
Hsl rgbToHsl(double r, double g, double b);

// h, s, l in 0..1 to channels scaled to 0..255, not rounded.
std::array<double, 3> hslToRgbUnrounded(double h, double s, double l);

// The same rounded to integers with ties up (then limited to 0..255, which
// only matters for inputs outside 0..1).
std::array<int, 3> hslToRgb(double h, double s, double l);

} // namespace vl
