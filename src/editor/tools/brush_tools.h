// The three painting tools, "brush", "eraser" and "pencil": each hands its
// press, moves and release to the brush engine with the option bar's brush
// settings. The pencil also draws the pixel grid over the document.
#pragma once

#include "editor/tools/tool.h"

#include <memory>

namespace vl {

std::unique_ptr<Tool> makeBrushTool();
std::unique_ptr<Tool> makeEraserTool();
std::unique_ptr<Tool> makePencilTool();

} // namespace vl
