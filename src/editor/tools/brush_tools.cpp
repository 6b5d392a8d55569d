// Brush, eraser and pencil: pointer events to brush engine strokes.
#include "editor/tools/brush_tools.h"

#include "editor/core/editor_state.h"
#include "editor/tools/brush_engine.h"
#include "editor/tools/pixel_art.h"
#include "editor/tools/tool_options.h"

#include <QPainter>

namespace vl {

namespace {

class PaintingTool : public Tool {
public:
    PaintingTool(PaintTool kind, QString id) : m_kind(kind), m_id(std::move(id)) {}

    QString id() const override { return m_id; }

    void activate(ToolContext& ctx) override { m_state = &ctx.state; }

    // A stroke left open when the tool goes away is finished, not lost.
    void deactivate(ToolContext& ctx) override { strokeEnd(ctx.state); }

    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        m_state = &ctx.state;
        strokeStart(ctx.state, m_kind, event.doc, settings(ctx));
        return PressResult::Drag;
    }

    // The size and hardness are read on every move, so changing them
    // mid-stroke takes effect at once.
    void drag(ToolContext& ctx, const ToolEvent& event) override
    {
        strokeSegment(ctx.state, QPointF(ctx.state.lastX, ctx.state.lastY), event.doc, settings(ctx));
    }

    void release(ToolContext& ctx, const ToolEvent&) override { strokeEnd(ctx.state); }

    // The paint so far stays on the layer; the stroke is recorded like a
    // released one so history matches what the user sees.
    void cancel(ToolContext& ctx) override { strokeEnd(ctx.state); }

    void paintOverlay(QPainter& painter, const QTransform& docToView) override
    {
        if (m_kind != PaintTool::Pencil || !m_state)
            return;
        painter.save();
        painter.setTransform(docToView, true);
        paintPixelGrid(painter, *m_state);
        painter.restore();
    }

private:
    static BrushSettings settings(ToolContext& ctx)
    {
        return {double(ctx.options.getBrushSize()), ctx.options.getBrushOpacity(), ctx.options.getBrushHardness()};
    }

    PaintTool m_kind;
    QString m_id;
    // The state this tool paints in; the tool is owned by it, so it lives longer.
    EditorState* m_state = nullptr;
};

} // namespace

std::unique_ptr<Tool> makeBrushTool()
{
    return std::make_unique<PaintingTool>(PaintTool::Brush, QStringLiteral("brush"));
}

std::unique_ptr<Tool> makeEraserTool()
{
    return std::make_unique<PaintingTool>(PaintTool::Eraser, QStringLiteral("eraser"));
}

std::unique_ptr<Tool> makePencilTool()
{
    return std::make_unique<PaintingTool>(PaintTool::Pencil, QStringLiteral("pencil"));
}

} // namespace vl
