// The move tool: body drags of the active layer (or every selected layer)
// with snapping and the selection riding along, and the always-on handles
// of the active layer: uniform scale, stretch, rotation and, with Ctrl, the
// four-corner distort. Its overlay is the layer's bounds with the handles.
#pragma once

#include "editor/tools/tool.h"

#include <memory>

class QPainter;

namespace vl {

struct EditorState;

std::unique_ptr<Tool> makeMoveTool();

// Paints the active layer's bounds, handles, rotation hints and size label
// in view coordinates (sizes constant on screen).
void paintLayerBounds(QPainter& painter, const EditorState& state, const QTransform& docToView);

} // namespace vl
