// HSL conversions in double precision, the hue wheel split at 1/6 steps.
#include "editor/imaging/kernels/hsl.h"

#include "editor/imaging/kernels/pixel_ops.h"

#include <algorithm>

namespace vl {

// Scales each channel to 0..1, so l = (max + min) / 2; a grey input returns before the division by
// d.
Hsl rgbToHsl(double r, double g, double b)
{
    r /= 255;
    g /= 255;
    b /= 255;
    const double mx = std::max({ r, g, b });
    const double mn = std::min({ r, g, b });
    const double l = (mx + mn) / 2;
    if (mx == mn)
        return { 0, 0, l };
    const double d = mx - mn;
    // Dividing by the distance of mx + mn from 0 or from 2 keeps s within 0..1 on both sides of l
    // = 0.5.
    const double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    // Adding 6 keeps the red-sector hue non-negative, for example (255, 0, 128) gives (0 - 0.502 +
    // 6) / 6, about 0.916.
    if (mx == r)
        h = ((g - b) / d + (g < b ? 6 : 0)) / 6;
    else if (mx == g)
        h = ((b - r) / d + 2) / 6;
    else
        h = ((r - g) / d + 4) / 6;
    return { h, s, l };
}

namespace {

// Wraps t into 0..1 once, then ramps from p up to q over the first sixth, holds q until one half,
// and falls back to p by two thirds.
double hueToChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

} // namespace

std::array<double, 3> hslToRgbUnrounded(double h, double s, double l)
{
    if (s == 0)
        return { l * 255, l * 255, l * 255 };
    // q is the highest channel level and p = 2l - q the lowest, so their mean is l.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return { hueToChannel(p, q, h + 1.0 / 3) * 255, hueToChannel(p, q, h) * 255,
        hueToChannel(p, q, h - 1.0 / 3) * 255 };
}

std::array<int, 3> hslToRgb(double h, double s, double l)
{
    const std::array<double, 3> v = hslToRgbUnrounded(h, s, l);
    return { clamp(v[0]), clamp(v[1]), clamp(v[2]) };
}

} // namespace vl
