// The context's clipping region: an antialiased coverage mask over the
// device rectangle it can reach. A pixel-aligned rectangle needs no mask.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <cstdint>
#include <memory>

namespace vl {

struct ClipMask {
    QRect bounds;    // device pixels outside it have coverage 0
    QImage coverage; // Format_Alpha8 of bounds.size(); null when every pixel in bounds is covered

    // Coverage of device pixels (x .. ) on row y, or null when they are all
    // fully covered. (x, y) must lie inside bounds.
    const uint8_t* row(int x, int y) const
    {
        return coverage.isNull() ? nullptr : coverage.constScanLine(y - bounds.y()) + (x - bounds.x());
    }
};

// The clip after intersecting `current` (null: no clip yet, the whole
// surface) with a device-space path filled with its own fill rule.
std::shared_ptr<const ClipMask> intersectClip(const ClipMask* current, const QRect& surface,
                                              const QPainterPath& devicePath);

} // namespace vl
