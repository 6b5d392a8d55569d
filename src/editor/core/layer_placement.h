// Carrying a layer through an affine map of document space: its pixels and
// its mask are redrawn into a surface that holds the whole result, and its
// offset moves to where the map takes it. Quarter turns and mirrors move
// pixels exactly; pure scales resample; any other map draws through the
// canvas with high-quality smoothing.
#pragma once

#include <QRect>
#include <QString>
#include <QTransform>

namespace vl {

class Layer;

enum class ResampleQuality {
    Low, // the canvas's default smoothing (bilinear)
    High // separable Lanczos-3 (imaging/kernels/resample.h)
};

// "low" or "high"; anything else is High.
ResampleQuality resampleQualityFromName(const QString& name);

// Where a layer lands under `docMap` (document -> new document space).
struct LayerPlacement {
    enum Kind { Exact, Scale, General };
    Kind kind = Exact;
    QRect rect;            // the new surface in new document pixels
    QTransform layerToNew; // old layer pixels -> new layer pixels
};

// The placement of `layer`. Exact maps (quarter turns, mirrors) put the
// surface's corner on the nearest whole pixel (halves round up), scales
// round each edge; other maps take every pixel the result touches.
LayerPlacement placeLayer(const Layer& layer, const QTransform& docMap);

// Redraws the layer's pixels and mask (first cut or padded to the surface:
// mask pixels beyond the surface never show) by `placement`.
void applyPlacement(Layer& layer, const LayerPlacement& placement, ResampleQuality quality);

// Keeps the window `window` of the layer's surface (layer pixels; parts
// beyond the surface come out transparent) and of its mask, and puts the
// result at `pos` in the document.
void cutLayerTo(Layer& layer, const QRect& window, QPoint pos);

} // namespace vl
