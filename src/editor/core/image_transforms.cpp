// Document and layer geometry by whole steps; see image_transforms.h.
#include "editor/core/image_transforms.h"

#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_ops.h"
#include "editor/core/platform.h"
#include "editor/core/size_limits.h"
#include "editor/selection/selection.h"
#include "editor/tools/viewport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace vl {

namespace {

// Halves round upward, not away from zero: 2.5 gives 3 and -2.5 gives -2.
int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// A planned change of every layer in `indices`; nothing is touched until
// every placement is known to fit.
struct Plan {
    // placements[k] belongs to the layer at indices[k]; the two vectors always have the same
    // length.
    std::vector<int> indices;
    std::vector<LayerPlacement> placements;
};

// False, after the size refusal, when a placement exceeds the layer limits.
bool placementsFit(EditorState& state, const Plan& plan)
{
    for (const LayerPlacement& p : plan.placements) {
        // The first rectangle that fails the document limits is refused with its own size, before
        // any layer has changed.
        if (!documentSizeAllowed(p.rect.width(), p.rect.height())) {
            refuseCommand(state, documentSizeRefusal(p.rect.width(), p.rect.height()));
            return false;
        }
    }
    return true;
}

Plan planLayers(const EditorState& state, const std::vector<int>& indices,
                const std::function<QTransform(const Layer&)>& mapFor)
{
    // Reads the state only, so building a plan changes no layer. mapFor is called once per index,
    // in order.
    Plan plan;
    plan.indices = indices;
    for (int i : indices) {
        const Layer& layer = state.layers[size_t(i)];
        plan.placements.push_back(placeLayer(layer, mapFor(layer)));
    }
    return plan;
}

void applyPlan(EditorState& state, const Plan& plan, ResampleQuality quality)
{
    for (size_t k = 0; k < plan.indices.size(); ++k)
        applyPlacement(state.layers[size_t(plan.indices[k])], plan.placements[k], quality);
}

// The map of a quarter turn (90, -90, 180) about the origin followed by the
// translation that brings a w x h rectangle back to (0, 0).
std::optional<QTransform> quarterTurnMap(int degrees, double w, double h)
{
    switch (degrees) {
    // Qt maps (x, y) to (m11 x + m21 y + dx, m12 x + m22 y + dy), so 90 gives (h - y, x). For w =
    // 4, h = 3 the corner (4, 3) lands on (0, 4), and the w x h rectangle becomes h x w at the
    // origin. -90 gives (y, w - x) and 180 gives (w - x, h - y).
    case 90: return QTransform(0, 1, -1, 0, h, 0);
    case -90: return QTransform(0, -1, 1, 0, 0, w);
    case 180: return QTransform(-1, 0, 0, -1, w, h);
    // Any other angle has no map, and callers treat that as doing nothing.
    default: return std::nullopt;
    }
}

std::optional<QTransform> mirrorMap(const QString& axis, double w, double h)
{
    // "h" mirrors x within the width and "v" mirrors y within the height. Any other axis has no
    // map.
    if (axis == QLatin1String("h"))
        return QTransform(-1, 0, 0, 1, w, 0);
    if (axis == QLatin1String("v"))
        return QTransform(1, 0, 0, -1, 0, h);
    return std::nullopt;
}

QString axisName(const QString& axis)
{
    // Everything but "h" reads Vertical. Callers reach this only after mirrorMap has accepted the
    // axis.
    return axis == QLatin1String("h") ? QStringLiteral("Horizontal") : QStringLiteral("Vertical");
}

// The targets of a per-layer command, or nothing after the refusal.
std::optional<std::vector<int>> layerTargets(EditorState& state)
{
    // Groups are left out, so a selection of only groups is refused.
    std::vector<int> targets = transformTargetLayers(state);
    if (targets.empty()) {
        refuseCommand(state, QStringLiteral("Select a layer first"));
        return std::nullopt;
    }
    if (!refuseLocked(state, targets))
        return std::nullopt;
    return targets;
}

void layersChangedInPlace(EditorState& state, const QString& label)
{
    // Used for changes that keep the document size: there is no canvas resize or zoom fit. The
    // history entry is taken after the composite, from the changed layers.
    composite(state);
    state.notify().layersChanged();
    pushHistory(state, label);
}

} // namespace

const QStringList& canvasAnchors()
{
    // Each anchor is two letters: the row (t, m, b), then the column (l, c, r).
    static const QStringList anchors{QStringLiteral("tl"), QStringLiteral("tc"), QStringLiteral("tr"),
                                     QStringLiteral("ml"), QStringLiteral("mc"), QStringLiteral("mr"),
                                     QStringLiteral("bl"), QStringLiteral("bc"), QStringLiteral("br")};
    return anchors;
}

QPoint canvasAnchorOffset(int dW, int dH, const QString& anchor)
{
    // An unknown anchor falls back to the centre. Left or top adds nothing, centre adds half the
    // growth and right or bottom all of it. Growing 100 to 140 wide from "mc" gives ox = 20;
    // shrinking by 5 gives roundHalfUp(-2.5) = -2.
    const QString a = canvasAnchors().contains(anchor) ? anchor : QStringLiteral("mc");
    const QChar v = a[0], h = a[1];
    const int ox = h == u'l' ? 0 : h == u'c' ? roundHalfUp(dW / 2.0) : dW;
    const int oy = v == u't' ? 0 : v == u'm' ? roundHalfUp(dH / 2.0) : dH;
    return {ox, oy};
}

std::vector<int> transformTargetLayers(const EditorState& state)
{
    std::vector<int> out;
    for (int i : selectedLayers(state))
        if (!state.layers[size_t(i)].isGroup)
            out.push_back(i);
    return out;
}

bool refuseLocked(EditorState& state, const std::vector<int>& indices)
{
    // Indices outside the layer list are ignored. The first locked layer refuses the whole
    // command.
    for (int i : indices)
        if (i >= 0 && i < int(state.layers.size()) && state.layers[size_t(i)].locked) {
            refuseCommand(state, QStringLiteral("Layer is locked"));
            return false;
        }
    return true;
}

std::vector<int> allLayerIndices(const EditorState& state)
{
    std::vector<int> all(state.layers.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    return all;
}

void documentGeometryChanged(EditorState& state)
{
    // Runs once docW and docH hold the new size.
    updateCanvasSize(state);
    composite(state);
    zoomFit(state);
    state.notify().fitRequested();
    state.notify().layersChanged();
}

bool resizeImage(EditorState& state, int width, int height, ResampleQuality quality)
{
    state.closeMenus();
    // A non-positive size or an empty document fails without a message. The size and lock checks
    // below do say why they refuse.
    if (width <= 0 || height <= 0 || state.layers.empty())
        return false;
    if (!documentSizeAllowed(width, height)) {
        refuseCommand(state, documentSizeRefusal(width, height));
        return false;
    }
    const std::vector<int> all = allLayerIndices(state);
    if (!refuseLocked(state, all))
        return false;
    // Width and height scale independently about the document origin, so layer positions scale
    // with their pixels. Resizing 800 x 600 to 400 x 600 gives factors 0.5 and 1.
    const QTransform map = QTransform::fromScale(double(width) / state.docW, double(height) / state.docH);
    const Plan plan = planLayers(state, all, [&](const Layer&) { return map; });
    // Every placement is checked before applyPlan, so a refusal leaves all layers as they were.
    if (!placementsFit(state, plan))
        return false;
    applyPlan(state, plan, quality);
    // The selection follows the same map as the layers.
    transformSelection(state, map);
    state.docW = width;
    state.docH = height;
    documentGeometryChanged(state);
    pushHistory(state, QStringLiteral("Resize"));
    return true;
}

bool canvasSize(EditorState& state, int width, int height, const QString& anchor)
{
    state.closeMenus();
    if (width <= 0 || height <= 0 || state.layers.empty())
        return false;
    if (!documentSizeAllowed(width, height)) {
        refuseCommand(state, documentSizeRefusal(width, height));
        return false;
    }
    if (!refuseLocked(state, allLayerIndices(state)))
        return false;
    // The offset of the old document inside the new one.
    const QPoint off = canvasAnchorOffset(width - state.docW, height - state.docH, anchor);
    const QRect oldDoc(0, 0, state.docW, state.docH);
    const QRect newDoc(0, 0, width, height);
    for (Layer& layer : state.layers) {
        // The layer position is rounded to whole pixels before cutting.
        const QPoint at(roundHalfUp(layer.x), roundHalfUp(layer.y));
        const QRect placed(at, layer.canvas.size());
        // A layer under the whole document stays under the whole document.
        QRect wanted = placed.translated(off);
        // Example: growing a 100 x 100 background at (0, 0) to 140 x 140 from "mc" moves placed to
        // (20, 20, 100, 100), and the union widens it to (0, 0, 140, 140).
        if (placed.contains(oldDoc))
            wanted = wanted.united(newDoc);
        // kept lies within newDoc, which already passed the size limits, so no placement check is
        // needed.
        const QRect kept = wanted.intersected(newDoc);
        if (kept.isEmpty()) {
            // Wholly outside the new document: only moved.
            layer.x = at.x() + off.x();
            layer.y = at.y() + off.y();
            continue;
        }
        // The window of the old surface that lands on `kept` (outside: transparent).
        cutLayerTo(layer, kept.translated(-off - at), kept.topLeft());
    }
    // The selection shifts by the same offset as the layers.
    transformSelection(state, QTransform::fromTranslate(off.x(), off.y()));
    state.docW = width;
    state.docH = height;
    documentGeometryChanged(state);
    pushHistory(state, QStringLiteral("Canvas Size"));
    return true;
}

namespace {

// Every layer through one exact map of the document (a quarter turn or a
// mirror); false when the map is unknown, there is nothing to map or a
// layer is locked.
bool mapWholeDocument(EditorState& state, const std::optional<QTransform>& map)
{
    // An unknown angle or axis, or an empty document, returns false without a message. A locked
    // layer is refused with one.
    if (!map || state.layers.empty())
        return false;
    const std::vector<int> all = allLayerIndices(state);
    if (!refuseLocked(state, all))
        return false;
    applyPlan(state, planLayers(state, all, [&](const Layer&) { return *map; }), ResampleQuality::High);
    transformSelection(state, *map);
    return true;
}

} // namespace

bool rotateCanvas(EditorState& state, int degrees)
{
    state.closeMenus();
    // The map is built from the size before the swap below.
    if (!mapWholeDocument(state, quarterTurnMap(degrees, state.docW, state.docH)))
        return false;
    // Only a quarter turn exchanges width and height; 180 keeps them.
    if (degrees != 180)
        std::swap(state.docW, state.docH);
    documentGeometryChanged(state);
    pushHistory(state, QStringLiteral("Rotate %1°").arg(degrees));
    return true;
}

bool flipCanvas(EditorState& state, const QString& axis)
{
    state.closeMenus();
    if (!mapWholeDocument(state, mirrorMap(axis, state.docW, state.docH)))
        return false;
    // The size is unchanged, so the view is not refitted.
    layersChangedInPlace(state, QStringLiteral("Flip ") + axisName(axis));
    return true;
}

bool rotateLayers(EditorState& state, int degrees)
{
    state.closeMenus();
    // The angle is checked before the targets, so a bad angle fails without the "select a layer"
    // refusal.
    if (!quarterTurnMap(degrees, 0, 0))
        return false;
    const std::optional<std::vector<int>> targets = layerTargets(state);
    if (!targets)
        return false;
    // About the layer's centre: turned in place, then moved back.
    const Plan plan = planLayers(state, *targets, [&](const Layer& l) {
        const double cx = l.x + l.width() / 2.0, cy = l.y + l.height() / 2.0;
        return QTransform::fromTranslate(-cx, -cy) * *quarterTurnMap(degrees, 0, 0) * QTransform::fromTranslate(cx, cy);
    });
    applyPlan(state, plan, ResampleQuality::High);
    layersChangedInPlace(state, QStringLiteral("Rotate %1 layer(s) %2°").arg(targets->size()).arg(degrees));
    return true;
}

bool flipLayers(EditorState& state, const QString& axis)
{
    state.closeMenus();
    if (!mirrorMap(axis, 0, 0))
        return false;
    const std::optional<std::vector<int>> targets = layerTargets(state);
    if (!targets)
        return false;
    // Moves the layer origin to (0, 0), mirrors within the layer's own width or height, then moves
    // back, so the layer stays in place. With x = 10 and width 40, x = 10 maps to 50 and 50 maps
    // to 10.
    const Plan plan = planLayers(state, *targets, [&](const Layer& l) {
        return QTransform::fromTranslate(-l.x, -l.y) * *mirrorMap(axis, l.width(), l.height())
            * QTransform::fromTranslate(l.x, l.y);
    });
    applyPlan(state, plan, ResampleQuality::High);
    layersChangedInPlace(state, QStringLiteral("Flip %1 layer(s) ").arg(targets->size()) + axisName(axis));
    return true;
}

bool scaleLayers(EditorState& state, const QString& answer)
{
    const QString text = answer.trimmed();
    if (text.isEmpty())
        return false;
    // Targets are checked before the number, so with nothing selected the layer refusal comes
    // first.
    const std::optional<std::vector<int>> targets = layerTargets(state);
    if (!targets)
        return false;
    bool ok = false;
    const double percent = text.toDouble(&ok);
    // isfinite rejects infinity and NaN, and the accepted range is 1 to 5000 percent.
    if (!ok || !std::isfinite(percent) || percent < 1 || percent > 5000) {
        refuseCommand(state, QStringLiteral("Enter a number between 1 and 5000"));
        return false;
    }
    const double s = percent / 100;
    std::vector<double> scales;
    for (int i : *targets) {
        const Layer& layer = state.layers[size_t(i)];
        // The factor multiplies the layer's current fx.scale, rounded to a whole number and at
        // least 1. A scale of 100 with "50" gives 50; 3 with "10" gives max(1, 0) = 1.
        const double scale = std::max(1.0, double(roundHalfUp(layer.fx.scale * s)));
        // What the layer will show must stay within the document limits.
        const qint64 w = std::llround(layer.width() * scale / 100), h = std::llround(layer.height() * scale / 100);
        if (!documentSizeAllowed(std::max<qint64>(1, w), std::max<qint64>(1, h))) {
            refuseCommand(state, documentSizeRefusal(w, h));
            return false;
        }
        scales.push_back(scale);
    }
    // Only fx.scale and the position change, and the position is rounded to whole pixels. The
    // layer's pixels are not resampled here.
    for (size_t k = 0; k < targets->size(); ++k) {
        Layer& layer = state.layers[size_t((*targets)[k])];
        layer.fx.scale = scales[k];
        layer.x = roundHalfUp(layer.x);
        layer.y = roundHalfUp(layer.y);
    }
    state.notify().layerEffectsChanged();
    layersChangedInPlace(state, QStringLiteral("Scale %1 layer(s) %2%").arg(targets->size()).arg(text));
    state.toast(QStringLiteral("Scaled %1 layer(s) to %2%").arg(targets->size()).arg(text));
    return true;
}

void scaleLayerPrompt(EditorState& state)
{
    state.closeMenus();
    const std::optional<std::vector<int>> targets = layerTargets(state);
    // Nothing is asked when there are no targets or no platform to ask through.
    if (!targets || !state.platform)
        return;
    const std::optional<QString> answer = state.platform->prompt(
        QStringLiteral("Scale selected layer(s) — enter percentage:\n(e.g. 50 = half size, 200 = double)"),
        QStringLiteral("50"));
    // A cancelled or blank answer does nothing.
    if (!answer || answer->trimmed().isEmpty())
        return;
    scaleLayers(state, *answer);
}

void registerImageTransformCommands(CommandRegistry& r)
{
    auto command = [](const char* id, const char* label, const char* category, const char* icon,
                      std::function<void(EditorState&, const CommandArgs&)> run) {
        Command c = makeCommand(id, label, category, icon);
        // Every command registered here is enabled only while the document has layers.
        c.enabled = [](const EditorState& s) { return !s.layers.empty(); };
        c.run = std::move(run);
        return c;
    };
    auto arg = [](const CommandArgs& a, const char* name) { return a.at(QString::fromLatin1(name)); };
    // Sizes are checked by the operation, which names the limits.
    constexpr double kAnySize = 1e9;

    Command resize = command("resizeImage", "Resize Image", "Image", "⤡", [arg](EditorState& s, const CommandArgs& a) {
        resizeImage(s, arg(a, "width").toInt(), arg(a, "height").toInt(),
                    resampleQualityFromName(arg(a, "quality").toString()));
    });
    resize.params = {numberParam("width", CommandParam::Type::Int, 0, kAnySize),
                     numberParam("height", CommandParam::Type::Int, 0, kAnySize),
                     choiceParam("quality", {QStringLiteral("high"), QStringLiteral("low")}, QStringLiteral("high"))};
    r.add(resize);

    Command canvas = command("canvasSize", "Canvas Size", "Image", "⬚", [arg](EditorState& s, const CommandArgs& a) {
        canvasSize(s, arg(a, "width").toInt(), arg(a, "height").toInt(), arg(a, "anchor").toString());
    });
    canvas.params = {numberParam("width", CommandParam::Type::Int, 0, kAnySize),
                     numberParam("height", CommandParam::Type::Int, 0, kAnySize),
                     choiceParam("anchor", canvasAnchors(), QStringLiteral("mc"))};
    r.add(canvas);

    // Quarter turns take degrees, mirrors an axis; the document's and the
    // selected layers' versions run the same way.
    struct Step {
        const char* id;
        const char* label;
        const char* category;
        const char* icon;
        bool (*byDegrees)(EditorState&, int);
        bool (*byAxis)(EditorState&, const QString&);
    };
    const Step steps[] = {
        {"rotateCanvas", "Rotate Canvas", "Image", "⟳", rotateCanvas, nullptr},
        {"flipCanvas", "Flip Canvas", "Image", "⇋", nullptr, flipCanvas},
        {"rotateLayer", "Rotate Layer", "Layer", "⟳", rotateLayers, nullptr},
        {"flipLayer", "Flip Layer", "Layer", "⇋", nullptr, flipLayers},
    };
    for (const Step& step : steps) {
        // step is captured by value because the array is local and is gone once registration
        // returns.
        Command c = command(step.id, step.label, step.category, step.icon, [step](EditorState& s, const CommandArgs& a) {
            if (step.byDegrees)
                step.byDegrees(s, a.at(QStringLiteral("degrees")).toInt());
            else
                step.byAxis(s, a.at(QStringLiteral("axis")).toString());
        });
        // The degree range admits values such as 0 or 45, which quarterTurnMap rejects, so those
        // runs do nothing.
        c.params = {step.byDegrees ? numberParam("degrees", CommandParam::Type::Int, -90, 180)
                                   : choiceParam("axis", {QStringLiteral("h"), QStringLiteral("v")})};
        r.add(c);
    }

    Command scale = command("scaleLayers", "Scale Layers", "Layer", "⤢", [arg](EditorState& s, const CommandArgs& a) {
        s.closeMenus();
        scaleLayers(s, arg(a, "percent").toString());
    });
    // The percent is text so that scaleLayers parses it and gives its own refusal. It defaults to
    // 100.
    scale.params = {{QStringLiteral("percent"), CommandParam::Type::Text, 0, 0, QStringLiteral("100"), {}}};
    r.add(scale);
    Command prompt = command("scaleLayerPrompt", "Scale Layer…", "Layer", "⤢",
                             [](EditorState& s, const CommandArgs&) { scaleLayerPrompt(s); });
    // Not headless, because it asks for its answer through state.platform.
    prompt.headless = false;
    r.add(prompt);
}

} // namespace vl
