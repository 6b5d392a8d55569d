// Pointer events on the canvas area: the drawing flags, pressure, panning,
// the brush outline and the position readout, and the hand-off to the active
// tool. The widget fills ToolEvent::screen; the document position is
// computed here.
#pragma once

#include "editor/tools/tool.h"

namespace vl {

struct EditorState;
class ToolOptions;

void pointerPress(EditorState& state, ToolOptions& options, ToolEvent event);
void pointerMove(EditorState& state, ToolOptions& options, ToolEvent event);
void pointerRelease(EditorState& state, ToolOptions& options, ToolEvent event);
void pointerDoubleClick(EditorState& state, ToolOptions& options, ToolEvent event);
// The system took the pointer away.
void pointerCancel(EditorState& state, ToolOptions& options);

} // namespace vl
