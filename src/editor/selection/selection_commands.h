// The selection's commands; registered with the core's.
#pragma once

namespace vl {

class CommandRegistry;

void registerSelectionCommands(CommandRegistry& registry);

} // namespace vl
