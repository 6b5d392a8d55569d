// Thumbnails of layer surfaces and masks for the Layers panel, drawn again
// only when the pixels changed.
#pragma once

#include <QImage>
#include <cstdint>
#include <unordered_map>

namespace vl {

class Layer;

// The whole of `source` stretched to w x h, each pixel the average of up to
// 4 x 4 samples spread over its footprint: the cost depends on the
// thumbnail's size, not the source's.
QImage stretchThumbnail(const QImage& source, int w, int h);

// A cache of thumbnails keyed by the version of the pixels they show
// (QImage::cacheKey changes on every write access), so a rebuild draws only
// the layers whose pixels or mask changed. Keying by the pixels rather than
// by the layer lets a restored history entry, whose layers share pixels with
// the stored copies, reuse what was drawn before.
class LayerThumbnails {
public:
    // The layer's whole surface stretched to size x size.
    QImage layerThumbnail(const Layer& layer, int size);
    // The layer's mask stretched to size x size; null without a mask.
    QImage maskThumbnail(const Layer& layer, int size);

    // Drops the thumbnails not asked for since the previous call; call at the
    // end of each rebuild.
    void endPass();

    // Thumbnails drawn (not reused) since construction.
    int rendered() const { return m_rendered; }
    size_t cached() const { return m_cache.size(); }

private:
    QImage lookup(const QImage& source, int size);

    struct Entry {
        QImage image;
        bool used = false;
    };
    // Key: the source's cacheKey mixed with the size.
    std::unordered_map<uint64_t, Entry> m_cache;
    QImage m_blank; // what an untouched layer shows
    int m_rendered = 0;
};

} // namespace vl
