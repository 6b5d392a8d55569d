// Quarter turns and mirrors; see quarter_turns.h.
#include "editor/imaging/kernels/quarter_turns.h"

#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vl {

namespace {

constexpr int kTile = 64;

// Destination pixel (X, Y) reads source pixel origin + X * stepX + Y * stepY
// (in pixels, rows counted by the source's stride).
void remap(const QImage& src, QImage& dst, qsizetype origin, qsizetype stepX, qsizetype stepY)
{
    const auto* s = reinterpret_cast<const uint32_t*>(src.constBits());
    uchar* dBits = dst.bits();
    const qsizetype dStride = dst.bytesPerLine();
    const int w = dst.width(), h = dst.height();
    const int tileRows = (h + kTile - 1) / kTile;
    parallelRows(tileRows, 1, [&](int t0, int t1) {
        for (int ty = t0; ty < t1; ++ty) {
            const int y0 = ty * kTile, y1 = std::min(h, y0 + kTile);
            for (int x0 = 0; x0 < w; x0 += kTile) {
                const int x1 = std::min(w, x0 + kTile);
                for (int y = y0; y < y1; ++y) {
                    auto* d = reinterpret_cast<uint32_t*>(dBits + y * dStride);
                    const uint32_t* p = s + origin + y * stepY + x0 * stepX;
                    if (stepX == 1) {
                        std::memcpy(d + x0, p, size_t(x1 - x0) * 4);
                        continue;
                    }
                    for (int x = x0; x < x1; ++x, p += stepX)
                        d[x] = *p;
                }
            }
        }
    });
}

QImage premultiplied(const QImage& source)
{
    if (source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_ARGB32
        || source.format() == QImage::Format_RGB32)
        return source;
    return source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage turnSurface(const QImage& source, int quarterTurns, bool mirror)
{
    if (source.isNull())
        return QImage();
    const QImage src = premultiplied(source);
    // The source's stride in pixels (32-bit rows are whole pixels).
    const qsizetype stride = src.bytesPerLine() / 4;
    const int w = src.width(), h = src.height();
    const int turns = ((quarterTurns % 4) + 4) % 4;
    const bool swap = turns % 2 == 1;
    QImage dst(swap ? h : w, swap ? w : h, src.format());
    if (dst.isNull())
        return dst;
    // Where the destination's X and Y axes run in the source, as the source
    // pixel of destination (0, 0) and the steps of X and Y.
    qsizetype origin = 0, stepX = 1, stepY = stride;
    const bool columnsAlongX = !swap; // source columns advance with X
    switch (turns) {
    case 0: origin = 0; stepX = 1; stepY = stride; break;
    case 1: origin = (h - 1) * stride; stepX = -stride; stepY = 1; break; // clockwise
    case 2: origin = (h - 1) * stride + (w - 1); stepX = -1; stepY = -stride; break;
    case 3: origin = w - 1; stepX = stride; stepY = -1; break;            // counter-clockwise
    }
    if (mirror) {
        // Mirror first: source column u reads column w - 1 - u, which in
        // the turned frame flips the axis that runs along source rows.
        if (columnsAlongX) {
            origin += (w - 1) * stepX;
            stepX = -stepX;
        } else {
            origin += (w - 1) * stepY;
            stepY = -stepY;
        }
    }
    remap(src, dst, origin, stepX, stepY);
    return dst;
}

QImage mirrorSurface(const QImage& source, bool horizontal, bool vertical)
{
    if (horizontal && vertical)
        return turnSurface(source, 2);
    if (horizontal)
        return turnSurface(source, 0, true);
    if (vertical)
        return turnSurface(source, 2, true);
    return source;
}

} // namespace vl
