// The paint layer rule: brush and pencil strokes never land on a layer that
// holds an image; a transparent "Paint Layer" is made above it instead.
#pragma once

namespace vl {

struct EditorState;
class Layer;

// The sampling test for image content: over the top-left block of
// min(width, 50) x min(height, 50) pixels, every fourth pixel in row order
// is counted when its alpha is above 10; more than 20 counted means content.
bool holdsImageContent(const Layer& layer);

// True for layers the painting tools made or named for painting ("Paint...",
// "Brush...").
bool isPaintLayerName(const Layer& layer);

// The layer the brush and pencil paint on: the active layer when it is a
// paint layer or holds no image content; otherwise a new document-sized
// transparent "Paint Layer" inserted directly above it, made the active and
// only selected layer (the layers panel is told, and a toast says so). No
// history step of its own: the stroke that follows records it. Null when the
// stack is empty.
Layer* ensurePaintLayer(EditorState& state);

} // namespace vl
