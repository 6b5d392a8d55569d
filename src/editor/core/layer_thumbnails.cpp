// Sampled thumbnail downscaling and the thumbnail cache.
#include "editor/core/layer_thumbnails.h"

#include "editor/core/layer.h"
#include "editor/core/surface_changes.h"

#include <algorithm>
#include <optional>

namespace vl {

namespace {

constexpr int kMaxSamples = 4; // per axis and thumbnail pixel

} // namespace

QImage stretchThumbnail(const QImage& source, int w, int h)
{
    QImage out(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    out.fill(0);
    if (source.isNull())
        return out;
    // RGB32 pixels are opaque premultiplied pixels already (0xffRRGGBB).
    const QImage src = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_RGB32
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int sw = src.width(), sh = src.height();
    const double fx = double(sw) / out.width(), fy = double(sh) / out.height();
    const int nx = std::clamp(int(fx), 1, kMaxSamples);
    const int ny = std::clamp(int(fy), 1, kMaxSamples);
    // A rotated grid: every sample has a column and a row of its own, so
    // regular patterns (a checkerboard) average out instead of aliasing.
    auto offset = [](int i, int j, int n, int m) { return (i + (j + 0.5) / m) / n; };
    std::vector<int> columns(size_t(out.width()) * size_t(nx * ny));
    for (int tx = 0; tx < out.width(); ++tx)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                columns[size_t((tx * ny + j) * nx + i)] = std::min(sw - 1, int((tx + offset(i, j, nx, ny)) * fx));
    const int count = nx * ny;
    const unsigned half = unsigned(count) / 2;
    // A surface known to be zero outside what was painted on it: samples
    // elsewhere are zero, read from a zero row rather than from pages that
    // may not be backed.
    const std::optional<QRect> known = source.format() == src.format() ? nonZeroArea(source) : std::nullopt;
    const bool clip = known.has_value();
    const QRect painted = known.value_or(QRect());
    std::vector<QRgb> zeroRow;
    if (clip)
        zeroRow.assign(size_t(sw), 0);
    std::vector<const QRgb*> rows{size_t(count), nullptr};
    // Zero but for the painted columns, which each row copies in.
    std::vector<std::vector<QRgb>> clipped(clip ? size_t(count) : 0, zeroRow);
    for (int ty = 0; ty < out.height(); ++ty) {
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int sy = std::min(sh - 1, int((ty + offset(j, i, ny, nx)) * fy));
                const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
                const size_t k = size_t(j * nx + i);
                if (!clip) {
                    rows[k] = line;
                } else if (sy < painted.top() || sy > painted.bottom()) {
                    rows[k] = zeroRow.data();
                } else {
                    std::copy(line + painted.left(), line + painted.right() + 1, clipped[k].begin() + painted.left());
                    rows[k] = clipped[k].data();
                }
            }
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(ty));
        for (int tx = 0; tx < out.width(); ++tx) {
            unsigned a = 0, r = 0, g = 0, b = 0;
            const int* col = &columns[size_t(tx * count)];
            for (int k = 0; k < count; ++k) {
                const QRgb p = rows[size_t(k)][col[k]];
                a += qAlpha(p);
                r += qRed(p);
                g += qGreen(p);
                b += qBlue(p);
            }
            dst[tx] = qRgba(int((r + half) / unsigned(count)), int((g + half) / unsigned(count)),
                            int((b + half) / unsigned(count)), int((a + half) / unsigned(count)));
        }
    }
    return out;
}

QImage LayerThumbnails::lookup(const QImage& source, int size)
{
    const uint64_t key = uint64_t(source.cacheKey()) * 1000003u + uint64_t(size);
    auto it = m_cache.find(key);
    if (it == m_cache.end()) {
        it = m_cache.emplace(key, Entry{stretchThumbnail(source, size, size), false}).first;
        ++m_rendered;
    }
    it->second.used = true;
    return it->second.image;
}

QImage LayerThumbnails::layerThumbnail(const Layer& layer, int size)
{
    // An untouched layer shows nothing; reading its unbacked pages would
    // only fault them in.
    if (layer.isBlank()) {
        if (m_blank.width() != std::max(1, size)) {
            m_blank = QImage(std::max(1, size), std::max(1, size), QImage::Format_ARGB32_Premultiplied);
            m_blank.fill(0);
        }
        return m_blank;
    }
    return lookup(layer.canvas, size);
}

QImage LayerThumbnails::maskThumbnail(const Layer& layer, int size)
{
    if (!layer.mask)
        return QImage();
    return lookup(*layer.mask, size);
}

void LayerThumbnails::endPass()
{
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (!it->second.used) {
            it = m_cache.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

} // namespace vl
