// The hand and zoom tools.
#include "editor/tools/view_tools.h"

#include "editor/core/editor_state.h"
#include "editor/tools/viewport.h"

namespace vl {

namespace {

// A press raises state.isPanning and answers Drag, so the rest of the gesture stays with this
// tool. Release only puts the open-hand cursor back.
class HandTool : public Tool {
public:
    QString id() const override { return QStringLiteral("hand"); }
    PressResult press(ToolContext& ctx, const ToolEvent&) override
    {
        ctx.state.isPanning = true;
        setCursor(ctx.state, QStringLiteral("grabbing"));
        return PressResult::Drag;
    }
    void release(ToolContext& ctx, const ToolEvent&) override { setCursor(ctx.state, QStringLiteral("grab")); }
};

class ZoomTool : public Tool {
public:
    QString id() const override { return QStringLiteral("zoom"); }
    // Each click is one 1.25× zoom step, out with Alt and in otherwise. The pan is kept, so the
    // view scales about the document's centre, and Done ends the gesture at the press.
    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        if (event.modifiers & Qt::AltModifier)
            zoomOut(ctx.state);
        else
            zoomIn(ctx.state);
        return PressResult::Done;
    }
};

} // namespace

// Each call returns a new, separately owned tool object.
std::unique_ptr<Tool> makeHandTool() { return std::make_unique<HandTool>(); }
std::unique_ptr<Tool> makeZoomTool() { return std::make_unique<ZoomTool>(); }

} // namespace vl
