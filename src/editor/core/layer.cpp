// Layer construction, identity, the Duplicate copy, history snapshots and
// surface resizing.
#include "editor/core/layer.h"

#include "editor/core/zero_surface.h"

#include <algorithm>
#include <atomic>

namespace vl {

namespace {

uint64_t nextLayerId()
{
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

} // namespace

QImage transparentSurface(int width, int height)
{
    // Untouched pages cost no memory: a new layer is paid for where it is
    // painted. A failed allocation gives a null image.
    return zeroSurface(clampLayerSide(width), clampLayerSide(height));
}

int clampLayerSide(int side)
{
    return std::clamp(side, 1, kMaxLayerSide);
}

Layer::Layer(const QString& name, int width, int height)
    : name(name)
    , canvas(transparentSurface(width, height))
    , m_id(nextLayerId())
{
    blankKey = canvas.cacheKey();
}

Layer Layer::clone() const
{
    Layer copy(name + QStringLiteral(" copy"), 1, 1);
    // QImage and QJsonObject copies share storage only until either side is
    // written, so these are independent copies as far as any caller sees.
    copy.canvas = canvas;
    copy.visible = visible;
    copy.opacity = opacity;
    copy.blendMode = blendMode;
    copy.x = x;
    copy.y = y;
    copy.fx = fx;
    copy.mask = mask;
    copy.textData = textData;
    return copy;
}

Layer Layer::snapshot() const
{
    Layer copy(*this);
    copy.maskCache = QImage();
    return copy;
}

Layer Layer::rebuilt() const
{
    Layer copy = snapshot();
    copy.m_id = nextLayerId();
    return copy;
}

Layer whiteBackground(int width, int height)
{
    Layer background(QStringLiteral("Background"), width, height);
    background.canvas.fill(0xffffffffu);
    return background;
}

std::vector<Layer> rebuiltLayers(const std::vector<Layer>& stored)
{
    std::vector<Layer> layers;
    layers.reserve(stored.size());
    for (const Layer& layer : stored)
        layers.push_back(layer.rebuilt());
    return layers;
}

void Layer::resize(int w, int h)
{
    canvas = transparentSurface(w, h);
    blankKey = canvas.cacheKey();
    maskCache = QImage();
}

} // namespace vl
