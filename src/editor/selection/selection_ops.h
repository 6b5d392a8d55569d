// The selection's operations: select all, deselect, inverse, grow, shrink,
// smooth, feather, refine edge, colour range and saved selections, plus the
// clip helpers every pixel operation that honours the selection goes through.
// None of them records a history step except those that change pixels
// (Delete, Refine Edge's mask and layer outputs).
#pragma once

#include "editor/core/color_hex.h"
#include "editor/imaging/kernels/pixel_ops.h"
#include "editor/selection/selection.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

namespace vl {

struct EditorState;
class Layer;

// The fixed step of Grow and Shrink, in document pixels.
inline constexpr int kGrowStep = 5;

// selection := the whole document.
void selectAll(EditorState& state);
// No selection (silent when there is none).
void clearSelection(EditorState& state);
// Flips which side of the outline is selected: "No selection to invert"
// without one, else "Selection inverted".
void invertSelection(EditorState& state);
// The bounding box 5 pixels larger on each side, kept inside the document;
// a lasso's outline stays. "No selection" / "Selection grown".
void growSelection(EditorState& state);
// The bounding box 5 pixels smaller on each side, at least 1 x 1.
// "No selection" / "Selection shrunk".
void shrinkSelection(EditorState& state);
// Rounds a lasso's corners (two passes of corner cutting; the bounding box
// follows the new outline). Rectangles and ellipses are smooth already.
// "No selection" / "Selection smoothed".
void smoothSelection(EditorState& state);

// The Feather dialog's OK: the radius typed (5 when empty, 0 or not a
// number; at most 100) becomes the selection's feather; "Selection
// feathered: <r>px". Returns the radius used.
int doFeather(EditorState& state, const QString& radiusText);

// Polygon smoothing: `passes` rounds of corner cutting (each vertex pair
// replaced by the points at 1/4 and 3/4), capped so the vertex count stays
// reasonable.
std::vector<QPointF> smoothPolygon(const std::vector<QPointF>& path, int passes);

// The Refine Edge dialog's values.
enum class RefineOutput { Selection, LayerMask, NewLayer };
struct RefineEdgeSettings {
    int smooth = 2;         // 0..20: lasso corner rounding passes (the slider's value / 4, rounded up)
    int feather = 1;        // 0..50: stored as the selection's feather
    int contractExpand = 0; // -20..20: the bounding box grows by this on each side
    int edgeDetection = 0;  // 0..20: shown, not used
    RefineOutput output = RefineOutput::Selection;
};
// Apply: contract or expand the box (clamped to the document, at least
// 1 x 1), smooth a lasso, store the feather. Output "Layer Mask" then masks
// the active layer with the refined coverage ("Add Mask"), "New Layer"
// copies the active layer's selected pixels to a new layer ("New Layer").
// "Selection refined". Nothing without a selection.
void applyRefineEdge(EditorState& state, const RefineEdgeSettings& settings);

// --- colour range -----------------------------------------------------------

inline constexpr int kColorRangePreviewWidth = 200;

// |R - r| + |G - g| + |B - b| <= 3 x fuzziness; alpha is ignored.
inline bool colorRangeMatches(const uint8_t* rgba, Rgb target, int fuzziness)
{
    return std::abs(int(rgba[0]) - target.r) + std::abs(int(rgba[1]) - target.g) + std::abs(int(rgba[2]) - target.b)
        <= 3 * fuzziness;
}
// The preview of `composite` (the document at document resolution): 200
// pixels wide, round(h x 200 / w) high, white where the sampled document
// pixel matches and black elsewhere, opaque.
QImage colorRangePreview(const PixelBlock& composite, Rgb target, int fuzziness);
// The OK: without a target nothing but the close. Else the bounding box of
// every matching document pixel becomes a rectangle selection (unchanged
// when nothing matched) and "Color range selected" is reported.
void applyColorRange(EditorState& state, std::optional<Rgb> target, int fuzziness);
// The document's composite at document resolution.
PixelBlock documentComposite(EditorState& state);

// --- saved selections ---------------------------------------------------------

// Asks "Selection name:" (pre-filled "Selection <count + 1>") and keeps a
// copy under that name. "Make a selection first" without a selection.
void saveSelectionAsChannel(EditorState& state);
// Makes saved entry `index` (the most recent when out of range) the
// selection: "Loaded: <name>", or "No saved selections".
void loadSelectionFromChannel(EditorState& state, int index = -1);

// --- clip users ------------------------------------------------------------------

// The selection's coverage over `layer`'s pixels (layer coordinates), or a
// null image when nothing is selected (everything may change).
QImage layerCoverage(EditorState& state, const Layer& layer);
// Keeps the change a pixel operation made to `layer` only where the
// selection covers it: pixels of `area` (layer coordinates; the whole layer
// when empty) become before + (now - before) x coverage. `before` is the
// layer's pixels as they were. Filters and other pixel operations call this
// after writing the layer. Nothing happens without a selection.
void keepWithinSelection(EditorState& state, Layer& layer, const QImage& before, QRect area = {});
// Delete / Backspace: clears the selected pixels of the active layer (its
// mask while editing the mask: hidden there), soft where the selection is
// feathered, and records "Delete Selection". Nothing without a selection or
// on a locked layer.
void deleteSelectedPixels(EditorState& state);
// The move tool's contract: after the layer moved by (dx, dy), a move of
// more than half a pixel in x or y shifts the box and every lasso vertex by
// it. Returns whether the selection moved.
bool moveSelectionWithLayer(EditorState& state, double dx, double dy);

} // namespace vl
