// Before/After: the picture each document had when its image was opened,
// shown in place of the layers while the compare key or button is held.
// Each document keeps its own picture (by project id), so switching tabs
// never compares against another document's original.
#pragma once

#include <QImage>

namespace vl {

struct EditorState;

// All layers drawn at full quality into a document-sized surface, kept as
// the open document's before-image (replacing an earlier one). Pictures of
// documents no longer in the tab list are dropped.
void saveBeforeSnapshot(EditorState& state);
// The open document's before-image; null when it has none.
const QImage* beforeSnapshot(EditorState& state);

// Shows the before-image: closes menus; without one, the toast "No original
// to compare — open an image first" and false. The view paints the picture
// while state.showingBefore is set.
bool showBefore(EditorState& state);
// Back to the layers at once (a full redraw) when the before-image shows.
void showAfter(EditorState& state);

} // namespace vl
