// The pixels history keeps of a surface: 64 x 64 tiles shared between
// entries, so an entry costs the tiles its step changed, not a copy of every
// layer it touched.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

namespace vl {

inline constexpr int kHistoryTile = 64;

// One tile's pixels. A whole block holds the tile (edge tiles are narrower
// or shorter). A patch holds only `area`, the part a step changed, over the
// block it changed (`base`, null for all zero): a small dab costs its own
// pixels. Patches stack at most kMaxPatchDepth deep. A block owns its
// pixels (rows packed) or views them in a whole surface it keeps alive
// (`owner`, never written: its other holders copy before writing).
struct TileBlock {
    std::unique_ptr<uint32_t[]> pixels; // owned: area.width() x area.height()
    QImage owner;                       // viewed: the surface the pixels lie in
    const uint32_t* data = nullptr;     // the area's first pixel, in either
    qsizetype stride = 0;               // pixels from one row to the next
    QRect area;                         // in tile coordinates
    std::shared_ptr<const TileBlock> base;
    int depth = 0;                      // patches below and including this one

    const uint32_t* row(int y) const { return data + qsizetype(y) * stride; }
};

inline constexpr int kMaxPatchDepth = 4;

struct SurfaceTiles {
    int width = 0;
    int height = 0;
    int columns = 0;
    int rows = 0;
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    // The surface's colour space, resolution, offset and texts on a 1 x 1
    // image, so a rebuilt surface carries them too.
    QImage metadata;
    // Row-major; null is a tile whose bytes are all zero.
    std::vector<std::shared_ptr<const TileBlock>> tiles;

    QRect tileRect(int index) const;
    // Pixel bytes of the blocks these tiles name (not of the blocks
    // patches lie on).
    qint64 heldBytes() const;
};

// Surfaces history can keep as tiles: 32 bits a pixel.
bool tileable(const QImage& image);

// The tiles of `image`. Tiles equal to those of `previous` (same size and
// format, may be null) are shared with it rather than copied; all-zero tiles
// are held as null. `blank`: the image is known to be all zero. `changed`:
// the image is known to differ from `previous` only there, so the tiles
// outside it are shared without being looked at.
std::shared_ptr<const SurfaceTiles> tilesOf(const QImage& image, const SurfaceTiles* previous, bool blank = false,
                                            const QRect* changed = nullptr);

// Tiles of `image` that view its pixels instead of copying them, keeping
// the image alive: for a surface already held whole.
std::shared_ptr<const SurfaceTiles> tilesViewing(const QImage& image);

// A new surface with the tiles' pixels and metadata; untouched zero tiles
// cost no memory.
QImage surfaceOf(const SurfaceTiles& tiles);

// Makes `image`, which holds the pixels of `from`, hold those of `to` by
// writing only the tiles that differ between them (both the same size).
// An image with nothing to write is not touched (its version stays).
void rewriteTiles(QImage& image, const SurfaceTiles& from, const SurfaceTiles& to);

// Whether at least half of `samples` tiles spread over the surface equal
// the image's pixels there: a copy of the surface written in places rather
// than a new picture.
bool mostlyLike(const QImage& image, const SurfaceTiles& tiles, int samples = 16);
// The same between two images of one size and format.
bool mostlyLikeImage(const QImage& image, const QImage& other, int samples = 16);

// Tiles the two share.
int sharedTileCount(const SurfaceTiles& a, const SurfaceTiles& b);

} // namespace vl
