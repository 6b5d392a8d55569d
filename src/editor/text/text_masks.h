// One-channel coverage masks of a text render and the few operations the
// stages build from them: a mask is a Format_Alpha8 image placed on the
// layer surface at `origin`, rendered once and then shifted, united,
// multiplied, blurred and composited in a colour instead of drawing the
// glyphs again for every copy.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <initializer_list>

namespace vl {

struct TextMask {
    QImage alpha;  // Format_Alpha8; null when nothing is covered
    QPoint origin; // surface position of the mask's pixel (0, 0)

    QRect rect() const { return alpha.isNull() ? QRect() : QRect(origin, alpha.size()); }
};

// The alpha channel of a premultiplied surface placed at `origin`, cut to
// the rows and columns that hold any colour (coverage, for a surface drawn
// in white).
TextMask maskFromSurface(const QImage& surface, QPoint origin);

// `mask` moved by `shift`, cut to `area` (the layer surface) and grown by
// `spread` on every side within it: room for a blur of that reach.
TextMask shiftedMask(const TextMask& mask, QPoint shift, const QRect& area, int spread = 0);

// a + b (1 - a) at every pixel: `add` drawn over `into`, which grows to
// hold both.
void uniteMask(TextMask& into, const TextMask& add);

// The union of masks.
TextMask unitedMasks(std::initializer_list<const TextMask*> masks);

// into *= scale * other (0 where `other` has no pixel); with `invert`,
// into *= 1 - scale * other.
void multiplyMask(TextMask& into, const TextMask& other, bool invert = false, double scale = 1);

// Scales every coverage value by `factor` in 0..1.
void scaleMask(TextMask& mask, double factor);

// Blurs the mask in place with the canvas blur (deviation `sigma` px).
void blurMask(TextMask& mask, double sigma);

// Source-over of `color` through the mask moved by `shift`, times `opacity`,
// onto a premultiplied ARGB32 surface.
void blendMaskColor(QImage& surface, const TextMask& mask, const QColor& color, double opacity = 1,
                    QPoint shift = QPoint());

// Source-over of the premultiplied `image`, placed at `imageOrigin`, kept
// only where the mask covers, onto the surface.
void blendMaskedImage(QImage& surface, const QImage& image, QPoint imageOrigin, const TextMask& mask);

} // namespace vl
