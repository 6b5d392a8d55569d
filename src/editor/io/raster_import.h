// Bringing raster files in: Open Image (a new document in a new tab, sized
// to the image) and Place Image as Layer (new layers under the fit rule).
#pragma once

#include <QString>
#include <vector>

namespace vl {

struct EditorState;
struct ChosenFile;

// Size and position of an image of w x h placed into a docW x docH document:
// larger images are scaled by min(docW / w, docH / h) x 0.8, smaller ones
// keep their size; the result is centred (offsets rounded, never negative).
struct PlacedRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
PlacedRect fitRule(int w, int h, int docW, int docH);

// "photo.final.png" -> "photo.final"; a name without "." stays whole.
QString nameWithoutExtension(const QString& fileName);

// O: decodes `file` and makes it the open document in a new tab named
// without the extension, with one layer named with the full file name and
// the history "Open Image". A file that does not decode (or has a side above
// kMaxLayerSide) changes nothing and shows nothing. Returns whether it opened.
bool openImageFile(EditorState& state, const ChosenFile& file);

// wsOpenImageFile (an image dropped on the welcome screen): the same
// document, but put into the active tab under a new project id without
// parking what the tab held, and the tab is renamed. Non-image media types
// and undecodable files are ignored.
bool openImageOnWelcome(EditorState& state, const ChosenFile& file);

// P: places one file as a new top layer; files that are not images or do not
// decode are skipped. Records `Place "<name>"`. Returns whether it placed.
bool placeImageFile(EditorState& state, const ChosenFile& file);

// VL.openFile / VL.placeImage: close menus and ask the platform for image
// files (one / several), then open or place them.
void openFile(EditorState& state);
void placeImage(EditorState& state);

} // namespace vl
