// Coverage masks: copying, uniting, multiplying, blurring and compositing
// one-channel masks. Compositing follows the raster engine's source-over
// of a solid colour (8-bit products rounded the same way), so a mask
// composited in a colour matches the glyphs filled in that colour.
#include "editor/text/text_masks.h"

#include "editor/imaging/kernels/gaussian_blur.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vl {

namespace {

// x * a / 255 on each byte of a premultiplied pixel, rounded.
inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    // Red and blue (bytes 0 and 2) are multiplied together in one 32-bit product, each in its own
    // 16-bit lane, because 255 * 255 = 65025 never carries into the next lane. Adding t >> 8 and
    // 0x80 before the shift divides by 255 with rounding. For example, 255 * 255 gives 65025 + 254
    // + 128 = 65407, and 65407 >> 8 = 255.
    uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    // Alpha and green take the same route, moved down to bytes 0 and 2 first. The final >> 8 is
    // skipped because masking with 0xff00ff00 keeps the results where they already sit, in bytes 1
    // and 3.
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// Source-over of `color` (premultiplied) through coverage `mask` onto n
// pixels. Branch-free so that it vectorises: coverage 0 leaves a pixel as it
// is and coverage 255 of an opaque colour replaces it, exactly.
[[gnu::target_clones("avx2", "default")]] void blendColorRow(uint32_t* dst, const uint8_t* mask, uint32_t color,
                                                             int n)
{
    // The adds rely on premultiplied input, where no channel exceeds its alpha. That way src plus
    // the dst share left after src's alpha stays within a byte per channel.
    for (int x = 0; x < n; ++x) {
        const uint32_t src = byteMul(color, mask[x]);
        dst[x] = src + byteMul(dst[x], 255 - (src >> 24));
    }
}

// The same with a premultiplied source row instead of one colour.
[[gnu::target_clones("avx2", "default")]] void blendImageRow(uint32_t* dst, const uint32_t* image,
                                                             const uint8_t* mask, int n)
{
    for (int x = 0; x < n; ++x) {
        const uint32_t src = byteMul(image[x], mask[x]);
        dst[x] = src + byteMul(dst[x], 255 - (src >> 24));
    }
}

// Rounded a * b / 255 for two bytes. For example, 128 * 255 + 128 = 32768, plus 32768 >> 8 = 128
// gives 32896, and 32896 >> 8 = 128.
inline uint8_t mul255(uint32_t a, uint32_t b)
{
    const uint32_t t = a * b + 0x80;
    return uint8_t((t + (t >> 8)) >> 8);
}

// Rounds to the nearest byte value; 200 at factor 0.5 gives 100. The factor must keep the result
// within 0..255.
inline uint8_t scaled(uint8_t v, double factor)
{
    return uint8_t(std::lround(v * factor));
}

// An empty rect yields a mask with a null image, whose rect() is empty, so the row loops below do
// nothing for it.
TextMask blankMask(const QRect& rect)
{
    TextMask m;
    if (rect.isEmpty())
        return m;
    m.alpha = QImage(rect.size(), QImage::Format_Alpha8);
    m.alpha.fill(0);
    m.origin = rect.topLeft();
    return m;
}

// Runs fn(surface row y, first column x0, x1) over the rows of `area`, split
// over threads when large.
template <typename Fn>
void eachRow(const QRect& area, Fn fn)
{
    // Rows go to the threads as half-open ranges [r0, r1). Each call of fn touches only its own
    // row, which is why the rows can run at the same time. x1 is one past the right column.
    if (area.isEmpty())
        return;
    parallelRows(area.height(), rowsPerTask(area.width()), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r)
            fn(area.y() + r, area.left(), area.right() + 1);
    });
}

const uint8_t* maskRow(const TextMask& m, int y)
{
    // Offsets the pointer by the origin so callers index it with surface coordinates. With origin
    // (10, 5) and y = 7, the function reads scanline 2, and p[10] is the mask's first pixel. It is
    // only valid for the mask's own rows and columns.
    return m.alpha.constScanLine(y - m.origin.y()) - m.origin.x();
}

// Rows of a mask being written, taken once before any thread starts
// (scanLine() on a shared QImage is not for concurrent use).
struct Writable {
    uint8_t* bits;
    qsizetype bytesPerLine;
    QPoint origin;

    // bits() is called here, once, so that threads later share the plain pointer. A null image
    // keeps bits null, and its rect() is empty, so no row is ever asked for.
    explicit Writable(TextMask& m)
        : bits(m.alpha.isNull() ? nullptr : m.alpha.bits())
        , bytesPerLine(m.alpha.bytesPerLine())
        , origin(m.origin)
    {
    }
    uint8_t* row(int y) const { return bits + (y - origin.y()) * bytesPerLine - origin.x(); }
};

} // namespace

// The surface must have 32-bit pixels, since each row is read as QRgb. The method first finds the
// inclusive bounding box of nonzero pixels, then copies their top bytes (alpha) into a mask placed
// at that box plus `origin`.
TextMask maskFromSurface(const QImage& surface, QPoint origin)
{
    const int w = surface.width(), h = surface.height();
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(surface.constScanLine(y));
        QRgb any = 0;
        for (int x = 0; x < w; ++x) // vectorises; most rows are empty
            any |= row[x];
        if (!any)
            continue;
        // These scans always stop, because `any` being nonzero proves the row holds a nonzero
        // pixel.
        int first = 0;
        while (!row[first])
            ++first;
        int last = w - 1;
        while (!row[last])
            --last;
        top = std::min(top, y), bottom = y;
        left = std::min(left, first), right = std::max(right, last);
    }
    // Nothing drawn: a default mask with a null image.
    if (bottom < 0)
        return {};
    // QRect from two points is inclusive, so content in columns 3..7 gives a width of 5.
    const QRect box(QPoint(left, top), QPoint(right, bottom));
    TextMask m = blankMask(box.translated(origin));
    for (int y = top; y <= bottom; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(surface.constScanLine(y)) + left;
        uint8_t* out = m.alpha.scanLine(y - top);
        for (int x = 0; x < box.width(); ++x)
            out[x] = uint8_t(row[x] >> 24);
    }
    return m;
}

TextMask shiftedMask(const TextMask& mask, QPoint shift, const QRect& area, int spread)
{
    // For example, a 10x10 mask at (0, 0) shifted by (3, -2) inside a large area lands on columns
    // 3..12 and rows 0..7. Surface row y then reads mask row y + 2.
    const QRect moved = mask.rect().translated(shift) & area;
    TextMask out = blankMask(moved.adjusted(-spread, -spread, spread, spread) & area);
    if (moved.isEmpty())
        return out;
    // Only the moved part is copied; the spread margin keeps blankMask's zeros.
    const Writable rows(out);
    for (int y = moved.top(); y <= moved.bottom(); ++y)
        std::memcpy(rows.row(y) + moved.left(), maskRow(mask, y - shift.y()) + moved.left() - shift.x(),
                    size_t(moved.width()));
    return out;
}

void uniteMask(TextMask& into, const TextMask& add)
{
    // When `add` reaches outside `into`, a zero-filled mask covering both is allocated and the old
    // rows are copied into it. For a null `into`, the copy loop runs no rows.
    if (!into.rect().contains(add.rect())) {
        TextMask grown = blankMask(into.rect() | add.rect());
        const Writable g(grown);
        for (int y = into.rect().top(); y <= into.rect().bottom(); ++y)
            std::memcpy(g.row(y) + into.origin.x(), maskRow(into, y) + into.origin.x(), size_t(into.alpha.width()));
        into = std::move(grown);
    }
    const Writable rows(into);
    eachRow(add.rect() & into.rect(), [&](int y, int x0, int x1) {
        uint8_t* d = rows.row(y);
        const uint8_t* s = maskRow(add, y);
        for (int x = x0; x < x1; ++x)
            if (s[x])
                d[x] = uint8_t(s[x] + mul255(d[x], 255 - s[x]));
    });
}

// Allocating the whole union first means uniteMask never has to regrow the mask. Every pointer in
// the list must be non-null.
TextMask unitedMasks(std::initializer_list<const TextMask*> masks)
{
    QRect rect;
    for (const TextMask* m : masks)
        rect |= m->rect();
    TextMask out = blankMask(rect);
    for (const TextMask* m : masks)
        uniteMask(out, *m);
    return out;
}

void multiplyMask(TextMask& into, const TextMask& other, bool invert, double scale)
{
    const QRect shared = into.rect() & other.rect();
    // The factor for each value of `other` is computed once. For example, with scale 0.5 and
    // invert, other = 200 gives 255 - 100 = 155, and d = 255 becomes 155.
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        const uint8_t o = scaled(uint8_t(v), scale);
        table[v] = invert ? uint8_t(255 - o) : o;
    }
    // Pixels of `into` that `other` does not reach are cleared, or kept as they are when
    // inverting.
    const uint8_t outside = invert ? 255 : 0;
    const Writable rows(into);
    eachRow(into.rect(), [&](int y, int x0, int x1) {
        uint8_t* d = rows.row(y);
        const bool hasRow = y >= shared.top() && y <= shared.bottom();
        const uint8_t* o = hasRow ? maskRow(other, y) : nullptr;
        for (int x = x0; x < x1; ++x) {
            const bool inside = hasRow && x >= shared.left() && x <= shared.right();
            d[x] = mul255(d[x], inside ? table[o[x]] : outside);
        }
    });
}

void scaleMask(TextMask& mask, double factor)
{
    // For example, factor 0.25 maps 255 to 64 (63.75, rounded). Factor 0 clears the mask; a factor
    // above 1 acts as 1.
    if (factor == 1)
        return;
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = scaled(uint8_t(v), std::clamp(factor, 0.0, 1.0));
    const Writable rows(mask);
    eachRow(mask.rect(), [&](int y, int x0, int x1) {
        uint8_t* d = rows.row(y);
        for (int x = x0; x < x1; ++x)
            d[x] = table[d[x]];
    });
}

void blurMask(TextMask& mask, double sigma)
{
    // Nothing to do for a null mask or for sigma that is not positive.
    if (sigma > 0 && !mask.alpha.isNull())
        gaussianBlur(mask.alpha, sigma);
}

void blendMaskColor(QImage& surface, const TextMask& mask, const QColor& color, double opacity, QPoint shift)
{
    QColor c = color.toRgb();
    // Opacity multiplies the colour's own alpha; for example, alpha 0.8 at opacity 0.5 draws at
    // 0.4.
    c.setAlphaF(float(c.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    const uint32_t premul = qPremultiply(c.rgba());
    // A fully transparent colour leaves the surface unchanged.
    if (premul == 0)
        return;
    const QRect area = mask.rect().translated(shift) & surface.rect();
    uchar* bits = surface.bits();
    const qsizetype bpl = surface.bytesPerLine();
    eachRow(area, [&](int y, int x0, int x1) {
        auto* d = reinterpret_cast<uint32_t*>(bits + y * bpl);
        // maskRow already turns mask columns into surface columns. Subtracting shift.x makes m[x]
        // the mask pixel that lands on surface column x after the shift.
        const uint8_t* m = maskRow(mask, y - shift.y()) - shift.x();
        blendColorRow(d + x0, m + x0, premul, x1 - x0);
    });
}

void blendMaskedImage(QImage& surface, const QImage& image, QPoint imageOrigin, const TextMask& mask)
{
    // Clipping to all three rects keeps every read of surface, image and mask in bounds.
    const QRect area = mask.rect() & surface.rect() & QRect(imageOrigin, image.size());
    uchar* bits = surface.bits();
    const qsizetype bpl = surface.bytesPerLine();
    eachRow(area, [&](int y, int x0, int x1) {
        auto* d = reinterpret_cast<uint32_t*>(bits + y * bpl);
        // Offset so that s[x] is the image pixel at surface column x. The mask is used at its own
        // origin, without a shift.
        const auto* s = reinterpret_cast<const uint32_t*>(image.constScanLine(y - imageOrigin.y())) - imageOrigin.x();
        blendImageRow(d + x0, s + x0, maskRow(mask, y) + x0, x1 - x0);
    });
}

} // namespace vl
