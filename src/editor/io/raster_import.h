// Bringing raster files in: Open Image (a new document in a new tab, sized
// to the image) and Place Image as Layer (new layers under the fit rule).
#pragma once

#include "editor/io/image_decoder.h"

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

namespace vl {

struct EditorState;
struct ChosenFile;
struct SurfaceTiles;
class Layer;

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

// A decoder's sentence as a reason: first letter in lower case (unless it
// starts a name), no final full stop.
QString asReason(const QString& sentence);

// "Cannot open NAME: reason".
QString cannotOpenMessage(const QString& fileName, const QString& why);

// The decoded picture of `bytes` when it can be a document or a layer
// (decodes within `limits` and the document size limits); else a null
// image and the reason in `reason`.
QImage decodeDocumentImage(const QByteArray& bytes, const QString& nameHint, const DecodeLimits& limits,
                           QString* reason);

// The decoded picture of `file` when it can be a document or a layer
// (decodes, within the document size limits); else a null image and the
// message for the user in `refusal`.
QImage decodeLayerImage(const ChosenFile& file, QString* refusal);

// P2 to P4: a layer named `name` holding `image` under the fit rule, at its
// centred place in a docW x docH document.
Layer fittedLayer(const QImage& image, const QString& name, int docW, int docH);

// "photo.final.png" -> "photo.final"; a name without "." stays whole.
QString nameWithoutExtension(const QString& fileName);

// O: decodes `file` and makes it the open document in a new tab named
// without the extension, with one layer named with the full file name and
// the history "Open Image". A file that does not decode (or has a side above
// kMaxLayerSide) changes nothing and shows nothing. Returns whether it opened.
// A large file, when the state has a background runner, is decoded off the
// interface thread: "Opening NAME…" shows meanwhile, the document opens when
// the picture is ready, and true means it was taken on.
bool openImageFile(EditorState& state, const ChosenFile& file);

// Files from this size on are decoded off the interface thread.
inline constexpr qsizetype kBackgroundOpenBytes = qsizetype(4) << 20;

// The steps of O after decoding: `image` becomes the open document in a new
// tab named `tabName`, with one layer `layerName` and the history
// `historyLabel` (Open Image, Import TIFF, an image imported by address).
// `tiles`: the picture's history tiles when already made (off the interface
// thread), so the first step shares them.
void openImageDocument(EditorState& state, const QImage& image, const QString& layerName, const QString& tabName,
                       const QString& historyLabel, std::shared_ptr<const SurfaceTiles> tiles = nullptr);

// Puts `layer` at the top of the stack as the active and only selected
// layer and redraws; the caller records the history step.
void insertTopLayer(EditorState& state, Layer layer);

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
