// Tool id -> factory. Features register their tool once; an id with no
// registered factory gets a placeholder that does nothing but still becomes
// active (option bar, cursor and status name follow the tool table).
#pragma once

#include "editor/tools/tool.h"

#include <QString>
#include <functional>
#include <memory>

namespace vl {

using ToolFactory = std::function<std::unique_ptr<Tool>()>;

// Replaces any earlier factory for `id`.
void registerTool(const QString& id, ToolFactory factory);
// Forgets the factory (tests).
void unregisterTool(const QString& id);
bool isToolRegistered(const QString& id);
// The registered tool, else the placeholder for `id`.
std::unique_ptr<Tool> createTool(const QString& id);

// Runs on every setTool before the old tool is deactivated: features with
// state that outlives their tool (text box being edited, pending crop or
// free transform, free-crop polygon) end it here when `to` is not theirs.
using ToolSwitchHook = std::function<void(ToolContext&, const QString& from, const QString& to)>;
int addToolSwitchHook(ToolSwitchHook hook);
void removeToolSwitchHook(int id);
void runToolSwitchHooks(ToolContext& ctx, const QString& from, const QString& to);

} // namespace vl
