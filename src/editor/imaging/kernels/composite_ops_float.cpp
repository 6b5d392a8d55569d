// compositeRowFloat(): the Porter-Duff operators, lighter and the separable
// blend modes in single precision. The kernel (composite_ops_lanes.h) runs
// four pixels a step with SSE2, or eight with AVX2 where the processor has
// it (composite_ops_avx2.cpp), chosen once at first use.
#include "editor/imaging/kernels/composite_ops_internal.h"
#include "editor/imaging/kernels/composite_ops_lanes.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl::detail {

namespace {

#if defined(__SSE2__)

// Four pixels in one SSE2 register; channels as simd::F4.
struct Sse2Lanes {
    using V = simd::F4;
    using I = __m128i;
    // runRow() steps this many pixels at a time and sends the last n % 4 through a zero-padded
    // copy of this size; for example, n = 10 gives two full steps and then one padded step holding
    // 2 pixels.
    static constexpr int kLanes = 4;

    // Unaligned loads and stores, so a row may start at any 4-byte address.
    static I load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(uint32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static I zero() { return _mm_setzero_si128(); }

    template <int Shift> static V channel(I v)
    {
        // A shift of 24 leaves only the alpha byte, so no mask is needed there; the other channels
        // are masked to 0..255. step() then scales the floats by 1/255, or by alpha/255 for the
        // source.
        const __m128i c = Shift == 24 ? _mm_srli_epi32(v, 24) : _mm_and_si128(_mm_srli_epi32(v, Shift), _mm_set1_epi32(0xff));
        return V(_mm_cvtepi32_ps(c));
    }

    // Rounds (0..1, premultiplied) channels into ARGB32. Rounding is
    // monotonic, so holding each colour at or below alpha before rounding
    // keeps it there after. NaN gives 0.
    static I pack(V r, V g, V b, V alpha)
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 a = _mm_min_ps(_mm_max_ps(alpha.v, zero), _mm_set1_ps(1));
        auto round255 = [](__m128 v) {
            // cvtt truncates, so adding 0.5 rounds halves upward for non-negative input; for
            // example, 0.2 * 255 = 51 gives 51, and 0.5 * 255 = 127.5 gives 128.
            return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255)), _mm_set1_ps(0.5f)));
        };
        auto colour = [&](V c) { return round255(_mm_min_ps(_mm_max_ps(c.v, zero), a)); };
        // Each rounded value lies in 0..255, so the shifted fields do not overlap and OR assembles
        // alpha, red, green and blue at bits 24, 16, 8 and 0.
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(round255(a), 24), _mm_slli_epi32(colour(r), 16)),
                            _mm_or_si128(_mm_slli_epi32(colour(g), 8), colour(b)));
    }

    static I coverageBytes(const uint8_t* c)
    {
        int32_t four;
        std::memcpy(&four, c, 4);
        const __m128i z = _mm_setzero_si128();
        // Exactly four coverage bytes are read, through memcpy so alignment does not matter, then
        // zero-extended to 16 bits and then to 32-bit lanes.
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), z), z);
    }
    static V coverage(const uint8_t* c) { return V(_mm_cvtepi32_ps(coverageBytes(c))); }
    static I coverageZero(const uint8_t* c) { return _mm_cmpeq_epi32(coverageBytes(c), _mm_setzero_si128()); }
    static I alphaZero(I s) { return _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128()); }
    static I either(I a, I b) { return _mm_or_si128(a, b); }
    // A bitwise select, which needs no SSE4.1 blend; it relies on every mask lane being all ones
    // or all zeros, which the compare-based masks produce.
    static I choose(I m, I a, I b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
};
using BaseLanes = Sse2Lanes;

#else

// One pixel at a time in plain floats.
struct ScalarLanes {
    using V = float;
    using I = uint32_t;
    // With one lane, the step loop always reaches n exactly, so runRow() never takes its padded
    // tail.
    static constexpr int kLanes = 1;

    static I load(const uint32_t* p) { return *p; }
    static void store(uint32_t* p, I v) { *p = v; }
    static I zero() { return 0; }
    template <int Shift> static V channel(I v) { return float((v >> Shift) & 0xff); }

    static uint32_t to255(float v)
    {
        v = std::min(std::max(v, 0.0f), 1.0f);
        // Clamping first keeps the int conversion in 0..255.
        return uint32_t(int(v * 255 + 0.5f));
    }
    static I pack(V r, V g, V b, V alpha)
    {
        const float a = std::min(std::max(alpha, 0.0f), 1.0f);
        // Because to255 is monotonic, a colour held at or below alpha stays at or below the packed
        // alpha.
        return (to255(a) << 24) | (to255(std::min(r, a)) << 16) | (to255(std::min(g, a)) << 8) | to255(std::min(b, a));
    }
    static V coverage(const uint8_t* c) { return float(*c); }
    // Masks are all ones or zero so that choose() takes whole pixels.
    static I coverageZero(const uint8_t* c) { return *c == 0 ? ~0u : 0u; }
    static I alphaZero(I s) { return (s >> 24) == 0 ? ~0u : 0u; }
    static I either(I a, I b) { return a | b; }
    static I choose(I m, I a, I b) { return (m & a) | (~m & b); }
};
using BaseLanes = ScalarLanes;

#endif

// One function per element-wise operator, indexed by int(op) and built at compile time.
constexpr auto kBaseKernels = lanes::rowKernels<BaseLanes>();

const lanes::RowFn* chooseKernels()
{
    // Returns null when the build or the processor lacks AVX2, which falls back to the base table.
    if (const RowFn* wide = avx2RowKernels())
        return wide;
    return kBaseKernels.data();
}

} // namespace

void compositeRowFloat(CompositeOp op, uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha)
{
    // A function-local static, so the processor check runs once, on the first call.
    static const lanes::RowFn* const kernels = chooseKernels();
    const int i = int(op);
    // Operators from Hue up to kCompositeOpCount go to the per-pixel kernel; any other value
    // leaves dst untouched.
    if (i < lanes::kElementWiseOps)
        kernels[i](dst, src, coverage, n, alpha);
    else if (i < kCompositeOpCount)
        compositeRowNonSeparable(op, dst, src, coverage, n, alpha);
}

void compositeRowFloatBaseline(CompositeOp op, uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n,
                               float alpha)
{
    const int i = int(op);
    // Always uses the base table, even when AVX2 is present, so tests can compare the two.
    if (i < lanes::kElementWiseOps)
        kBaseKernels[size_t(i)](dst, src, coverage, n, alpha);
    else if (i < kCompositeOpCount)
        compositeRowNonSeparable(op, dst, src, coverage, n, alpha);
}

} // namespace vl::detail
