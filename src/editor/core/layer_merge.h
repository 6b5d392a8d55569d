// Operations that bake several layers into one: merge down, flatten and copy
// merged.
#pragma once

#include <QRectF>
#include <optional>

namespace vl {

struct EditorState;

// Draws the active layer's stored pixels onto the layer below (its opacity as
// alpha, its blend mode as operator; mask, fx and styles are not applied) and
// removes it. "No layer below" on the bottom layer. "Merge Down".
void mergeDown(EditorState& state);

// Replaces the stack by one "Background" layer holding the full-quality
// composite over white. "Flatten Image".
void flattenImage(EditorState& state);

// The composite under the selection's bounding rectangle becomes a new layer
// "Merged Copy" at the top, at the rectangle's position; the image is also put
// on the system clipboard. "No selection" without a rectangle. "Copy Merged".
void copyMerged(EditorState& state, const std::optional<QRectF>& selectionBounds);

} // namespace vl
