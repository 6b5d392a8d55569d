// One entry of the layer stack: its pixels, placement, display properties,
// mask, simple effects, and the records that later features attach.
#pragma once

#include "editor/core/canvas/context2d.h"
#include "editor/core/size_limits.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vl {

struct SurfaceTiles;

// A side clamped to 1..kMaxLayerSide, so a zero, negative or absurd size from
// a file or a dialog gives a usable surface instead of a crash.
int clampLayerSide(int side);

// A transparent premultiplied ARGB32 surface, sides clamped as above.
QImage transparentSurface(int width, int height);

// Simple per-layer effects, edited in the layer effects panel.
struct LayerFx {
    double scale = 100;     // percent, about the centre of the layer's surface
    double rotate = 0;      // degrees clockwise
    double brightness = 0;  // brightness(1 + b/100)
    double contrast = 0;    // contrast(1 + c/50)
    double saturation = 0;  // saturate(1 + s/100)
    double shadowBlur = 0;
    double shadowOpacity = 0; // percent
    double shadowX = 0;
    double shadowY = 4;
    QString shadowColor = QStringLiteral("#000000");
    double outlineSize = 0;
    QString outlineColor = QStringLiteral("#ffffff");
    // Carried with the layer (copied, kept in history and project files);
    // no drawing reads them.
    QString colorTint = QStringLiteral("#ff8844");
    double colorTintStrength = 0;
    double edgeSoftness = 0;
    double defringe = 0;
    double innerGlow = 0;
    QString innerGlowColor = QStringLiteral("#000000");

    bool operator==(const LayerFx&) const = default;
};

// What the compositing engine keeps between redraws of one layer, with the
// version stamps (QImage::cacheKey, which changes on every write access) of
// what each piece was built from. Copies of a layer start without it.
struct LayerRenderCache {
    LayerRenderCache() = default;
    LayerRenderCache(const LayerRenderCache&) {}
    LayerRenderCache& operator=(const LayerRenderCache&)
    {
        clear();
        return *this;
    }
    LayerRenderCache(LayerRenderCache&&) = default;
    LayerRenderCache& operator=(LayerRenderCache&&) = default;

    void clear() { *this = LayerRenderCache(LayerRenderCache::Empty{}); }

    // The mask cache (Layer::maskCache) was built from these.
    qint64 maskSourceKey = 0;
    qint64 maskKey = 0;

    // The layer's effects as last drawn: the placed (transformed or cropped)
    // source, its outline silhouette, the outline resampled into device
    // space, and the blurred shadow.
    struct Effects {
        bool valid = false;
        qint64 sourceKey = 0;
        LayerFx fx;
        double resolution = 0;
        bool fast = false;
        QRectF needed;
        QTransform targetTransform;
        QPointF layerPos;
        QImage placed; // null when it is the source itself
        bool placedIsSource = false;
        QRectF placedRect;
        QImage outline;
        QImage outlineDevice;
        QRect outlineDeviceRect;
        QImage shadow;
        QRectF shadowRect;
    } effects;

    // The layer clipped to the layer below it as last drawn, over `area`
    // (document pixels): kept while both layers and their places stay, and
    // reused while the area covers what a target needs.
    struct Clipped {
        qint64 layerKey = 0;
        qint64 baseKey = 0;
        QPointF layerPos;
        QPointF basePos;
        int grid = 0;
        QRect area;
        QImage image;
    } clipped;

private:
    struct Empty {};
    explicit LayerRenderCache(Empty) {}
};

class Layer {
public:
    // A transparent surface of width x height, clamped to 1..kMaxLayerSide.
    Layer(const QString& name, int width, int height);

    // Every layer gets an identity that survives reordering (not undo: a
    // restored layer is a new layer).
    uint64_t id() const { return m_id; }

    QString name;
    QImage canvas; // premultiplied ARGB32, transparent at construction
    bool visible = true;
    double opacity = 1;
    QString blendMode = QStringLiteral("source-over");
    bool locked = false;
    double x = 0;
    double y = 0;
    std::optional<QImage> mask; // layer coordinates; grey level x alpha = coverage
    bool isGroup = false;
    LayerFx fx;

    // Optional records of later features; absent unless the feature set them.
    std::optional<QJsonObject> textData;
    std::optional<double> effectPad;  // _effectPad
    std::optional<double> extraTop;   // _extraTop
    bool clippedTo = false;
    std::optional<QJsonObject> styles;
    bool isAdjustment = false;
    QString adjType;
    std::optional<QJsonObject> adjParams;
    std::optional<QJsonArray> ndFilters;
    std::optional<QImage> ndOriginal;    // _ndOriginal
    bool isSmartObject = false;
    std::optional<QImage> smartOriginal; // _smartOriginal
    std::optional<QString> linkGroup;    // _linkGroup

    // The canvas's version (QImage::cacheKey) while it is still the
    // transparent surface it was made as: isBlank() holds until the first
    // write, and such a layer is skipped when drawing and stored as nothing.
    qint64 blankKey = 0;
    bool isBlank() const { return blankKey != 0 && canvas.cacheKey() == blankKey; }

    // The history's tiles of the canvas at its version historyTilesKey: when
    // the key still matches, the canvas holds exactly these pixels, so the
    // next step shares them without looking, and an undo rewrites only the
    // tiles that differ.
    std::shared_ptr<const SurfaceTiles> historyTiles;
    qint64 historyTilesKey = 0;
    // The canvas as the last step kept it whole (it had been replaced),
    // shared with that entry; null when the step kept tiles.
    QImage historyWhole;

    // Owned by the compositing engine; never copied.
    QImage maskCache;
    LayerRenderCache renderCache;

    int width() const { return canvas.width(); }
    int height() const { return canvas.height(); }

    // A drawing context over the layer's pixels.
    Context2D ctx() { return Context2D(canvas); }

    // The copy of the layers panel's Duplicate: named "<name> copy", pixels,
    // visibility, opacity, blend mode, position, fx, mask and text data;
    // nothing else.
    Layer clone() const;

    // A complete copy of everything but the mask cache, for history entries
    // and tab snapshots; it keeps the identity. Pixels are shared until
    // written (every write detaches: QImage::bits(), Context2D).
    Layer snapshot() const;

    // A new layer made from a stored snapshot: the same fields and pixels
    // under a new identity (restoring history or a tab makes new layers).
    Layer rebuilt() const;

    // Replaces the surface by a transparent one of w x h (clamped).
    void resize(int w, int h);

private:
    uint64_t m_id;
};

// The opaque white "Background" layer a new document starts with.
Layer whiteBackground(int width, int height);

// New layers made from stored snapshots (a history entry, a tab), in order.
std::vector<Layer> rebuiltLayers(const std::vector<Layer>& stored);

} // namespace vl
