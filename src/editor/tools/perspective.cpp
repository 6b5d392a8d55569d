// The perspective transform; see perspective.h.
#include "editor/tools/perspective.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer.h"
#include "editor/core/size_limits.h"
#include "editor/tools/layer_geometry.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace vl {

namespace {

// Projects a layer as a flat card through a pinhole camera and redraws it with a mesh warp.
// perspectiveCorners does the geometry and the refusal checks. perspectiveLayer turns the corners
// into a new surface and warps both pixels and mask into it. perspectivePreview reuses the same
// corners at preview scale, and apply3DTransform wraps perspectiveLayer with the lock check,
// compositing and a history step. Corners are always computed about the card's centre and shifted
// afterwards.
constexpr int kPreviewSteps = 12;

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Scales about the origin first, then moves; the preview uses this to fit and centre the quad.
Quad shifted(const Quad& q, QPointF by, double scale = 1)
{
    Quad out;
    for (size_t i = 0; i < 4; ++i)
        out[i] = q[i] * scale + by;
    return out;
}

} // namespace

// Rotates about X on y and z, then about Y with the new z, then about Z on x2 and y1 (the Y turn
// leaves y alone); the returned z is z2, which the Z turn does not change.
Point3D rotatePoint3D(double x, double y, double z, double rx, double ry, double rz)
{
    const double y1 = y * std::cos(rx) - z * std::sin(rx);
    const double z1 = y * std::sin(rx) + z * std::cos(rx);
    const double x2 = x * std::cos(ry) + z1 * std::sin(ry);
    const double z2 = -x * std::sin(ry) + z1 * std::cos(ry);
    const double x3 = x2 * std::cos(rz) - y1 * std::sin(rz);
    const double y3 = x2 * std::sin(rz) + y1 * std::cos(rz);
    return {x3, y3, z2};
}

std::optional<Quad> perspectiveCorners(double w, double h, const Perspective3D& p, QString* refusal)
{
    auto refuse = [&](const char* text) -> std::optional<Quad> {
        if (refusal)
            *refusal = QString::fromUtf8(text);
        return std::nullopt;
    };
    const double values[] = {w, h, p.rx, p.ry, p.rz, p.persp, p.skewX, p.skewY};
    // Skews of 89 degrees or more are refused because their tangent grows without bound near 90;
    // the !(v > 0) forms refuse NaN as well as zero and negatives.
    if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); })
        || !(p.persp > 0) || !(w > 0) || !(h > 0) || std::abs(p.skewX) >= 89 || std::abs(p.skewY) >= 89)
        return refuse("These perspective settings cannot be drawn");
    const double hw = w / 2, hh = h / 2;
    const QPointF card[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    const double tx = std::tan(radians(p.skewX)), ty = std::tan(radians(p.skewY));
    Quad out;
    for (int i = 0; i < 4; ++i) {
        // Shears each corner: x moves by y × tan(skewX). With a 30-degree skewX, the top-left
        // corner of a 100 x 100 card goes from -50 to -50 + (-50)(0.577), about -78.9.
        const double x = card[i].x() + card[i].y() * tx;
        const double y = card[i].y() + card[i].x() * ty;
        const Point3D r = rotatePoint3D(x, y, 0, radians(p.rx), radians(p.ry), radians(p.rz));
        // Depth from the camera. With persp 800, any corner with r.z below -720 is refused. The
        // scale persp / depth shrinks far corners (positive z) and enlarges near ones.
        const double depth = p.persp + r.z;
        if (!(depth >= kMinDepthFraction * p.persp))
            return refuse("Part of the layer would pass behind the camera: lower the rotation or raise the "
                          "perspective");
        const double s = p.persp / depth;
        out[size_t(i)] = QPointF(r.x * s, r.y * s);
    }
    return out;
}

// At least 20 cells, otherwise one per 30 pixels of the longer side; 1200 x 600 gives 40.
int perspectiveSteps(int w, int h) { return std::max(20, int(std::lround(std::max(w, h) / 30.0))); }

bool perspectiveLayer(Layer& layer, const QImage& source, const Perspective3D& p, QString* refusal)
{
    const int lw = source.width(), lh = source.height();
    const std::optional<Quad> corners = perspectiveCorners(lw, lh, p, refusal);
    if (!corners)
        return false;
    // Moves the corners from centre-relative to surface coordinates, where (0, 0) is the source's
    // top-left.
    const Quad onSurface = shifted(*corners, QPointF(lw / 2.0, lh / 2.0));
    const QRectF b = quadBounds(onSurface);
    // The new surface covers the whole-pixel bounds. minX and minY, which can be negative, are
    // added to the layer's position so the card's centre stays where it was.
    const double minX = std::floor(b.left()), minY = std::floor(b.top());
    const double nwD = std::ceil(b.right()) - minX, nhD = std::ceil(b.bottom()) - minY;
    // Written as !(<=) so that NaN sizes are refused too.
    if (!(nwD <= kMaxLayerSide) || !(nhD <= kMaxLayerSide)) {
        if (refusal)
            *refusal = QStringLiteral("The transformed layer would be too large");
        return false;
    }
    // Results narrower or shorter than 10 pixels are padded to 10, measured from minX and minY.
    const int nw = std::max(10, int(nwD)), nh = std::max(10, int(nhD));
    // No cell narrower than a source pixel.
    const int steps = std::clamp(perspectiveSteps(nw, nh), 1, std::max(1, std::min(lw, lh)));
    const MeshGrid grid = bilinearGrid(QRectF(0, 0, lw, lh), onSurface, steps);
    QImage canvas = transparentSurface(nw, nh);
    warpMesh(source, grid, canvas, QPointF(minX, minY));
    // The mask is warped with the same grid and offset, so it stays aligned with the pixels.
    if (layer.mask) {
        QImage mask = transparentSurface(nw, nh);
        warpMesh(*layer.mask, grid, mask, QPointF(minX, minY));
        layer.mask = mask;
    }
    // The layer is changed only here, after every refusal check has passed.
    layer.canvas = canvas;
    layer.x += minX;
    layer.y += minY;
    return true;
}

QImage perspectivePreview(const QImage& picture, QSizeF card, const Perspective3D& p, QSize size)
{
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(0);
    const std::optional<Quad> corners = perspectiveCorners(card.width(), card.height(), p);
    if (!corners || picture.isNull())
        return out;
    const QRectF b = quadBounds(*corners);
    // Fits the bounds into the size less 20 pixels. The cap of 1 keeps small cards from being
    // enlarged, and 1e-9 keeps a zero-width or zero-height bound from dividing by zero.
    const double scale = std::min({(size.width() - 20) / std::max(b.width(), 1e-9),
                                   (size.height() - 20) / std::max(b.height(), 1e-9), 1.0});
    const Quad shown = shifted(*corners, QPointF(size.width() / 2.0, size.height() / 2.0), scale);
    warpMesh(picture, bilinearGrid(QRectF(picture.rect()), shown, kPreviewSteps), out);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kAccentColor, 1));
    painter.drawPolygon(QPolygonF({shown[0], shown[1], shown[2], shown[3]}));
    return out;
}

bool apply3DTransform(EditorState& state, const Perspective3D& p)
{
    state.closeMenus();
    Layer* layer = state.activeLayer();
    if (!layer || !hasHandles(*layer))
        return false;
    if (layer->locked) {
        state.toast(QStringLiteral("Layer is locked"));
        return false;
    }
    QString refusal;
    // Held as its own QImage, because perspectiveLayer assigns layer->canvas while it still reads
    // source.
    const QImage source = layer->canvas;
    if (!perspectiveLayer(*layer, source, p, &refusal)) {
        state.toast(refusal);
        return false;
    }
    composite(state);
    pushHistory(state, QStringLiteral("3D Transform"));
    state.toast(QStringLiteral("3D transform applied"));
    return true;
}

} // namespace vl
