// Clip intersection: the new path's antialiased coverage times the old mask.
#include "editor/core/canvas/canvas_clip.h"

#include "editor/core/canvas/canvas_path.h"

#include <QPainter>
#include <algorithm>

namespace vl {

// Bounds come first: the path's control box, trimmed to the surface with a 2-pixel margin, rounded
// outward to whole pixels and cut to the surface, then cut to the old clip's bounds. The path's
// coverage is drawn into an Alpha8 mask of that size and multiplied by the old coverage. The
// result is shrunk to its covered pixels, and its mask is dropped when those pixels are all fully
// covered.
std::shared_ptr<const ClipMask> intersectClip(const ClipMask* current, const QRect& surface,
                                              const QPainterPath& devicePath)
{
    auto clip = std::make_shared<ClipMask>();
    QRectF pathBounds = devicePath.controlPointRect() & QRectF(surface).adjusted(-2, -2, 2, 2);
    QRect bounds = pathBounds.isEmpty() ? QRect() : pathBounds.toAlignedRect() & surface;
    if (current)
        bounds &= current->bounds;
    // Nothing can be covered, so the result has empty bounds and reaches no pixel.
    if (bounds.isEmpty()) {
        clip->bounds = QRect();
        return clip;
    }
    QImage mask(bounds.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-bounds.topLeft());
        p.fillPath(flattenCurves(devicePath), QColor(0, 0, 0, 255));
    }
    // A null old row means fully covered, so the mask is left as is. Otherwise the rounded product
    // applies, e.g. 128 × 200: (25600 + 127) / 255 = 100.
    for (int y = 0; current && y < bounds.height(); ++y) {
        uchar* m = mask.scanLine(y);
        const uint8_t* old = current->row(bounds.x(), bounds.y() + y);
        for (int x = 0; old && x < bounds.width(); ++x)
            m[x] = uchar((m[x] * old[x] + 127) / 255);
    }
    // Shrink to what is covered at all, so drawing skips the empty margin.
    int top = 0, bottom = bounds.height() - 1, left = bounds.width(), right = -1;
    auto rowEmpty = [&](int y) {
        const uchar* m = mask.constScanLine(y);
        return std::all_of(m, m + bounds.width(), [](uchar v) { return v == 0; });
    };
    while (top <= bottom && rowEmpty(top))
        ++top;
    while (bottom >= top && rowEmpty(bottom))
        --bottom;
    for (int y = top; y <= bottom; ++y) {
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < bounds.width(); ++x)
            if (m[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    // Every row was empty, so the intersection covers nothing.
    if (top > bottom) {
        clip->bounds = QRect();
        return clip;
    }
    const QRect used(left, top, right - left + 1, bottom - top + 1);
    clip->bounds = used.translated(bounds.topLeft());
    // When every pixel in the shrunk box is 255, as for a pixel-aligned rectangle, coverage stays
    // null and row() reports full coverage.
    bool full = true;
    for (int y = used.top(); full && y <= used.bottom(); ++y) {
        const uchar* m = mask.constScanLine(y) + used.left();
        full = std::all_of(m, m + used.width(), [](uchar v) { return v == 255; });
    }
    if (!full)
        clip->coverage = mask.copy(used);
    return clip;
}

} // namespace vl
