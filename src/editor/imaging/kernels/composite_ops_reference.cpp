// compositeReference(): the composite operators written out in double
// precision exactly as the W3C Compositing and Blending formulas read, with
// no shortcuts. The row kernels are tested against it.
#include "editor/imaging/kernels/composite_ops.h"

#include "editor/imaging/kernels/composite_ops_internal.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Un-premultiplied colour in double precision.
struct Rgb {
    double r, g, b;
};

double multiply(double cb, double cs)
{
    return cb * cs;
}
double screen(double cb, double cs)
{
    return cb + cs - cb * cs;
}

double hardLight(double cb, double cs)
{
    // Overlay calls this with the arguments swapped.
    return cs <= 0.5 ? multiply(cb, 2 * cs) : screen(cb, 2 * cs - 1);
}

double softLight(double cb, double cs)
{
    if (cs <= 0.5)
        return cb - (1 - 2 * cs) * cb * (1 - cb);
    // For cs > 0.5, D(Cb) is a cubic up to Cb = 0.25 and sqrt(Cb) above it.
    const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
}

double colorDodge(double cb, double cs)
{
    // The cb == 0 test comes before cs == 1, so (0, 1) gives 0, not 1.
    if (cb == 0)
        return 0;
    if (cs == 1)
        return 1;
    return std::min(1.0, cb / (1 - cs));
}

double colorBurn(double cb, double cs)
{
    // The cb == 1 test comes before cs == 0, so (1, 0) gives 1.
    if (cb == 1)
        return 1;
    if (cs == 0)
        return 0;
    return 1 - std::min(1.0, (1 - cb) / cs);
}

double separable(CompositeOp op, double cb, double cs)
{
    switch (op) {
    case CompositeOp::Multiply:
        return multiply(cb, cs);
    case CompositeOp::Screen:
        return screen(cb, cs);
    case CompositeOp::Overlay:
        return hardLight(cs, cb);
    case CompositeOp::Darken:
        return std::min(cb, cs);
    case CompositeOp::Lighten:
        return std::max(cb, cs);
    case CompositeOp::ColorDodge:
        return colorDodge(cb, cs);
    case CompositeOp::ColorBurn:
        return colorBurn(cb, cs);
    case CompositeOp::HardLight:
        return hardLight(cb, cs);
    case CompositeOp::SoftLight:
        return softLight(cb, cs);
    case CompositeOp::Difference:
        return std::abs(cb - cs);
    case CompositeOp::Exclusion:
        return cb + cs - 2 * cb * cs;
    default:
        // Any operator without a case here blends as B = Cs.
        return cs;
    }
}

double lum(Rgb c)
{
    return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
}

Rgb clipColor(Rgb c)
{
    const double l = lum(c);
    const double n = std::min({ c.r, c.g, c.b });
    const double x = std::max({ c.r, c.g, c.b });
    // The denominators are positive whenever the lightness lies in 0..1;
    // the guards only keep rounding noise on grey from dividing by zero.
    if (n < 0) {
        const double k = l - n;
        // For the same formulas in single precision, see clipColor in the non-separable kernel;
        // here the factor l / k is applied per channel.
        c = k > 0 ? Rgb { l + (c.r - l) * l / k, l + (c.g - l) * l / k, l + (c.b - l) * l / k } : Rgb { l, l, l };
    }
    if (x > 1) {
        const double k = x - l;
        c = k > 0 ? Rgb { l + (c.r - l) * (1 - l) / k, l + (c.g - l) * (1 - l) / k, l + (c.b - l) * (1 - l) / k }
                  : Rgb { l, l, l };
    }
    return c;
}

Rgb setLum(Rgb c, double l)
{
    const double d = l - lum(c);
    return clipColor({ c.r + d, c.g + d, c.b + d });
}

double sat(Rgb c)
{
    return std::max({ c.r, c.g, c.b }) - std::min({ c.r, c.g, c.b });
}

Rgb setSat(Rgb c, double s)
{
    double* ch[3] = { &c.r, &c.g, &c.b };
    // Sorting pointers by their values lets the writes below land in the right channels. Ties do
    // not change the result: equal lo and mid give 0 for both, and equal mid and hi give s for
    // both.
    std::sort(ch, ch + 3, [](const double* a, const double* b) { return *a < *b; });
    double& cmin = *ch[0];
    double& cmid = *ch[1];
    double& cmax = *ch[2];
    if (cmax > cmin) {
        cmid = (cmid - cmin) * s / (cmax - cmin);
        cmax = s;
    } else {
        cmid = cmax = 0;
    }
    cmin = 0;
    return c;
}

Rgb nonSeparable(CompositeOp op, Rgb cb, Rgb cs)
{
    switch (op) {
    case CompositeOp::Hue:
        return setLum(setSat(cs, sat(cb)), lum(cb));
    case CompositeOp::Saturation:
        return setLum(setSat(cb, sat(cs)), lum(cb));
    case CompositeOp::Color:
        return setLum(cs, lum(cb));
    default:
        // Reached only for operators from Hue upward, since compositeReference() calls it only
        // there.
        return setLum(cb, lum(cs)); // luminosity
    }
}

PremulF porterDuff(PremulF s, PremulF d, double fa, double fb)
{
    // Every channel and alpha use the same factors: co = cs·Fa + cb·Fb.
    return { s.r * fa + d.r * fb, s.g * fa + d.g * fb, s.b * fa + d.b * fb, s.a * fa + d.a * fb };
}

double round255(double v)
{
    v = v > 0 ? (v < 1 ? v : 1) : 0; // NaN gives 0
    // Halves round up, so 0.5 gives floor(128.0) = 128 and 0.2 gives floor(51.5) = 51.
    return std::floor(v * 255 + 0.5);
}

} // namespace

PremulF compositeReference(CompositeOp op, PremulF s, PremulF d)
{
    switch (op) {
    case CompositeOp::SourceOver:
        return porterDuff(s, d, 1, 1 - s.a);
    case CompositeOp::SourceIn:
        return porterDuff(s, d, d.a, 0);
    case CompositeOp::SourceOut:
        return porterDuff(s, d, 1 - d.a, 0);
    case CompositeOp::SourceAtop:
        return porterDuff(s, d, d.a, 1 - s.a);
    case CompositeOp::DestinationOver:
        return porterDuff(s, d, 1 - d.a, 1);
    case CompositeOp::DestinationIn:
        return porterDuff(s, d, 0, s.a);
    case CompositeOp::DestinationOut:
        return porterDuff(s, d, 0, 1 - s.a);
    case CompositeOp::DestinationAtop:
        return porterDuff(s, d, 1 - d.a, s.a);
    case CompositeOp::Copy:
        return porterDuff(s, d, 1, 0);
    case CompositeOp::Xor:
        return porterDuff(s, d, 1 - d.a, 1 - s.a);
    case CompositeOp::Lighter:
        // Plain sums, each capped at 1 separately, including alpha.
        return { std::min(1.0, s.r + d.r), std::min(1.0, s.g + d.g), std::min(1.0, s.b + d.b),
            std::min(1.0, s.a + d.a) };
    default:
        break;
    }

    // Blending: un-premultiplied colours go into B(Cb, Cs), the result is
    // then composited source-over.
    const Rgb cs = s.a > 0 ? Rgb { s.r / s.a, s.g / s.a, s.b / s.a } : Rgb { 0, 0, 0 };
    // A transparent pixel contributes black, which keeps the division by alpha away from zero.
    const Rgb cb = d.a > 0 ? Rgb { d.r / d.a, d.g / d.a, d.b / d.a } : Rgb { 0, 0, 0 };
    Rgb b;
    // This relies on the enumeration placing the non-separable modes from Hue onward and the
    // separable ones below it.
    if (op >= CompositeOp::Hue)
        b = nonSeparable(op, cb, cs);
    else
        b = { separable(op, cb.r, cs.r), separable(op, cb.g, cs.g), separable(op, cb.b, cs.b) };
    const double both = s.a * d.a;
    // The same source-over as the row kernels, with B in the overlap; the resulting alpha is as +
    // ab(1 - as).
    return { s.r * (1 - d.a) + d.r * (1 - s.a) + both * b.r, s.g * (1 - d.a) + d.g * (1 - s.a) + both * b.g,
        s.b * (1 - d.a) + d.b * (1 - s.a) + both * b.b, s.a + d.a * (1 - s.a) };
}

namespace detail {

void compositeRowReference(
    CompositeOp op, uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha)
{
    auto unpack = [](uint32_t v, double scale) {
        // Channels are scaled by 1/255 for the destination and by alpha/255 for the source.
        return PremulF { ((v >> 16) & 0xff) * scale, ((v >> 8) & 0xff) * scale, (v & 0xff) * scale, (v >> 24) * scale };
    };
    for (int i = 0; i < n; ++i) {
        // A null src reads as a transparent pixel and is still computed and rounded, not skipped.
        const PremulF s = unpack(src ? src[i] : 0, double(alpha) / 255);
        const PremulF d = unpack(dst[i], 1.0 / 255);
        PremulF o = compositeReference(op, s, d);
        if (coverage) {
            // Without coverage, o is used as is; otherwise k = coverage/255 moves each channel
            // from d toward o, so a coverage of 0 returns d.
            const double k = coverage[i] / 255.0;
            o = { d.r + (o.r - d.r) * k, d.g + (o.g - d.g) * k, d.b + (o.b - d.b) * k, d.a + (o.a - d.a) * k };
        }
        const double a = round255(o.a);
        // Each colour is capped at the rounded alpha, as the kernels do, so the result is a valid
        // premultiplied pixel to compare with.
        auto channel = [a](double c) { return uint32_t(std::min(a, round255(c))); };
        dst[i] = (uint32_t(a) << 24) | (channel(o.r) << 16) | (channel(o.g) << 8) | channel(o.b);
    }
}

} // namespace detail

} // namespace vl
