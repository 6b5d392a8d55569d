// Free transform, crop, perspective and distort as registry commands.
#include "editor/tools/transform_commands.h"

#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/tools/crop_tool.h"
#include "editor/tools/free_transform.h"
#include "editor/tools/layer_geometry.h"
#include "editor/tools/perspective.h"
#include "editor/tools/viewport.h"

#include <cmath>

namespace vl {

namespace {

using Run = std::function<void(EditorState&, const CommandArgs&)>;

// The enabled test for every command built by layerCommand: at least one layer must exist.
bool hasLayer(const EditorState& s) { return !s.layers.empty(); }

// Reads a named argument as a double. Every name read in this file is declared in its command's
// params.
double num(const CommandArgs& a, const char* name) { return a.at(QString::fromLatin1(name)).toDouble(); }

CommandParam real(const char* name, double min, double max, double fallback)
{
    return numberParam(name, CommandParam::Type::Real, min, max, fallback);
}

// Builds a command that is enabled only when a layer exists; the shortcut is empty unless one is
// given.
Command layerCommand(const char* id, const char* label, const char* category, const char* icon, Run run,
                     const char* shortcut = "")
{
    Command c = makeCommand(id, label, category, icon, shortcut);
    c.enabled = hasLayer;
    c.run = std::move(run);
    return c;
}

// The active layer when it may change shape; says why not otherwise.
Layer* shapeableLayer(EditorState& s)
{
    // Returns null without a message when there is no active layer or the layer has no handles.
    // Only a locked layer gets a toast.
    Layer* layer = s.activeLayer();
    if (!layer || !hasHandles(*layer))
        return nullptr;
    if (layer->locked) {
        s.toast(QStringLiteral("Layer is locked"));
        return nullptr;
    }
    return layer;
}

// freeTransform with numbers: the content box scaled about its centre
// (`scale` percent, or to `width` / `height`), moved and turned at once.
void scriptedTransform(EditorState& s, const CommandArgs& a)
{
    Layer* layer = shapeableLayer(s);
    if (!layer)
        return;
    TransformBox t;
    t.orig = contentBox(*layer);
    // Percent becomes a factor, so 50 gives 0.5. The parameter's minimum of 1 keeps it positive.
    const double scale = num(a, "scale") / 100;
    double w = t.orig.width() * scale, h = t.orig.height() * scale;
    // A width or height of 0 means "keep the scaled size". Each one overrides on its own, so
    // width=300 with scale 100 on a 200×100 box gives 300×100, without keeping the aspect.
    if (num(a, "width") > 0)
        w = num(a, "width");
    if (num(a, "height") > 0)
        h = num(a, "height");
    // Example: a 200×100 box at the origin, scale 50 and dx 10 gives a centre of (110,50) and a
    // box of (60,25,100,50).
    const QPointF c = t.orig.center() + QPointF(num(a, "dx"), num(a, "dy"));
    t.box = QRectF(c.x() - w / 2, c.y() - h / 2, w, h);
    t.rotation = num(a, "angle");
    // On failure the layer is not recomposited and no history entry is pushed.
    if (!transformLayerContent(*layer, t)) {
        s.toast(QStringLiteral("The transformed layer would be too large"));
        return;
    }
    composite(s);
    pushHistory(s, QStringLiteral("Free Transform"));
}

} // namespace

void registerTransformCommands(CommandRegistry& r)
{
    Command ft = layerCommand("freeTransform", "Free Transform", "Edit", "⬡", [](EditorState& s, const CommandArgs& a) {
        // Any argument away from its fallback makes the call scripted. With every argument at its
        // fallback (scale 100, the rest 0), as from Ctrl+T, the interactive free transform starts.
        const bool scripted = num(a, "scale") != 100 || num(a, "width") > 0 || num(a, "height") > 0
            || num(a, "dx") != 0 || num(a, "dy") != 0 || num(a, "angle") != 0;
        if (scripted)
            scriptedTransform(s, a);
        else
            freeTransform(s);
    }, "Ctrl+T");
    ft.params = {real("scale", 1, 10000, 100), real("width", 0, kMaxLayerSide, 0), real("height", 0, kMaxLayerSide, 0),
                 real("dx", -1e6, 1e6, 0),      real("dy", -1e6, 1e6, 0),            real("angle", -360, 360, 0)};
    r.add(ft);
    r.add(layerCommand("applyTransform", "Apply Transform", "Edit", "✓",
                       [](EditorState& s, const CommandArgs&) { applyTransform(s); }));
    r.add(layerCommand("cancelTransform", "Cancel Transform", "Edit", "✕", [](EditorState& s, const CommandArgs&) {
        cancelTransform(s);
        // Only the transform tool is left for move after cancelling; any other active tool stays.
        if (s.tool == u"transform")
            selectTool(s, QStringLiteral("move"));
    }));

    Command ratio = layerCommand("setCropRatio", "Crop Ratio", "Image", "⊡", [](EditorState& s, const CommandArgs& a) {
        // The ratio text is passed on unchanged; the choices below list the accepted values, and
        // the fallback is "free".
        setCropRatio(s, a.at(QStringLiteral("ratio")).toString());
    });
    ratio.params = {choiceParam("ratio",
                                {QStringLiteral("free"), QStringLiteral("1:1"), QStringLiteral("4:3"),
                                 QStringLiteral("16:9"), QStringLiteral("3:2"), QStringLiteral("9:16")},
                                QStringLiteral("free"))};
    r.add(ratio);
    // Without a box it applies the crop tool's; scripts give the box.
    Command crop = layerCommand("applyCrop", "Apply Crop", "Image", "✓", [](EditorState& s, const CommandArgs& a) {
        // Both w and h must be positive to use the given box; otherwise the crop tool's own box is
        // applied. Menus are closed before the scripted crop runs.
        if (num(a, "w") > 0 && num(a, "h") > 0) {
            s.closeMenus();
            if (!cropToBox(s, QRectF(num(a, "x"), num(a, "y"), num(a, "w"), num(a, "h"))))
                s.toast(QStringLiteral("The crop box is too small"));
            return;
        }
        applyCrop(s);
    });
    // x and y may be negative, while w and h are capped at kMaxDocSide; their fallback of 0
    // selects the crop tool's box.
    crop.params = {real("x", -1e6, 1e6, 0), real("y", -1e6, 1e6, 0), real("w", 0, kMaxDocSide, 0),
                   real("h", 0, kMaxDocSide, 0)};
    r.add(crop);
    r.add(layerCommand("cancelCrop", "Cancel Crop", "Image", "✕",
                       [](EditorState& s, const CommandArgs&) { cancelCrop(s); }));

    Command persp = layerCommand("apply3DTransform", "Apply Perspective / 3D Transform", "Image", "⊞",
                                 [](EditorState& s, const CommandArgs& a) {
                                     // Each field comes straight from its argument; the ranges and
                                     // the persp fallback of 800 are set in the params below.
                                     Perspective3D p;
                                     p.rx = num(a, "rx");
                                     p.ry = num(a, "ry");
                                     p.rz = num(a, "rz");
                                     p.persp = num(a, "persp");
                                     p.skewX = num(a, "skewX");
                                     p.skewY = num(a, "skewY");
                                     apply3DTransform(s, p);
                                 });
    persp.params = {real("rx", -60, 60, 0),          real("ry", -60, 60, 0),        real("rz", -180, 180, 0),
                    real("persp", 100, 2000, 800), real("skewX", -45, 45, 0), real("skewY", -45, 45, 0)};
    r.add(persp);

    // The Ctrl+drag distort with the four corners given (document coordinates).
    Command distort = layerCommand("distortLayer", "Distort Layer", "Layer", "⬠", [](EditorState& s, const CommandArgs& a) {
        Layer* layer = shapeableLayer(s);
        if (!layer)
            return;
        // Captures the layer's start state with a default point, since the corners are given
        // outright and no pointer drag takes place.
        const HandleDragStart start = captureHandleStart(*layer, QPointF());
        const Quad corners = {QPointF(num(a, "x0"), num(a, "y0")), QPointF(num(a, "x1"), num(a, "y1")),
                              QPointF(num(a, "x2"), num(a, "y2")), QPointF(num(a, "x3"), num(a, "y3"))};
        // Same failure path as scriptedTransform: a toast, no composite and no history entry.
        if (!renderDistort(*layer, start, corners)) {
            s.toast(QStringLiteral("The transformed layer would be too large"));
            return;
        }
        composite(s);
        pushHistory(s, QStringLiteral("Perspective Distort"));
    });
    // Eight real coordinates, each within ±1e6, in the order the corners are read above.
    for (const char* n : {"x0", "y0", "x1", "y1", "x2", "y2", "x3", "y3"})
        distort.params.push_back(numberParam(n, CommandParam::Type::Real, -1e6, 1e6));
    r.add(distort);
}

} // namespace vl
