// The tools the view itself owns: the hand (pans) and the zoom (zooms in, or
// out with Alt). Registered by the tool registry at start.
#pragma once

#include "editor/tools/tool.h"

#include <memory>

namespace vl {

std::unique_ptr<Tool> makeHandTool();
std::unique_ptr<Tool> makeZoomTool();

} // namespace vl
