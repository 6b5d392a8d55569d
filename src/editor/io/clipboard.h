// The editor's own clipboard (cut, copy and paste of layer pixels keeping
// the selection's shape and place), the system clipboard (copies go out as
// image/png; images from other programs paste as a new layer), and image
// files dropped on the document view.
#pragma once

#include "editor/core/layer.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

class QMimeData;

namespace vl {

struct EditorState;
struct ChosenFile;
class CommandRegistry;

// VL._clipboard.
struct ClipboardContent {
    bool fromSelection = false;
    QImage canvas;              // a cut-out: the selection's bounding box, pixels inside its shape
    int sx = 0, sy = 0;         // a cut-out: the document position of that box
    std::optional<Layer> layer; // a whole-layer copy
    QString name;               // the source layer's name
    QByteArray token;           // marks this content on the system clipboard
};

// The media type that marks the system clipboard's content as this
// process's own copy, holding the content's token.
inline constexpr char kClipboardMarkerType[] = "application/x-vellumine-clip";

// A: with a selection, its shape's pixels of the active layer are taken
// (a box of the selection's bounds) and cleared from it; without one the
// whole layer is taken and left empty. "Cut", "Cut to clipboard". A locked
// layer is refused with "Layer is locked".
void ctxCut(EditorState& state);
// B: the same without clearing or a history step; "Copied to clipboard".
void ctxCopy(EditorState& state);
// C, and D for images other programs copied: when the system clipboard
// holds an image that is not this editor's own last copy, it becomes the
// layer "Pasted Image"; otherwise the editor's clipboard is pasted: a
// cut-out as a document-sized layer holding it where it was cut, a whole
// layer as its clone, named "<name> (pasted)" ("Paste", "Pasted: <name>").
// "Nothing to paste" when neither holds anything. Pastes clear the
// selection.
void ctxPaste(EditorState& state);

// C alone: the editor's clipboard as a new top layer.
bool pasteInternal(EditorState& state);
// D: the first image/* entry of `mime` that decodes (within the decoding
// limits), fitted into a document-sized layer "Pasted Image" ("Paste
// Image", "Image pasted as new layer"). False, changing nothing, when none
// decodes.
bool pasteSystemImage(EditorState& state, const QMimeData& mime);

// E: every dropped image file becomes a fitted, centred top layer named
// without its extension, the last on top, all in one history step
// (`Place "<name>"` for one, "Drop <n> Images" for several). Files whose
// media type is not an image are ignored; files that do not decode are
// named in the toast while the others stay. Returns the layers added.
int dropImageFiles(EditorState& state, const std::vector<ChosenFile>& files);

// ctxCut, ctxCopy, ctxPaste.
void registerClipboardCommands(CommandRegistry& registry);

} // namespace vl
