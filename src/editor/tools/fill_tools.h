// The tools that put colour on the active layer: the fill bucket, the
// gradient and the shape tool, and the eyedropper that takes a colour from
// the image. Points are document coordinates, taken into the layer's own
// pixels (layer_point.h).
#pragma once

#include "editor/tools/tool.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;

namespace vl {

struct EditorState;

// The bucket's fixed tolerance: |dR| + |dG| + |dB| against the seed pixel.
inline constexpr int kBucketTolerance = 90;

// Fills the 4-connected region of colour near the seed pixel's (alpha not
// compared) with the opaque foreground colour and records "Fill Bucket".
// Does nothing outside the layer's pixels or when the seed pixel already is
// the opaque foreground colour. Ignores the selection.
void bucketFill(EditorState& state, double x, double y);

// Gradient from the foreground (at p0) to the background colour (at p1),
// "linear" or "radial" (centred on p0, radius |p1 - p0|), at `opacity`
// 0..1, over the selection's bounding box or the whole layer; records
// "Gradient".
void drawGradient(EditorState& state, QPointF p0, QPointF p1, const QString& type, double opacity);

struct ShapeStyle {
    QString type = QStringLiteral("rect"); // "rect", "ellipse" or "line"
    bool fill = true;
    int stroke = 0; // 0: a 1-pixel line where an outline is drawn
};
// The shape's outline is drawn when the stroke is above 0 or fill is off;
// a line is always stroked. Draws from `a` to `b` (document points) on the
// active layer in the foreground colour and records "Shape".
void drawShape(EditorState& state, QPointF a, QPointF b, const ShapeStyle& style);
// The same shape as a preview in view coordinates.
void drawShapePreview(QPainter& painter, const QTransform& docToView, QPointF a, QPointF b, const ShapeStyle& style,
                      const QColor& color);

// Makes the composite's colour at (floor(x), floor(y)) the foreground
// colour; nothing outside the document.
void pickColor(EditorState& state, double x, double y);

std::unique_ptr<Tool> makeFillBucketTool();
std::unique_ptr<Tool> makeGradientTool();
std::unique_ptr<Tool> makeShapeTool();
std::unique_ptr<Tool> makeEyedropperTool();

} // namespace vl
