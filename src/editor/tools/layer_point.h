// The layer point: a document point in a layer's own pixels, undoing the
// layer's scale effect about the centre of its surface (rotation is not
// undone), and the way back.
#pragma once

#include "editor/core/layer.h"

#include <QPointF>
#include <QRectF>
#include <cmath>

namespace vl {

struct LayerMapping {
    double s = 1;          // fx.scale / 100; 1 when the scale is not a usable number
    double cx = 0, cy = 0; // centre of the surface in the document
    double cw = 0, ch = 0; // surface size

    QPointF toLayer(QPointF doc) const { return {(doc.x() - cx) / s + cw / 2, (doc.y() - cy) / s + ch / 2}; }
    QPointF toDoc(QPointF px) const { return {cx + (px.x() - cw / 2) * s, cy + (px.y() - ch / 2) * s}; }
    // A document rectangle in layer pixels: the corner mapped as a point, the
    // size divided by the scale.
    QRectF toLayer(const QRectF& doc) const { return {toLayer(doc.topLeft()), doc.size() / s}; }
};

inline LayerMapping layerMapping(const Layer& layer)
{
    LayerMapping m;
    const double s = layer.fx.scale / 100;
    m.s = std::isfinite(s) && s > 0 ? s : 1;
    m.cw = layer.canvas.width();
    m.ch = layer.canvas.height();
    m.cx = layer.x + m.cw / 2;
    m.cy = layer.y + m.ch / 2;
    return m;
}

} // namespace vl
