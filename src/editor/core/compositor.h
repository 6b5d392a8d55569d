// The compositing engine: drawing the layer stack onto a surface, the scratch
// surface pool, redraw scheduling and its listeners, the render scale of the
// view, clipping masks, reads of the composite and the mask overlay.
#pragma once

#include "editor/core/canvas/context2d.h"
#include "editor/core/editor_state.h"

#include <QImage>
#include <QJsonObject>
#include <QTransform>
#include <vector>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace vl {

// --- drawing the stack ---------------------------------------------------------

// Draws every visible layer, bottom to top, onto `target` in document
// coordinates: the caller sets the target's transform (scale(resolution) and,
// for a region, a translation). `resolution` is the target's pixels per
// document pixel; transformed layers are rendered at that density. `fast`
// (during drags and strokes) leaves out simple shadows and outlines, layer
// style effects, the halving pre-pass and the adjustment pass.
void drawLayers(EditorState& state, Context2D& target, bool fast, double resolution = 1.0);

// The document's only layer when it is drawn exactly as its pixels are:
// visible, at the origin, the document's size, full opacity, normal blending, no
// mask, styles, clipping or transform. Its composite over transparency at 1x
// is then the layer's own surface; null otherwise.
const Layer* soleLayerShownAsIs(const EditorState& state);

// What a layer looks like to the compositor, for telling whether it changed.
struct LayerSignature {
    uint64_t id = 0;
    qint64 pixels = 0;
    qint64 mask = 0;
    bool visible = false, isGroup = false, isAdjustment = false, clippedTo = false;
    double opacity = 1, x = 0, y = 0;
    QString blendMode;
    LayerFx fx;
    QJsonObject styles;
    bool drawsNothing = false; // untouched, unstyled, in a mode where transparency keeps what is under it
    bool operator==(const LayerSignature&) const = default;
};

// What a view keeps between its redraws: its target as it stood after the
// layers below the lowest layer that changed in the previous frame. During a
// stroke only the stroked layer and those above it are drawn again.
struct StackPrefixCache {
    QImage image;                       // the target after `below`
    std::vector<LayerSignature> below;  // bottom layer first
    std::vector<LayerSignature> lastFrame;
    QTransform transform;
    QSize size;
    bool fast = false;
    double resolution = 0;
    int docW = 0, docH = 0;
    bool smoothing = true;
    QString smoothingQuality;
    void clear() { *this = StackPrefixCache(); }
};

// The same, for a target that starts fully transparent and is drawn again
// and again (the view): layers below the lowest changed one come from
// `cache`. The pixels are those of the plain call. A layer counts as changed
// when its pixels or mask had a write access (QImage::cacheKey), so code that
// paints must write through bits()/scanLine()/Context2D each time, never
// through a pointer kept from earlier.
void drawLayers(EditorState& state, Context2D& target, bool fast, double resolution, StackPrefixCache& cache);

// The signature of every layer, bottom layer first.
std::vector<LayerSignature> layerSignatures(const EditorState& state);

// Whether two stacks of signatures draw the same picture: equal once the
// layers that draw nothing (and that no layer above is clipped to) are left
// out of both, as when a new empty layer was added.
bool drawSamePicture(const std::vector<LayerSignature>& a, const std::vector<LayerSignature>& b);

// --- redrawing part of a frame ---------------------------------------------------

// The rows of a frame of `frameSize` device pixels, drawn with the
// transform `docToDevice`, that a change confined to the document rectangle
// `docDirty` can reach: its device bounds rounded outward, one pixel more
// for smoothing, across the frame's full width. Full rows keep every draw's
// horizontal sampling positions those of the whole frame, so the redrawn
// rows are bit for bit what a whole redraw gives at any zoom. Empty when
// the change is not in the frame.
QRect regionRedrawRows(const QRectF& docDirty, const QTransform& docToDevice, const QSize& frameSize);

// True when the layers differ from `before` (layerSignatures() of the last
// frame) only by writes to the pixels or masks of layers whose change shows
// where it was made: no scale or rotation, no layer style, and outside fast
// mode no outline or shadow. Anything else (a layer added, moved, hidden,
// restyled...) needs the whole frame.
bool changesStayInPlace(const EditorState& state, const std::vector<LayerSignature>& before, bool fast);

// Redraws `rows` of a frame that drawLayers(state, ctx, fast, resolution,
// cache) drew onto a target with transform `docToDevice`: `band` is a
// transparent target of rows.size() whose smoothing settings are the
// frame's; its transform is set here. The layers under the frame's cached
// prefix come from `cache` when it still holds them. The cache is left
// as it is: it keeps describing the whole frame.
void drawLayersRegion(EditorState& state, Context2D& band, bool fast, double resolution,
                      const StackPrefixCache& cache, const QTransform& docToDevice, const QRect& rows);

// What a layer style renderer is handed for a layer with a `styles` record:
// the (masked) source pixels and their document position. It draws the layer
// and its style effects onto the target; only the tonal part of `fx` applies.
struct StyledLayerDraw {
    EditorState& state;
    Context2D& target;
    Layer& layer;
    const QImage& source;
    double x;
    double y;
    bool fast;
    double resolution;
};
using StyleRenderer = std::function<void(const StyledLayerDraw&)>;

// Applies one visible adjustment layer to every pixel of the target.
using AdjustmentRenderer = std::function<void(EditorState&, Context2D& target, const Layer& adjustmentLayer)>;

// The hooks of the layer style and adjustment layer features; an empty
// function unregisters. Without a style renderer a styled layer is drawn
// plainly (opacity, blend mode, tonal filter); without an adjustment renderer
// adjustment layers have no effect.
void setStyleRenderer(StyleRenderer renderer);
void setAdjustmentRenderer(AdjustmentRenderer renderer);

// The tonal filter of `fx` ("brightness(a) contrast(b) saturate(c)" with three
// decimals), or an empty string when brightness, contrast and saturation are 0.
QString tonalFilter(const LayerFx& fx);

// --- scratch surfaces -----------------------------------------------------------

inline constexpr size_t kTempPoolLimit = 8;

// A transparent w x h surface, taken from the pool when it holds one.
QImage getTempCanvas(EditorState& state, int w, int h);
// Returns a surface to the pool unless the pool already holds kTempPoolLimit.
void releaseTempCanvas(EditorState& state, QImage surface);

// --- redraw scheduling ----------------------------------------------------------

// Asks for one redraw of the document view on the next frame: however many
// calls come before that frame, the listener hears redrawRequested() once.
// The redraw listeners run on every call.
void composite(EditorState& state);
// The same for a change confined to the document rectangle `docDirty` (a
// brush stroke's latest segment): the view may draw just that part again.
// Requests of one frame add up; any whole composite() wins.
void composite(EditorState& state, const QRectF& docDirty);
// What the view must draw in the frame it is painting, and forgets it:
// nothing when the whole view is due (or nothing was asked), else the united
// document rectangles of the region requests.
std::optional<QRectF> takeRedrawRegion(EditorState& state);
// Drops the pending flag and asks for the redraw at once (render-scale
// changes, final renders).
void compositeNow(EditorState& state);
// The view calls this when it starts painting: later composite() calls ask
// for a new frame.
void beginFrame(EditorState& state);
// The view calls this when it has drawn the frame: the redraw listeners run
// once, in registration order, if any request came since the last frame.
void endFrame(EditorState& state);

// Listeners that follow the redraws (navigator, histogram, channel
// thumbnails...): they run at the end of the next frame after any number of
// composite() calls. Returns an id for removal.
int addRedrawListener(EditorState& state, std::function<void()> listener);
void removeRedrawListener(EditorState& state, int id);

// --- render scale and view size -------------------------------------------------

// max(2, min(4, ceil(zoom))).
double idealRenderScale(double zoom);
// The document size changed: render scale back to 2, the view surfaces
// follow (canvasSizeChanged), then updateTransform().
void updateCanvasSize(EditorState& state);
// Zoom or pan changed: tells the view, and when the ideal render scale
// differs from the current one, changes it 100 ms later (a newer change
// replaces a pending one) and redraws at once.
void updateTransform(EditorState& state);
// The render scale in effect (1 while unset).
double currentRenderScale(const EditorState& state);

// --- clipping masks ----------------------------------------------------------

// Clips the active layer to the layer below it, or releases it.
void toggleClippingMask(EditorState& state);

// --- reading the composite -----------------------------------------------------

// The composite's pixel at (round(x * s), round(y * s)) of a surface at
// render scale s, as non-premultiplied RGBA; transparent outside the document.
std::array<uint8_t, 4> readMainPixel(EditorState& state, double x, double y);
// The composite under a document rectangle (w, h rounded) at document
// resolution. At a render scale above 1.01 the rectangle is rendered at that
// scale and shrunk with high-quality smoothing, as the view shows it.
PixelBlock readMainArea(EditorState& state, double x, double y, double w, double h);

// --- mask overlay ---------------------------------------------------------------

// An image of the mask's size tinting hidden parts red: every pixel is
// (255, 0, 0) with alpha round((1 - g/255) * 100), g the mask's red channel.
QImage maskOverlayImage(const QImage& mask);

} // namespace vl
