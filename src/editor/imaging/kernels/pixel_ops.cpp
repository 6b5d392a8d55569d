// The 8-bit store, premultiplication and pixel-block transfer to and from
// premultiplied ARGB32 surfaces.
#include "editor/imaging/kernels/pixel_ops.h"

#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vl {

// Rounds half to even through the remainder: p = 1, a = 2 gives 255 / 2 = 127 remainder 1. Twice
// the remainder equals a and 127 is odd, so the result is 128. A stored channel above its alpha
// gives a quotient over 255, hence the clamp.
uint8_t unpremultiplyChannel(uint8_t p, uint8_t a)
{
    // Alpha 0 leaves no colour to recover, so the table's whole alpha-0 row is zero.
    if (a == 0)
        return 0;
    const unsigned num = unsigned(p) * 255;
    unsigned q = num / a;
    const unsigned twiceRem = (num % a) * 2;
    if (twiceRem > a || (twiceRem == a && (q & 1)))
        ++q;
    return uint8_t(std::min(q, 255u));
}

namespace {

// unpremultiplyChannel for every (alpha, stored) pair: reading blocks is
// hot enough that a 64 KiB table beats a division per channel.
const std::array<uint8_t, 65536>& unpremultiplyTable()
{
    // Built once on first use and indexed alpha * 256 + stored channel, so each alpha owns a
    // contiguous 256-byte row.
    static const std::array<uint8_t, 65536> table = [] {
        std::array<uint8_t, 65536> t {};
        for (int a = 0; a < 256; ++a)
            for (int p = 0; p < 256; ++p)
                t[size_t(a) * 256 + p] = unpremultiplyChannel(uint8_t(p), uint8_t(a));
        return t;
    }();
    return table;
}

inline uint32_t packPremultiplied(const uint8_t* rgba)
{
    const unsigned a = rgba[3];
    // At alpha 255 premultiplying is the identity, since (c * 510 + 255) / 510 = c, so the
    // channels are packed unchanged.
    if (a == 255)
        return 0xff000000u | (unsigned(rgba[0]) << 16) | (unsigned(rgba[1]) << 8) | rgba[2];
    // Alpha 0 stores all zero bits, whatever the colour.
    if (a == 0)
        return 0;
    return (a << 24) | (unsigned(premultiplyChannel(rgba[0], uint8_t(a))) << 16)
        | (unsigned(premultiplyChannel(rgba[1], uint8_t(a))) << 8) | premultiplyChannel(rgba[2], uint8_t(a));
}

inline void unpackPremultiplied(uint32_t v, uint8_t* out, const uint8_t* table)
{
    const unsigned a = v >> 24;
    // Selects the 256-entry row for this pixel's alpha, so each colour byte costs one lookup.
    const uint8_t* row = table + size_t(a) * 256;
    out[0] = row[(v >> 16) & 0xff];
    out[1] = row[(v >> 8) & 0xff];
    out[2] = row[v & 0xff];
    out[3] = uint8_t(a);
}

// Real coordinates truncate toward zero; huge or NaN values are pinned to a
// range where later sums cannot overflow.
int truncateCoordinate(double v)
{
    if (std::isnan(v))
        return 0;
    // 2^30 keeps a coordinate plus a size within 32-bit range. For example, 1e20 becomes
    // 1073741824 and -3.7 becomes -3.
    constexpr double kLimit = 1 << 30;
    return int(std::clamp(v, -kLimit, kLimit));
}

} // namespace

uint32_t premultiplyPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t rgba[4] = { r, g, b, a };
    return packPremultiplied(rgba);
}

void unpremultiplyPixel(uint32_t stored, uint8_t out[4])
{
    unpackPremultiplied(stored, out, unpremultiplyTable().data());
}

// Negative sides become 0, and the zero-filled data reads as transparent black.
PixelBlock::PixelBlock(int w, int h)
    : width(std::max(0, w))
    , height(std::max(0, h))
    , data(size_t(width) * size_t(height) * 4, 0)
{
}

PixelBlock readPixels(const QImage& surface, int x, int y, int w, int h)
{
    // A negative size extends the rectangle to the left / upward, as a
    // canvas does.
    int64_t x0 = x, y0 = y, bw = w, bh = h;
    // For example, x = 10, w = -4 gives x0 = 6, bw = 4, covering columns 6 to 9.
    if (bw < 0) {
        x0 += bw;
        bw = -bw;
    }
    if (bh < 0) {
        y0 += bh;
        bh = -bh;
    }
    // Negating INT32_MIN yields 2^31, which cannot be a block side, so such a size reads as empty.
    if (bw == 0 || bh == 0 || bw > INT32_MAX || bh > INT32_MAX)
        return {};
    PixelBlock block(static_cast<int>(bw), static_cast<int>(bh));

    const QImage* src = &surface;
    QImage converted;
    const QImage::Format f = surface.format();
    // ARGB32 and RGB32 share the 32-bit layout and are decoded below without conversion. A null
    // surface is left as is, and its zero size clips everything away.
    if (f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_ARGB32 && f != QImage::Format_RGB32
        && !surface.isNull()) {
        converted = surface.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        src = &converted;
    }

    // The part of the rectangle inside the surface; the rest stays 0,0,0,0.
    const int64_t ix0 = std::max<int64_t>(x0, 0);
    const int64_t iy0 = std::max<int64_t>(y0, 0);
    const int64_t ix1 = std::min<int64_t>(x0 + bw, src->width());
    const int64_t iy1 = std::min<int64_t>(y0 + bh, src->height());
    // For example, x0 = -5, bw = 10 on a surface 3 wide gives ix0 = 0, ix1 = 3.
    if (ix0 >= ix1 || iy0 >= iy1)
        return block;

    const QImage::Format sf = src->format();
    const uint8_t* table = unpremultiplyTable().data();
    const int count = int(ix1 - ix0);
    // The band size follows the clipped width, so narrow reads need more rows before they are
    // split.
    parallelRows(int(iy1 - iy0), rowsPerTask(count), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const int sy = int(iy0) + r;
            const auto* in = reinterpret_cast<const uint32_t*>(src->constScanLine(sy)) + ix0;
            // Block coordinates are surface coordinates minus the rectangle origin; with x0 = -5
            // the first surface column lands at block column 5.
            uint8_t* out = block.at(int(ix0 - x0), int(sy - y0));
            if (sf == QImage::Format_ARGB32_Premultiplied) {
                for (int i = 0; i < count; ++i)
                    unpackPremultiplied(in[i], out + 4 * i, table);
            } else {
                // RGB32 pixels read alpha 255 whatever the top byte holds; ARGB32 is already
                // unpremultiplied and only needs unpacking.
                const bool opaque = sf == QImage::Format_RGB32;
                for (int i = 0; i < count; ++i) {
                    const uint32_t v = in[i];
                    out[4 * i + 0] = uint8_t(v >> 16);
                    out[4 * i + 1] = uint8_t(v >> 8);
                    out[4 * i + 2] = uint8_t(v);
                    out[4 * i + 3] = opaque ? 255 : uint8_t(v >> 24);
                }
            }
        }
    });
    return block;
}

PixelBlock readPixels(const QImage& surface, double x, double y, double w, double h)
{
    return readPixels(
        surface, truncateCoordinate(x), truncateCoordinate(y), truncateCoordinate(w), truncateCoordinate(h));
}

void writePixels(QImage& surface, const PixelBlock& block, int x, int y)
{
    if (surface.isNull() || block.isEmpty())
        return;
    // The conversion is in place and comes before the clip test, so the caller's surface changes
    // format even when every pixel is clipped away.
    if (surface.format() != QImage::Format_ARGB32_Premultiplied)
        surface.convertTo(QImage::Format_ARGB32_Premultiplied);

    const int64_t ix0 = std::max<int64_t>(x, 0);
    const int64_t iy0 = std::max<int64_t>(y, 0);
    // The int64 sum keeps x + block.width from overflowing int near INT32_MAX.
    const int64_t ix1 = std::min<int64_t>(int64_t(x) + block.width, surface.width());
    const int64_t iy1 = std::min<int64_t>(int64_t(y) + block.height, surface.height());
    if (ix0 >= ix1 || iy0 >= iy1)
        return;

    // bits() detaches once here, so the bands below share no copy-on-write.
    uchar* bits = surface.bits();
    const qsizetype stride = surface.bytesPerLine();
    const int count = int(ix1 - ix0);
    parallelRows(int(iy1 - iy0), rowsPerTask(count), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const int64_t sy = iy0 + r;
            auto* out = reinterpret_cast<uint32_t*>(bits + sy * stride) + ix0;
            // Clipping on the left skips block columns: x = -2 starts reading at block column 2.
            const uint8_t* in = block.at(int(ix0 - x), int(sy - y));
            for (int i = 0; i < count; ++i)
                out[i] = packPremultiplied(in + 4 * i);
        }
    });
}

} // namespace vl
