// One pass over a rectangle of a premultiplied surface that rewrites the
// colour of every pixel as the non-premultiplied pixel block would see it,
// without making a block: opaque pixels are read and written as they are
// stored, transparent ones are left alone (a block reads them as 0,0,0,0 and
// writing them back stores 0 again), and the rest are un-premultiplied and
// premultiplied with the block rules. Alpha never changes. Rows are split
// over the row threads, so `fn` must be safe to call from several threads.
#pragma once

#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/pixel_ops.h"

#include <QImage>
#include <QRect>

namespace vl {

// fn(uint8_t& r, uint8_t& g, uint8_t& b) for `count` stored pixels in place,
// with the rules above.
template <class Fn>
inline void mapRgbPixels(uint32_t* px, int count, const Fn& fn)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t p = px[i];
        const uint8_t a = uint8_t(p >> 24);
        if (a == 0)
            continue;
        uint8_t cr = uint8_t(p >> 16), cg = uint8_t(p >> 8), cb = uint8_t(p);
        if (a == 255) {
            fn(cr, cg, cb);
            px[i] = 0xff000000u | uint32_t(cr) << 16 | uint32_t(cg) << 8 | cb;
        } else {
            cr = unpremultiplyChannel(cr, a);
            cg = unpremultiplyChannel(cg, a);
            cb = unpremultiplyChannel(cb, a);
            fn(cr, cg, cb);
            px[i] = uint32_t(a) << 24 | uint32_t(premultiplyChannel(cr, a)) << 16
                | uint32_t(premultiplyChannel(cg, a)) << 8 | premultiplyChannel(cb, a);
        }
    }
}

// fn(uint8_t& r, uint8_t& g, uint8_t& b) for every pixel of `region` (clipped
// to the surface). The surface becomes premultiplied ARGB32 first if it is
// not.
template <class Fn>
void mapRgbInPlace(QImage& surface, const QRect& region, const Fn& fn)
{
    if (surface.format() != QImage::Format_ARGB32_Premultiplied)
        surface.convertTo(QImage::Format_ARGB32_Premultiplied);
    const QRect r = region.intersected(surface.rect());
    if (r.isEmpty())
        return;
    uchar* base = surface.bits();
    const qsizetype stride = surface.bytesPerLine();
    const int x0 = r.x(), w = r.width();
    parallelRows(r.height(), rowsPerTask(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            mapRgbPixels(reinterpret_cast<uint32_t*>(base + (r.y() + y) * stride) + x0, w, fn);
    });
}

// The same over a pixel block (non-premultiplied RGBA): fn sees every pixel,
// transparent ones included, exactly as a pass over the block would.
template <class Fn>
void mapRgbBlock(PixelBlock& block, const Fn& fn)
{
    if (block.isEmpty())
        return;
    uint8_t* base = block.data.data();
    const int w = block.width;
    parallelRows(block.height, rowsPerTask(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint8_t* p = base + size_t(y) * size_t(w) * 4;
            for (int i = 0; i < w; ++i, p += 4)
                fn(p[0], p[1], p[2]);
        }
    });
}

// Three 256-entry tables, one per channel: the one-lookup adjustments
// (curves, levels).
void applyChannelTables(QImage& surface, const QRect& region, const uint8_t* red, const uint8_t* green,
                        const uint8_t* blue);
void applyChannelTables(PixelBlock& block, const uint8_t* red, const uint8_t* green, const uint8_t* blue);

} // namespace vl
