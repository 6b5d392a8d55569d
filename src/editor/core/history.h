// Undo history by whole-document snapshots: recording a step, restoring an
// entry, undo and redo.
#pragma once

#include <QString>

namespace vl {

struct EditorState;

// Records the open document as a new entry named `label`: marks the document
// dirty, drops the redo branch, keeps at most maxHistory entries (the oldest
// go first) and makes the new entry current.
void pushHistory(EditorState& state, const QString& label);

// Makes the document equal to entry `index` (size, layers, active layer) with
// new layers rebuilt from the entry, which stays untouched. Selection,
// multi-selection, mask editing, tool and view are left alone. An index out of
// range does nothing.
void restoreHistory(EditorState& state, int index);

// Restore the entry before / after the current one, then close menus. Silent
// at either end of the history.
void undo(EditorState& state);
void redo(EditorState& state);

} // namespace vl
