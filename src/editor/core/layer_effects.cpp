// Per-layer effects as the Layer Effects panel edits them.
#include "editor/core/layer_effects.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_ops.h"

#include <cmath>

namespace vl {

namespace {

// The numeric field named `property`, const or not with `fx`.
template <class Fx>
auto fxField(Fx& fx, const QString& property) -> decltype(&fx.scale)
{
    // The return type is taken from the address of `fx.scale`, so a const LayerFx yields `const
    // double*` and a mutable one yields `double*`. That lets fxValue and setFxValue share this one
    // name table. The ten names here are the same ten that fxSliderProperties lists; any other
    // name gives nullptr.
    if (property == u"scale") return &fx.scale;
    if (property == u"rotate") return &fx.rotate;
    if (property == u"brightness") return &fx.brightness;
    if (property == u"contrast") return &fx.contrast;
    if (property == u"saturation") return &fx.saturation;
    if (property == u"shadowBlur") return &fx.shadowBlur;
    if (property == u"shadowOpacity") return &fx.shadowOpacity;
    if (property == u"shadowX") return &fx.shadowX;
    if (property == u"shadowY") return &fx.shadowY;
    if (property == u"outlineSize") return &fx.outlineSize;
    return nullptr;
}

} // namespace

const QStringList& fxSliderProperties()
{
    // A function-local static is built on the first call and returned by reference, so every
    // caller shares the one list.
    static const QStringList properties{
        "scale", "rotate", "brightness", "contrast", "saturation",
        "shadowBlur", "shadowOpacity", "shadowX", "shadowY", "outlineSize",
    };
    return properties;
}

QString fxSuffix(const QString& property)
{
    // Names not listed here, such as "brightness" or "shadowX", get an empty suffix.
    if (property == u"scale" || property == u"shadowOpacity")
        return QStringLiteral("%");
    if (property == u"rotate")
        return QStringLiteral("°");
    if (property == u"shadowBlur" || property == u"outlineSize")
        return QStringLiteral("px");
    return QString();
}

double fxValue(const LayerFx& fx, const QString& property)
{
    const double* field = fxField(fx, property);
    // A stored NaN or infinity reads as 0, the same as an unknown name.
    return field && std::isfinite(*field) ? *field : 0;
}

bool setFxValue(LayerFx& fx, const QString& property, double value)
{
    double* field = fxField(fx, property);
    // Rejecting non-finite input keeps NaN and infinity out of the record; false tells
    // applyFxSlider that nothing was written.
    if (!field || !std::isfinite(value))
        return false;
    *field = value;
    return true;
}

void applyFxSlider(EditorState& state, const QString& property, double value)
{
    bool changed = false;
    // `changed` collects the result over all selected layers, so an unknown property, a non-finite
    // value or an empty selection skips the composite. No step is recorded here; commitFxSlider
    // records one on release, so a whole drag becomes a single step.
    for (int idx : selectedLayers(state))
        changed |= setFxValue(state.layers[size_t(idx)].fx, property, value);
    if (changed)
        composite(state);
}

void commitFxSlider(EditorState& state)
{
    pushHistory(state, QStringLiteral("Layer Effect"));
}

void applyFxColor(EditorState& state, const QString& property, const QString& hex)
{
    const bool outline = property == u"outlineColor";
    // Any other property name returns before touching layers or redrawing.
    if (!outline && property != u"shadowColor")
        return;
    for (int idx : selectedLayers(state)) {
        LayerFx& fx = state.layers[size_t(idx)].fx;
        (outline ? fx.outlineColor : fx.shadowColor) = hex;
    }
    composite(state);
}

void commitFxColor(EditorState& state, const QString& property)
{
    // An unknown property records nothing, matching applyFxColor, which ignored it.
    if (property == u"outlineColor")
        pushHistory(state, QStringLiteral("Outline Color"));
    else if (property == u"shadowColor")
        pushHistory(state, QStringLiteral("Shadow Color"));
}

void resetFx(EditorState& state)
{
    state.closeMenus();
    // Each selected layer gets a default-constructed record. The panel is told first so it
    // re-reads the values, and the step is pushed last, once the layers hold the defaults.
    for (int idx : selectedLayers(state))
        state.layers[size_t(idx)].fx = LayerFx();
    state.notify().layerEffectsChanged();
    composite(state);
    pushHistory(state, QStringLiteral("Reset Effects"));
}

} // namespace vl
