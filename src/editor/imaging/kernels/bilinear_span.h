// Bilinear sampling along a straight span of destination pixels, drawn
// source-over: the mesh warp's inner loop where every texel it reads lies
// inside the source. Picked at run time: see bilinear_span_avx2.cpp.
#pragma once

#include <cstdint>

namespace vl::detail {

struct BilinearSpan {
    const unsigned char* bits = nullptr; // premultiplied ARGB32 source
    int stride = 0;                      // bytes per source row
    uint32_t* out = nullptr;             // first destination pixel
    int count = 0;                       // destination pixels
    // Texel position of the first pixel and its step per pixel, 16.16 fixed
    // point; every position of the span has its four texels inside the
    // source, and row * stride fits an int.
    int32_t fu = 0, fv = 0, du = 0, dv = 0;
};

// True when this processor runs bilinearOverSpanAvx2.
bool haveAvx2Span();

// Draws the first pixels of the span, eight at a time; returns how many (a
// multiple of 8 not above count). The rest are the caller's, from position
// fu + n du, fv + n dv.
int bilinearOverSpanAvx2(const BilinearSpan& span);

} // namespace vl::detail
