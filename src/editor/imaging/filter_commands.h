// The filter library's commands: applyFilter runs any filter by id with
// its control values as parameters (menus, palette, command line). The
// dialog command, showFilter, belongs to the shell.
#pragma once

namespace vl {

class CommandRegistry;

void registerFilterCommands(CommandRegistry& registry);

} // namespace vl
