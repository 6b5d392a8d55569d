// The document view's headless side: which tool is active, the mapping
// between the canvas area and the document, zoom, pan and the mouse wheel.
// Nothing here records history.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <Qt>

namespace vl {

struct EditorState;
class ToolOptions;
class Tool;

inline constexpr double kMinZoom = 0.05;
inline constexpr double kMaxZoom = 32;
inline constexpr double kZoomStep = 1.25;     // zoomIn / zoomOut
inline constexpr double kWheelZoomStep = 1.1; // one wheel notch
inline constexpr double kFitMargin = 40;      // screen pixels left around a fitted document
inline constexpr int kMaxSizeByWheel = 1000;  // Alt+wheel ceiling of a size control

// Makes `name` the active tool: switch hooks, deactivate/activate, pixel-art
// mode for the pencil, option group (tolerance only for the magic wand),
// cursor, brush outline and status name. Re-selecting the active tool
// re-applies everything (restores its cursor after Space panning).
void setTool(EditorState& state, ToolOptions& options, const QString& name);
// setTool with the shell's option values (state.toolOptions), or with
// defaults when there is no shell: the tool object, pixel-art mode, cursor,
// outline and notices all follow, as for a click on the tool bar.
void selectTool(EditorState& state, const QString& name);
// The object behind state.tool, made on first use.
Tool* activeTool(EditorState& state);
void setCursor(EditorState& state, const QString& cursorName);

// The canvas area was resized.
void setViewSize(EditorState& state, QSizeF size);

// The document's top-left corner in canvas-area coordinates: the document is
// centred in the area, scaled by zoom about its centre, then moved by pan,
// rounded to whole pixels.
QPointF documentOrigin(const EditorState& state);
QRectF documentRectInView(const EditorState& state);
// Canvas-area coordinates -> document coordinates; may lie outside the document.
QPointF screenToDoc(const EditorState& state, QPointF screen);
QPointF docToScreen(const EditorState& state, QPointF doc);
QTransform docToViewTransform(const EditorState& state);

// Zoom (each ends in updateTransform). zoomIn/zoomOut keep the pan, so the
// view scales about the document's centre.
void zoomIn(EditorState& state);
void zoomOut(EditorState& state);
void zoom100(EditorState& state);
// Fits the document into the canvas area with a 40-pixel margin, never above 100 %.
void zoomFit(EditorState& state);

// One wheel notch over the view (`up` = away from the user). With Alt on a
// brush, eraser, pencil, clone, heal, dodge, burn, smudge or blur tool it
// steps that tool's size control by max(1, round(size / 10)) within 1..1000;
// otherwise it zooms by 1.1 within the zoom limits.
void wheel(EditorState& state, ToolOptions& options, bool up, Qt::KeyboardModifiers modifiers);
// The size control Alt+wheel and the outline use for a tool, or empty.
QString sizeControlFor(const QString& toolId);

// Adds a screen delta to the pan and updates the transform.
void panBy(EditorState& state, QPointF delta);
// Space pressed / released over the editor (the keyboard handler calls these).
void beginSpacePan(EditorState& state);
void endSpacePan(EditorState& state, ToolOptions& options);

} // namespace vl
