// compositeRowFloat(): the Porter-Duff operators, lighter and the separable
// blend modes in single precision, four pixels per instruction.
//
// A row is handled in chunks of 64 pixels: unpack both sides into planes of
// floats (one plane per channel), run the operator over each plane with the
// four-lane types of simd4.h, then round and pack. The operator is a
// template argument, so the switch on it runs once per row.
//
// Floats carry ~24 bits, far more than the 8-bit result needs. The one care
// taken is at the points where a blend formula jumps (colour dodge at
// Cs = 1, colour burn at Cb = 1): an un-premultiplied channel equal to its
// alpha comes out of the division as exactly 1.
#include "editor/imaging/kernels/composite_ops_internal.h"

#include "editor/imaging/kernels/simd4.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vl::detail {

namespace {

using Op = CompositeOp;
using simd::F4;
using simd::select;

constexpr float kInv255 = 1.0f / 255;
constexpr int kChunk = 64; // a multiple of the lane count

struct Planes {
    alignas(16) float c[3][kChunk]; // R, G, B
    alignas(16) float a[kChunk];
};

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
template <Op O> inline void factors(F4 as, F4 ab, F4& fa, F4& fb)
{
    if constexpr (O == Op::SourceOver) {
        fa = 1;
        fb = 1 - as;
    } else if constexpr (O == Op::SourceIn) {
        fa = ab;
        fb = 0;
    } else if constexpr (O == Op::SourceOut) {
        fa = 1 - ab;
        fb = 0;
    } else if constexpr (O == Op::SourceAtop) {
        fa = ab;
        fb = 1 - as;
    } else if constexpr (O == Op::DestinationOver) {
        fa = 1 - ab;
        fb = 1;
    } else if constexpr (O == Op::DestinationIn) {
        fa = 0;
        fb = as;
    } else if constexpr (O == Op::DestinationOut) {
        fa = 0;
        fb = 1 - as;
    } else if constexpr (O == Op::DestinationAtop) {
        fa = 1 - ab;
        fb = as;
    } else if constexpr (O == Op::Copy) {
        fa = 1;
        fb = 0;
    } else {
        static_assert(O == Op::Xor);
        fa = 1 - ab;
        fb = 1 - as;
    }
}

inline F4 screen(F4 cb, F4 cs)
{
    return cb + cs - cb * cs;
}

inline F4 hardLight(F4 cb, F4 cs)
{
    return select(cs <= 0.5f, cb * (2 * cs), screen(cb, 2 * cs - 1));
}

// B(Cb, Cs) of the separable blend modes. Both sides of every choice are
// computed, so divisors are kept away from zero on the side not taken.
template <Op O> inline F4 blendChannel(F4 cb, F4 cs)
{
    if constexpr (O == Op::Multiply)
        return cb * cs;
    else if constexpr (O == Op::Screen)
        return screen(cb, cs);
    else if constexpr (O == Op::Overlay)
        return hardLight(cs, cb);
    else if constexpr (O == Op::Darken)
        return simd::min(cb, cs);
    else if constexpr (O == Op::Lighten)
        return simd::max(cb, cs);
    else if constexpr (O == Op::ColorDodge) {
        const F4 v = simd::min(1, cb / select(cs < 1, 1 - cs, 1));
        return select(cb == 0, 0, select(cs >= 1, 1, v));
    } else if constexpr (O == Op::ColorBurn) {
        const F4 v = 1 - simd::min(1, (1 - cb) / select(cs > 0, cs, 1));
        return select(cb >= 1, 1, select(cs == 0, 0, v));
    } else if constexpr (O == Op::HardLight)
        return hardLight(cb, cs);
    else if constexpr (O == Op::SoftLight) {
        const F4 dark = cb - (1 - 2 * cs) * cb * (1 - cb);
        const F4 d = select(cb <= 0.25f, ((16 * cb - 12) * cb + 4) * cb, simd::sqrt(simd::max(cb, 0)));
        return select(cs <= 0.5f, dark, cb + (2 * cs - 1) * (d - cb));
    } else if constexpr (O == Op::Difference)
        return simd::abs(cb - cs);
    else {
        static_assert(O == Op::Exclusion);
        return cb + cs - 2 * cb * cs;
    }
}

// Un-premultiplied channel: c / a, 0 for a transparent pixel, at most 1.
inline F4 unpremultiplied(F4 c, F4 a)
{
    return simd::min(c / select(a > 0, a, 1), 1);
}

template <Op O> inline F4 alphaOut(F4 as, F4 ab)
{
    if constexpr (isPorterDuff(O)) {
        F4 fa, fb;
        factors<O>(as, ab, fa, fb);
        return as * fa + ab * fb;
    } else if constexpr (O == Op::Lighter) {
        return simd::min(as + ab, 1);
    } else {
        return as + ab * (1 - as);
    }
}

template <Op O> inline F4 colourOut(F4 cs, F4 cb, F4 as, F4 ab)
{
    if constexpr (isPorterDuff(O)) {
        F4 fa, fb;
        factors<O>(as, ab, fa, fb);
        return cs * fa + cb * fb;
    } else if constexpr (O == Op::Lighter) {
        return simd::min(cs + cb, 1);
    } else {
        const F4 b = blendChannel<O>(unpremultiplied(cb, ab), unpremultiplied(cs, as));
        return cs * (1 - ab) + cb * (1 - as) + as * ab * b;
    }
}

inline void unpack(const uint32_t* px, int k, float scale, Planes& p)
{
    for (int i = 0; i < k; ++i) {
        const uint32_t v = px[i];
        p.c[0][i] = float((v >> 16) & 0xff) * scale;
        p.c[1][i] = float((v >> 8) & 0xff) * scale;
        p.c[2][i] = float(v & 0xff) * scale;
        p.a[i] = float(v >> 24) * scale;
    }
}

// Rounds and packs lanes [i, i + kLanes) of `o` (0..1, premultiplied) into
// ARGB32. Rounding is monotonic, so holding each colour at or below alpha
// before rounding keeps it there after. NaN gives 0.
#if defined(__SSE2__)
inline void pack(const Planes& o, int i, uint32_t* out)
{
    const __m128 zero = _mm_setzero_ps();
    const __m128 a = _mm_min_ps(_mm_max_ps(_mm_load_ps(o.a + i), zero), _mm_set1_ps(1));
    auto round255
        = [](__m128 v) { return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255)), _mm_set1_ps(0.5f))); };
    auto colour = [&](const float* plane) { return round255(_mm_min_ps(_mm_max_ps(_mm_load_ps(plane + i), zero), a)); };
    const __m128i px = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(round255(a), 24), _mm_slli_epi32(colour(o.c[0]), 16)),
        _mm_or_si128(_mm_slli_epi32(colour(o.c[1]), 8), colour(o.c[2])));
    _mm_store_si128(reinterpret_cast<__m128i*>(out), px);
}
#else
inline uint32_t to255(float v)
{
    v = std::min(std::max(v, 0.0f), 1.0f);
    return uint32_t(int(v * 255 + 0.5f));
}

inline void pack(const Planes& o, int i, uint32_t* out)
{
    const float a = std::min(std::max(o.a[i], 0.0f), 1.0f);
    *out = (to255(a) << 24) | (to255(std::min(o.c[0][i], a)) << 16) | (to255(std::min(o.c[1][i], a)) << 8)
        | to255(std::min(o.c[2][i], a));
}
#endif

template <Op O> void chunkedRow(uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha)
{
    if constexpr (!clearsOutsideSource(O)) {
        if (!src)
            return; // a transparent source changes nothing
    }
    // Zeroed once: lanes past the end of a short chunk then hold harmless values.
    Planes s {}, d {}, o {};
    const float sScale = alpha * kInv255;
    for (int base = 0; base < n; base += kChunk) {
        const int k = std::min(kChunk, n - base);
        if (src)
            unpack(src + base, k, sScale, s);
        unpack(dst + base, k, kInv255, d);

        for (int i = 0; i < k; i += simd::kLanes) {
            const F4 as = simd::load(s.a + i);
            const F4 ab = simd::load(d.a + i);
            simd::store(o.a + i, alphaOut<O>(as, ab));
            for (int c = 0; c < 3; ++c)
                simd::store(o.c[c] + i, colourOut<O>(simd::load(s.c[c] + i), simd::load(d.c[c] + i), as, ab));
        }

        if (coverage) {
            const uint8_t* cov = coverage + base;
            for (int i = 0; i < k; ++i) {
                const float w = float(cov[i]) * kInv255;
                o.a[i] = d.a[i] + (o.a[i] - d.a[i]) * w;
                for (int c = 0; c < 3; ++c)
                    o.c[c][i] = d.c[c][i] + (o.c[c][i] - d.c[c][i]) * w;
            }
        }

        alignas(16) uint32_t packed[kChunk];
        for (int i = 0; i < k; i += simd::kLanes)
            pack(o, i, packed + i);
        // Where nothing is drawn the destination stays bit for bit.
        uint32_t* out = dst + base;
        if constexpr (!clearsOutsideSource(O)) {
            for (int i = 0; i < k; ++i) {
                const uint32_t keep = 0u - uint32_t((src[base + i] >> 24) == 0);
                packed[i] = (out[i] & keep) | (packed[i] & ~keep);
            }
        }
        if (coverage) {
            for (int i = 0; i < k; ++i) {
                const uint32_t keep = 0u - uint32_t(coverage[base + i] == 0);
                packed[i] = (out[i] & keep) | (packed[i] & ~keep);
            }
        }
        std::copy(packed, packed + k, out);
    }
}

using RowFn = void (*)(uint32_t*, const uint32_t*, const uint8_t*, int, float);

template <size_t... I> constexpr auto makeTable(std::index_sequence<I...>)
{
    return std::array<RowFn, sizeof...(I)> { &chunkedRow<Op(I)>... };
}

// Hue, saturation, color and luminosity are not element-wise; they have
// their own per-pixel kernel.
constexpr int kChunkedOps = int(Op::Hue);
constexpr auto kRowKernels = makeTable(std::make_index_sequence<kChunkedOps>());

} // namespace

void compositeRowFloat(CompositeOp op, uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha)
{
    const int i = int(op);
    if (i < kChunkedOps)
        kRowKernels[size_t(i)](dst, src, coverage, n, alpha);
    else if (i < kCompositeOpCount)
        compositeRowNonSeparable(op, dst, src, coverage, n, alpha);
}

} // namespace vl::detail
