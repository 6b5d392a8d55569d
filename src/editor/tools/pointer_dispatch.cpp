// Pointer press, move, release, double-click and cancel on the canvas area.
#include "editor/tools/pointer_dispatch.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/text/text_editing.h"
#include "editor/tools/guides.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/viewport.h"

#include <cstdio>

namespace vl {

namespace {

QString hexColor(const std::array<uint8_t, 4>& rgba)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgba[0], rgba[1], rgba[2]);
    return QString::fromLatin1(buf);
}

void hideOutline(EditorState& state)
{
    if (!state.brushOutlineVisible)
        return;
    state.brushOutlineVisible = false;
    state.notify().brushOutlineChanged();
}

// The tools whose outline follows the pointer at their size control.
bool sizesOutline(const QString& tool)
{
    return !sizeControlFor(tool).isEmpty() && tool != QLatin1String("pencil");
}

} // namespace

void pointerPress(EditorState& state, ToolOptions& options, ToolEvent event)
{
    event.doc = screenToDoc(state, event.screen);
    state.lastScreen = event.screen;
    // A finger covers the outline anyway; it would only linger where the touch lifted.
    if (event.pointerType == ToolEvent::Touch)
        hideOutline(state);

    // Space is held: the drag pans; the tool is not pressed (a brush would
    // leave a dab and a step where the user only moved the view).
    if (state.isPanning)
        return;

    ToolContext ctx{state, options};
    Tool* tool = activeTool(state);
    if (tool->ownsPointer()) {
        if (event.button == Qt::LeftButton)
            tool->press(ctx, event);
        return;
    }

    state.isDrawing = true;
    state.interacting = true;
    state.lastPressure = event.pointerType != ToolEvent::Mouse && event.pressure > 0 ? event.pressure : 1.0;
    state.lastX = state.drawStartX = event.doc.x();
    state.lastY = state.drawStartY = event.doc.y();
    if (tool->press(ctx, event) == Tool::PressResult::Done) {
        // Back to idle at once so the next composite is a full-quality one.
        state.isDrawing = false;
        state.interacting = false;
    }
}

void pointerMove(EditorState& state, ToolOptions& options, ToolEvent event)
{
    event.doc = screenToDoc(state, event.screen);
    const QPointF delta = event.screen - state.lastScreen;
    state.lastScreen = event.screen;

    if (++state.pointerMoveCount % 3 == 0) {
        state.statusPosition = positionReadout(event.doc);
        state.notify().statusChanged();
    }

    if (state.tool == QLatin1String("eyedropper") && !state.isDrawing) {
        const double x = event.doc.x(), y = event.doc.y();
        if (x >= 0 && y >= 0 && x < state.docW && y < state.docH) {
            state.statusTool = QStringLiteral("Eyedropper ") + hexColor(readMainPixel(state, x, y));
            state.notify().statusChanged();
        }
    }

    if (sizesOutline(state.tool)) {
        state.brushOutlineSize = options.value(sizeControlFor(state.tool)) * state.zoom;
        state.brushOutlinePos = event.screen;
        state.notify().brushOutlineChanged();
    }

    if (state.isPanning) {
        panBy(state, delta);
        return;
    }

    ToolContext ctx{state, options};
    Tool* tool = activeTool(state);
    if (tool->ownsPointer()) {
        tool->drag(ctx, event);
        return;
    }
    if (!state.isDrawing) {
        tool->hover(ctx, event);
        return;
    }
    // Touch pressure is unreliable once the finger moves.
    state.lastPressure = event.pointerType == ToolEvent::Pen && event.pressure > 0 ? event.pressure : 1.0;
    tool->drag(ctx, event);
    state.lastX = event.doc.x();
    state.lastY = event.doc.y();
}

void pointerRelease(EditorState& state, ToolOptions& options, ToolEvent event)
{
    event.doc = screenToDoc(state, event.screen);
    state.lastScreen = event.screen;
    ToolContext ctx{state, options};
    Tool* tool = activeTool(state);
    if (tool->ownsPointer() && !state.isPanning) {
        tool->release(ctx, event);
        return;
    }
    if (!state.isDrawing && !state.isPanning)
        return;
    // A Space pan without a press has nothing for the tool to finish.
    if (state.isDrawing)
        tool->release(ctx, event);
    state.isDrawing = false;
    state.isPanning = false;
    state.interacting = false;
    composite(state);
}

void pointerDoubleClick(EditorState& state, ToolOptions& options, ToolEvent event)
{
    event.doc = screenToDoc(state, event.screen);
    // A double-click on text with the move or text tool opens it for editing.
    if (event.button == Qt::LeftButton && openTextLayerAt(state, options, event.doc))
        return;
    ToolContext ctx{state, options};
    activeTool(state)->doubleClick(ctx, event);
}

void pointerCancel(EditorState& state, ToolOptions& options)
{
    ToolContext ctx{state, options};
    if (state.isDrawing)
        activeTool(state)->cancel(ctx);
    state.isDrawing = false;
    state.interacting = false;
    // Drops the previews on the interaction level and redraws the layer bounds.
    state.notify().redrawRequested();
}

} // namespace vl
