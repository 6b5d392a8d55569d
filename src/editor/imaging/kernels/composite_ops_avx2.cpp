// The element-wise composite kernel of composite_ops_lanes.h built for AVX2,
// eight pixels a step, for processors that have it (checked at run time).
// Only GCC on x86-64 builds it; elsewhere avx2RowKernels() gives nothing and
// the SSE2 kernel runs.
//
// Every header the kernel needs is included before the target switch, so
// that no library function is compiled for AVX2 here; the kernel itself has
// internal linkage.
#include "editor/imaging/kernels/composite_ops_internal.h"

#include "editor/imaging/kernels/composite_ops.h"
#include "editor/imaging/kernels/simd4.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define VL_HAVE_AVX2_KERNELS 1
#include <immintrin.h>
#pragma GCC push_options
#pragma GCC target("avx2")
// The kernel's helpers pass AVX vectors only among themselves, all inlined
// in this file: no ABI boundary is crossed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#include "editor/imaging/kernels/simd8.h"
#include "editor/imaging/kernels/composite_ops_lanes.h"

namespace vl::detail {

namespace {

// Eight pixels in one AVX2 register; channels as simd::F8. The same
// arithmetic as the SSE2 lanes, lane for lane.
struct Avx2Lanes {
    using V = simd::F8;
    using I = __m256i;
    static constexpr int kLanes = 8;

    static I load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static I zero() { return _mm256_setzero_si256(); }

    template <int Shift> static V channel(I v)
    {
        const __m256i c = Shift == 24 ? _mm256_srli_epi32(v, 24)
                                      : _mm256_and_si256(_mm256_srli_epi32(v, Shift), _mm256_set1_epi32(0xff));
        return V(_mm256_cvtepi32_ps(c));
    }

    static I pack(V r, V g, V b, V alpha)
    {
        const __m256 zero = _mm256_setzero_ps();
        const __m256 a = _mm256_min_ps(_mm256_max_ps(alpha.v, zero), _mm256_set1_ps(1));
        auto round255 = [](__m256 v) {
            return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(255)), _mm256_set1_ps(0.5f)));
        };
        auto colour = [&](V c) { return round255(_mm256_min_ps(_mm256_max_ps(c.v, zero), a)); };
        return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(round255(a), 24), _mm256_slli_epi32(colour(r), 16)),
                               _mm256_or_si256(_mm256_slli_epi32(colour(g), 8), colour(b)));
    }

    static I coverageBytes(const uint8_t* c)
    {
        long long eight;
        std::memcpy(&eight, c, 8);
        return _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight));
    }
    static V coverage(const uint8_t* c) { return V(_mm256_cvtepi32_ps(coverageBytes(c))); }
    static I coverageZero(const uint8_t* c) { return _mm256_cmpeq_epi32(coverageBytes(c), _mm256_setzero_si256()); }
    static I alphaZero(I s) { return _mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), _mm256_setzero_si256()); }
    static I either(I a, I b) { return _mm256_or_si256(a, b); }
    static I choose(I m, I a, I b) { return _mm256_blendv_epi8(b, a, m); }
};

constexpr auto kAvx2Kernels = lanes::rowKernels<Avx2Lanes>();

} // namespace

} // namespace vl::detail

#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

namespace vl::detail {

const RowFn* avx2RowKernels()
{
#if defined(VL_HAVE_AVX2_KERNELS)
    static const bool usable = __builtin_cpu_supports("avx2");
    return usable ? kAvx2Kernels.data() : nullptr;
#else
    return nullptr;
#endif
}

} // namespace vl::detail
