// Pixel blocks and the shared 8-bit arithmetic.
//
// Surfaces store premultiplied ARGB32 (QImage::Format_ARGB32_Premultiplied).
// A pixel block is a rectangle of a surface as row-major, non-premultiplied
// R, G, B, A bytes. Conversions round the way a canvas does: a stored channel
// is round(c * a / 255); reading back un-premultiplies with round half to
// even, and a pixel of alpha 0 reads as 0, 0, 0, 0.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace vl {

// The 8-bit store: clamp to 0..255, round half to even, not-a-number stores 0.
// Inline because every filter calls it per channel.
inline uint8_t store8(double v)
{
    // `!(v > 0)` also catches NaN. Inside (0, 255) the truncation and the
    // fraction v - i are exact, so the tie test needs no particular
    // floating-point rounding mode.
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    int i = int(v);
    const double frac = v - i;
    if (frac > 0.5 || (frac == 0.5 && (i & 1)))
        ++i;
    return uint8_t(i);
}

// `clamp`: round with ties toward positive infinity, then clamp to 0..255.
// Not-a-number gives 0.
inline int clamp(double v)
{
    if (!(v >= 0.5))
        return 0; // also NaN
    if (v >= 254.5)
        return 255;
    const int i = int(v);
    return i + (v - i >= 0.5 ? 1 : 0);
}

// Premultiply one channel: round(c * a / 255). The quotient is never exactly
// halfway (255 is odd), so the integer form below is that rounding exactly.
inline uint8_t premultiplyChannel(uint8_t c, uint8_t a)
{
    return uint8_t((unsigned(c) * a * 2 + 255) / 510);
}
// Un-premultiply one stored channel: p * 255 / a, round half to even, at most 255.
uint8_t unpremultiplyChannel(uint8_t p, uint8_t a);

// Packs non-premultiplied RGBA into a stored premultiplied ARGB32 value, and back.
uint32_t premultiplyPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void unpremultiplyPixel(uint32_t stored, uint8_t out[4]);

struct PixelBlock {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data; // width * height * 4 bytes, R G B A, not premultiplied

    PixelBlock() = default;
    PixelBlock(int w, int h);
    bool isEmpty() const { return width <= 0 || height <= 0; }
    uint8_t* at(int x, int y) { return data.data() + (size_t(y) * width + x) * 4; }
    const uint8_t* at(int x, int y) const { return data.data() + (size_t(y) * width + x) * 4; }
};

// Reads a rectangle of a surface. Pixels outside the surface read as 0,0,0,0.
// Coordinates given as reals are truncated toward zero. A rectangle with no
// area gives an empty block.
PixelBlock readPixels(const QImage& surface, int x, int y, int w, int h);
PixelBlock readPixels(const QImage& surface, double x, double y, double w, double h);

// Writes a block back at (x, y); only pixels inside the surface are stored.
// The surface is converted to premultiplied ARGB32 first if it is not.
void writePixels(QImage& surface, const PixelBlock& block, int x, int y);

} // namespace vl
