// The text tool: pointer gestures, the drag box overlay, and the option
// bar's live styling of the open editor.
#include "editor/text/text_tool.h"

#include "editor/core/colors.h"
#include "editor/core/editor_state.h"
#include "editor/text/text_renderer.h"
#include "editor/tools/tool_options.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// A counter rather than a flag, so nested TextBarSync scopes stay active until the outermost one
// ends.
int& syncDepth()
{
    static int depth = 0;
    return depth;
}

// Controls whose change restyles the open editor.
bool stylesEditor(const QString& name)
{
    // The warp controls are not in this list: optionChanged handles them before this check.
    static const char* const kNames[] = {
        "opt-text-font",        "opt-text-size",         "opt-text-bold",          "opt-text-italic",
        "opt-text-underline",   "opt-text-strike",       "opt-text-color",         "opt-text-align",
        "opt-text-lineheight",  "opt-text-letterspacing", "opt-text-stroke",       "opt-text-stroke-color",
        "opt-text-shadow-blur", "opt-text-shadow-color", "opt-text-vertical",
    };
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == QLatin1String(n); });
}

} // namespace

TextBarSync::TextBarSync() { ++syncDepth(); }
TextBarSync::~TextBarSync() { --syncDepth(); }
bool TextBarSync::active() { return syncDepth() > 0; }

std::unique_ptr<Tool> makeTextTool()
{
    return std::make_unique<TextTool>();
}

TextTool* activeTextTool(EditorState& state)
{
    return dynamic_cast<TextTool*>(state.activeTool.get());
}

void TextTool::activate(ToolContext& ctx)
{
    // Pointers to the state and option bar are kept so optionChanged, called from the listener,
    // can reach them. The listener id is kept for removal in deactivate.
    m_state = &ctx.state;
    m_options = &ctx.options;
    m_listener = ctx.options.addChangeListener([this](const QString& name) { optionChanged(name); });
}

void TextTool::deactivate(ToolContext& ctx)
{
    ctx.options.removeChangeListener(m_listener);
    m_listener = 0;
    // An unfinished drag is dropped, and an empty rect is reported to clear its overlay.
    if (dragging) {
        dragging = false;
        ctx.state.notify().interactionChanged(QRectF());
    }
    commitActiveText(ctx.state);
}

void TextTool::optionChanged(const QString& name)
{
    // Writes made while a TextBarSync is alive are ignored, so filling the bar from a record
    // neither restyles nor warps.
    if (!m_state || TextBarSync::active())
        return;
    EditorState& state = *m_state;
    ToolOptions& options = *m_options;
    if (name == QLatin1String("opt-text-warp")) {
        // A warp style change applies as a single step, while the amount slider applies as an
        // ongoing gesture.
        applyWarpLive(state, options, WarpApply::Step);
        return;
    }
    if (name == QLatin1String("opt-text-warp-amt")) {
        applyWarpLive(state, options, WarpApply::Gesture);
        return;
    }
    if (!stylesEditor(name))
        return;
    // Picking a text colour also sets the foreground colour, even when no editor is open.
    if (name == QLatin1String("opt-text-color")) {
        state.textColorPicked = true;
        setFgColor(state, options.text(name));
    }
    if (!editor)
        return;
    // Every control in the list triggers this, but only font, size, bold, italic and colour are
    // copied into the editor here.
    editor->font = options.choice(QStringLiteral("opt-text-font"));
    editor->size = options.value(QStringLiteral("opt-text-size"));
    editor->bold = options.checked(QStringLiteral("opt-text-bold"));
    editor->italic = options.checked(QStringLiteral("opt-text-italic"));
    editor->color = options.text(QStringLiteral("opt-text-color"));
    notifyTextEditor(state);
}

Tool::PressResult TextTool::press(ToolContext& ctx, const ToolEvent& event)
{
    EditorState& state = ctx.state;
    // A press while an uncommitted editor is open only commits it. It neither hits a layer nor
    // starts a drag.
    if (editor && !editor->committed) {
        commitActiveText(state);
        return PressResult::Done;
    }
    const int hit = textLayerAt(state, event.doc, true);
    if (hit >= 0) {
        reEditTextLayer(state, ctx.options, hit);
        return PressResult::Done;
    }
    dragging = true;
    dragStart = event.doc;
    dragBox = QRectF(event.doc, QSizeF(0, 0));
    return PressResult::Drag;
}

void TextTool::drag(ToolContext& ctx, const ToolEvent& event)
{
    if (!dragging)
        return;
    const QRectF old = dragBox;
    dragBox = QRectF(dragStart, event.doc).normalized();
    // The repaint covers both the old and the new box, padded by 40 so the stroke and the size
    // label are included.
    ctx.state.notify().interactionChanged(old.united(dragBox).adjusted(-40, -40, 40, 40));
}

void TextTool::release(ToolContext& ctx, const ToolEvent& event)
{
    if (!dragging)
        return;
    EditorState& state = ctx.state;
    dragging = false;
    const QRectF box = QRectF(dragStart, event.doc).normalized();
    state.notify().interactionChanged(dragBox.united(box).adjusted(-40, -40, 40, 40));
    const double docW = state.docW, docH = state.docH;
    // The pending highlight is cleared before a new text input is created.
    activeBgFill.reset();
    if (box.width() > 20 && box.height() > 20) {
        // The box corner is kept at least 8 px inside the document and the size is at least 8 px.
        // Example: docW 500 and a box at x 480 with width 100 give x 480 and width min(20, 100) =
        // 20.
        const double x = std::clamp(box.x(), 0.0, std::max(0.0, docW - 8));
        const double y = std::clamp(box.y(), 0.0, std::max(0.0, docH - 8));
        const double w = std::max(8.0, std::min(docW - x, box.width()));
        const double h = std::max(8.0, std::min(docH - y, box.height()));
        createTextInput(state, ctx.options, x, y, -1, QString(), QRectF(x, y, w, h));
        return;
    }
    // Point text starts at the press point, kept at least 20 px from the right and bottom edges.
    const double x = std::clamp(dragStart.x(), 0.0, std::max(0.0, docW - 20));
    const double y = std::clamp(dragStart.y(), 0.0, std::max(0.0, docH - 20));
    createTextInput(state, ctx.options, x, y, -1, QString());
}

void TextTool::cancel(ToolContext& ctx)
{
    if (!dragging)
        return;
    dragging = false;
    ctx.state.notify().interactionChanged(dragBox.adjusted(-40, -40, 40, 40));
}

void TextTool::paintOverlay(QPainter& painter, const QTransform& docToView)
{
    if (!dragging || dragBox.isEmpty())
        return;
    // Sizes are constant on screen: the dash and width given in document
    // units over the zoom come out as these screen pixels.
    const QRectF r = docToView.mapRect(dragBox);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(79, 70, 229, 204), 1.5);
    // Qt dash lengths are in units of the pen width, so dividing by 1.5 gives 6 px dashes and 4 px
    // gaps.
    pen.setDashPattern({6 / 1.5, 4 / 1.5});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    if (dragBox.width() > 30 && dragBox.height() > 20) {
        // The zoom is the length of the transform's first column, kept above zero.
        const double zoom = std::max(1e-6, std::hypot(docToView.m11(), docToView.m12()));
        QFont font(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        // The pixel size works out to max(9 × zoom, 11). Example: zoom 2 gives 18 px and zoom 0.5
        // gives 11 px.
        font.setPixelSize(std::max(1, int(std::round(std::max(9.0, 11.0 / zoom) * zoom))));
        painter.setFont(font);
        const QString label = QStringLiteral("%1 × %2").arg(std::lround(dragBox.width())).arg(std::lround(dragBox.height()));
        const QFontMetricsF m(font);
        const double w = m.horizontalAdvance(label) + 12, h = m.height() + 4;
        // The pill is centred horizontally and sits 6 px above the bottom edge of the box.
        const QRectF pill(r.center().x() - w / 2, r.bottom() - h - 6, w, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(79, 70, 229, 217));
        painter.drawRoundedRect(pill, h / 2, h / 2);
        painter.setPen(Qt::white);
        painter.drawText(pill, Qt::AlignCenter, label);
    }
    painter.restore();
}

} // namespace vl
