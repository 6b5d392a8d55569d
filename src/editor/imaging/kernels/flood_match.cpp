// matchCellsNear: the summed-difference test of the wand and the bucket,
// four opaque pixels at a time.
#include "editor/imaging/kernels/flood_fill.h"

#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/pixel_ops.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl {

namespace {

// The scalar form of the test, used for the row tail and for any group of four that holds a pixel
// that is not opaque.
struct NearTest {
    uint8_t t[4]; // r, g, b, a
    int limit;
    bool withAlpha;

    // Example: stored 0xff804020 (r 0x80, g 0x40, b 0x20) against target r 0x80, g 0x40, b 0x30
    // gives d = 0 + 0 + 16, which is open when limit >= 16.
    bool operator()(uint32_t stored) const
    {
        uint8_t px[4];
        if ((stored >> 24) == 255) {
            px[0] = uint8_t(stored >> 16), px[1] = uint8_t(stored >> 8), px[2] = uint8_t(stored), px[3] = 255;
        } else {
            unpremultiplyPixel(stored, px);
        }
        int d = std::abs(px[0] - t[0]) + std::abs(px[1] - t[1]) + std::abs(px[2] - t[2]);
        if (withAlpha)
            d += std::abs(px[3] - t[3]);
        return d <= limit;
    }
};

void matchRow(const uint32_t* in, uint8_t* out, int w, const NearTest& test)
{
    int x = 0;
#if defined(__SSE2__)
    // An opaque stored pixel is its own colour; its bytes are compared with
    // the target's in the same order (B, G, R, A in a 32-bit lane).
    const uint32_t targetStored = uint32_t(test.t[3]) << 24 | uint32_t(test.t[0]) << 16 | uint32_t(test.t[1]) << 8
        | uint32_t(test.t[2]);
    // The target is laid out like a stored pixel so that the byte-wise differences line up channel
    // for channel.
    const __m128i target = _mm_set1_epi32(int(targetStored));
    // Clearing the alpha byte of each difference leaves it out of the sum unless withAlpha is set.
    const __m128i keep = _mm_set1_epi32(test.withAlpha ? -1 : 0x00ffffff);
    const __m128i lowBytes = _mm_set1_epi32(0x00ff00ff);
    const __m128i low16 = _mm_set1_epi32(0xffff);
    const __m128i limit = _mm_set1_epi32(test.limit);
    const __m128i alphaOnly = _mm_set1_epi32(int(0xff000000u));
    const __m128i one = _mm_set1_epi32(kFloodOpen);
    for (; x + 4 <= w; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        // The mask is 0xffff only when all four alpha bytes are 255; otherwise all four pixels
        // take the scalar path.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, alphaOnly), alphaOnly)) != 0xffff) {
            for (int i = 0; i < 4; ++i)
                out[x + i] = test(in[x + i]) ? kFloodOpen : 0;
            continue;
        }
        // One of the two saturating subtractions is always 0, so OR-ing them gives |p - target|
        // per byte, for example 0x20 against 0x30 gives 0 | 0x10.
        __m128i d = _mm_or_si128(_mm_subs_epu8(p, target), _mm_subs_epu8(target, p));
        d = _mm_and_si128(d, keep);
        // Sum the four bytes of each lane: pairs into 16-bit halves, then the halves.
        __m128i s = _mm_add_epi32(_mm_and_si128(d, lowBytes), _mm_and_si128(_mm_srli_epi32(d, 8), lowBytes));
        // After the pair sums each 16-bit half holds at most 510, so the lane total is at most
        // 1020 and fits the low 16 bits.
        s = _mm_and_si128(_mm_add_epi32(s, _mm_srli_epi32(s, 16)), low16);
        // limit + 1 > s is s <= limit; the all-ones lanes become kFloodOpen and a negative limit
        // opens nothing, as in NearTest.
        const __m128i open = _mm_and_si128(_mm_cmpgt_epi32(_mm_add_epi32(limit, _mm_set1_epi32(1)), s), one);
        // Signed then unsigned packing narrows the 0 or 1 lanes to bytes, and the four cells land
        // in the low four bytes in pixel order.
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(open, open), _mm_setzero_si128());
        const int packed = _mm_cvtsi128_si32(bytes);
        // memcpy stores the four cells without any alignment demand on out.
        std::memcpy(out + x, &packed, 4);
    }
#endif
    // Finishes the last w % 4 pixels, or the whole row when SSE2 is not available.
    for (; x < w; ++x)
        out[x] = test(in[x]) ? kFloodOpen : 0;
}

} // namespace

std::vector<uint8_t> matchCellsNear(const QImage& surface, const uint8_t target[4], int limit, bool withAlpha)
{
    const int w = surface.width(), h = surface.height();
    std::vector<uint8_t> cells(size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
    if (cells.empty())
        return cells;
    const QImage src = surface.format() == QImage::Format_ARGB32_Premultiplied
        ? surface
        : surface.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // NearTest keeps its own copy of the target bytes, so the bands never read the caller's array.
    const NearTest test{{target[0], target[1], target[2], target[3]}, limit, withAlpha};
    parallelRows(h, rowsPerTask(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            matchRow(reinterpret_cast<const uint32_t*>(src.constScanLine(y)), cells.data() + size_t(y) * size_t(w), w,
                     test);
    });
    return cells;
}

} // namespace vl
