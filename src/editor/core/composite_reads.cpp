// Reads of the composite as the view shows it, and the mask overlay image.
// The view draws only what is visible, so there is no document-sized main
// surface to read from: each read draws the stack for just its rectangle, at
// the render scale, exactly as that part of the main surface would hold it.
#include "editor/core/compositor.h"

#include <cmath>

namespace vl {

namespace {

constexpr double kMaxReadPixels = double(1 << 28);

// A w x h target showing the main surface at render scale `s` from device
// pixel (originX, originY); pixels beyond the main surface stay transparent.
QImage renderMainRegion(EditorState& state, double s, int originX, int originY, int w, int h)
{
    QImage region(w, h, QImage::Format_ARGB32_Premultiplied);
    region.fill(0);
    const QRect main(0, 0, int(std::lround(state.docW * s)), int(std::lround(state.docH * s)));
    const QRect visible = main.translated(-originX, -originY) & region.rect();
    if (visible.isEmpty())
        return region;
    {
        Context2D c(region);
        c.setImageSmoothingEnabled(true);
        c.setImageSmoothingQuality(QStringLiteral("high"));
        c.setTransform(s, 0, 0, s, -originX, -originY);
        drawLayers(state, c, false, s);
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(region.scanLine(y));
        if (y < visible.top() || y > visible.bottom()) {
            std::fill_n(row, w, 0u);
            continue;
        }
        std::fill_n(row, visible.left(), 0u);
        std::fill(row + visible.right() + 1, row + w, 0u);
    }
    return region;
}

} // namespace

std::array<uint8_t, 4> readMainPixel(EditorState& state, double x, double y)
{
    const double s = currentRenderScale(state);
    const double px = std::round(x * s), py = std::round(y * s);
    if (!std::isfinite(px) || !std::isfinite(py) || std::abs(px) > 1e9 || std::abs(py) > 1e9)
        return {0, 0, 0, 0};
    const QImage pixel = renderMainRegion(state, s, int(px), int(py), 1, 1);
    const PixelBlock block = readPixels(pixel, 0, 0, 1, 1);
    return {block.data[0], block.data[1], block.data[2], block.data[3]};
}

PixelBlock readMainArea(EditorState& state, double x, double y, double w, double h)
{
    const double rw = std::round(w), rh = std::round(h);
    const double rx = std::round(x), ry = std::round(y);
    for (double v : {rw, rh, rx, ry})
        if (!std::isfinite(v) || std::abs(v) > 1e6)
            return {};
    if (rw <= 0 || rh <= 0)
        return {};
    const int iw = int(rw), ih = int(rh);
    const double s = currentRenderScale(state);
    // Larger reads than any document the editor can hold are refused rather
    // than allocated.
    if (rw * rh * std::max(1.0, s * s) > kMaxReadPixels)
        return {};
    if (s <= 1.01)
        return readPixels(renderMainRegion(state, s, int(rx), int(ry), iw, ih), 0, 0, iw, ih);

    const QImage big = renderMainRegion(state, s, int(std::lround(x * s)), int(std::lround(y * s)),
                                        int(std::ceil(rw * s)), int(std::ceil(rh * s)));
    QImage small(iw, ih, QImage::Format_ARGB32_Premultiplied);
    small.fill(0);
    {
        Context2D c(small);
        c.setImageSmoothingEnabled(true);
        c.setImageSmoothingQuality(QStringLiteral("high"));
        c.drawImage(big, 0, 0, iw, ih);
    }
    return readPixels(small, 0, 0, iw, ih);
}

QImage maskOverlayImage(const QImage& mask)
{
    const QImage source = mask.format() == QImage::Format_ARGB32_Premultiplied
        ? mask
        : mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage overlay(source.size(), QImage::Format_ARGB32_Premultiplied);
    // Alpha for each grey level: hidden (black) areas get 100/255, white none.
    uint8_t alphaFor[256];
    for (int g = 0; g < 256; ++g)
        alphaFor[g] = uint8_t(std::lround((1 - g / 255.0) * 100));
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(overlay.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // The grey level as a pixel read reports it: red, unpremultiplied.
            const QRgb v = in[x];
            const int a = qAlpha(v);
            const int g = a == 0 ? 0 : unpremultiplyChannel(uint8_t(qRed(v)), uint8_t(a));
            const uint32_t alpha = alphaFor[g];
            out[x] = qRgba(int(alpha), 0, 0, int(alpha)); // red at full strength, premultiplied
        }
    }
    return overlay;
}

} // namespace vl
