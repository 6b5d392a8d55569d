// The tone, colour, look and preset adjustments as registry commands: each
// runs headless on the active layer and records one step, with the same
// pixels the live dialogs leave on Apply.
#pragma once

#include "editor/imaging/tone_adjust.h"

#include <QString>

namespace vl {

class CommandRegistry;
struct EditorState;
class LookLibrary;

void registerToneCommands(CommandRegistry& registry);

// The direct runs behind the commands (and the dialogs' Apply when no
// preview is on the layer): each changes the active layer, composites and
// records its step. False, with the layer unchanged, when there is no active
// layer (or the look is unknown).
bool applyCurvesNow(EditorState& state, const CurvesSettings& curves);
bool applyLevelsNow(EditorState& state, const LevelsSettings& levels);
bool applyGradientMapNow(EditorState& state, const GradientMapSettings& settings);
// `look` is an id or a name; intensity 0..100. "Original" records nothing.
bool applyLookNow(EditorState& state, LookLibrary& library, const QString& look, double intensity);
// Reads a ".cube" or ".3dl" file into the library: "Imported: <name>" or
// "Failed: <reason>".
bool importLookFile(EditorState& state, LookLibrary& library, const QString& path, qint64 nowMs = 0);

} // namespace vl
