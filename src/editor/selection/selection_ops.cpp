// Selection commands and the clip helpers; see selection_ops.h.
#include "editor/selection/selection_ops.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_ops.h"
#include "editor/core/platform.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// The selection, or nothing after reporting `message`.
Selection* requireSelection(EditorState& state, const QString& message)
{
    // Callers return early on the null result; the message has already been shown.
    if (!state.selection) {
        state.toast(message);
        return nullptr;
    }
    // The pointer points into state.selection, so callers copy it into `next` before calling
    // setSelection replaces it.
    return &*state.selection;
}

// Replaces the selection by `s` (a changed copy of it).
void replaceWith(EditorState& state, Selection s)
{
    // Every command's change goes through setSelection instead of writing state.selection
    // directly.
    setSelection(state, std::move(s));
}

void fitBoxToPath(Selection& s)
{
    // The box becomes the vertices' bounding rectangle; e.g. vertices (2,3), (10,3), (6,9) give x
    // 2, y 3, w 8, h 6.
    const QRectF r = QPolygonF(QList<QPointF>(s.path.begin(), s.path.end())).boundingRect();
    s.x = r.x();
    s.y = r.y();
    s.w = r.width();
    s.h = r.height();
}

// Cap on smoothPolygon's output; each pass doubles the vertex count, so a pass that would pass
// this limit is not run.
constexpr size_t kMaxSmoothVertices = 16384;

} // namespace

void selectAll(EditorState& state)
{
    state.closeMenus();
    // Only width and height are set; every other field keeps Selection's defaults.
    Selection s;
    s.w = state.docW;
    s.h = state.docH;
    setSelection(state, s);
}

void clearSelection(EditorState& state)
{
    state.closeMenus();
    // setSelection is only called when there is a selection, so deselecting nothing changes
    // nothing.
    if (state.selection)
        setSelection(state, std::nullopt);
}

void invertSelection(EditorState& state)
{
    state.closeMenus();
    Selection* s = requireSelection(state, QStringLiteral("No selection to invert"));
    if (!s)
        return;
    Selection next = *s;
    next.inverted = !next.inverted;
    replaceWith(state, next);
    state.toast(QStringLiteral("Selection inverted"));
}

void growSelection(EditorState& state)
{
    state.closeMenus();
    Selection* s = requireSelection(state, QStringLiteral("No selection"));
    if (!s)
        return;
    Selection next = *s;
    // The origin moves out by kGrowStep but not below 0, then the size is capped at the room left
    // to the document edge; e.g. doc 100 wide, x 2, w 96 gives x 0 and w min(100, 106) = 100.
    next.x = std::max(0.0, next.x - kGrowStep);
    next.y = std::max(0.0, next.y - kGrowStep);
    next.w = std::min(state.docW - next.x, next.w + 2 * kGrowStep);
    next.h = std::min(state.docH - next.y, next.h + 2 * kGrowStep);
    replaceWith(state, next);
    state.toast(QStringLiteral("Selection grown"));
}

void shrinkSelection(EditorState& state)
{
    state.closeMenus();
    Selection* s = requireSelection(state, QStringLiteral("No selection"));
    if (!s)
        return;
    Selection next = *s;
    // Only width and height have a floor; e.g. w 8 becomes max(1, -2) = 1 while x still moves by
    // 5.
    next.x += kGrowStep;
    next.y += kGrowStep;
    next.w = std::max(1.0, next.w - 2 * kGrowStep);
    next.h = std::max(1.0, next.h - 2 * kGrowStep);
    replaceWith(state, next);
    state.toast(QStringLiteral("Selection shrunk"));
}

std::vector<QPointF> smoothPolygon(const std::vector<QPointF>& path, int passes)
{
    std::vector<QPointF> out = path;
    // Stops when the passes are done, fewer than three vertices remain, or doubling would exceed
    // kMaxSmoothVertices; e.g. 6000 vertices smooth once to 12000 and stop there, since 24000 >
    // 16384.
    for (int pass = 0; pass < passes && out.size() > 2 && out.size() * 2 <= kMaxSmoothVertices; ++pass) {
        std::vector<QPointF> next;
        next.reserve(out.size() * 2);
        for (size_t i = 0; i < out.size(); ++i) {
            const QPointF& a = out[i];
            // The modulo joins the last vertex to the first, treating the path as closed; edge
            // (0,0)→(4,0) yields (1,0) and (3,0).
            const QPointF& b = out[(i + 1) % out.size()];
            next.push_back(a * 0.75 + b * 0.25);
            next.push_back(a * 0.25 + b * 0.75);
        }
        out = std::move(next);
    }
    return out;
}

void smoothSelection(EditorState& state)
{
    state.closeMenus();
    Selection* s = requireSelection(state, QStringLiteral("No selection"));
    if (!s)
        return;
    // Only a lasso with more than two vertices changes; other selections still get the toast with
    // nothing altered.
    if (s->type == QLatin1String("lasso") && s->path.size() > 2) {
        Selection next = *s;
        next.path = smoothPolygon(next.path, 2);
        // The box is refitted because cutting the corners pulls the outline inward.
        fitBoxToPath(next);
        replaceWith(state, next);
    }
    state.toast(QStringLiteral("Selection smoothed"));
}

int doFeather(EditorState& state, const QString& radiusText)
{
    state.closeMenus();
    bool ok = false;
    // E.g. " 12 " gives 12; "abc", "", "0" or "-4" give 5; "250" gives 100.
    int r = radiusText.trimmed().toInt(&ok);
    if (!ok || r <= 0)
        r = 5;
    r = std::min(r, 100);
    // Without a selection the radius is still worked out and returned, but nothing is stored or
    // reported.
    if (state.selection) {
        Selection next = *state.selection;
        next.feather = r;
        replaceWith(state, next);
        state.toast(QStringLiteral("Selection feathered: %1px").arg(r));
    }
    return r;
}

// --- refine edge -------------------------------------------------------------

namespace {

// The active layer's pixels under the selection, as a document-sized image.
QImage selectedPixelsOfActiveLayer(EditorState& state)
{
    const Layer* layer = state.activeLayer();
    // At least 1 x 1 so an empty document still gives a valid image; the fill makes it
    // transparent.
    QImage out(std::max(1, state.docW), std::max(1, state.docH), QImage::Format_ARGB32_Premultiplied);
    out.fill(0);
    if (!layer)
        return out;
    {
        QPainter p(&out);
        // The layer is drawn at its offset, so `out` is in document coordinates and parts outside
        // the document fall away.
        p.drawImage(QPointF(layer->x, layer->y), layer->canvas);
    }
    const QImage& cov = selectionCoverage(state, out.size());
    QImage none(out.size(), QImage::Format_ARGB32_Premultiplied);
    none.fill(0);
    // Blending from the transparent `none` towards the layer pixels by coverage leaves unselected
    // pixels transparent and feathered edges partial.
    restrictToCoverage(out, none, cov);
    return out;
}

void maskActiveLayerWithSelection(EditorState& state)
{
    Layer* layer = state.activeLayer();
    if (!layer)
        return;
    // Document-sized, in layer coordinates, as addLayerMask makes it.
    const QImage& cov = selectionCoverage(state, QSize(state.docW, state.docH), QPointF(-layer->x, -layer->y));
    // Without an existing mask the start is all white (everything shown), so the coverage alone
    // decides the result.
    QImage mask = layer->mask ? *layer->mask : QImage();
    if (mask.isNull()) {
        mask = QImage(state.docW, state.docH, QImage::Format_ARGB32_Premultiplied);
        mask.fill(0xffffffffu);
    }
    // Only the overlap of mask and coverage is blended; rows of the mask below the coverage are
    // made black (hidden) afterwards.
    const int w = std::min(mask.width(), cov.width()), h = std::min(mask.height(), cov.height());
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(mask.scanLine(y));
        const uchar* c = cov.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // The grey level shows what stays; an existing mask is narrowed.
            const int g = (qRed(row[x]) * int(c[x]) + 127) / 255;
            row[x] = qRgba(g, g, g, 255);
        }
    }
    for (int y = h; y < mask.height(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(mask.scanLine(y)), mask.width(), qRgba(0, 0, 0, 255));
    layer->mask = std::move(mask);
    // Emptied so no copy derived from the old mask remains.
    layer->maskCache = QImage();
    state.notify().layersChanged();
    composite(state);
    // History is pushed after compositing, so the recorded step includes the new mask.
    pushHistory(state, QStringLiteral("Add Mask"));
}

} // namespace

void applyRefineEdge(EditorState& state, const RefineEdgeSettings& settings)
{
    state.closeMenus();
    if (!state.selection)
        return;
    Selection next = *state.selection;
    // E.g. contractExpand 3 turns box (10,10,50,40) into (7,7,56,46); -3 turns it into
    // (13,13,44,34), before clamping to the document.
    const int c = std::clamp(settings.contractExpand, -20, 20);
    if (c != 0) {
        next.x -= c;
        next.y -= c;
        next.w += 2 * c;
        next.h += 2 * c;
        next.x = std::max(0.0, next.x);
        next.y = std::max(0.0, next.y);
        // Width is capped at the room right of x and at docW, and held at least 1 even when docW
        // is 0; height works the same way.
        next.w = std::clamp(std::min(state.docW - next.x, next.w), 1.0, std::max(1.0, double(state.docW)));
        next.h = std::clamp(std::min(state.docH - next.y, next.h), 1.0, std::max(1.0, double(state.docH)));
    }
    const int smooth = std::clamp(settings.smooth, 0, 20);
    if (next.type == QLatin1String("lasso") && next.path.size() > 2 && smooth > 0)
        next.path = smoothPolygon(next.path, (smooth + 3) / 4);
    next.feather = std::clamp(settings.feather, 0, 50);
    // The refined selection is stored before the output step, so the mask and the new layer use
    // its coverage, feather included.
    replaceWith(state, next);
    switch (settings.output) {
    case RefineOutput::Selection:
        break;
    case RefineOutput::LayerMask:
        maskActiveLayerWithSelection(state);
        break;
    case RefineOutput::NewLayer:
        addLayer(state, QStringLiteral("Refined Selection"), selectedPixelsOfActiveLayer(state));
        break;
    }
    state.toast(QStringLiteral("Selection refined"));
}

// --- colour range --------------------------------------------------------------

QImage colorRangePreview(const PixelBlock& composite, Rgb target, int fuzziness)
{
    if (composite.isEmpty())
        return {};
    const int w = kColorRangePreviewWidth;
    // Height keeps the aspect ratio: a 1000 x 500 document gives 200 x 100 with s = 0.2, so
    // preview pixel px samples document column floor(px / 0.2) = 5 px.
    const int h = std::max(1, int(std::lround(composite.height * double(w) / composite.width)));
    const double s = double(w) / composite.width;
    QImage out(w, h, QImage::Format_RGB32);
    for (int py = 0; py < h; ++py) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(py));
        // The clamp keeps a sample from landing past the last row when h was rounded up.
        const int sy = std::min(composite.height - 1, int(std::floor(py / s)));
        for (int px = 0; px < w; ++px) {
            const int sx = std::min(composite.width - 1, int(std::floor(px / s)));
            row[px] = colorRangeMatches(composite.at(sx, sy), target, fuzziness) ? 0xffffffffu : 0xff000000u;
        }
    }
    return out;
}

PixelBlock documentComposite(EditorState& state)
{
    return readMainArea(state, 0, 0, state.docW, state.docH);
}

void applyColorRange(EditorState& state, std::optional<Rgb> target, int fuzziness)
{
    state.closeMenus();
    if (!target)
        return;
    const PixelBlock doc = documentComposite(state);
    // Bounds start inverted (minimum at the size, maximum at -1) so the first match sets them; x1
    // still -1 afterwards means nothing matched.
    int x0 = doc.width, y0 = doc.height, x1 = -1, y1 = -1;
    for (int y = 0; y < doc.height; ++y)
        for (int x = 0; x < doc.width; ++x)
            if (colorRangeMatches(doc.at(x, y), *target, fuzziness)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 >= 0) {
        Selection s;
        s.x = x0;
        s.y = y0;
        // Bounds are inclusive, hence the +1: matches in columns 4..9 give w 6.
        s.w = x1 - x0 + 1;
        s.h = y1 - y0 + 1;
        setSelection(state, s);
    }
    // Reported even when nothing matched and the selection was left alone.
    state.toast(QStringLiteral("Color range selected"));
}

// --- saved selections -----------------------------------------------------------

void saveSelectionAsChannel(EditorState& state)
{
    state.closeMenus();
    // Also returns silently when there is no platform to prompt with.
    if (!requireSelection(state, QStringLiteral("Make a selection first")) || !state.platform)
        return;
    const std::optional<QString> name = state.platform->prompt(
        QStringLiteral("Selection name:"), QStringLiteral("Selection %1").arg(state.savedSelections.size() + 1));
    if (!name || name->trimmed().isEmpty())
        return;
    // The name is stored as typed, untrimmed; only a cancelled or all-whitespace answer is
    // refused.
    state.savedSelections.push_back({*name, *state.selection});
    state.notify().savedSelectionsChanged();
    state.toast(QStringLiteral("Selection saved: ") + *name);
}

void loadSelectionFromChannel(EditorState& state, int index)
{
    state.closeMenus();
    if (state.savedSelections.empty()) {
        state.toast(QStringLiteral("No saved selections"));
        return;
    }
    // Any out-of-range index, including the default -1, loads the newest entry.
    if (index < 0 || index >= int(state.savedSelections.size()))
        index = int(state.savedSelections.size()) - 1;
    const SavedSelection& entry = state.savedSelections[size_t(index)];
    const QString name = entry.name;
    setSelection(state, entry.selection);
    state.toast(QStringLiteral("Loaded: ") + name);
}

// --- clip users ---------------------------------------------------------------------

QImage layerCoverage(EditorState& state, const Layer& layer)
{
    // A layer at a non-finite position gets a null image, which callers treat as no restriction.
    if (!state.selection || !std::isfinite(layer.x) || !std::isfinite(layer.y))
        return {};
    return selectionCoverage(state, layer.canvas.size(), QPointF(-layer.x, -layer.y));
}

void keepWithinSelection(EditorState& state, Layer& layer, const QImage& before, QRect area)
{
    const QImage cov = layerCoverage(state, layer);
    // No restriction without a selection, or when `before` differs in size from the canvas.
    if (cov.isNull() || before.size() != layer.canvas.size())
        return;
    restrictToCoverage(layer.canvas, before, cov, area.isEmpty() ? layer.canvas.rect() : area);
}

void deleteSelectedPixels(EditorState& state)
{
    Layer* layer = state.activeLayer();
    if (!state.selection || !layer || layer->isGroup)
        return;
    if (layer->locked) {
        state.toast(QStringLiteral("Layer is locked"));
        return;
    }
    const bool onMask = state.editingMask && layer->mask;
    // A reference, so the assignment further down replaces the mask or the canvas in place.
    QImage& target = onMask ? *layer->mask : layer->canvas;
    const QImage cov =
        selectionCoverage(state, target.size(), QPointF(-layer->x, -layer->y));
    const QImage before = target;
    QImage cleared(target.size(), QImage::Format_ARGB32_Premultiplied);
    // A mask hides where it is black; pixels go transparent.
    cleared.fill(onMask ? 0xff000000u : 0u);
    restrictToCoverage(cleared, before, cov);
    target = std::move(cleared);
    if (onMask)
        layer->maskCache = QImage();
    composite(state);
    pushHistory(state, QStringLiteral("Delete Selection"));
}

bool moveSelectionWithLayer(EditorState& state, double dx, double dy)
{
    // False for no selection, a move of at most half a pixel on both axes, or a non-finite delta;
    // e.g. (0.4, -0.3) is ignored while (0.6, 0) moves.
    if (!state.selection || !(std::abs(dx) > 0.5 || std::abs(dy) > 0.5) || !std::isfinite(dx) || !std::isfinite(dy))
        return false;
    Selection next = *state.selection;
    next.x += dx;
    next.y += dy;
    for (QPointF& p : next.path)
        p += QPointF(dx, dy);
    setSelection(state, next);
    return true;
}

} // namespace vl
