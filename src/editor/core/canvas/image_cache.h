// Images derived from other images, kept between draws: the mip levels of a
// layer and its resampled copy at the view's scale. A view at fit zoom draws
// every layer shrunk by the same factor frame after frame; without this each
// frame averages and resamples every layer again.
//
// A slot names what is derived (the source image's serial number and the
// parameters); the version is the source's QImage::cacheKey(), which changes
// with every write. A slot keeps one version only, so an image that is being
// painted on does not fill the cache with stale copies.
#pragma once

#include <QByteArray>
#include <QImage>
#include <functional>

namespace vl {

enum class CacheBuild {
    Now,          // build on a miss
    SecondSight,  // build only when this version was asked for before (an image drawn twice unchanged)
    Never,        // only look up
};

// The image kept in `slot` for `version`, or a null image when there is
// none and `when` does not allow building it now. Thread-safe; `build` runs
// outside the lock.
QImage cachedImage(const QByteArray& slot, qint64 version, CacheBuild when, const std::function<QImage()>& build);

// The image kept in `slot` for `version`, built on a miss; when the slot
// holds an older version, `refresh` is given it (the only copy) and its
// version first and may return it brought up to date, or a null image to
// have it built anew. An empty `build` builds nothing: a null image then.
QImage cachedImageRefreshed(const QByteArray& slot, qint64 version,
                            const std::function<QImage(QImage held, qint64 heldVersion)>& refresh,
                            const std::function<QImage()>& build);

// Bytes the cache may hold; least recently used slots go first.
inline constexpr qint64 kImageCacheBytes = qint64(256) << 20;

// Makes and keeps the shrunk levels of `image` from the second (a quarter
// of the size each way) down to thumbnail size, which drawing it zoomed out
// starts from: a worker that has just decoded a large picture calls this,
// so the first draw at fit on the interface thread shrinks nothing.
void keepShrunkLevels(const QImage& image);

// Empties the cache (tests, low memory).
void clearImageCache();

} // namespace vl
