// Undo history by document snapshots sharing unchanged tiles: recording a step, restoring an
// entry, undo and redo.
#pragma once

#include <QImage>
#include <QString>

namespace vl {

struct EditorState;
struct HistoryEntry;

// Records the open document as a new entry named `label`: marks the document
// dirty, drops the redo branch, keeps at most maxHistory entries (the oldest
// go first) and makes the new entry current.
void pushHistory(EditorState& state, const QString& label);

// How long after a step of a gesture (a slider drag, a burst of wheel notches
// or arrow keys) the next change with the same label still belongs to it.
inline constexpr qint64 kGestureStepMs = 800;

// A step of a gesture: like pushHistory, but while the current entry is the
// last one, was recorded by this function with the same label, and less than
// kGestureStepMs ago with no endGesture() since, that entry is brought up to
// date instead of adding another. So one drag is one undo step, and undo
// never skips a change. `nowMs` is a monotonic time (0: the current one).
void pushGestureStep(EditorState& state, const QString& label, qint64 nowMs = 0);
// The gesture is over (slider released, field left): the next change starts
// a new step.
void endGesture(EditorState& state);

// Makes the document equal to entry `index` (size, layers, active layer) with
// new layers rebuilt from the entry, which stays untouched. Selection,
// multi-selection, mask editing, tool and view are left alone. An index out of
// range does nothing.
void restoreHistory(EditorState& state, int index);

// The canvas of the entry's layer `index` as recorded (a new image); null
// out of range.
QImage entryCanvas(const HistoryEntry& entry, int index);

// Restore the entry before / after the current one, then close menus. Silent
// at either end of the history.
void undo(EditorState& state);
void redo(EditorState& state);

} // namespace vl
