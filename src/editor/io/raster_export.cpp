// Export Image, Quick Export and Export Layer as PNG; see raster_export.h.
#include "editor/io/raster_export.h"

#include "editor/io/jpeg_writer.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/layer_masks.h"
#include "editor/core/platform.h"
#include "editor/core/project_tabs.h"

#include <QBuffer>
#include <QImageWriter>
#include <cmath>

namespace vl {

namespace {

// JavaScript's Math.round (halves up), saturated to a safe int range so an
// absurd scale cannot overflow the conversion.
int roundHalfUp(double v)
{
    return int(std::clamp(std::floor(v + 0.5), -1e9, 1e9));
}

bool asciiNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'
        || u == '.' || u == ' ';
}

// Draws the composite at `scale` into `target`, whose row 0 is render row
// `firstRow`.
void drawComposite(EditorState& state, QImage& target, double scale, int firstRow)
{
    Context2D ctx(target);
    ctx.setImageSmoothingEnabled(true);
    ctx.setImageSmoothingQuality(QStringLiteral("high"));
    ctx.translate(0, -firstRow);
    ctx.scale(scale, scale);
    drawLayers(state, ctx, false, scale);
}

QString failureToast()
{
    return QStringLiteral("Export failed: the image could not be encoded");
}

} // namespace

QString formatId(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Jpg: return QStringLiteral("jpg");
    case ExportFormat::Webp: return QStringLiteral("webp");
    case ExportFormat::Png: break;
    }
    return QStringLiteral("png");
}

QString formatMediaType(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Jpg: return QStringLiteral("image/jpeg");
    case ExportFormat::Webp: return QStringLiteral("image/webp");
    case ExportFormat::Png: break;
    }
    return QStringLiteral("image/png");
}

QString exportBaseName(const EditorState& state)
{
    const QString tab = activeTabName(state, QString());
    if (tab.isEmpty() || tab == QLatin1String("Untitled") || tab.startsWith(QLatin1String("Untitled ")))
        return QStringLiteral("vellumine-export");
    QString out;
    for (const QChar c : tab)
        if (asciiNameChar(c))
            out += c;
    return out;
}

QSize exportOutputSize(int docW, int docH, double scale)
{
    return QSize(std::max(1, roundHalfUp(docW * scale)), std::max(1, roundHalfUp(docH * scale)));
}

QString exportOutputText(int docW, int docH, double scale)
{
    const QSize s = exportOutputSize(docW, docH, scale);
    return QStringLiteral("%1 \u00d7 %2 px").arg(s.width()).arg(s.height());
}

namespace {

// True when no pixel of `image` has any transparency.
bool fullyOpaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return true;
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_ARGB32
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = argb.width(), h = argb.height();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        quint32 all = 0xff000000u;
        for (int x = 0; x < w; ++x)
            all &= row[x];
        if ((all & 0xff000000u) != 0xff000000u)
            return false;
    }
    return true;
}

// The one layer of a document that shows exactly its own opaque pixels.
// Its composite at 1x is the layer itself, over white or not.
const Layer* plainOpaqueLayer(const EditorState& state)
{
    const Layer* l = soleLayerShownAsIs(state);
    return l && fullyOpaque(l->canvas) ? l : nullptr;
}

} // namespace

QImage renderExportImage(EditorState& state, double renderScale, double outScale, bool white, qint64 maxBandPixels)
{
    // The commonest export, a photograph opened and written again, needs no
    // drawing at all.
    if (std::abs(renderScale - 1) < 1e-9 && std::abs(outScale - 1) < 1e-9)
        if (const Layer* layer = plainOpaqueLayer(state))
            return layer->canvas;
    const QSize outSize = exportOutputSize(state.docW, state.docH, outScale);
    QImage output(outSize, QImage::Format_ARGB32_Premultiplied);
    if (output.isNull())
        return {};
    output.fill(white ? 0xffffffffu : 0u);
    if (std::abs(renderScale - outScale) < 1e-9) {
        drawComposite(state, output, outScale, 0);
        return output;
    }

    // Supersampled: render a band of rows at renderScale, shrink it into
    // its rows of the output, next band. Each band carries a few extra rows
    // above and below so the smoothing filter sees the same neighbours as it
    // would on one whole surface; the output is clipped to the band's own
    // rows.
    const QSize renderSize = exportOutputSize(state.docW, state.docH, renderScale);
    const double sx = double(outSize.width()) / renderSize.width();
    const double sy = double(outSize.height()) / renderSize.height();
    constexpr int kMarginOut = 4;
    const int marginRender = int(std::ceil(kMarginOut / sy));
    const qint64 bandRows = std::max<qint64>(1, maxBandPixels / renderSize.width());
    const int outRowsPerBand = std::max(1, int(std::floor((bandRows - 2 * marginRender - 64) * sy)));

    Context2D out(output);
    out.setImageSmoothingEnabled(true);
    out.setImageSmoothingQuality(QStringLiteral("high"));
    for (int oy0 = 0; oy0 < outSize.height(); oy0 += outRowsPerBand) {
        const int oy1 = std::min(outSize.height(), oy0 + outRowsPerBand);
        // Band tops on a multiple of 64 render rows: the smoothing's mip chain
        // averages rows in aligned groups, which then match those of a whole
        // surface.
        const int ry0 = std::max(0, (int(std::floor(oy0 / sy)) - marginRender) / 64 * 64);
        const int ry1 = std::min(renderSize.height(), int(std::ceil(oy1 / sy)) + marginRender);
        QImage band(renderSize.width(), ry1 - ry0, QImage::Format_ARGB32_Premultiplied);
        if (band.isNull())
            return {};
        band.fill(white ? 0xffffffffu : 0u);
        drawComposite(state, band, renderScale, ry0);

        out.save();
        out.beginPath();
        out.rect(0, oy0, outSize.width(), oy1 - oy0);
        out.clip();
        out.drawImage(band, 0, ry0 * sy, renderSize.width() * sx, (ry1 - ry0) * sy);
        out.restore();
    }
    return output;
}

namespace {

// Qt maps a PNG writer's quality q to zlib level (100 - q) * 9 / 91: 70
// gives level 2, which packs photographs nearly as tightly as the default 6
// in a third of the time.
constexpr int kPngWriterQuality = 70;


} // namespace

QByteArray encodeRaster(QImage image, ExportFormat format, int quality)
{
    if (image.isNull())
        return {};
    const bool opaque = format != ExportFormat::Webp && fullyOpaque(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage pixels;
    QByteArray qtFormat;
    switch (format) {
    case ExportFormat::Png:
        qtFormat = "png";
        // A picture without transparency is written as RGB: a quarter less
        // to filter and compress, and a smaller file. Opaque premultiplied
        // pixels are RGB32 pixels as they stand, so a picture handed over
        // (moved) is relabelled rather than copied.
        if (opaque && image.format() == QImage::Format_ARGB32_Premultiplied && image.isDetached()) {
            image.reinterpretAsFormat(QImage::Format_RGB32);
            pixels = image;
        } else {
            pixels = image.convertToFormat(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        }
        break;
    case ExportFormat::Jpg:
        // The encoder reads the colour bytes of each 32-bit pixel; opaque
        // ones need no conversion, translucent ones are composed over black.
        return encodeJpeg(opaque && image.depth() == 32 ? image : image.convertToFormat(QImage::Format_RGB32),
                          quality);
    case ExportFormat::Webp:
        qtFormat = "webp";
        pixels = image.convertToFormat(QImage::Format_ARGB32);
        break;
    }
    if (pixels.isNull())
        return {};
    QImageWriter writer(&buffer, qtFormat);
    if (format != ExportFormat::Png)
        writer.setQuality(std::clamp(quality, 1, 100));
    else
        writer.setQuality(kPngWriterQuality);
    if (!writer.write(pixels))
        return {};
    return bytes;
}

bool doExport(EditorState& state, const ExportSettings& settings)
{
    const double u = settings.scale > 0 && std::isfinite(settings.scale) ? settings.scale : 1.0;
    // Rendered at the output scale itself: a 1x export is the document's own
    // pixels, never a resample of a supersampled render.
    const double r = u;
    const bool white = settings.format != ExportFormat::Png;
    QImage image = renderExportImage(state, r, u, white);
    if (image.isNull()) {
        state.toast(QStringLiteral("Export failed: not enough memory for a %1 image")
                        .arg(exportOutputText(state.docW, state.docH, u)));
        return false;
    }
    const QSize size = image.size();
    const QByteArray bytes = encodeRaster(std::move(image), settings.format, settings.quality);
    if (bytes.isEmpty()) {
        state.toast(failureToast());
        return false;
    }
    const QString base = settings.fileName.isEmpty() ? QStringLiteral("vellumine-export") : settings.fileName;
    const QString id = formatId(settings.format);
    if (!state.platform || !state.platform->saveBytes(bytes, base + u'.' + id, formatMediaType(settings.format)))
        return false;
    state.toast(QStringLiteral("Exported %1\u00d7%2 %3").arg(size.width()).arg(size.height()).arg(id.toUpper()));
    return true;
}

bool quickExport(EditorState& state, const QDateTime& now)
{
    state.closeMenus();
    const QString name = exportBaseName(state) + u'_' + now.toString(QStringLiteral("MMdd-HHmm")) + QStringLiteral(".png");
    QImage image = renderExportImage(state, 1.0, 1.0, false);
    if (image.isNull()) {
        state.toast(QStringLiteral("Export failed: not enough memory for a %1 image")
                        .arg(exportOutputText(state.docW, state.docH, 1.0)));
        return false;
    }
    const QByteArray bytes = encodeRaster(std::move(image), ExportFormat::Png, 100);
    if (bytes.isEmpty()) {
        state.toast(failureToast());
        return false;
    }
    if (!state.platform || !state.platform->saveBytes(bytes, name, QStringLiteral("image/png")))
        return false;
    state.toast(QStringLiteral("Exported: ") + name);
    return true;
}

QImage layerExportImage(const Layer& layer)
{
    QImage pixels = layer.canvas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (layer.mask) {
        // Coverage as the compositor reads it: grey level times opacity,
        // nothing beyond the mask's extent.
        for (int v = 0; v < pixels.height(); ++v) {
            auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(v));
            for (int u = 0; u < pixels.width(); ++u) {
                const double c = maskCoverage(*layer.mask, u, v);
                if (c >= 1)
                    continue;
                const QRgb p = row[u];
                auto scale = [c](int ch) { return int(std::lround(ch * c)); };
                row[u] = qRgba(scale(qRed(p)), scale(qGreen(p)), scale(qBlue(p)), scale(qAlpha(p)));
            }
        }
    }

    const LayerFx& fx = layer.fx;
    if (fx.scale != 100 || fx.rotate != 0) {
        const double sc = fx.scale / 100;
        const double dw = pixels.width() * sc;
        const double dh = pixels.height() * sc;
        const double theta = fx.rotate * M_PI / 180;
        const double c = std::abs(std::cos(theta));
        const double s = std::abs(std::sin(theta));
        // transparentSurface clamps the sides to the layer limit.
        const double limit = kMaxLayerSide;
        QImage turned = transparentSurface(int(std::min(std::ceil(dw * c + dh * s), limit)),
                                           int(std::min(std::ceil(dw * s + dh * c), limit)));
        Context2D ctx(turned);
        ctx.setImageSmoothingEnabled(true);
        ctx.setImageSmoothingQuality(QStringLiteral("high"));
        ctx.translate(turned.width() / 2.0, turned.height() / 2.0);
        ctx.rotate(theta);
        ctx.drawImage(pixels, -dw / 2, -dh / 2, dw, dh);
        pixels = turned;
    }

    const QString filter = tonalFilter(fx);
    if (!filter.isEmpty()) {
        QImage filtered = transparentSurface(pixels.width(), pixels.height());
        Context2D ctx(filtered);
        ctx.setFilter(filter);
        ctx.drawImage(pixels, 0, 0);
        pixels = filtered;
    }
    return pixels;
}

QImage trimTransparent(const QImage& image)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int left = src.width(), right = -1, top = src.height(), bottom = -1;
    for (int y = 0; y < src.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    if (right < 0)
        return {};
    return src.copy(left, top, right - left + 1, bottom - top + 1);
}

QString layerExportFileName(const QString& layerName)
{
    QString base = layerName.isEmpty() ? QStringLiteral("layer") : layerName;
    for (QChar& c : base)
        if (!asciiNameChar(c))
            c = u'_';
    return base + QStringLiteral(".png");
}

bool exportLayer(EditorState& state, int index)
{
    state.closeMenus();
    const int i = index < 0 ? state.activeLayerIdx : index;
    if (i < 0 || i >= int(state.layers.size()) || state.layers[size_t(i)].isGroup) {
        state.toast(QStringLiteral("Select a non-group layer to export"));
        return false;
    }
    const Layer& layer = state.layers[size_t(i)];
    const QImage trimmed = trimTransparent(layerExportImage(layer));
    if (trimmed.isNull()) {
        state.toast(QStringLiteral("Layer is empty"));
        return false;
    }
    const QByteArray bytes = encodeRaster(trimmed, ExportFormat::Png, 100);
    if (bytes.isEmpty()) {
        state.toast(failureToast());
        return false;
    }
    const QString name = layer.name;
    if (!state.platform || !state.platform->saveBytes(bytes, layerExportFileName(name), QStringLiteral("image/png")))
        return false;
    state.toast(QStringLiteral("Exported layer: ") + name);
    return true;
}

} // namespace vl
