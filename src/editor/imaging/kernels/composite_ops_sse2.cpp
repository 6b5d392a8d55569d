// Opaque source-over without a clip, the operator every layer of a plain
// document is drawn with: an exact SSE2 kernel that runs at memory speed,
// with a scalar fallback. (Partial alpha goes to the float kernel.)
//
// With alpha 1 the result is exact: out = S + round(D * (255 - Sa) / 255),
// where round(x / 255) for x <= 255 * 255 is (t + (t >> 8)) >> 8 with
// t = x + 128, all of which fits 16-bit lanes. Runs of fully transparent
// source are skipped and fully opaque source is copied, four pixels at a
// time.
#include "editor/imaging/kernels/composite_ops_internal.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl::detail {

namespace {

inline uint32_t overOpaque(uint32_t s, uint32_t d)
{
    const uint32_t sa = s >> 24;
    if (sa == 0)
        return d;
    if (sa == 255)
        return s;
    const uint32_t ia = 255 - sa;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t t = ((d >> shift) & 0xff) * ia + 128;
        const uint32_t v = ((s >> shift) & 0xff) + ((t + (t >> 8)) >> 8);
        out |= std::min(v, 255u) << shift; // only an invalid source could pass 255
    }
    return out;
}

} // namespace

void sourceOverRowOpaqueScalar(uint32_t* dst, const uint32_t* src, int n)
{
    for (int i = 0; i < n; ++i)
        dst[i] = overOpaque(src[i], dst[i]);
}

#if defined(__SSE2__)

void sourceOverRowOpaque(uint32_t* dst, const uint32_t* src, int n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi16(128);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i sa = _mm_srli_epi32(s, 24);
        const int transparent = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(sa, zero)));
        if (transparent == 0xf)
            continue;
        const int opaque = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(sa, full)));
        if (opaque == 0xf) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        // 255 - Sa in both 16-bit halves of each pixel's 32 bits, then
        // spread so each 16-bit channel lane of a pixel holds it.
        const __m128i ia32 = _mm_sub_epi32(full, sa);
        const __m128i ia16 = _mm_or_si128(ia32, _mm_slli_epi32(ia32, 16));
        const __m128i iaLo = _mm_unpacklo_epi32(ia16, ia16);
        const __m128i iaHi = _mm_unpackhi_epi32(ia16, ia16);
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), iaLo), half);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), iaHi), half);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        const __m128i out = _mm_adds_epu8(s, _mm_packus_epi16(lo, hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
    for (; i < n; ++i)
        dst[i] = overOpaque(src[i], dst[i]);
}

#else

void sourceOverRowOpaque(uint32_t* dst, const uint32_t* src, int n)
{
    sourceOverRowOpaqueScalar(dst, src, n);
}

#endif

} // namespace vl::detail
