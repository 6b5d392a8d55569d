// The compositor's drawing steps shared by its files: one entry of the
// stack and the adjustment pass (compositor.cpp, used again by the region
// redraw in compositor_region.cpp), a clipped layer (clipping_mask.cpp) and
// the small helpers they share.
#pragma once

#include "editor/core/compositor.h"

#include <optional>

namespace vl {

// Opacity held to 0..1; 1 when not a number.
double safeOpacity(double opacity);

// The document rectangle the target shows, or nothing when its transform
// cannot be inverted (then nothing it draws would show anyway).
std::optional<QRectF> visibleDocumentRect(const Context2D& target);

// Draws `layer` over the opaque pixels of `base`, the layer below it.
void drawClipped(EditorState& state, Context2D& target, Layer& layer, const Layer& base);

// Draws the layer at `index` (0 = top) as the stack loop does: nothing for a
// hidden, group or adjustment layer; a clipped layer over its base.
void drawStackEntry(EditorState& state, Context2D& target, int index, bool fast, double resolution);

// Applies the visible adjustment layers to the target (not in fast mode).
void adjustmentPass(EditorState& state, Context2D& target, bool fast);

LayerSignature signatureOf(const Layer& layer);

} // namespace vl
