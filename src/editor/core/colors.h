// The foreground and background colours of the editor state and the picker's
// hue/saturation/brightness that follow the foreground.
#pragma once

#include <QString>

namespace vl {

struct EditorState;

// Sets the foreground colour ("#rrggbb"), recomputes hue, sat and bright from
// it and tells the shell (colorsChanged). A text that is not "#rrggbb" is
// ignored.
void setFgColor(EditorState& state, const QString& hex);
// The same from the picker's own cursors: the colour is HSB(h, s, b) and the
// cursors stay exactly where they were put, so dragging the saturation to 0
// does not throw the hue back to red.
void setFgColorFromHsb(EditorState& state, double h, double s, double b);
// Sets the background colour and tells the shell.
void setBgColor(EditorState& state, const QString& hex);
// Exchanges the two colours, then the picker follows the new foreground.
void swapColors(EditorState& state);

} // namespace vl
