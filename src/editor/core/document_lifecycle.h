// The life of the open document: launching the editor screen, the shared
// new-document sequence and the New Document dialog, the return to the welcome
// screen, and the unsaved-changes flag.
#pragma once

#include "editor/core/layer.h"
#include "editor/core/size_limits.h"

#include <QString>
#include <vector>

namespace vl {

struct EditorState;
struct TabEntry;


// Shows the editor screen. An empty stack gets a white "Background" of the
// document size and the first history entry "New Document"; the tool becomes
// "move", and on the first launch of the run the foreground white (later
// launches keep the user's colours); the first tab "Untitled" is made when
// there are no tabs.
void launchEditor(EditorState& state);

struct NewDocumentRequest {
    int width = 1200;
    int height = 800;
    Layer firstLayer{QStringLiteral("Background"), 1, 1};
    // Further layers under the first one, top first (an imported stack).
    std::vector<Layer> layersBelow;
    QString tabName;
    QString historyLabel;
    // The tab counter value the name was built from ("Untitled 2" -> 2), or 0
    // when the name takes no number. The counter never falls behind a number
    // used, so a document that takes over the first tab does not leave its
    // number to be used again.
    int tabNumber = 0;
};

// Replaces the open document by a new one in a new tab (the open document is
// first parked in its tab). Width and height are clamped to the document
// limits (callers refuse larger sources first, with a message). The tab
// counter is increased when a tab is appended, so entry points that number
// their tabs name them with tabCounter + 1.
void runNewDocumentSequence(EditorState& state, NewDocumentRequest request);

enum class NewDocBackground { White, Black, Transparent };

// What the New Document dialog's fields hold, as typed.
struct NewDocumentFields {
    QString width;
    QString height;
    NewDocBackground background = NewDocBackground::White;
};

// The dialog's Create: empty or non-numeric fields give 1200 x 800; a size
// outside the document limits is refused with a toast and nothing changes
// (false). The tab is "Untitled " + the next tab number.
bool createNewDoc(EditorState& state, const NewDocumentFields& fields);

// A size button of the New Document dialog; it only fills the fields.
struct DocumentPreset {
    QString label;
    int w;
    int h;
};
const std::vector<DocumentPreset>& documentPresets();

// A tab entry holding a snapshot of the open document, named after the active
// tab ("Untitled" without tabs). Tabs keep no history.
TabEntry snapshotOpenDocument(const EditorState& state);

// Back to the welcome screen; the document, tabs and history stay in memory.
void backToLanding(EditorState& state);

void markDirty(EditorState& state);
void markClean(EditorState& state);

// Closing now would lose work: changed since the last save and there is a
// history.
bool hasUnsavedChanges(const EditorState& state);

} // namespace vl
