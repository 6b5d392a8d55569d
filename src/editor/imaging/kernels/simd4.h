// Four floats in one SSE2 register, with just the operations the pixel
// kernels need, so a formula can be written once as plain arithmetic and
// run on four pixels at a time. Where SSE2 is missing a plain float stands
// in (one lane).
//
// Explicit vector code is used instead of relying on the auto-vectoriser:
// with the default floating-point settings the compiler may not evaluate
// both sides of a choice, which every blend formula needs.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#else
#include <algorithm>
#include <cmath>
#endif

namespace vl::simd {

#if defined(__SSE2__)

inline constexpr int kLanes = 4;

struct F4 {
    __m128 v;
    F4() = default;
    F4(float x)
        : v(_mm_set1_ps(x))
    {
    } // implicit, so constants mix into formulas
    explicit F4(__m128 x)
        : v(x)
    {
    }
};

struct Mask4 {
    __m128 m;
};

inline F4 load(const float* p)
{
    return F4(_mm_load_ps(p));
}
inline void store(float* p, F4 a)
{
    _mm_store_ps(p, a.v);
}

inline F4 operator+(F4 a, F4 b)
{
    return F4(_mm_add_ps(a.v, b.v));
}
inline F4 operator-(F4 a, F4 b)
{
    return F4(_mm_sub_ps(a.v, b.v));
}
inline F4 operator*(F4 a, F4 b)
{
    return F4(_mm_mul_ps(a.v, b.v));
}
inline F4 operator/(F4 a, F4 b)
{
    return F4(_mm_div_ps(a.v, b.v));
}

inline Mask4 operator<(F4 a, F4 b)
{
    return { _mm_cmplt_ps(a.v, b.v) };
}
inline Mask4 operator<=(F4 a, F4 b)
{
    return { _mm_cmple_ps(a.v, b.v) };
}
inline Mask4 operator>(F4 a, F4 b)
{
    return { _mm_cmpgt_ps(a.v, b.v) };
}
inline Mask4 operator>=(F4 a, F4 b)
{
    return { _mm_cmpge_ps(a.v, b.v) };
}
inline Mask4 operator==(F4 a, F4 b)
{
    return { _mm_cmpeq_ps(a.v, b.v) };
}

// a < b ? a : b and a > b ? a : b: b when either side is NaN, as in the
// scalar versions below.
inline F4 min(F4 a, F4 b)
{
    return F4(_mm_min_ps(a.v, b.v));
}
inline F4 max(F4 a, F4 b)
{
    return F4(_mm_max_ps(a.v, b.v));
}
inline F4 sqrt(F4 a)
{
    return F4(_mm_sqrt_ps(a.v));
}
inline F4 abs(F4 a)
{
    return F4(_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v));
}

// m ? a : b, lane by lane.
inline F4 select(Mask4 m, F4 a, F4 b)
{
    return F4(_mm_or_ps(_mm_and_ps(m.m, a.v), _mm_andnot_ps(m.m, b.v)));
}

#else

inline constexpr int kLanes = 1;
using F4 = float;
using Mask4 = bool;

inline F4 load(const float* p)
{
    return *p;
}
inline void store(float* p, F4 a)
{
    *p = a;
}
inline F4 min(F4 a, F4 b)
{
    return a < b ? a : b;
}
inline F4 max(F4 a, F4 b)
{
    return a > b ? a : b;
}
inline F4 sqrt(F4 a)
{
    return std::sqrt(a);
}
inline F4 abs(F4 a)
{
    return std::fabs(a);
}
inline F4 select(Mask4 m, F4 a, F4 b)
{
    return m ? a : b;
}

#endif

} // namespace vl::simd
