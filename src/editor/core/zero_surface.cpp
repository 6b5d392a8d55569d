/*
 * Makes all-zero QImages: from the mapping threshold on, from an anonymous private mapping that
 * the image releases through its cleanup function, else from the heap. Zero surfaces are noted
 * zero with surface_changes and their record is forgotten when the mapping goes; frame surfaces
 * are advised onto huge pages and not noted.
 */
#include "editor/core/zero_surface.h"

#include "editor/core/surface_changes.h"

#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace vl {

namespace {

#if defined(__unix__)
struct Mapping {
    void* address;
    size_t size;
    // 0 while the surface is not noted, so unmap forgets nothing.
    qint64 serial = 0;
};

void unmap(void* info)
{
    auto* m = static_cast<Mapping*>(info);
    if (m->serial)
        forgetSurface(m->serial);
    munmap(m->address, m->size);
    delete m;
}
#endif

QImage mappedSurface(int w, int h, QImage::Format format, bool huge)
{
    if (w <= 0 || h <= 0)
        return QImage();
    const int depth = QImage(1, 1, format).depth();
    // Lines are rounded up to 32 bits: width 3 at 32 bpp gives 12 bytes, width 3 at 8 bpp gives
    // (24 + 31) / 32 * 4 = 4.
    const qsizetype bpl = ((qsizetype(w) * depth + 31) / 32) * 4;
    const qsizetype bytes = bpl * h;
#if defined(__unix__)
    if (bytes >= kZeroMappedMin) {
        // Anonymous pages read as zero without being filled.
        void* p = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            if (huge)
                madvise(p, size_t(bytes), MADV_HUGEPAGE);
            auto* m = new Mapping{p, size_t(bytes)};
            QImage image(static_cast<uchar*>(p), w, h, bpl, format, unmap, m);
            if (!image.isNull()) {
                // Readers that know it is zero skip its unbacked pages; a
                // frame is written whole at once.
                if (!huge) {
                    m->serial = image.cacheKey() >> 32;
                    noteSurfaceZero(image);
                }
                return image;
            }
            // The image could not be made, so the mapping is released here; serial is still 0.
            unmap(m);
        }
    }
#endif
    QImage image(w, h, format);
    image.fill(0); // no-op on a failed allocation
    return image;
}

} // namespace

QImage zeroSurface(int w, int h, QImage::Format format)
{
    return mappedSurface(w, h, format, false);
}

QImage frameSurface(int w, int h, QImage::Format format)
{
    return mappedSurface(w, h, format, true);
}

} // namespace vl
