// Geometry of the whole document and of the selected layers by whole steps:
// Image Size, Canvas Size, quarter turns and mirrors of the document, and
// quarter turns, mirrors and display scale of the selected layers. Every
// layer keeps its place relative to the others: offsets move with the
// pixels, masks follow their layer, and no result is cut to a surface too
// small for it. Locked layers refuse all of them, as they refuse paint.
#pragma once

#include "editor/core/layer_placement.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <vector>

namespace vl {

struct EditorState;
class CommandRegistry;

// The nine anchors of Canvas Size in reading order.
const QStringList& canvasAnchors();
// Where the old document's corner lands in the new one for a size change
// of (dW, dH) and an anchor ("mc" for an unknown one): 0 for a left / top
// anchor, dW / 2 for a centre / middle one (halves toward +infinity), dW
// for a right / bottom one.
QPoint canvasAnchorOffset(int dW, int dH, const QString& anchor);

// The selected, existing, non-group layers in the order of the selection.
std::vector<int> transformTargetLayers(const EditorState& state);

// False, after "Layer is locked", when any of `indices` is locked.
bool refuseLocked(EditorState& state, const std::vector<int>& indices);
// Every index of the stack.
std::vector<int> allLayerIndices(const EditorState& state);

// Each returns true when it changed the document. Refusals (sizes beyond
// the document limits, locked layers, nothing selected) say why in a toast
// and leave the document as it was; a missing or zero size does nothing.

// Resamples every layer by W / docW and H / docH: sizes and offsets scale
// in proportion, masks with them. "Resize".
bool resizeImage(EditorState& state, int width, int height, ResampleQuality quality = ResampleQuality::High);
// Cuts or extends the document around `anchor`: every layer moves by the
// anchor offset and is cut to the new document; a layer that covered the
// old document covers the new one (new areas transparent). "Canvas Size".
bool canvasSize(EditorState& state, int width, int height, const QString& anchor);
// 90 (clockwise), -90 or 180: the document and every layer, offsets
// included. "Rotate 90°".
bool rotateCanvas(EditorState& state, int degrees);
// "h" or "v": every layer mirrored across the document. "Flip Horizontal".
bool flipCanvas(EditorState& state, const QString& axis);
// Each selected layer turned about its centre. "Rotate 2 layer(s) -90°".
bool rotateLayers(EditorState& state, int degrees);
// Each selected layer mirrored within itself. "Flip 1 layer(s) Horizontal".
bool flipLayers(EditorState& state, const QString& axis);
// Multiplies the display scale (fx.scale) of the selected layers by the
// percentage `answer` (1 to 5000). "Scale 1 layer(s) 50%".
bool scaleLayers(EditorState& state, const QString& answer);
// Asks for the percentage, then scaleLayers.
void scaleLayerPrompt(EditorState& state);

// The commands: resizeImage, canvasSize, rotateCanvas, flipCanvas,
// rotateLayer, flipLayer, scaleLayers and scaleLayerPrompt.
void registerImageTransformCommands(CommandRegistry& registry);

// After a change of the document's size: view surfaces, redraw, fit.
void documentGeometryChanged(EditorState& state);

} // namespace vl
