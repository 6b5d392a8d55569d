// The text tool ("text"): a press on empty document starts drag-to-create
// (a box wider and taller than 20 px makes boxed text, anything else point
// text at the press), a press on a text layer re-opens it, a press while the
// editor is open commits it. It holds the open editor and the background
// highlight the next commit applies.
#pragma once

#include "editor/text/text_editing.h"
#include "editor/tools/tool.h"

#include <QJsonObject>
#include <QRectF>
#include <memory>
#include <optional>

namespace vl {

class TextTool : public Tool {
public:
    QString id() const override { return QStringLiteral("text"); }
    void activate(ToolContext& ctx) override;
    void deactivate(ToolContext& ctx) override;
    PressResult press(ToolContext& ctx, const ToolEvent& event) override;
    void drag(ToolContext& ctx, const ToolEvent& event) override;
    void release(ToolContext& ctx, const ToolEvent& event) override;
    void cancel(ToolContext& ctx) override;
    void paintOverlay(QPainter& painter, const QTransform& docToView) override;

    // The option bar the tool was activated with (null before activation).
    ToolOptions* options() const { return m_options; }

    std::optional<TextEditor> editor;
    std::optional<QJsonObject> activeBgFill; // the highlight the next commit applies
    // Drag-to-create in progress: press point and current box (document).
    bool dragging = false;
    QPointF dragStart;
    QRectF dragBox;

private:
    void optionChanged(const QString& name);

    EditorState* m_state = nullptr;
    ToolOptions* m_options = nullptr;
    int m_listener = 0;
};

std::unique_ptr<Tool> makeTextTool();

// The active text tool, or null when another tool is active.
TextTool* activeTextTool(EditorState& state);

// While alive, writes to the text controls are the program's own (filling
// the bar from a record), not the user's: they restyle and warp nothing.
class TextBarSync {
public:
    TextBarSync();
    ~TextBarSync();
    TextBarSync(const TextBarSync&) = delete;
    TextBarSync& operator=(const TextBarSync&) = delete;
    static bool active();
};

} // namespace vl
