// The FX sheet's one-tap presets (ordered lists of simple colour steps scaled
// by an intensity), the curated Adjust and Effects lists, and the preset
// region of a layer.
#pragma once

#include "editor/core/command_registry.h"
#include "editor/imaging/kernels/pixel_ops.h"

#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace vl {

struct EditorState;

struct FxStep {
    enum class Type { BrightnessContrast, HueSatLight, ColorBalance, Gray, Sepia };
    Type type = Type::Gray;
    // bc: brightness, contrast; hs: hue degrees, saturation, lightness;
    // cb: red, green, blue shifts.
    double p1 = 0, p2 = 0, p3 = 0;
};

struct FxPreset {
    QString id;
    QString name;
    std::vector<FxStep> steps;
};

// The ten presets in display order.
const std::vector<FxPreset>& fxPresets();
const FxPreset* findFxPreset(const QString& id);
QStringList fxPresetIds();

// One step, or all of a preset's steps in order, at intensity 0..100 (every
// parameter times intensity/100), each step's result stored as 8-bit.
void applyFxStep(PixelBlock& block, const FxStep& step, double intensity);
void applyFxPreset(PixelBlock& block, const FxPreset& preset, double intensity);

// The rectangle of the active layer's surface a preset works on: the
// selection's bounding box taken in the surface's own coordinates (the layer
// offset is not subtracted, the shape not applied), or the whole surface;
// x, y, width and height rounded down, then clipped to the surface. Nothing
// when that is empty or there is no active layer.
std::optional<QRect> fxPresetRegion(const EditorState& state);

// The headless preset: the preset at `intensity` on the region in one go,
// with the step "Preset: <name>" and the toast "Applied: <name>". Refusals
// as the sheet's: "No active layer", "Nothing to apply to". False when
// nothing changed.
bool applyFxPresetNow(EditorState& state, const QString& id, double intensity);

// An entry of the Adjust or Effects list: what it shows and the registry
// command (with its arguments) it runs.
struct FxListItem {
    QString id;
    QString name;
    QString icon;
    QString command;
    CommandArgs args;
};
const std::vector<FxListItem>& fxAdjustItems();
const std::vector<FxListItem>& fxEffectsItems();

} // namespace vl
