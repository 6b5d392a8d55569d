// The registry commands of the move tool's family: free transform, crop,
// the perspective transform and the four-corner distort, each with the
// parameters a script needs to run it without a pointer.
#pragma once

namespace vl {

class CommandRegistry;

void registerTransformCommands(CommandRegistry& registry);

} // namespace vl
