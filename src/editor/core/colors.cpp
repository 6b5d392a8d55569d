// Foreground/background colour changes and the picker state they drive.
#include "editor/core/colors.h"

#include "editor/core/color_hex.h"
#include "editor/core/color_models.h"
#include "editor/core/editor_state.h"

#include <QRegularExpression>
#include <algorithm>

namespace vl {

namespace {

// Colours are kept as "#rrggbb" in lower case; anything else stays out of
// the state so every reader can rely on that form.
std::optional<QString> normalised(const QString& hex)
{
    static const QRegularExpression form(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    if (!form.match(hex).hasMatch())
        return std::nullopt;
    return hex.toLower();
}

void followForeground(EditorState& state)
{
    const Rgb c = hexToRgb(state.fgColor);
    const Hsb hsb = rgbToHsb(c.r, c.g, c.b);
    state.hue = hsb.h;
    state.sat = hsb.s;
    state.bright = hsb.b;
}

} // namespace

void setFgColor(EditorState& state, const QString& hex)
{
    const auto colour = normalised(hex);
    if (!colour)
        return;
    state.fgColor = *colour;
    followForeground(state);
    state.notify().colorsChanged();
}

void setFgColorFromHsb(EditorState& state, double h, double s, double b)
{
    h = std::clamp(h, 0.0, 1.0);
    s = std::clamp(s, 0.0, 1.0);
    b = std::clamp(b, 0.0, 1.0);
    const Rgb c = hsbToRgb(h, s, b);
    state.fgColor = rgbToHex(c.r, c.g, c.b);
    state.hue = h;
    state.sat = s;
    state.bright = b;
    state.notify().colorsChanged();
}

void setBgColor(EditorState& state, const QString& hex)
{
    const auto colour = normalised(hex);
    if (!colour)
        return;
    state.bgColor = *colour;
    state.notify().colorsChanged();
}

void swapColors(EditorState& state)
{
    std::swap(state.fgColor, state.bgColor);
    followForeground(state);
    state.notify().colorsChanged();
}

} // namespace vl
