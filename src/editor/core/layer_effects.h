// The Layer Effects panel's operations on the `fx` record of the selected
// layers: a slider's live value, colours, the step recorded on release, and
// the reset.
#pragma once

#include <QString>
#include <QStringList>

namespace vl {

struct EditorState;
struct LayerFx;

// The numeric fx properties the panel's sliders edit, in panel order.
const QStringList& fxSliderProperties();
// The unit shown after a slider's value: "%", "°", "px" or nothing.
QString fxSuffix(const QString& property);

// Reads / writes one numeric property by name; unknown names read 0 and
// write nothing (false).
double fxValue(const LayerFx& fx, const QString& property);
bool setFxValue(LayerFx& fx, const QString& property, double value);

// Sets the property on every selected layer and redraws; no step.
void applyFxSlider(EditorState& state, const QString& property, double value);
// The slider was released: records "Layer Effect".
void commitFxSlider(EditorState& state);

// "outlineColor" or "shadowColor" on every selected layer while the colour
// control changes; commitFxColor records "Outline Color" / "Shadow Color".
void applyFxColor(EditorState& state, const QString& property, const QString& hex);
void commitFxColor(EditorState& state, const QString& property);

// Every selected layer gets a fresh default fx record. "Reset Effects".
void resetFx(EditorState& state);

} // namespace vl
