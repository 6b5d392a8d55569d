// Eight floats in one AVX register, with the operations of simd4.h, so the
// formulas written for F4 compile unchanged for eight pixels at a time.
// Only for code compiled with the AVX2 target (composite_ops_avx2.cpp) and
// called after a runtime check of the processor.
#pragma once

#include <immintrin.h>

namespace vl::simd {

struct F8 {
    __m256 v;
    F8() = default;
    F8(float x)
        : v(_mm256_set1_ps(x))
    {
    } // implicit, so constants mix into formulas
    explicit F8(__m256 x)
        : v(x)
    {
    }
};

struct Mask8 {
    __m256 m;
};

inline F8 operator+(F8 a, F8 b)
{
    return F8(_mm256_add_ps(a.v, b.v));
}
inline F8 operator-(F8 a, F8 b)
{
    return F8(_mm256_sub_ps(a.v, b.v));
}
inline F8 operator*(F8 a, F8 b)
{
    return F8(_mm256_mul_ps(a.v, b.v));
}
inline F8 operator/(F8 a, F8 b)
{
    return F8(_mm256_div_ps(a.v, b.v));
}

inline Mask8 operator<(F8 a, F8 b)
{
    return { _mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ) };
}
inline Mask8 operator<=(F8 a, F8 b)
{
    return { _mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ) };
}
inline Mask8 operator>(F8 a, F8 b)
{
    return { _mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ) };
}
inline Mask8 operator>=(F8 a, F8 b)
{
    return { _mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ) };
}
inline Mask8 operator==(F8 a, F8 b)
{
    return { _mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ) };
}

// As in simd4.h: b when either side is NaN.
inline F8 min(F8 a, F8 b)
{
    return F8(_mm256_min_ps(a.v, b.v));
}
inline F8 max(F8 a, F8 b)
{
    return F8(_mm256_max_ps(a.v, b.v));
}
inline F8 sqrt(F8 a)
{
    return F8(_mm256_sqrt_ps(a.v));
}
inline F8 abs(F8 a)
{
    return F8(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v));
}

// m ? a : b, lane by lane.
inline F8 select(Mask8 m, F8 a, F8 b)
{
    return F8(_mm256_blendv_ps(b.v, a.v, m.m));
}

} // namespace vl::simd
