// A least-recently-used map from a slot to the one version of a derived
// image it keeps.
#include "editor/core/canvas/image_cache.h"

#include <list>
#include <mutex>

namespace vl {

namespace {

struct Entry {
    QByteArray slot;
    qint64 version = 0;
    QImage image; // null while the version was only seen
};

// Slots that only remember a version hold no pixels; this bounds them.
constexpr size_t kMaxSlots = 4096;

struct ImageCache {
    std::mutex mutex;
    std::list<Entry> entries; // most recently used first
    qint64 bytes = 0;

    void trim()
    {
        while ((bytes > kImageCacheBytes || entries.size() > kMaxSlots) && entries.size() > 1) {
            bytes -= entries.back().image.sizeInBytes();
            entries.pop_back();
        }
    }
};

ImageCache& cache()
{
    static ImageCache* instance = new ImageCache; // outlives late draws at exit
    return *instance;
}

// Puts `image` in `slot` as its one version, most recently used.
QImage keep(ImageCache& c, const QByteArray& slot, qint64 version, QImage image)
{
    std::lock_guard lock(c.mutex);
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
        if (it->slot == slot) {
            c.bytes -= it->image.sizeInBytes();
            c.entries.erase(it);
            break;
        }
    }
    c.entries.push_front({slot, version, image});
    c.bytes += image.sizeInBytes();
    c.trim();
    return image;
}

} // namespace

QImage cachedImage(const QByteArray& slot, qint64 version, CacheBuild when, const std::function<QImage()>& build)
{
    ImageCache& c = cache();
    bool seen = false;
    {
        std::lock_guard lock(c.mutex);
        auto it = c.entries.begin();
        while (it != c.entries.end() && it->slot != slot)
            ++it;
        const bool found = it != c.entries.end();
        if (found) {
            c.entries.splice(c.entries.begin(), c.entries, it);
            const Entry& e = c.entries.front();
            if (e.version == version && !e.image.isNull())
                return e.image;
            seen = e.version == version;
        }
        const bool buildNow = when == CacheBuild::Now || (when == CacheBuild::SecondSight && seen);
        if (!buildNow) {
            if (when == CacheBuild::SecondSight) {
                // First sight of this version: remember it, drop the old copy.
                if (!found) {
                    c.entries.push_front({slot, version, QImage()});
                } else {
                    Entry& e = c.entries.front();
                    c.bytes -= e.image.sizeInBytes();
                    e.image = QImage();
                    e.version = version;
                }
            }
            return QImage();
        }
    }
    // Two threads may build the same version once each; both results are equal.
    QImage image = build();
    return keep(c, slot, version, std::move(image));
}

QImage cachedImageRefreshed(const QByteArray& slot, qint64 version,
                            const std::function<QImage(QImage held, qint64 heldVersion)>& refresh,
                            const std::function<QImage()>& build)
{
    ImageCache& c = cache();
    QImage held;
    qint64 heldVersion = 0;
    {
        std::lock_guard lock(c.mutex);
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
            if (it->slot != slot)
                continue;
            if (it->version == version && !it->image.isNull()) {
                c.entries.splice(c.entries.begin(), c.entries, it);
                return c.entries.front().image;
            }
            // Taken out, so the refresh writes the only copy.
            held = std::move(it->image);
            heldVersion = it->version;
            c.bytes -= held.sizeInBytes();
            c.entries.erase(it);
            break;
        }
    }
    QImage image = held.isNull() ? QImage() : refresh(std::move(held), heldVersion);
    if (image.isNull() && build)
        image = build();
    if (image.isNull())
        return image;
    return keep(c, slot, version, std::move(image));
}

void clearImageCache()
{
    ImageCache& c = cache();
    std::lock_guard lock(c.mutex);
    c.entries.clear();
    c.bytes = 0;
}

} // namespace vl
