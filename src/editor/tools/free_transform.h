// Free transform: a box around the opaque content of the active layer that
// the "transform" tool moves, resizes by eight handles and turns from
// outside; Enter applies it to the pixels (and mask), Escape or another tool
// drops it.
#pragma once

#include "editor/tools/tool.h"

#include <QRect>
#include <QRectF>
#include <memory>
#include <optional>

namespace vl {

struct EditorState;
class Layer;

struct TransformBox {
    QRectF orig;          // the content's box at the start, document coordinates
    QRectF box;           // the current box
    double rotation = 0;  // degrees clockwise about the box's centre
};

// The inclusive bounds of the pixels with alpha above 0, or the whole
// surface when there are none.
QRect opaqueBounds(const QImage& image);
// The starting box of a layer: its opaque bounds as the layer shows them.
QRectF contentBox(const Layer& layer);

// The free-transform handle at a document point within `reach` document
// pixels ("tl", "tr", "bl", "br", "t", "b", "l", "r"), "move" inside the
// box, "rotate" outside it.
QString transformHitTest(const TransformBox& box, QPointF doc, double reach);
// The box after dragging `handle` by `delta` from `start` (no aspect lock,
// sides at least 10), or turned by the pointer's angle about its centre.
TransformBox dragTransformBox(const TransformBox& start, const QString& handle, QPointF pressDoc, QPointF doc);

// Draws the layer's content box `from` (document coordinates, as the layer
// shows it) into `to`: the layer's scale and rotation effects are folded in,
// its mask follows the pixels, and the surface grows to hold the result
// (it keeps at least the area it showed). False, with the layer unchanged,
// when the result would exceed the largest layer side.
bool transformLayerContent(Layer& layer, const TransformBox& t);

// freeTransform: selects the "transform" tool with the active layer's box.
// Refused for locked layers ("Layer is locked"), groups and adjustments.
void freeTransform(EditorState& state);
// Applies the pending box to the active layer: "Free Transform", then the
// move tool. Nothing without a pending box.
void applyTransform(EditorState& state);
// Drops the pending box; the layer was never changed.
void cancelTransform(EditorState& state);
// The pending box, when the transform tool holds one.
std::optional<TransformBox> pendingTransform(EditorState& state);

std::unique_ptr<Tool> makeTransformTool();

} // namespace vl
