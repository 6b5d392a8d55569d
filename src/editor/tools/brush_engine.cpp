// drawBrush and the stroke lifecycle: buffer, backup, merge, history.
#include "editor/tools/brush_engine.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/color_hex.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_queries.h"
#include "editor/core/surface_changes.h"
#include "editor/core/zero_surface.h"
#include "editor/tools/paint_layer.h"
#include "editor/tools/pixel_art.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vl {

namespace {

// Soft dabs sit 8 % of the size apart.
constexpr double kSoftSpacing = 0.08;
// A segment of absurd length (a pointer event far off the view) must not
// stall the editor with millions of dabs.
constexpr double kMaxSoftSteps = 1 << 16;

bool finite(double v) { return std::isfinite(v); }

QRect touched(const Context2D& ctx, QRectF bounds)
{
    const QRect device = ctx.getTransform().mapRect(bounds).toAlignedRect().adjusted(-1, -1, 1, 1);
    return device & QRect(0, 0, ctx.width(), ctx.height());
}

QString toolId(PaintTool tool)
{
    switch (tool) {
    case PaintTool::Eraser: return QStringLiteral("eraser");
    case PaintTool::Pencil: return QStringLiteral("pencil");
    case PaintTool::Brush: break;
    }
    return QStringLiteral("brush");
}

QImage* targetSurface(EditorState& state, Layer& layer)
{
    if (!state.strokeOnMask)
        return &layer.canvas;
    return layer.mask ? &*layer.mask : nullptr;
}

double strokeHardness(const EditorState& state, const BrushSettings& settings)
{
    return state.strokeTool == QLatin1String("pencil") ? 1.0 : settings.hardness;
}

bool integral(double v) { return v == std::floor(v); }

// Restores `area` of the target (target coordinates) from the backup and
// draws the buffer over it there.
constexpr int kBackupTile = 64;

// The stroke's buffer cleared where it was painted, and its backup, kept
// for the next stroke; a backup that shares the target's pixels is dropped.
void keepForNextStroke(EditorState& state)
{
    QImage& buf = state.strokeBuf;
    const QRect painted = state.strokeBufArea.adjusted(-2, -2, 2, 2) & buf.rect();
    if (!buf.isNull() && !painted.isEmpty()) {
        const qint64 before = buf.cacheKey();
        uchar* bits = buf.bits();
        for (int y = painted.top(); y <= painted.bottom(); ++y)
            std::memset(bits + qsizetype(y) * buf.bytesPerLine() + qsizetype(painted.x()) * 4, 0,
                        size_t(painted.width()) * 4);
        noteSurfaceWrite(buf, before, painted);
    }
    state.strokeSpareBuf = std::move(buf);
    buf = QImage();
    if (!state.strokeBackupTiles.empty())
        state.strokeSpareBackup = std::move(state.strokeBackup);
    state.strokeBackup = QImage();
    state.strokeBackupTiles.clear();
    state.strokeBufArea = QRect();
}

// Copies the tiles of the target under `area` the backup does not hold yet.
void ensureBackup(EditorState& state, const QImage& target, const QRect& area)
{
    QImage& backup = state.strokeBackup;
    const int columns = (backup.width() + kBackupTile - 1) / kBackupTile;
    std::vector<uint8_t>& held = state.strokeBackupTiles;
    if (held.empty())
        return; // the backup is a whole copy
    for (int ty = area.top() / kBackupTile; ty <= area.bottom() / kBackupTile; ++ty) {
        for (int tx = area.left() / kBackupTile; tx <= area.right() / kBackupTile; ++tx) {
            uint8_t& flag = held[size_t(ty) * size_t(columns) + size_t(tx)];
            if (flag)
                continue;
            flag = 1;
            const QRect tile = QRect(tx * kBackupTile, ty * kBackupTile, kBackupTile, kBackupTile) & backup.rect();
            for (int y = tile.top(); y <= tile.bottom(); ++y)
                std::memcpy(backup.scanLine(y) + size_t(tile.x()) * 4, target.constScanLine(y) + size_t(tile.x()) * 4,
                            size_t(tile.width()) * 4);
        }
    }
}

void mergeArea(EditorState& state, Layer& layer, QRect area)
{
    QImage* target = targetSurface(state, layer);
    const QImage& backup = state.strokeBackup;
    if (!target || target->size() != backup.size() || target->format() != backup.format()
        || !finite(layer.x) || !finite(layer.y))
        return;
    area &= target->rect();
    if (area.isEmpty())
        return;
    ensureBackup(state, *target, area);
    const qint64 versionBefore = target->cacheKey();
    const size_t offset = size_t(area.x()) * 4;
    const size_t rowBytes = size_t(area.width()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memcpy(target->scanLine(y) + offset, backup.constScanLine(y) + offset, rowBytes);

    {
        Context2D ctx(*target);
        ctx.beginPath();
        ctx.rect(area.x(), area.y(), area.width(), area.height());
        ctx.clip();
        ctx.setGlobalAlpha(state.strokeOpacity);
        if (state.strokeErase)
            ctx.setGlobalCompositeOperation(QStringLiteral("destination-out"));
        ctx.drawImage(state.strokeBuf, -layer.x, -layer.y);
    }
    // Paint lands only inside the selection, softly where it is feathered.
    if (state.selection)
        restrictToCoverage(*target, backup, selectionCoverage(state, target->size(), QPointF(-layer.x, -layer.y)),
                           area);
    noteSurfaceWrite(*target, versionBefore, area);
}

// Merges the part of the buffer a dab changed and asks the view to redraw
// just that part of the document.
void showSegment(EditorState& state, const QRect& docDirty)
{
    state.strokeBufArea |= docDirty;
    Layer* layer = strokeLayer(state);
    if (!layer || docDirty.isEmpty())
        return;
    mergeStrokePreview(state, docDirty);
    // A scaled or rotated layer shows its pixels elsewhere in the document.
    if (layer->fx.scale != 100 || layer->fx.rotate != 0) {
        composite(state);
        return;
    }
    QRectF region(docDirty);
    if (!integral(layer->x) || !integral(layer->y))
        region.adjust(-1, -1, 1, 1);
    composite(state, region & QRectF(0, 0, state.docW, state.docH));
}

QRect drawSmooth(EditorState& state, Context2D& ctx, double x0, double y0, double x1, double y1, double size,
                 double opacity, double hardness, const QString& color, bool erase)
{
    double p = state.lastPressure;
    if (!(p > 0) || !finite(p))
        p = 1;
    p = std::min(p, 1.0);
    size *= 0.3 + 0.7 * p;
    opacity = std::clamp(opacity * p, 0.0, 1.0);
    hardness = std::clamp(hardness, 0.0, 1.0);
    const double r = size / 2;
    if (!(r > 0) || !finite(r))
        return {};
    const QString paint = erase ? QStringLiteral("#000000") : color;

    ctx.save();
    ctx.setGlobalCompositeOperation(erase ? QStringLiteral("destination-out") : QStringLiteral("source-over"));
    if (hardness >= 0.5) {
        // One round-capped line per event: no dabs, no spacing.
        ctx.setGlobalAlpha(opacity);
        ctx.beginPath();
        if (std::abs(x1 - x0) < 0.5 && std::abs(y1 - y0) < 0.5) {
            ctx.setFillStyle(paint);
            ctx.arc(x0, y0, r, 0, 2 * std::numbers::pi);
            ctx.fill();
        } else {
            ctx.setStrokeStyle(paint);
            ctx.setLineWidth(size);
            ctx.setLineCap(QStringLiteral("round"));
            ctx.setLineJoin(QStringLiteral("round"));
            ctx.moveTo(x0, y0);
            ctx.lineTo(x1, y1);
            ctx.stroke();
        }
    } else {
        const double dx = x1 - x0, dy = y1 - y0;
        const double spacing = std::max(1.0, kSoftSpacing * size);
        const int steps = int(std::clamp(std::ceil(std::hypot(dx, dy) / spacing), 1.0, kMaxSoftSteps));
        // Overlapping dabs add up; thinning each keeps the stroke's density
        // close to the opacity whatever the size.
        const double dabAlpha = opacity * std::min(1.0, spacing / (0.3 * size));
        const Rgb rgb = hexToRgb(paint);
        QColor inner(rgb.r, rgb.g, rgb.b);
        inner.setAlphaF(float(dabAlpha));
        const QColor outer(rgb.r, rgb.g, rgb.b, 0);
        ctx.setGlobalAlpha(1);
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            const double cx = x0 + t * dx, cy = y0 + t * dy;
            CanvasGradient gradient = Context2D::createRadialGradient(cx, cy, r * hardness, cx, cy, r);
            gradient.addColorStop(0, inner);
            gradient.addColorStop(1, outer);
            ctx.setFillStyle(gradient);
            ctx.beginPath();
            ctx.arc(cx, cy, r, 0, 2 * std::numbers::pi);
            ctx.fill();
        }
    }
    ctx.restore();
    const QRectF span(QPointF(std::min(x0, x1), std::min(y0, y1)), QPointF(std::max(x0, x1), std::max(y0, y1)));
    return touched(ctx, span.adjusted(-r, -r, r, r));
}

} // namespace

QRect drawBrush(EditorState& state, Context2D& ctx, double x0, double y0, double x1, double y1, double size,
                double opacity, double hardness, const QString& color, bool erase)
{
    if (const Layer* active = state.activeLayer(); active && active->locked)
        return {};
    if (!finite(x0) || !finite(y0) || !finite(x1) || !finite(y1) || !finite(size) || !finite(opacity)
        || !finite(hardness))
        return {};
    if (state.pixelArtMode)
        return drawPixelSegment(state, ctx, x0, y0, x1, y1, size, color, erase);
    return drawSmooth(state, ctx, x0, y0, x1, y1, size, opacity, hardness, color, erase);
}

Layer* strokeLayer(EditorState& state)
{
    if (!state.strokeActive)
        return nullptr;
    auto it = std::find_if(state.layers.begin(), state.layers.end(),
                           [&](const Layer& layer) { return layer.id() == state.strokeLayerId; });
    return it == state.layers.end() ? nullptr : &*it;
}

QString strokeLabel(PaintTool tool)
{
    switch (tool) {
    case PaintTool::Eraser: return QStringLiteral("Erase");
    case PaintTool::Pencil: return QStringLiteral("Pencil");
    case PaintTool::Brush: break;
    }
    return QStringLiteral("Brush");
}

void strokeStart(EditorState& state, PaintTool tool, QPointF at, const BrushSettings& settings)
{
    // A press whose release never came: the earlier stroke is finished first.
    if (state.strokeActive)
        strokeEnd(state);
    const bool eraser = tool == PaintTool::Eraser;
    Layer* layer = eraser ? state.activeLayer() : ensurePaintLayer(state);
    if (!layer)
        return;
    // A locked layer takes no paint: no stroke starts, so none is recorded.
    if (layer->locked) {
        state.toast(QStringLiteral("Layer is locked"));
        return;
    }
    if (eraser && !state.eraserTipShown && !isPaintLayerName(*layer) && holdsImageContent(*layer)) {
        state.toast(QStringLiteral("Tip: Eraser removes pixels from this layer. Use Undo if needed."));
        state.eraserTipShown = true;
    }

    const bool onMask = state.editingMask && layer->mask.has_value();
    const bool background = isBackgroundLayer(state, state.activeLayerIdx);
    QString color;
    if (onMask)
        color = eraser ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
    else
        color = eraser && background ? state.bgColor : state.fgColor;

    QImage& target = onMask ? *layer->mask : layer->canvas;
    if (target.format() != QImage::Format_ARGB32_Premultiplied)
        target = target.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    state.strokeActive = true;
    state.strokeTool = toolId(tool);
    // Zero pages: the buffer costs memory and page faults only where dabs
    // land, however large the document. The previous stroke's buffer,
    // cleared where it was painted, is taken again.
    const QSize docSize(std::max(state.docW, 1), std::max(state.docH, 1));
    if (state.strokeSpareBuf.size() == docSize)
        state.strokeBuf = std::move(state.strokeSpareBuf);
    else
        state.strokeBuf = zeroSurface(docSize.width(), docSize.height());
    state.strokeSpareBuf = QImage();
    if (state.strokeBuf.isNull())
        state.strokeBuf = getTempCanvas(state, state.docW, state.docH);
    state.strokeBufArea = QRect();
    state.strokeOpacity = std::clamp(settings.opacity, 0.0, 1.0);
    // A mask and the background layer are painted on (black, the background
    // colour), never made transparent.
    state.strokeErase = eraser && !onMask && !background;
    state.strokeColor = color;
    state.strokeLayerId = layer->id();
    state.strokeOnMask = onMask;
    // The target as it was, copied tile by tile where the stroke reaches, so
    // the press and the stroke cost what the stroke covers.
    // Tiles are copied into it before they are read, so a kept backup
    // needs no clearing.
    if (state.strokeSpareBackup.size() == target.size() && state.strokeSpareBackup.format() == target.format())
        state.strokeBackup = std::move(state.strokeSpareBackup);
    else
        state.strokeBackup = zeroSurface(target.width(), target.height(), target.format());
    state.strokeSpareBackup = QImage();
    if (state.strokeBackup.isNull()) {
        state.strokeBackup = target; // shared; the first write copies it whole
        state.strokeBackupTiles.clear();
    } else {
        state.strokeBackupTiles.assign(size_t((target.width() + kBackupTile - 1) / kBackupTile)
                                           * size_t((target.height() + kBackupTile - 1) / kBackupTile),
                                       0);
    }
    state.ppStrokePoints.clear();

    Context2D ctx(state.strokeBuf);
    const QRect dirty = drawBrush(state, ctx, at.x(), at.y(), at.x(), at.y(), settings.size, 1.0,
                                  strokeHardness(state, settings), color, false);
    showSegment(state, dirty);
}

void strokeSegment(EditorState& state, QPointF from, QPointF to, const BrushSettings& settings)
{
    if (!state.strokeActive)
        return;
    Context2D ctx(state.strokeBuf);
    const QRect dirty = drawBrush(state, ctx, from.x(), from.y(), to.x(), to.y(), settings.size, 1.0,
                                  strokeHardness(state, settings), state.strokeColor, false);
    showSegment(state, dirty);
}

void strokeEnd(EditorState& state)
{
    if (!state.strokeActive)
        return;
    const bool layerAlive = strokeLayer(state) != nullptr;
    const PaintTool tool = state.strokeTool == QLatin1String("eraser") ? PaintTool::Eraser
        : state.strokeTool == QLatin1String("pencil")                    ? PaintTool::Pencil
                                                                         : PaintTool::Brush;
    const QString label = strokeLabel(tool);
    state.strokeActive = false;
    state.strokeTool.clear();
    keepForNextStroke(state);
    state.strokeOpacity = 1;
    state.strokeErase = false;
    state.strokeColor.clear();
    state.strokeLayerId = 0;
    state.strokeOnMask = false;
    state.ppStrokePoints.clear();
    // The layer is gone when the stack was replaced mid-stroke (undo):
    // there is nothing of this stroke to record.
    if (layerAlive)
        pushHistory(state, label);
}

void mergeStrokePreview(EditorState& state)
{
    Layer* layer = strokeLayer(state);
    if (!layer)
        return;
    if (QImage* target = targetSurface(state, *layer))
        mergeArea(state, *layer, target->rect());
}

void mergeStrokePreview(EditorState& state, const QRect& docDirty)
{
    Layer* layer = strokeLayer(state);
    if (!layer || docDirty.isEmpty() || !finite(layer->x) || !finite(layer->y))
        return;
    QRect area = QRectF(docDirty).translated(-layer->x, -layer->y).toAlignedRect();
    // Drawn at a fractional offset, each target pixel blends two buffer
    // pixels on each axis.
    if (!integral(layer->x) || !integral(layer->y))
        area.adjust(-1, -1, 1, 1);
    mergeArea(state, *layer, area);
}

} // namespace vl
