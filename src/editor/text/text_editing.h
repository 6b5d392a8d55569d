// Editing text on the document: the one on-canvas editor (its values, open,
// commit, cancel), re-opening text layers, the option bar's text controls
// and the smart default colour. The editor lives while the text tool is the
// active tool; the shell shows it over the document view and feeds it keys.
#pragma once

#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

namespace vl {

struct EditorState;
class ToolOptions;
class Layer;

// The open on-canvas editor: what a commit uses.
struct TextEditor {
    double docX = 0; // document position of its top-left corner
    double docY = 0;
    std::optional<QSizeF> box; // boxed (paragraph) text, document pixels
    QString font;
    double size = 24;
    bool bold = false;
    bool italic = false;
    QString color = QStringLiteral("#ffffff");
    QString text;
    bool selectAll = false; // the prefill starts selected
    bool committed = false;
    uint64_t reEditLayer = 0; // identity of the hidden layer being edited, 0 for new text
};

// The open editor, or null (none open, or the text tool is not active).
TextEditor* activeTextEditor(EditorState& state);
// The index of the layer being re-edited, -1 when none.
int reEditLayerIndex(EditorState& state);

// Opens the editor at document point (editX, editY). `reEditIdx` names the
// hidden layer being re-edited (-1 for new text); `box` {x, y, w, h} makes
// it boxed. Needs the text tool active; removes any other editor unsaved.
void createTextInput(EditorState& state, ToolOptions& options, double editX, double editY, int reEditIdx,
                     const QString& prefill, std::optional<QRectF> box = std::nullopt);

// The editor's font and colour with the bar's paragraph settings (align,
// line height, spacing, bars, stroke and shadow mirrors, warp): the style
// part of the record a commit renders, which the editor also lays out with.
QJsonObject editorStyleRecord(const TextEditor& editor, const ToolOptions& options);

// Commits the open editor (once): a new or updated text layer with one
// history step, or nothing for blank text. False when none was open.
bool commitActiveText(EditorState& state);
// Escape: closes the editor and shows a re-edited layer again unchanged.
void cancelActiveText(EditorState& state);

// The text tool's press on a text layer: fills the bar, rescues a stranded
// layer, hides it and opens the editor on it.
void reEditTextLayer(EditorState& state, ToolOptions& options, int idx);
// Opens text layer `idx` from another tool (the move tool's double tap):
// switches to the text tool; the foreground colour stays.
void editTextLayer(EditorState& state, ToolOptions& options, int idx);
// A double-click with the move or text tool and no editor open: opens the
// text layer under `doc` with its colour as the foreground colour. False
// when nothing was opened.
bool openTextLayerAt(EditorState& state, ToolOptions& options, QPointF doc);

// The move tool's double tap on text. Call on every press of the move
// tool with the tool's own memory; true when the press opened a text layer
// (the move gesture must end).
struct TextTapMemory {
    qint64 time = 0;
    int layer = -1;
};
inline constexpr qint64 kTextDoubleTapMs = 320;
bool textDoubleTap(EditorState& state, ToolOptions& options, TextTapMemory& memory, QPointF doc, qint64 nowMs);

// The topmost (from index 0) or bottommost visible, non-group text layer
// whose rectangle, widened by `widen`, holds `doc`; -1 when none.
int textLayerAt(const EditorState& state, QPointF doc, bool fromTop, double widen = 0);

// Fills the text controls from a record (A4.2 of the text tool's re-edit).
void fillTextBar(ToolOptions& options, const QJsonObject& record);

// Re-renders the target text layer with the bar's warp. A gesture step
// (slider drags) merges into one history entry; a preview records nothing.
enum class WarpApply { Step, Gesture, Preview };
void applyWarpLive(EditorState& state, ToolOptions& options, WarpApply mode);
// Applies `warp` and `amount` to the target text layer and records it.
void applyTextWarp(EditorState& state, const QString& warp, double amount);

// The smart default colour at a document point: "#000000" over light or
// transparent pixels, "#ffffff" over dark ones.
QString sampleBgColor(EditorState& state, double x, double y);

// "Move & resize text box": commits, picks a text layer and hands it to the
// move tool with its handles.
void toggleTextLayoutMode(EditorState& state, ToolOptions& options);

// Places a render whose text origin is (docX, docY): its top-left is the
// origin less the effect margin, kept reachable within the document.
QPointF textLayerPlacement(const EditorState& state, double docX, double docY, const Layer& rendered);

// The shell's view of the editor: called after it opened, changed style or
// closed (the state tells which).
using TextEditorObserver = std::function<void(EditorState&)>;
int addTextEditorObserver(TextEditorObserver observer);
void removeTextEditorObserver(int id);
void notifyTextEditor(EditorState& state);

} // namespace vl
