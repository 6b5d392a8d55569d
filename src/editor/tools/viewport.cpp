// Tool switching, the canvas-area mapping, zoom, pan and the mouse wheel.
#include "editor/tools/viewport.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/tool_registry.h"
#include "editor/tools/tool_table.h"

#include <algorithm>
#include <cmath>

namespace vl {

Tool* activeTool(EditorState& state)
{
    if (!state.activeTool || state.activeTool->id() != state.tool)
        state.activeTool = createTool(state.tool);
    return state.activeTool.get();
}

void setCursor(EditorState& state, const QString& cursorName)
{
    if (state.cursor == cursorName)
        return;
    state.cursor = cursorName;
    state.notify().cursorChanged();
}

void setTool(EditorState& state, ToolOptions& options, const QString& name)
{
    const ToolInfo* info = toolInfo(name);
    if (!info)
        return;
    ToolContext ctx{state, options};
    const QString from = state.tool;
    runToolSwitchHooks(ctx, from, name);

    // Re-selecting the active tool (after Space panning) keeps its object and
    // pending state; only the visible parts below are applied again.
    const bool same = state.activeTool && state.activeTool->id() == name;
    if (!same && state.activeTool)
        state.activeTool->deactivate(ctx);

    // Leaving the move tool drops the layer bounds and leaving the pencil its
    // pixel grid: both live on the interaction level, so redraw it.
    const bool clearInteraction = (from == QLatin1String("move") || from == QLatin1String("pencil")) && name != from;
    state.pixelArtMode = name == QLatin1String("pencil");

    state.tool = name;
    state.optionGroup = info->group;
    options.setVisible(QStringLiteral("opt-wand-tolerance"), name == QLatin1String("magic-wand"));
    if (!same) {
        state.activeTool = createTool(name);
        state.activeTool->activate(ctx);
    }

    setCursor(state, info->cursor);
    if (state.brushOutlineVisible != info->hasOutline) {
        state.brushOutlineVisible = info->hasOutline;
        state.notify().brushOutlineChanged();
    }
    state.statusTool = statusToolName(name);
    if (name != QLatin1String("text"))
        state.textColorPicked = false;

    state.notify().toolChanged();
    state.notify().statusChanged();
    if (clearInteraction)
        state.notify().redrawRequested();
}

void selectTool(EditorState& state, const QString& name)
{
    if (state.toolOptions) {
        setTool(state, *state.toolOptions, name);
        return;
    }
    ToolOptions defaults;
    setTool(state, defaults, name);
}

void setViewSize(EditorState& state, QSizeF size)
{
    if (state.viewSize == size)
        return;
    state.viewSize = size;
    state.notify().viewTransformChanged();
}

QPointF documentOrigin(const EditorState& state)
{
    // On whole pixels, as laid-out content is: at 100 % every document pixel
    // then covers one screen pixel exactly (crisp, and drawn without
    // resampling), and the pointer maps through the same origin.
    return {std::round((state.viewSize.width() - state.docW * state.zoom) / 2 + state.panX),
            std::round((state.viewSize.height() - state.docH * state.zoom) / 2 + state.panY)};
}

QRectF documentRectInView(const EditorState& state)
{
    return {documentOrigin(state), QSizeF(state.docW * state.zoom, state.docH * state.zoom)};
}

QPointF screenToDoc(const EditorState& state, QPointF screen)
{
    const QPointF o = documentOrigin(state);
    return {(screen.x() - o.x()) / state.zoom, (screen.y() - o.y()) / state.zoom};
}

QPointF docToScreen(const EditorState& state, QPointF doc)
{
    return documentOrigin(state) + doc * state.zoom;
}

QTransform docToViewTransform(const EditorState& state)
{
    const QPointF o = documentOrigin(state);
    return QTransform(state.zoom, 0, 0, state.zoom, o.x(), o.y());
}

namespace {

void setZoom(EditorState& state, double zoom)
{
    state.zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    updateTransform(state);
    state.notify().statusChanged();
}

} // namespace

void zoomIn(EditorState& state) { setZoom(state, state.zoom * kZoomStep); }

void zoomOut(EditorState& state) { setZoom(state, state.zoom / kZoomStep); }

void zoom100(EditorState& state)
{
    state.panX = state.panY = 0;
    setZoom(state, 1);
}

void zoomFit(EditorState& state)
{
    const double fx = (state.viewSize.width() - kFitMargin) / std::max(1, state.docW);
    const double fy = (state.viewSize.height() - kFitMargin) / std::max(1, state.docH);
    state.panX = state.panY = 0;
    // A canvas area smaller than the margin gives a non-positive fit; the
    // zoom floor keeps the document visible.
    setZoom(state, std::min({fx, fy, 1.0}));
}

QString sizeControlFor(const QString& toolId)
{
    if (toolId == QLatin1String("brush") || toolId == QLatin1String("eraser") || toolId == QLatin1String("pencil"))
        return QStringLiteral("opt-brush-size");
    if (toolId == QLatin1String("clone-stamp") || toolId == QLatin1String("heal"))
        return QStringLiteral("opt-clone-size");
    if (toolId == QLatin1String("dodge") || toolId == QLatin1String("burn") || toolId == QLatin1String("smudge")
        || toolId == QLatin1String("blur-brush"))
        return QStringLiteral("opt-dodge-size");
    if (toolId == QLatin1String("liquify"))
        return QStringLiteral("opt-liq-size");
    return {};
}

void wheel(EditorState& state, ToolOptions& options, bool up, Qt::KeyboardModifiers modifiers)
{
    const QString control = sizeControlFor(state.tool);
    // Liquify has an outline size but no Alt+wheel sizing.
    if ((modifiers & Qt::AltModifier) && !control.isEmpty() && state.tool != QLatin1String("liquify")) {
        // Stepping from the number box lets the size climb past the slider's
        // end up to the box's own limit.
        const int size = options.numberBox(control);
        const int step = std::max(1, int(std::floor(0.1 * size + 0.5)));
        const int next = up ? std::min(kMaxSizeByWheel, size + step) : std::max(1, size - step);
        options.setNumberBox(control, next);
        if (state.brushOutlineVisible) {
            state.brushOutlineSize = options.value(control) * state.zoom;
            state.notify().brushOutlineChanged();
        }
        return;
    }
    setZoom(state, up ? state.zoom * kWheelZoomStep : state.zoom / kWheelZoomStep);
}

void panBy(EditorState& state, QPointF delta)
{
    state.panX += delta.x();
    state.panY += delta.y();
    updateTransform(state);
}

void beginSpacePan(EditorState& state)
{
    if (state.isPanning)
        return;
    state.isPanning = true;
    setCursor(state, QStringLiteral("grab"));
}

void endSpacePan(EditorState& state, ToolOptions& options)
{
    state.isPanning = false;
    setTool(state, options, state.tool);
}

} // namespace vl
