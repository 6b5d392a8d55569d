// A command of the shell: it runs through the controller of the state it is
// given, is not for the headless command line, and is enabled while a
// controller exists (and, when `needsDocument`, a document is open).
#pragma once

#include "editor/core/command_registry.h"

#include <functional>

namespace vl {

class EditorController;

using ShellRun = std::function<void(EditorController&, EditorState&, const CommandArgs&)>;

Command shellCommand(const char* id, const char* label, const char* category, const char* icon, ShellRun run,
                     bool needsDocument = true, const char* shortcut = "");

} // namespace vl
