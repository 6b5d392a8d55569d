// Bilinear source-over along a span, eight pixels a step with AVX2 gathers,
// for processors that have it (checked at run time). The arithmetic is the
// scalar span's, lane for lane: the two colour pairs of a pixel are 16-bit
// lanes, a weight times a byte stays below 2^16, and the source-over divide
// by 255 is the same rounded shift. Only GCC on x86-64 builds the kernel.
//
// Every header is included before the target switch, so no library function
// is compiled for AVX2 here.
#include "editor/imaging/kernels/bilinear_span.h"

#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define VL_HAVE_AVX2_SPAN 1
#include <immintrin.h>
#pragma GCC push_options
#pragma GCC target("avx2")

namespace vl::detail {

namespace {

// a (1 - w) + b w per byte, w in 0..256 held in both 16-bit halves of each
// 32-bit lane; the scalar lerp's truncations.
inline __m256i lerp(__m256i a, __m256i b, __m256i w, __m256i iw)
{
    const __m256i lowMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i rb = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, lowMask), iw),
                         _mm256_mullo_epi16(_mm256_and_si256(b, lowMask), w)),
        8);
    const __m256i ag = _mm256_and_si256(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(a, 8), lowMask), iw),
                         _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(b, 8), lowMask), w)),
        _mm256_set1_epi32(int(0xff00ff00u)));
    return _mm256_or_si256(rb, ag);
}

// x a / 255 per byte, rounded as the scalar byteMul; a in 0..255 in both
// 16-bit halves.
inline __m256i byteMul(__m256i x, __m256i a)
{
    const __m256i lowMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    __m256i t = _mm256_mullo_epi16(_mm256_and_si256(x, lowMask), a);
    t = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), half), 8);
    __m256i h = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(x, 8), lowMask), a);
    h = _mm256_and_si256(_mm256_add_epi16(_mm256_add_epi16(h, _mm256_srli_epi16(h, 8)), half),
                         _mm256_set1_epi32(int(0xff00ff00u)));
    return _mm256_or_si256(t, h);
}

// The weight byte of a 16.16 position in both 16-bit halves.
inline __m256i weight(__m256i f)
{
    const __m256i w = _mm256_and_si256(_mm256_srli_epi32(f, 8), _mm256_set1_epi32(0xff));
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

} // namespace

int bilinearOverSpanAvx2(const BilinearSpan& s)
{
    const auto* base = reinterpret_cast<const int*>(s.bits);
    const auto* below = reinterpret_cast<const int*>(s.bits + s.stride);
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i fu = _mm256_add_epi32(_mm256_set1_epi32(s.fu), _mm256_mullo_epi32(steps, _mm256_set1_epi32(s.du)));
    __m256i fv = _mm256_add_epi32(_mm256_set1_epi32(s.fv), _mm256_mullo_epi32(steps, _mm256_set1_epi32(s.dv)));
    const __m256i du8 = _mm256_set1_epi32(int32_t(uint32_t(s.du) * 8u));
    const __m256i dv8 = _mm256_set1_epi32(int32_t(uint32_t(s.dv) * 8u));
    const __m256i stride = _mm256_set1_epi32(s.stride);
    const __m256i full = _mm256_set1_epi32(0x01000100);
    const __m256i opaque = _mm256_set1_epi32(0x00ff00ff);
    int i = 0;
    for (; i + 8 <= s.count; i += 8) {
        // Byte offset of each pixel's top-left texel.
        const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(fv, 16), stride),
                                             _mm256_slli_epi32(_mm256_srai_epi32(fu, 16), 2));
        const __m256i t00 = _mm256_i32gather_epi32(base, off, 1);
        const __m256i t01 = _mm256_i32gather_epi32(base + 1, off, 1);
        const __m256i t10 = _mm256_i32gather_epi32(below, off, 1);
        const __m256i t11 = _mm256_i32gather_epi32(below + 1, off, 1);
        const __m256i wx = weight(fu), wy = weight(fv);
        const __m256i iwx = _mm256_sub_epi16(full, wx), iwy = _mm256_sub_epi16(full, wy);
        const __m256i c = lerp(lerp(t00, t01, wx, iwx), lerp(t10, t11, wx, iwx), wy, iwy);
        // Source-over; a transparent sample leaves the pixel as it was.
        auto* out = reinterpret_cast<__m256i*>(s.out + i);
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i alpha = _mm256_srli_epi32(c, 24);
        const __m256i inverse = _mm256_sub_epi16(opaque, _mm256_or_si256(alpha, _mm256_slli_epi32(alpha, 16)));
        const __m256i over = _mm256_add_epi32(c, byteMul(d, inverse));
        const __m256i none = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
        _mm256_storeu_si256(out, _mm256_blendv_epi8(over, d, none));
        fu = _mm256_add_epi32(fu, du8);
        fv = _mm256_add_epi32(fv, dv8);
    }
    return i;
}

} // namespace vl::detail

#pragma GCC pop_options
#endif

namespace vl::detail {

bool haveAvx2Span()
{
#if defined(VL_HAVE_AVX2_SPAN)
    static const bool usable = __builtin_cpu_supports("avx2");
    return usable;
#else
    return false;
#endif
}

#if !defined(VL_HAVE_AVX2_SPAN)
int bilinearOverSpanAvx2(const BilinearSpan&)
{
    return 0;
}
#endif

} // namespace vl::detail
