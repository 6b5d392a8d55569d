// Questions about the layer stack: which layer shows a pixel at a document
// point, and whether a layer is the background.
#pragma once

namespace vl {

struct EditorState;

// Index of the topmost visible, non-group layer whose stored surface has
// alpha above 10 at the document point (rounded down), or -1. Effects,
// masks and styles are not taken into account.
int findLayerAtPoint(const EditorState& state, double x, double y);

// The bottom layer when it is named "Background".
bool isBackgroundLayer(const EditorState& state, int idx);

} // namespace vl
