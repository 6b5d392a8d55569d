// Three 256-entry channel tables applied to sixteen opaque pixels at a time
// with AVX-512 byte permutes, for processors that have VBMI (checked at run
// time). A 256-byte table is four 64-byte registers: two two-source permutes
// look up the low and the high half for every byte of the register, and the
// byte's top bit picks between them. The three channels are looked up over
// the whole register and merged by byte position (blue 0, green 1, red 2 of
// each little-endian pixel); alpha stays. Groups holding a pixel that is not
// opaque go through the scalar rules of mapRgbPixels.
//
// Every header is included before the target switch, so no library function
// is compiled for AVX-512 here.
#include "editor/imaging/kernels/rgb_tables_avx512.h"

#include <atomic>
#include <cstdint>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define VL_HAVE_AVX512_TABLES 1
#include <immintrin.h>
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")

namespace vl::detail {

namespace {

struct Table256 {
    __m512i q0, q1, q2, q3;
    explicit Table256(const uint8_t* t)
        : q0(_mm512_loadu_si512(t)), q1(_mm512_loadu_si512(t + 64)), q2(_mm512_loadu_si512(t + 128)),
          q3(_mm512_loadu_si512(t + 192))
    {
    }
    __m512i operator()(__m512i v) const
    {
        const __m512i low = _mm512_permutex2var_epi8(q0, v, q1);
        const __m512i high = _mm512_permutex2var_epi8(q2, v, q3);
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
    }
};

constexpr __mmask64 kBlueBytes = 0x1111111111111111ull;
constexpr __mmask64 kGreenBytes = kBlueBytes << 1;
constexpr __mmask64 kRedBytes = kBlueBytes << 2;

} // namespace

int mapOpaqueTablesAvx512(uint32_t* px, int count, const uint8_t* red, const uint8_t* green, const uint8_t* blue)
{
    const Table256 tr(red), tg(green), tb(blue);
    const __m512i opaque = _mm512_set1_epi32(int(0xff000000u));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i v = _mm512_loadu_si512(px + i);
        if (_mm512_cmpge_epu32_mask(v, opaque) != 0xffff)
            break;
        __m512i out = _mm512_mask_blend_epi8(kBlueBytes, v, tb(v));
        out = _mm512_mask_blend_epi8(kGreenBytes, out, tg(v));
        out = _mm512_mask_blend_epi8(kRedBytes, out, tr(v));
        _mm512_storeu_si512(px + i, out);
    }
    return i;
}

} // namespace vl::detail

#pragma GCC pop_options
#endif

namespace vl::detail {

namespace {
std::atomic<bool> g_allowed{true};
} // namespace

void allowAvx512Tables(bool allowed) { g_allowed.store(allowed, std::memory_order_relaxed); }

bool haveAvx512Tables()
{
#if defined(VL_HAVE_AVX512_TABLES)
    static const bool usable = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vbmi");
    return usable && g_allowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

#if !defined(VL_HAVE_AVX512_TABLES)
int mapOpaqueTablesAvx512(uint32_t*, int, const uint8_t*, const uint8_t*, const uint8_t*)
{
    return 0;
}
#endif

} // namespace vl::detail
