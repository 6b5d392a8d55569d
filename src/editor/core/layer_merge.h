// Operations that bake several layers into one: merge down, flatten and copy
// merged.
#pragma once

#include <QRectF>
#include <optional>

namespace vl {

struct EditorState;

// Draws the active layer onto the layer below as it shows (its mask, fx and
// styles applied, its opacity and blend mode) and removes it. The lower
// surface grows to keep the upper picture's pixels beyond it. "No layer
// below" on the bottom layer. "Merge Down".
void mergeDown(EditorState& state);

// Replaces the stack by one "Background" layer holding the full-quality
// composite over white. "Flatten Image".
void flattenImage(EditorState& state);

// The composite under the selection's bounding rectangle becomes a new layer
// "Merged Copy" at the top, at the rectangle's position; the image is also put
// on the system clipboard. "No selection" without a rectangle. "Copy Merged".
void copyMerged(EditorState& state, const std::optional<QRectF>& selectionBounds);

} // namespace vl
