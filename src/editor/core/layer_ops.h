// Operations on the layer stack as a whole: adding layers and groups,
// deleting, duplicating, reordering, renaming, locking, visibility, position
// reset, and the multi-selection that the Layers panel builds with clicks.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace vl {

struct EditorState;

// --- the multi-selection ------------------------------------------------------

// The selected indices that lie inside the stack, in the order in which they
// were added (indices the order does not know come last, ascending).
std::vector<int> selectedLayers(const EditorState& state);
// Makes `idx` the active layer and the only selected one.
void selectOnlyLayer(EditorState& state, int idx);
// Adds to / removes from the selection, keeping the order of addition.
void addToLayerSelection(EditorState& state, int idx);
void removeFromLayerSelection(EditorState& state, int idx);
// Puts the active index into the selection if it is missing (every rebuild of
// the Layers panel does this).
void ensureActiveSelected(EditorState& state);

// How a click on a Layers panel row was made.
enum class LayerClick { Plain, Toggle, Range };

// A click on row `idx`: Toggle (Ctrl, or any click in multi-select mode)
// removes a selected non-active row or adds the row and makes it active;
// Range adds every row between the active one and `idx` and makes `idx`
// active; Plain selects `idx` alone, except on the only selected, active row,
// where it does nothing (a double-click may follow). Returns false when it did
// nothing. Otherwise mask editing ends and the panels and view follow.
bool clickLayer(EditorState& state, int idx, LayerClick click);

// --- stack operations ---------------------------------------------------------

// A transparent layer of the document's size at the top, active, named `name`
// or "Layer <count + 1>"; `image`, when given, is drawn at (0, 0). "New Layer".
void addLayer(EditorState& state, const QString& name = QString(), const QImage& image = QImage());
// A group header "Group <groups + 1>" at the top, active; no redraw. "New Group".
void addLayerGroup(EditorState& state);
// Deletes the selected layers (the topmost selected one stays when all are
// selected) or the active one. "Delete Layers" / "Delete Layer".
void deleteLayer(EditorState& state);
// A copy of the active layer directly above it, made active. "Duplicate Layer".
void duplicateLayer(EditorState& state);
// Swaps the active layer with its neighbour above / below; the active index
// follows. No step is recorded.
void moveLayerUp(EditorState& state);
void moveLayerDown(EditorState& state);
// The drop of a dragged row: the layer at `from` is taken out and inserted at
// `to`; the active layer stays the same layer; the selection is reset to it.
void moveLayerTo(EditorState& state, int from, int to);
// Flips a layer's visibility; no step.
void toggleLayerVisibility(EditorState& state, int idx);
// x = y = 0 on every selected layer. "Reset Position".
void resetLayerPosition(EditorState& state);
// Flips `locked` of the active layer; no step.
void toggleLayerLock(EditorState& state);
// Switches multi-select mode (plain clicks act as Ctrl-clicks).
void toggleMultiSelect(EditorState& state);
// Asks "Rename layer:"; a trimmed, non-empty answer renames. "Rename Layer".
void renameActiveLayer(EditorState& state);
// Renames layer `idx` to the trimmed `name` when that is non-empty and
// differs from the current name; records "Rename Layer". False otherwise.
bool renameLayer(EditorState& state, int idx, const QString& name);

} // namespace vl
