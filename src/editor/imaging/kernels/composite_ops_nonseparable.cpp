// The non-separable blend modes (hue, saturation, color, luminosity) in
// single precision, one pixel at a time: each output channel depends on all
// three input channels through Lum, SetLum, ClipColor, Sat and SetSat.
#include "editor/imaging/kernels/composite_ops_internal.h"

#include <algorithm>
#include <utility>

namespace vl::detail {

namespace {

using Op = CompositeOp;

// Premultiplied channels, each scaled to 0..1.
struct Px {
    float r, g, b, a;
};
struct Rgb {
    float r, g, b;
};

constexpr float kInv255 = 1.0f / 255;

// The destination uses scale 1/255; the source uses alpha/255, so the layer opacity scales all
// four channels alike.
inline Px load(uint32_t v, float scale)
{
    return { float((v >> 16) & 0xff) * scale, float((v >> 8) & 0xff) * scale, float(v & 0xff) * scale,
        float(v >> 24) * scale };
}

inline int to255(float v)
{
    // A NaN fails v > 0 and becomes 0; the clamp keeps the result in 0..255, with halves rounded
    // up, so 0.5 gives 128.
    v = v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
    return int(v * 255 + 0.5f);
}

inline uint32_t store(const Px& p)
{
    const int a = to255(p.a);
    // Each colour is capped at the rounded alpha, so the stored pixel stays a valid premultiplied
    // value.
    auto ch = [a](float c) { return uint32_t(std::min(a, to255(c))); };
    return (uint32_t(a) << 24) | (ch(p.r) << 16) | (ch(p.g) << 8) | ch(p.b);
}

inline float lum(const Rgb& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Pulls a colour back into 0..1 along the line to its grey of equal Lum.
// The divisors are positive whenever Lum lies in 0..1; the guards only keep
// rounding noise on grey from dividing by zero.
inline Rgb clipColor(Rgb c)
{
    // Worked example: c = (1.2, 0.5, 0.5) gives l = 0.71 and x = 1.2, so k = 0.49 and m ≈ 0.592.
    // That maps r to 1.0 and g and b to about 0.586, keeping the same Lum.
    const float l = lum(c);
    const float n = std::min({ c.r, c.g, c.b });
    const float x = std::max({ c.r, c.g, c.b });
    if (n < 0) {
        const float k = l - n;
        if (k > 0) {
            const float m = l / k;
            c = { l + (c.r - l) * m, l + (c.g - l) * m, l + (c.b - l) * m };
        } else {
            c = { l, l, l };
        }
    }
    if (x > 1) {
        const float k = x - l;
        if (k > 0) {
            const float m = (1 - l) / k;
            c = { l + (c.r - l) * m, l + (c.g - l) * m, l + (c.b - l) * m };
        } else {
            c = { l, l, l };
        }
    }
    return c;
}

inline Rgb setLum(const Rgb& c, float l)
{
    const float d = l - lum(c);
    return clipColor({ c.r + d, c.g + d, c.b + d });
}

inline float sat(const Rgb& c)
{
    return std::max({ c.r, c.g, c.b }) - std::min({ c.r, c.g, c.b });
}

inline Rgb setSat(Rgb c, float s)
{
    float* lo = &c.r;
    float* mid = &c.g;
    float* hi = &c.b;
    // Three compare-swaps sort the pointers so that lo <= mid <= hi, and the writes below go
    // through them into c. Example: (0.2, 0.8, 0.5) with s = 0.3 becomes (0, 0.3, 0.15).
    if (*lo > *mid)
        std::swap(lo, mid);
    if (*mid > *hi)
        std::swap(mid, hi);
    if (*lo > *mid)
        std::swap(lo, mid);
    if (*hi > *lo) {
        *mid = (*mid - *lo) * s / (*hi - *lo);
        *hi = s;
    } else {
        *mid = *hi = 0;
    }
    *lo = 0;
    return c;
}

template <Op O> inline Rgb blend(const Rgb& cb, const Rgb& cs)
{
    if constexpr (O == Op::Hue)
        return setLum(setSat(cs, sat(cb)), lum(cb));
    else if constexpr (O == Op::Saturation)
        return setLum(setSat(cb, sat(cs)), lum(cb));
    else if constexpr (O == Op::Color)
        return setLum(cs, lum(cb));
    else {
        static_assert(O == Op::Luminosity);
        return setLum(cb, lum(cs));
    }
}

// Un-premultiplied colour; a channel equal to alpha gives exactly 1.
inline Rgb colourOf(const Px& p)
{
    // Written as !(a > 0) so a NaN alpha also gives black instead of dividing.
    if (!(p.a > 0))
        return { 0, 0, 0 };
    auto one = [&](float c) { return std::min(c / p.a, 1.0f); };
    return { one(p.r), one(p.g), one(p.b) };
}

template <Op O> void row(uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha)
{
    const float sScale = alpha * kInv255;
    for (int i = 0; i < n; ++i) {
        // A null src reads as transparent, so every pixel is skipped and the row is left
        // unchanged.
        const uint32_t sv = src ? src[i] : 0;
        const unsigned cov = coverage ? coverage[i] : 255;
        // Zero source alpha or zero coverage leaves the destination bit for bit, as in the
        // element-wise kernel.
        if ((sv >> 24) == 0 || cov == 0)
            continue; // nothing drawn here
        const Px s = load(sv, sScale);
        const Px d = load(dst[i], kInv255);
        const Rgb b = blend<O>(colourOf(d), colourOf(s));
        // Source-over with the blended colour in the overlap: Cs(1 - ab) + Cb(1 - as) + as·ab·B.
        const float keepS = 1 - d.a;
        const float keepD = 1 - s.a;
        const float both = s.a * d.a;
        Px o { s.r * keepS + d.r * keepD + both * b.r, s.g * keepS + d.g * keepD + both * b.g,
            s.b * keepS + d.b * keepD + both * b.b, s.a + d.a * keepD };
        // Full coverage skips the blend toward the destination; otherwise k runs from 0 to 1.
        if (cov != 255) {
            const float k = float(cov) * kInv255;
            o = { d.r + (o.r - d.r) * k, d.g + (o.g - d.g) * k, d.b + (o.b - d.b) * k, d.a + (o.a - d.a) * k };
        }
        dst[i] = store(o);
    }
}

} // namespace

void compositeRowNonSeparable(
    CompositeOp op, uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha)
{
    // Operators other than these four leave dst untouched.
    switch (op) {
    case Op::Hue:
        row<Op::Hue>(dst, src, coverage, n, alpha);
        break;
    case Op::Saturation:
        row<Op::Saturation>(dst, src, coverage, n, alpha);
        break;
    case Op::Color:
        row<Op::Color>(dst, src, coverage, n, alpha);
        break;
    case Op::Luminosity:
        row<Op::Luminosity>(dst, src, coverage, n, alpha);
        break;
    default:
        break;
    }
}

} // namespace vl::detail
