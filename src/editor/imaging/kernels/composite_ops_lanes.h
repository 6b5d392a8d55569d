// The element-wise composite row kernel, written once over a lane type:
// composite_ops_float.cpp builds it for SSE2 (four pixels a step, or one
// plain float where SSE2 is missing) and composite_ops_avx2.cpp for AVX2
// (eight pixels a step).
//
// A lane type T supplies V (the float vector), I (the pixel vector),
// kLanes, load/store/zero of pixels, channel<Shift>() to floats, pack() of
// four channel vectors back to rounded pixels, coverage() and the masks
// alphaZero(), coverageZero(), either() and choose(). Every pixel is kept in
// registers from load to store: no staging through memory.
//
// Floats carry ~24 bits, far more than the 8-bit result needs. The one care
// taken is at the points where a blend formula jumps (colour dodge at
// Cs = 1, colour burn at Cb = 1): there the un-premultiplied channel comes
// from a true division, so a channel equal to its alpha gives exactly 1.
// Elsewhere the formulas are continuous and a multiplication by the
// reciprocal alpha does (one division per pixel instead of six).
//
// Everything here has internal linkage: each including file gets its own
// copy, compiled for its own target, so no out-of-line copy built for AVX2
// can stand in for the baseline one.
#pragma once

#include "editor/imaging/kernels/composite_ops.h"
#include "editor/imaging/kernels/simd4.h"

#include <array>
#include <cstdint>
#include <utility>

namespace vl::detail {

namespace {

namespace lanes {

using Op = CompositeOp;
// Plain floats (where SSE2 is missing) find these; vector types find their
// own through their namespace.
using simd::abs;
using simd::max;
using simd::min;
using simd::select;
using simd::sqrt;

constexpr float kInv255 = 1.0f / 255;

constexpr bool clearsOutsideSource(Op op)
{
    return op == Op::SourceIn || op == Op::SourceOut || op == Op::DestinationIn || op == Op::DestinationAtop
        || op == Op::Copy;
}

constexpr bool isPorterDuff(Op op)
{
    return op <= Op::Xor && op != Op::Lighter;
}

// Porter-Duff factors (Fa, Fb) for source alpha `as`, backdrop alpha `ab`.
template <Op O, class V> inline void factors(V as, V ab, V& fa, V& fb)
{
    if constexpr (O == Op::SourceOver) {
        fa = V(1);
        fb = V(1) - as;
    } else if constexpr (O == Op::SourceIn) {
        fa = ab;
        fb = V(0);
    } else if constexpr (O == Op::SourceOut) {
        fa = V(1) - ab;
        fb = V(0);
    } else if constexpr (O == Op::SourceAtop) {
        fa = ab;
        fb = V(1) - as;
    } else if constexpr (O == Op::DestinationOver) {
        fa = V(1) - ab;
        fb = V(1);
    } else if constexpr (O == Op::DestinationIn) {
        fa = V(0);
        fb = as;
    } else if constexpr (O == Op::DestinationOut) {
        fa = V(0);
        fb = V(1) - as;
    } else if constexpr (O == Op::DestinationAtop) {
        fa = V(1) - ab;
        fb = as;
    } else if constexpr (O == Op::Copy) {
        fa = V(1);
        fb = V(0);
    } else {
        static_assert(O == Op::Xor);
        fa = V(1) - ab;
        fb = V(1) - as;
    }
}

template <class V> inline V screen(V cb, V cs)
{
    return cb + cs - cb * cs;
}

template <class V> inline V hardLight(V cb, V cs)
{
    return select(cs <= V(0.5f), cb * (V(2) * cs), screen(cb, V(2) * cs - V(1)));
}

// B(Cb, Cs) of the separable blend modes. Both sides of every choice are
// computed, so divisors are kept away from zero on the side not taken.
template <Op O, class V> inline V blendChannel(V cb, V cs)
{
    if constexpr (O == Op::Multiply)
        return cb * cs;
    else if constexpr (O == Op::Screen)
        return screen(cb, cs);
    else if constexpr (O == Op::Overlay)
        return hardLight(cs, cb);
    else if constexpr (O == Op::Darken)
        return min(cb, cs);
    else if constexpr (O == Op::Lighten)
        return max(cb, cs);
    else if constexpr (O == Op::ColorDodge) {
        const V v = min(V(1), cb / select(cs < V(1), V(1) - cs, V(1)));
        return select(cb == V(0), V(0), select(cs >= V(1), V(1), v));
    } else if constexpr (O == Op::ColorBurn) {
        const V v = V(1) - min(V(1), (V(1) - cb) / select(cs > V(0), cs, V(1)));
        return select(cb >= V(1), V(1), select(cs == V(0), V(0), v));
    } else if constexpr (O == Op::HardLight)
        return hardLight(cb, cs);
    else if constexpr (O == Op::SoftLight) {
        const V dark = cb - (V(1) - V(2) * cs) * cb * (V(1) - cb);
        const V d = select(cb <= V(0.25f), ((V(16) * cb - V(12)) * cb + V(4)) * cb, sqrt(max(cb, V(0))));
        return select(cs <= V(0.5f), dark, cb + (V(2) * cs - V(1)) * (d - cb));
    } else if constexpr (O == Op::Difference)
        return abs(cb - cs);
    else {
        static_assert(O == Op::Exclusion);
        return cb + cs - V(2) * cb * cs;
    }
}

// Un-premultiplies channels of one alpha: c / a, 0 for a transparent pixel,
// at most 1.
template <Op O, class V> struct Unpremultiply {
    static constexpr bool kDivide = O == Op::ColorDodge || O == Op::ColorBurn;
    V a, inv;
    explicit Unpremultiply(V alpha)
        : a(select(alpha > V(0), alpha, V(1)))
        , inv(kDivide ? V(1) : V(1) / a)
    {
    }
    V operator()(V c) const
    {
        if constexpr (kDivide)
            return min(c / a, V(1));
        else
            return min(c * inv, V(1));
    }
};

template <Op O, class V> inline V alphaOut(V as, V ab)
{
    if constexpr (isPorterDuff(O)) {
        V fa, fb;
        factors<O>(as, ab, fa, fb);
        return as * fa + ab * fb;
    } else if constexpr (O == Op::Lighter) {
        return min(as + ab, V(1));
    } else {
        return as + ab * (V(1) - as);
    }
}

// One step of kLanes pixels, read from and written back to `dst`.
template <Op O, class T, bool HasSource, bool HasCoverage>
inline void step(uint32_t* dst, const uint32_t* src, const uint8_t* coverage, typename T::V sScale)
{
    using V = typename T::V;
    const V dScale(kInv255);
    const auto dv = T::load(dst);
    const auto sv = HasSource ? T::load(src) : T::zero();
    const V as = T::template channel<24>(sv) * sScale;
    const V ab = T::template channel<24>(dv) * dScale;
    const V cs[3] = { T::template channel<16>(sv) * sScale, T::template channel<8>(sv) * sScale,
                      T::template channel<0>(sv) * sScale };
    const V cb[3] = { T::template channel<16>(dv) * dScale, T::template channel<8>(dv) * dScale,
                      T::template channel<0>(dv) * dScale };
    V oa = alphaOut<O>(as, ab);
    V oc[3];
    if constexpr (isPorterDuff(O)) {
        V fa, fb;
        factors<O>(as, ab, fa, fb);
        for (int c = 0; c < 3; ++c)
            oc[c] = cs[c] * fa + cb[c] * fb;
    } else if constexpr (O == Op::Lighter) {
        for (int c = 0; c < 3; ++c)
            oc[c] = min(cs[c] + cb[c], V(1));
    } else {
        const Unpremultiply<O, V> ub(ab), us(as);
        const V keepS = V(1) - ab, keepB = V(1) - as, both = as * ab;
        for (int c = 0; c < 3; ++c)
            oc[c] = cs[c] * keepS + cb[c] * keepB + both * blendChannel<O>(ub(cb[c]), us(cs[c]));
    }
    if constexpr (HasCoverage) {
        const V w = T::coverage(coverage) * dScale;
        oa = ab + (oa - ab) * w;
        for (int c = 0; c < 3; ++c)
            oc[c] = cb[c] + (oc[c] - cb[c]) * w;
    }
    auto packed = T::pack(oc[0], oc[1], oc[2], oa);
    // Where nothing is drawn the destination stays bit for bit.
    if constexpr (!clearsOutsideSource(O)) {
        auto keep = T::alphaZero(sv);
        if constexpr (HasCoverage)
            keep = T::either(keep, T::coverageZero(coverage));
        packed = T::choose(keep, dv, packed);
    } else if constexpr (HasCoverage) {
        packed = T::choose(T::coverageZero(coverage), dv, packed);
    }
    T::store(dst, packed);
}

template <Op O, class T, bool HasSource, bool HasCoverage>
void runRow(uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha)
{
    const typename T::V sScale(alpha * kInv255);
    int i = 0;
    for (; i + T::kLanes <= n; i += T::kLanes)
        step<O, T, HasSource, HasCoverage>(dst + i, src + (HasSource ? i : 0), coverage + (HasCoverage ? i : 0),
                                           sScale);
    if (i == n)
        return;
    // The last few pixels go through a zero-padded copy, so the loads stay
    // within the rows.
    const int k = n - i;
    uint32_t d[T::kLanes] = {}, s[T::kLanes] = {};
    uint8_t c[T::kLanes] = {};
    for (int j = 0; j < k; ++j) {
        d[j] = dst[i + j];
        if constexpr (HasSource)
            s[j] = src[i + j];
        if constexpr (HasCoverage)
            c[j] = coverage[i + j];
    }
    step<O, T, HasSource, HasCoverage>(d, s, c, sScale);
    for (int j = 0; j < k; ++j)
        dst[i + j] = d[j];
}

template <Op O, class T> void compositeRowLanes(uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha)
{
    if (!src) {
        if constexpr (!clearsOutsideSource(O))
            return; // a transparent source changes nothing
        if (coverage)
            runRow<O, T, false, true>(dst, src, coverage, n, alpha);
        else
            runRow<O, T, false, false>(dst, src, coverage, n, alpha);
    } else if (coverage) {
        runRow<O, T, true, true>(dst, src, coverage, n, alpha);
    } else {
        runRow<O, T, true, false>(dst, src, coverage, n, alpha);
    }
}

using RowFn = void (*)(uint32_t*, const uint32_t*, const uint8_t*, int, float);

// The operators up to exclusion are element-wise; hue, saturation, color
// and luminosity have their own per-pixel kernel.
constexpr int kElementWiseOps = int(Op::Hue);

template <class T, size_t... I> constexpr std::array<RowFn, sizeof...(I)> makeTable(std::index_sequence<I...>)
{
    return { &compositeRowLanes<Op(I), T>... };
}

template <class T> constexpr std::array<RowFn, kElementWiseOps> rowKernels()
{
    return makeTable<T>(std::make_index_sequence<kElementWiseOps>());
}

} // namespace lanes

} // namespace

} // namespace vl::detail
