// drawImage: source-rectangle clipping, the direct row compositing path for
// untransformed layers, and resampling with imageSmoothing (nearest, bilinear,
// and for "medium"/"high" a mip chain of 2x2 averages before the final
// bilinear draw, so strong downscales do not alias).
#include "editor/core/canvas/context2d.h"

#include "editor/core/canvas/context2d_state.h"
#include "editor/core/canvas/image_cache.h"
#include "editor/core/surface_changes.h"
#include "editor/core/zero_surface.h"

#include <QPainter>
#include <cmath>
#include <cstring>

namespace vl {

namespace {

// Premultiplied 2x2 (or 2x1, 1x2) box average of `area` of a premultiplied
// ARGB32 image; an odd last row or column averages with itself.
QImage halve(const QImage& src, const QRect& area, bool halveX, bool halveY)
{
    const int w = halveX ? (area.width() + 1) / 2 : area.width();
    const int h = halveY ? (area.height() + 1) / 2 : area.height();
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int sx = halveX ? 2 : 1, sy = halveY ? 2 : 1;
    const int lastX = area.width() - 1, lastY = area.height() - 1;
    for (int y = 0; y < h; ++y) {
        auto row = [&](int r) {
            return reinterpret_cast<const QRgb*>(src.constScanLine(area.y() + std::min(r, lastY))) + area.x();
        };
        const QRgb* r0 = row(y * sy);
        const QRgb* r1 = row(y * sy + sy - 1);
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(x * sx, lastX), x1 = std::min(x * sx + sx - 1, lastX);
            const QRgb p[4] = {r0[x0], r0[x1], r1[x0], r1[x1]};
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 2;
                for (QRgb v : p)
                    sum += (v >> shift) & 0xff;
                result |= (sum / 4) << shift;
            }
            o[x] = result;
        }
    }
    return out;
}

// `area` of a premultiplied ARGB32 image with `ring` pixels of its edge
// repeated around it: sampling just outside the source then clamps to the
// edge, and the destination's exact (antialiased) outline is cut from it
// afterwards.
QImage padByEdge(const QImage& src, const QRect& area, int ring, bool fresh = false)
{
    // A copy made once (not frame after frame from reused heap) is mapped
    // on huge pages: its first writes then fault once per 2 MB.
    QImage out = fresh ? frameSurface(area.width() + 2 * ring, area.height() + 2 * ring)
                       : QImage(area.width() + 2 * ring, area.height() + 2 * ring, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        const int sy = area.y() + std::clamp(y - ring, 0, area.height() - 1);
        const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy)) + area.x();
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        std::fill_n(o, ring, s[0]);
        std::copy_n(s, area.width(), o + ring);
        std::fill_n(o + ring + area.width(), ring, s[area.width() - 1]);
    }
    return out;
}

// `part` of an image halved `lx` times across and `ly` times down, both
// axes together first: each step a 2 x 2 average.
QImage shrinkBy(QImage img, QRect part, int lx, int ly)
{
    for (; lx > 0 || ly > 0; --lx, --ly) {
        img = halve(img, part, lx > 0, ly > 0);
        part = img.rect();
    }
    return img;
}

QByteArray mipSlot(const QImage& image, int levelsX, int levelsY)
{
    return "mip " + QByteArray::number(image.cacheKey() >> 32) + ' ' + QByteArray::number(levelsX) + ' '
        + QByteArray::number(levelsY);
}

struct PreparedImage {
    QImage image;        // what is drawn: the source itself, or a padded (and pre-shrunk) copy of part of it
    QTransform toDevice; // its pixel space -> device space
};

// `visible` is the part of the source rectangle that can show, in source
// pixels; `sourceToDevice` maps source pixels to device space. A pixel-aligned
// draw at full resolution uses the source as it is: the clip rectangle cuts it
// exactly, so nothing needs copying.
PreparedImage prepareImage(const QImage& image, const QRectF& visible, const QTransform& sourceToDevice,
                           bool smooth, SmoothingQuality quality, bool pixelAligned)
{
    const double kx = std::hypot(sourceToDevice.m11(), sourceToDevice.m12());
    const double ky = std::hypot(sourceToDevice.m21(), sourceToDevice.m22());
    int levelsX = 0, levelsY = 0;
    if (smooth && quality != SmoothingQuality::Low) {
        // Halve until the last (bilinear) step shrinks by less than 2.
        while (kx * double(1 << levelsX) < 0.5 && levelsX < 24)
            ++levelsX;
        while (ky * double(1 << levelsY) < 0.5 && levelsY < 24)
            ++levelsY;
    }
    PreparedImage out;
    if (levelsX == 0 && levelsY == 0 && pixelAligned) {
        out.image = image;
        out.toDevice = sourceToDevice;
        return out;
    }
    const int fx = 1 << levelsX, fy = 1 << levelsY;
    // Crop to what can show plus the filter taps, on the mip grid so that a
    // moving view samples the same averages.
    const QRect near = visible.toAlignedRect().adjusted(-2 * fx, -2 * fy, 2 * fx, 2 * fy);
    const int x0 = int(std::floor(double(near.left()) / fx)) * fx;
    const int y0 = int(std::floor(double(near.top()) / fy)) * fy;
    const int x1 = int(std::ceil(double(near.right() + 1) / fx)) * fx;
    const int y1 = int(std::ceil(double(near.bottom() + 1) / fy)) * fy;
    const QRect crop = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)) & image.rect();
    if (crop.isEmpty())
        return out;
    QImage source = image;
    QRect area = crop;
    // RGB32 pixels (0xffRRGGBB) are opaque premultiplied pixels as they are.
    const bool premultiplied =
        image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32;
    auto shrink = [levelsX, levelsY](const QImage& img, const QRect& part) {
        return shrinkBy(img, part, levelsX, levelsY);
    };
    QImage levels;
    // Most of the image shows: drawn like this once, then from the kept
    // resampled copy (see drawImageRect).
    bool most = false;
    if (premultiplied && (levelsX > 0 || levelsY > 0)) {
        // Most of the image shows (a zoomed-out view): shrink all of it once
        // and keep that. The crop lies on the mip grid, so the cached levels
        // hold exactly the averages a crop would make. A smaller part (a
        // region drawn again during a stroke) uses the kept levels when
        // they exist or can be refreshed, and is shrunk on its own if not.
        const QByteArray slot = mipSlot(image, levelsX, levelsY);
        const QSize levelSize((image.width() + fx - 1) / fx, (image.height() + fy - 1) / fy);
        // Shrinks `changed` of the image again into `held`: on the mip grid,
        // so the averages are those of a whole shrink. False when that
        // would be most of the image (as quick to shrink it all).
        auto shrinkPart = [&](QImage& held, const QRect& changed) {
            if (changed.isEmpty())
                return true;
            const int ax0 = changed.left() / fx * fx, ay0 = changed.top() / fy * fy;
            const QRect part =
                QRect(QPoint(ax0, ay0), QPoint((changed.right() / fx + 1) * fx - 1, (changed.bottom() / fy + 1) * fy - 1))
                & image.rect();
            if (2 * qint64(part.width()) * part.height() > qint64(image.width()) * image.height())
                return false;
            const QImage block = shrink(image, part);
            const int left = part.x() / fx, top = part.y() / fy;
            const int rows = std::min(block.height(), held.height() - top);
            const int cols = std::min(block.width(), held.width() - left);
            for (int y = 0; y < rows; ++y)
                std::memcpy(held.scanLine(top + y) + size_t(left) * 4, block.constScanLine(y), size_t(cols) * 4);
            return true;
        };
        // A surface painted since the levels were made (a stroke) has only
        // the part it changed shrunk again.
        auto refresh = [&](QImage held, qint64 heldVersion) -> QImage {
            const std::optional<QRect> changed = changedSince(image, heldVersion);
            if (!changed || held.size() != levelSize || !shrinkPart(held, *changed))
                return QImage();
            return held;
        };
        // A surface known to be zero but where it was painted (a new layer)
        // has only that part read: its other pages may not even be backed.
        auto build = [&]() -> QImage {
            if (const std::optional<QRect> painted = nonZeroArea(image)) {
                QImage levels(levelSize, QImage::Format_ARGB32_Premultiplied);
                levels.fill(0);
                if (shrinkPart(levels, *painted))
                    return levels;
            }
            // From the deepest level already kept (one made when the
            // picture was decoded), which the chain passes through.
            for (int j = std::min(levelsX, levelsY); j >= 1; --j) {
                if (j == levelsX && j == levelsY)
                    continue;
                const QImage kept = cachedImage(mipSlot(image, j, j), image.cacheKey(), CacheBuild::Never, {});
                if (!kept.isNull())
                    return shrinkBy(kept, kept.rect(), levelsX - j, levelsY - j);
            }
            return shrink(image, image.rect());
        };
        most = 2 * qint64(crop.width()) * crop.height() >= qint64(image.width()) * image.height();
        levels = cachedImageRefreshed(slot, image.cacheKey(), refresh,
                                      most ? std::function<QImage()>(build) : std::function<QImage()>());
    }
    if (!levels.isNull()) {
        source = levels;
        const int left = crop.x() / fx, top = crop.y() / fy;
        const int right = (crop.x() + crop.width() + fx - 1) / fx, bottom = (crop.y() + crop.height() + fy - 1) / fy;
        area = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & source.rect();
    } else {
        if (!premultiplied) {
            source = image.copy(crop).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            area = source.rect();
        }
        if (levelsX > 0 || levelsY > 0) {
            source = shrink(source, area);
            area = source.rect();
        }
    }
    // Enough ring for every device pixel the outline touches to find a sample.
    const double finalScale = std::min(kx * fx, ky * fy);
    const int ring = std::clamp(int(std::ceil(1.5 / std::max(finalScale, 1e-9))), 1, 64);
    out.image = padByEdge(source, area, ring, most && !levels.isNull());
    out.toDevice = QTransform::fromTranslate(-ring, -ring) * QTransform::fromScale(fx, fy)
        * QTransform::fromTranslate(crop.x(), crop.y()) * sourceToDevice;
    return out;
}

// Multiplies an image by the antialiased coverage of a path; `toImage` maps
// the path's space to the image's pixels.
void multiplyByCoverage(QImage& image, const QTransform& toImage, const QPainterPath& path)
{
    QImage mask(image.size(), QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(toImage);
        p.fillPath(path, QColor(0, 0, 0, 255));
    }
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (m[x] == 255)
                continue;
            const uint32_t w = m[x];
            uint32_t v = px[x], result = 0;
            for (int shift = 0; shift < 32; shift += 8)
                result |= ((((v >> shift) & 0xff) * w + 127) / 255) << shift;
            px[x] = result;
        }
    }
}

bool integral(double v)
{
    return v == std::floor(v) && std::abs(v) < 1e8;
}

} // namespace

void keepShrunkLevels(const QImage& image)
{
    const bool premultiplied =
        image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32;
    if (!premultiplied || image.width() < 4 || image.height() < 4)
        return;
    QImage level = cachedImage(mipSlot(image, 2, 2), image.cacheKey(), CacheBuild::Now,
                               [&] { return shrinkBy(image, image.rect(), 2, 2); });
    // Each further level from the one before, down to thumbnail size: the
    // view at fit draws from one of them whatever the window's size.
    for (int j = 3; !level.isNull() && std::max(level.width(), level.height()) > 256 && j <= 24; ++j) {
        const QImage above = level;
        level = cachedImage(mipSlot(image, j, j), image.cacheKey(), CacheBuild::Now,
                            [&] { return shrinkBy(above, above.rect(), 1, 1); });
    }
}

void Context2D::drawImage(const QImage& image, double dx, double dy)
{
    drawImage(image, 0, 0, image.width(), image.height(), dx, dy, image.width(), image.height());
}

void Context2D::drawImage(const QImage& image, double dx, double dy, double dw, double dh)
{
    drawImage(image, 0, 0, image.width(), image.height(), dx, dy, dw, dh);
}

void Context2D::drawImage(const QImage& image, double sx, double sy, double sw, double sh,
                          double dx, double dy, double dw, double dh)
{
    for (double v : {sx, sy, sw, sh, dx, dy, dw, dh})
        if (!std::isfinite(v))
            return;
    if (image.isNull() || m_target.isNull() || sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    // Negative extents name the same rectangle from its other corner.
    const QRectF source = QRectF(sx, sy, sw, sh).normalized();
    const QRectF dest = QRectF(dx, dy, dw, dh).normalized();
    // A source rectangle reaching outside the image is cut to it, and the
    // destination in proportion.
    const QRectF clipped = source & QRectF(image.rect());
    if (clipped.isEmpty())
        return;
    const double kx = dest.width() / source.width(), ky = dest.height() / source.height();
    const QRectF target(dest.x() + (clipped.x() - source.x()) * kx, dest.y() + (clipped.y() - source.y()) * ky,
                        clipped.width() * kx, clipped.height() * ky);
    drawImageRect(image, clipped, target);
}

bool Context2D::drawImageDirect(const QImage& image, const QRectF& source, const QRectF& dest)
{
    const DrawParams params = stateParams();
    const QTransform& t = state().transform;
    if (params.shadow || params.filter || t.type() > QTransform::TxTranslate || source.size() != dest.size())
        return false;
    const double ox = dest.x() + t.dx(), oy = dest.y() + t.dy();
    if (!integral(ox) || !integral(oy) || !integral(source.x()) || !integral(source.y())
        || !integral(source.width()) || !integral(source.height()))
        return false;
    if (params.alpha <= 0 && !compositeOpClearsOutsideSource(params.op))
        return true;
    const QRect src = source.toRect();
    QPoint origin = QPoint(int(ox), int(oy)) - src.topLeft(); // device position of the image's (0, 0)
    QRect area = src.translated(origin);
    if (image.format() == QImage::Format_ARGB32_Premultiplied && &image != &m_target) {
        compositeSource(image, origin, area, params);
        return true;
    }
    // Another format, or the surface drawn onto itself: copy what is needed first.
    const QRect need = (area & clipRect()).translated(-origin);
    QImage copy;
    if (!need.isEmpty()) {
        copy = image.copy(need).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        origin += need.topLeft();
        area = QRect(origin, need.size());
    }
    compositeSource(copy, origin, copy.isNull() ? QRect() : area, params);
    return true;
}

void Context2D::drawImageRect(const QImage& image, QRectF source, QRectF dest)
{
    ensureFormat();
    if (m_fastPaths && drawImageDirect(image, source, dest))
        return;
    const State& s = state();
    const DrawParams params = stateParams();
    const QTransform sourceToDevice = QTransform::fromTranslate(-source.x(), -source.y())
        * QTransform::fromScale(dest.width() / source.width(), dest.height() / source.height())
        * QTransform::fromTranslate(dest.x(), dest.y()) * s.transform;
    bool invertible = false;
    const QTransform deviceToSource = sourceToDevice.inverted(&invertible);
    if (!invertible)
        return;
    QPainterPath outline;
    outline.addPolygon(sourceToDevice.map(QPolygonF(source)));
    outline.closeSubpath();
    const QRectF bounds = outline.boundingRect();

    // An axis-aligned destination on whole pixels is cut exactly by a clip
    // rectangle; anything else by the outline's coverage.
    const QRectF deviceRect = sourceToDevice.mapRect(source);
    const bool pixelAligned = sourceToDevice.type() <= QTransform::TxScale && integral(deviceRect.left())
        && integral(deviceRect.top()) && integral(deviceRect.right()) && integral(deviceRect.bottom());
    const QRect alignedRect = pixelAligned ? deviceRect.toRect() : QRect();

    const QRectF visibleDevice = bounds & QRectF(reachableRect(params)).adjusted(-2, -2, 2, 2);

    // A shrunk, unrotated image that mostly shows (a zoomed-out view) is
    // resampled whole once per scale and sub-pixel phase and kept: the next
    // frames, and views moved by whole pixels, composite the kept copy.
    if (m_fastPaths && s.smoothing && sourceToDevice.type() <= QTransform::TxScale
        && sourceToDevice.m11() < 1 && sourceToDevice.m22() < 1) {
        const double area = deviceRect.width() * deviceRect.height();
        const double shown = visibleDevice.width() * visibleDevice.height();
        const double targetArea = double(m_target.width()) * m_target.height();
        if (!visibleDevice.isEmpty() && area <= 4 * targetArea && area <= 64e6) {
            // Built when the same pixels are drawn a second time with most of
            // them showing; a layer being painted on, or a band of a view
            // redrawing a few rows, draws the visible part as usual. Kept and
            // cropped resamples can differ by one level where Qt rounds its
            // sample positions from another origin.
            const CacheBuild when = 2 * shown >= area ? CacheBuild::SecondSight : CacheBuild::Never;
            const QPoint origin(int(std::floor(deviceRect.left())), int(std::floor(deviceRect.top())));
            // The sub-pixel phase on a fine grid, so that views moved by whole
            // pixels find the same copy despite floating-point noise.
            const QTransform shifted = sourceToDevice * QTransform::fromTranslate(-origin.x(), -origin.y());
            const QRectF shiftedRect = shifted.mapRect(source);
            auto onGrid = [](double v) { return std::round(v * 1048576.0) / 1048576.0; };
            const QTransform local = shifted
                * QTransform::fromTranslate(onGrid(shiftedRect.left()) - shiftedRect.left(),
                                            onGrid(shiftedRect.top()) - shiftedRect.top());
            const QRectF localRect = local.mapRect(source);
            QByteArray key = "resample " + QByteArray::number(image.cacheKey() >> 32);
            for (double v : {source.x(), source.y(), source.width(), source.height(), local.m11(), local.m22(),
                             onGrid(shiftedRect.left()), onGrid(shiftedRect.top()), double(int(s.smoothingQuality))})
                key += ' ' + QByteArray::number(v, 'g', 17);
            const QImage kept = cachedImage(key, image.cacheKey(), when, [&] {
                const bool aligned = integral(localRect.left()) && integral(localRect.top())
                    && integral(localRect.right()) && integral(localRect.bottom());
                const PreparedImage whole = prepareImage(image, source, local, true, s.smoothingQuality, aligned);
                QImage out(int(std::ceil(localRect.right())), int(std::ceil(localRect.bottom())),
                           QImage::Format_ARGB32_Premultiplied);
                out.fill(Qt::transparent);
                if (whole.image.isNull())
                    return out;
                {
                    QPainter p(&out);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                    if (aligned)
                        p.setClipRect(localRect.toRect());
                    p.setTransform(whole.toDevice);
                    p.drawImage(QPointF(0, 0), whole.image);
                }
                if (!aligned) {
                    QPainterPath own;
                    own.addRect(localRect);
                    multiplyByCoverage(out, QTransform(), own);
                }
                return out;
            });
            if (!kept.isNull()) {
                if (params.alpha <= 0 && !compositeOpClearsOutsideSource(params.op))
                    return;
                if (!params.filter && !params.shadow) {
                    compositeSource(kept, origin, QRect(origin, kept.size()), params);
                    return;
                }
                // A filter or shadow works on what is drawn in device space:
                // the kept copy, put down unchanged.
                drawOperation(QRectF(origin, kept.size()),
                              [&kept, origin](QPainter& p, QImage&) { p.drawImage(origin, kept); }, params);
                return;
            }
        }
    }
    const QRectF visibleSource = visibleDevice.isEmpty() ? QRectF() : deviceToSource.mapRect(visibleDevice) & source;
    const PreparedImage prepared = visibleSource.isEmpty()
        ? PreparedImage()
        : prepareImage(image, visibleSource, sourceToDevice, s.smoothing, s.smoothingQuality, pixelAligned);
    const bool smooth = s.smoothing;
    drawOperation(bounds,
                  [&prepared, &outline, pixelAligned, alignedRect, smooth](QPainter& p, QImage& image) {
                      if (prepared.image.isNull())
                          return;
                      const QTransform deviceToImage = p.transform();
                      p.save();
                      if (pixelAligned)
                          p.setClipRect(alignedRect);
                      p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
                      p.setTransform(prepared.toDevice, true);
                      p.drawImage(QPointF(0, 0), prepared.image);
                      p.restore();
                      if (!pixelAligned) {
                          QPainterPath own;
                          own.addPath(outline);
                          multiplyByCoverage(image, deviceToImage, own);
                      }
                  },
                  params);
}

} // namespace vl
