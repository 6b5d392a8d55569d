// The text commands (addText, applyTextWarp, editTextLayer,
// toggleTextLayoutMode) and the text tool's registration.
#pragma once

namespace vl {

class CommandRegistry;

void registerTextCommands(CommandRegistry& registry);

} // namespace vl
