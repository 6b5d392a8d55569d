// Merge down, flatten and copy merged.
#include "editor/core/layer_merge.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_ops.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>

namespace vl {

namespace {

// Room beyond a layer's surface that its picture can take: scale and
// rotation about the centre, the shadow's offset and blur, the outline, and
// a generous margin for style effects (glows, strokes). Document units.
QRectF pictureReach(const Layer& layer)
{
    const double w = layer.width(), h = layer.height();
    const double sc = std::isfinite(layer.fx.scale) ? std::abs(layer.fx.scale) / 100 : 1;
    const double th = std::isfinite(layer.fx.rotate) ? layer.fx.rotate * M_PI / 180 : 0;
    const double bw = w * sc * std::abs(std::cos(th)) + h * sc * std::abs(std::sin(th));
    const double bh = w * sc * std::abs(std::sin(th)) + h * sc * std::abs(std::cos(th));
    const QPointF centre(layer.x + w / 2, layer.y + h / 2);
    auto finiteOr0 = [](double v) { return std::isfinite(v) ? std::abs(v) : 0.0; };
    const double margin = finiteOr0(layer.fx.shadowX) + finiteOr0(layer.fx.shadowY)
        + 3 * finiteOr0(layer.fx.shadowBlur) + 2 * finiteOr0(layer.fx.outlineSize) + (layer.styles ? 512 : 0) + 4;
    return QRectF(centre.x() - bw / 2, centre.y() - bh / 2, bw, bh).adjusted(-margin, -margin, margin, margin);
}

// The smallest rectangle holding every pixel with alpha above 0; empty when
// there is none.
QRect opaqueBounds(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x])) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

void mergeDown(EditorState& state)
{
    state.closeMenus();
    const int idx = state.activeLayerIdx;
    if (idx < 0 || idx >= int(state.layers.size()))
        return;
    if (idx == int(state.layers.size()) - 1) {
        state.toast(QStringLiteral("No layer below"));
        return;
    }
    const Layer& upper = state.layers[size_t(idx)];
    Layer& lower = state.layers[size_t(idx + 1)];
    if (!std::isfinite(lower.x) || !std::isfinite(lower.y))
        return;

    // The merged picture is drawn by the compositor itself, on a scratch
    // stack of the upper layer as it shows (mask, effects, styles, opacity,
    // blend mode, clipping) over the lower layer's plain pixels. It covers
    // the lower surface and all the upper picture can reach, in the lower
    // layer's pixel grid.
    const QRect lowerRect(0, 0, lower.width(), lower.height());
    const QRect reach = pictureReach(upper).translated(-lower.x, -lower.y).toAlignedRect();
    const QRect area = lowerRect.united(reach & lowerRect.adjusted(-kMaxLayerSide, -kMaxLayerSide, kMaxLayerSide,
                                                                    kMaxLayerSide));
    QImage merged(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (merged.isNull()) {
        state.toast(QStringLiteral("Not enough memory to merge these layers"));
        return;
    }
    merged.fill(0);
    {
        EditorState scratch;
        scratch.docW = area.width();
        scratch.docH = area.height();
        Layer top = upper.snapshot();
        top.x = upper.x - lower.x - area.x();
        top.y = upper.y - lower.y - area.y();
        Layer base(QString(), 1, 1);
        base.canvas = lower.canvas;
        base.x = -area.x();
        base.y = -area.y();
        scratch.layers.push_back(std::move(top));
        scratch.layers.push_back(std::move(base));
        Context2D ctx(merged);
        drawLayers(scratch, ctx, false, 1.0);
    }

    // The surface grows to keep whatever shows beyond it, never beyond the
    // layer limit.
    QRect keep = opaqueBounds(merged).translated(area.topLeft()).united(lowerRect);
    keep = keep.intersected(QRect(keep.topLeft(), QSize(kMaxLayerSide, kMaxLayerSide)));
    const QRect inMerged = keep.translated(-area.topLeft());
    lower.canvas = inMerged == merged.rect() ? merged : merged.copy(inMerged);
    if (lower.mask && keep != lowerRect) {
        // New pixels outside the old mask show, as the upper layer showed them.
        QImage grown(keep.size(), QImage::Format_ARGB32_Premultiplied);
        grown.fill(0xffffffffu);
        QPainter p(&grown);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(-keep.x(), -keep.y(), *lower.mask);
        p.end();
        lower.mask = grown;
    }
    lower.x += keep.x();
    lower.y += keep.y();

    state.layers.erase(state.layers.begin() + idx);
    // The lower layer moved up into the removed one's index.
    state.editingMask = false;
    selectOnlyLayer(state, idx);
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    composite(state);
    pushHistory(state, QStringLiteral("Merge Down"));
}

void flattenImage(EditorState& state)
{
    state.closeMenus();
    Layer background = whiteBackground(state.docW, state.docH);
    {
        Context2D ctx = background.ctx();
        drawLayers(state, ctx, false, 1.0);
    }
    state.layers.clear();
    state.layers.push_back(std::move(background));
    state.editingMask = false;
    selectOnlyLayer(state, 0);
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    composite(state);
    pushHistory(state, QStringLiteral("Flatten Image"));
}

void copyMerged(EditorState& state, const std::optional<QRectF>& selectionBounds)
{
    state.closeMenus();
    if (!selectionBounds || selectionBounds->isEmpty()) {
        state.toast(QStringLiteral("No selection"));
        return;
    }
    const QRectF r = *selectionBounds;
    const PixelBlock block = readMainArea(state, r.x(), r.y(), r.width(), r.height());
    Layer merged(QStringLiteral("Merged Copy"), state.docW, state.docH);
    if (!block.isEmpty()) {
        writePixels(merged.canvas, block, int(std::lround(r.x())), int(std::lround(r.y())));
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QImage image(block.width, block.height, QImage::Format_ARGB32_Premultiplied);
            image.fill(0);
            writePixels(image, block, 0, 0);
            app->clipboard()->setImage(image);
        }
    }
    state.layers.insert(state.layers.begin(), std::move(merged));
    selectOnlyLayer(state, 0);
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    composite(state);
    pushHistory(state, QStringLiteral("Copy Merged"));
    state.toast(QStringLiteral("Merged visible into new layer"));
}

} // namespace vl
