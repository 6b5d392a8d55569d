/*
 * Converts 32-bit surfaces to and from grids of 64 x 64 tile blocks, and compares them. tilesOf
 * checks each tile of a new image against the previous grid. It shares unchanged blocks, leaves
 * all-zero tiles null, and stores small changes as patches over the old block. writeTile flattens
 * such a patch chain back into pixels. surfaceOf and rewriteTiles build or update an image from a
 * grid, tilesViewing wraps an image without copying it, and mostlyLike, mostlyLikeImage and
 * sharedTileCount measure how much two surfaces have in common. Every routine here moves 4 bytes a
 * pixel, which tileable checks.
 */
#include "editor/core/history_tiles.h"

#include "editor/core/image_metadata.h"
#include "editor/core/zero_surface.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <cstring>

namespace vl {

namespace {

// True when all n bytes are zero. It ORs eight bytes at a time, read through memcpy so p needs no
// alignment, then the leftover bytes: n = 20 takes two words and four single bytes. n = 0 gives
// true.
bool zeroBytes(const uchar* p, size_t n)
{
    uint64_t acc = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        acc |= v;
    }
    for (; i < n; ++i)
        acc |= p[i];
    return acc == 0;
}

// A 1 x 1 image of the same format that carries the metadata, so each grid stores it without a
// copy of the pixels.
QImage metadataOf(const QImage& image)
{
    QImage meta(1, 1, image.format());
    copyImageMetadata(image, meta);
    return meta;
}

// Writes the tile `block` holds into the tile at `r` of the surface.
void writeTile(uchar* bits, qsizetype bpl, const QRect& r, const TileBlock* block)
{
    // A null block stands for an all-zero tile, so its rectangle is cleared.
    if (!block) {
        for (int y = 0; y < r.height(); ++y)
            std::memset(bits + qsizetype(r.y() + y) * bpl + qsizetype(r.x()) * 4, 0, size_t(r.width()) * 4);
        return;
    }
    // A patch covers only part of the tile. Its base is written first, recursing down the chain to
    // a whole block or to null (zeros), then the patch rows are copied over it. tilesOf makes a
    // patch only up to kMaxPatchDepth, so the recursion stays shallow.
    const QRect& a = block->area;
    if (a != QRect(0, 0, r.width(), r.height()))
        writeTile(bits, bpl, r, block->base.get());
    const size_t rowBytes = size_t(a.width()) * 4;
    for (int y = 0; y < a.height(); ++y)
        std::memcpy(bits + qsizetype(r.y() + a.y() + y) * bpl + qsizetype(r.x() + a.x()) * 4, block->row(y), rowBytes);
}

// Copies `area` (in tile coordinates) of the tile at `r` into a new block. The block owns its
// pixels, packed with stride equal to the area width, and lies over `base`.
std::shared_ptr<const TileBlock> copiedBlock(const uchar* bits, qsizetype bpl, const QRect& r, const QRect& area,
                                             std::shared_ptr<const TileBlock> base, int depth)
{
    auto block = std::make_shared<TileBlock>();
    block->area = area;
    block->base = std::move(base);
    block->depth = depth;
    block->pixels.reset(new uint32_t[size_t(area.width()) * size_t(area.height())]);
    block->data = block->pixels.get();
    block->stride = area.width();
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(block->pixels.get() + size_t(y) * size_t(area.width()),
                    bits + qsizetype(r.y() + area.y() + y) * bpl + qsizetype(r.x() + area.x()) * 4,
                    size_t(area.width()) * 4);
    return block;
}

// The shape of `image` in tiles, every tile still null.
std::shared_ptr<SurfaceTiles> noTilesOf(const QImage& image)
{
    auto out = std::make_shared<SurfaceTiles>();
    out->width = image.width();
    out->height = image.height();
    // Column and row counts round up: a 130-pixel-wide image has (130 + 63) / 64 = 3 columns, and
    // tileRect makes the last one only 2 pixels wide.
    out->columns = (out->width + kHistoryTile - 1) / kHistoryTile;
    out->rows = (out->height + kHistoryTile - 1) / kHistoryTile;
    out->format = image.format();
    out->metadata = metadataOf(image);
    out->tiles.resize(size_t(out->columns) * size_t(out->rows));
    return out;
}

} // namespace

QRect SurfaceTiles::tileRect(int index) const
{
    // Turns a row-major index into a rectangle clipped at the right and bottom edges. With 3
    // columns, index 4 is tx 1, ty 1, at (64, 64).
    const int tx = index % columns, ty = index / columns;
    const int x = tx * kHistoryTile, y = ty * kHistoryTile;
    return QRect(x, y, std::min(kHistoryTile, width - x), std::min(kHistoryTile, height - y));
}

qint64 SurfaceTiles::heldBytes() const
{
    // Counts each named block's area at 4 bytes a pixel. Base chains are not followed, and viewing
    // blocks count too, though their pixels lie in another image.
    qint64 bytes = 0;
    for (const auto& block : tiles)
        if (block)
            bytes += qint64(block->area.width()) * block->area.height() * 4;
    return bytes;
}

bool tileable(const QImage& image)
{
    // Every copy and comparison here moves 4 bytes a pixel, so only non-null 32-bit images
    // qualify.
    return !image.isNull() && image.depth() == 32;
}

std::shared_ptr<const SurfaceTiles> tilesOf(const QImage& image, const SurfaceTiles* previous, bool blank,
                                            const QRect* changed)
{
    const std::shared_ptr<SurfaceTiles> out = noTilesOf(image);
    // Every slot starts null, and null already means all zero, so a blank image needs no scan.
    if (blank)
        return out;
    // A previous grid is reusable slot for slot only when its size and format match. Otherwise
    // every tile is compared against zero instead.
    if (previous
        && (previous->width != out->width || previous->height != out->height || previous->format != out->format))
        previous = nullptr;

    const uchar* bits = image.constBits();
    const qsizetype bpl = image.bytesPerLine();
    SurfaceTiles& t = *out;
    // One tile row per work item. Each worker writes only the slots of its own rows, and `scratch`
    // below is per thread.
    parallelRows(t.rows, 1, [&](int ty0, int ty1) {
        for (int ty = ty0; ty < ty1; ++ty) {
            for (int tx = 0; tx < t.columns; ++tx) {
                const int index = ty * t.columns + tx;
                const QRect r = t.tileRect(index);
                const size_t rowBytes = size_t(r.width()) * 4;
                const std::shared_ptr<const TileBlock>& beforeRef =
                    previous ? previous->tiles[size_t(index)] : std::shared_ptr<const TileBlock>();
                // Tiles outside the known changed rectangle are shared without reading a pixel.
                // Without a usable previous grid, `changed` is not consulted.
                if (previous && changed && !changed->intersects(r)) {
                    t.tiles[size_t(index)] = beforeRef;
                    continue;
                }
                const TileBlock* before = beforeRef.get();
                auto rowAt = [&](int y) {
                    return reinterpret_cast<const uint32_t*>(bits + qsizetype(r.y() + y) * bpl) + r.x();
                };
                // The previous pixels of the tile, rows `oldStride` apart.
                const uint32_t* old = nullptr;
                qsizetype oldStride = r.width();
                // A whole block with no base, whether owned or a viewed surface, is compared in
                // place with its own stride. A patch chain is first flattened into scratch with
                // stride r.width(). With no previous block, `old` stays null and rows are compared
                // against zero.
                if (before && before->base == nullptr && before->area == QRect(0, 0, r.width(), r.height())) {
                    old = before->data;
                    oldStride = before->stride;
                } else if (before) {
                    thread_local std::vector<uint32_t> scratch;
                    scratch.assign(size_t(kHistoryTile) * kHistoryTile, 0);
                    writeTile(reinterpret_cast<uchar*>(scratch.data()), qsizetype(r.width()) * 4,
                              QRect(0, 0, r.width(), r.height()), before);
                    old = scratch.data();
                }
                // The box of pixels that differ.
                int x0 = r.width(), x1 = -1, y0 = r.height(), y1 = -1;
                bool zero = true;
                for (int y = 0; y < r.height(); ++y) {
                    const uint32_t* now = rowAt(y);
                    const uint32_t* was = old ? old + qsizetype(y) * oldStride : nullptr;
                    const bool rowSame = was ? std::memcmp(now, was, rowBytes) == 0 : zeroBytes(
                                                   reinterpret_cast<const uchar*>(now), rowBytes);
                    // `zero` tracks whether the new tile is all zero. With no old row and a row
                    // equal to zero, that row is already known to be zero, so the check is
                    // skipped.
                    if (zero && (was || !rowSame))
                        zero = zeroBytes(reinterpret_cast<const uchar*>(now), rowBytes);
                    if (rowSame)
                        continue;
                    // The row differs somewhere, so both scans stop inside it. Trimming from each
                    // end finds the first and last differing pixels.
                    int first = 0, last = r.width() - 1;
                    if (was) {
                        while (now[first] == was[first])
                            ++first;
                        while (now[last] == was[last])
                            --last;
                    } else {
                        while (now[first] == 0)
                            ++first;
                        while (now[last] == 0)
                            --last;
                    }
                    x0 = std::min(x0, first);
                    x1 = std::max(x1, last);
                    y0 = std::min(y0, y);
                    // Rows are visited downward, so the latest differing row is the bottom of the
                    // box.
                    y1 = y;
                }
                // Shares the previous block, or stays null when there was none.
                if (y1 < 0) { // unchanged
                    t.tiles[size_t(index)] = beforeRef;
                    continue;
                }
                // Changed, but now all zero: the slot stays null and the old block is no longer
                // referenced.
                if (zero)
                    continue; // changed to all zero: held as null
                const QRect changed(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
                const int depth = before ? before->depth + 1 : 1;
                // A patch is made when the changed box covers at most half the tile and the stack
                // stays within kMaxPatchDepth. On a 64 x 64 tile, a 40 x 50 box (2000 x 2 = 4000
                // <= 4096) over a whole block becomes a depth-1 patch. Over a depth-4 patch it
                // would be depth 5, so a whole copy at depth 0 is made instead. A patch with no
                // previous block lies over null, which is zeros.
                const bool patch = qint64(changed.width()) * changed.height() * 2 <= qint64(r.width()) * r.height()
                    && depth <= kMaxPatchDepth;
                t.tiles[size_t(index)] = patch
                    ? copiedBlock(bits, bpl, r, changed, beforeRef, depth)
                    : copiedBlock(bits, bpl, r, QRect(0, 0, r.width(), r.height()), nullptr, 0);
            }
        }
    });
    return out;
}

std::shared_ptr<const SurfaceTiles> tilesViewing(const QImage& image)
{
    const std::shared_ptr<SurfaceTiles> out = noTilesOf(image);
    const uchar* bits = image.constBits();
    const qsizetype stride = image.bytesPerLine() / 4;
    // Every tile gets a block, even all-zero ones. Each block points at its tile inside the image,
    // using the image's row stride in pixels, and holds the QImage to keep the pixels alive. As
    // whole blocks with no base, they are read in place by tilesOf.
    for (int index = 0; index < int(out->tiles.size()); ++index) {
        const QRect r = out->tileRect(index);
        auto block = std::make_shared<TileBlock>();
        block->owner = image;
        block->data = reinterpret_cast<const uint32_t*>(bits + qsizetype(r.y()) * image.bytesPerLine()) + r.x();
        block->stride = stride;
        block->area = QRect(0, 0, r.width(), r.height());
        out->tiles[size_t(index)] = std::move(block);
    }
    return out;
}

QImage surfaceOf(const SurfaceTiles& t)
{
    QImage image = zeroSurface(t.width, t.height, t.format);
    if (image.isNull())
        return image;
    // When every tile is null, the zero surface is already the answer, so the pass is skipped.
    const bool any = std::any_of(t.tiles.begin(), t.tiles.end(), [](const auto& b) { return b != nullptr; });
    if (any) {
        uchar* bits = image.bits();
        const qsizetype bpl = image.bytesPerLine();
        parallelRows(t.rows, 1, [&](int ty0, int ty1) {
            // Tile rows ty0..ty1 cover the indices ty0 * columns up to ty1 * columns.
            for (int index = ty0 * t.columns; index < ty1 * t.columns; ++index)
                if (const TileBlock* block = t.tiles[size_t(index)].get())
                    writeTile(bits, bpl, t.tileRect(index), block);
        });
    }
    if (!t.metadata.isNull())
        copyImageMetadata(t.metadata, image);
    return image;
}

void rewriteTiles(QImage& image, const SurfaceTiles& from, const SurfaceTiles& to)
{
    std::vector<int> differing;
    // Blocks are compared by pointer, not by pixels. Shared blocks are skipped, every other slot
    // is rewritten whole, and null slots are cleared to zero. Only indices present in both grids
    // are looked at.
    for (size_t i = 0; i < to.tiles.size() && i < from.tiles.size(); ++i)
        if (from.tiles[i] != to.tiles[i])
            differing.push_back(int(i));
    // Returning before image.bits(), which detaches a shared QImage, leaves an image with nothing
    // to change untouched.
    if (differing.empty())
        return;
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    parallelRows(int(differing.size()), 16, [&](int i0, int i1) {
        for (int i = i0; i < i1; ++i)
            writeTile(bits, bpl, to.tileRect(differing[size_t(i)]), to.tiles[size_t(differing[size_t(i)])].get());
    });
}

bool mostlyLike(const QImage& image, const SurfaceTiles& tiles, int samples)
{
    // A different size or format, or an empty grid, never counts as alike.
    if (image.width() != tiles.width || image.height() != tiles.height || image.format() != tiles.format
        || tiles.tiles.empty())
        return false;
    const int n = int(tiles.tiles.size());
    samples = std::min(samples, n);
    std::vector<uint32_t> scratch(size_t(kHistoryTile) * kHistoryTile);
    int equal = 0;
    for (int k = 0; k < samples; ++k) {
        // Samples are spread evenly over the row-major indices: with n = 40 and 16 samples, tiles
        // 0, 2, 5, 7, 10 and so on. samples was capped at n just above.
        const int index = int(qint64(k) * n / samples);
        const QRect r = tiles.tileRect(index);
        // Each sampled tile is flattened into scratch, packed at r.width() pixels a row, then
        // compared row by row until a row differs.
        writeTile(reinterpret_cast<uchar*>(scratch.data()), qsizetype(r.width()) * 4, QRect(0, 0, r.width(), r.height()),
                  tiles.tiles[size_t(index)].get());
        bool same = true;
        for (int y = 0; y < r.height() && same; ++y)
            same = std::memcmp(image.constScanLine(r.y() + y) + size_t(r.x()) * 4,
                               scratch.data() + size_t(y) * size_t(r.width()), size_t(r.width()) * 4)
                == 0;
        equal += same;
    }
    // Exactly half is enough: 8 equal tiles of 16 count as alike.
    return 2 * equal >= samples;
}

bool mostlyLikeImage(const QImage& image, const QImage& other, int samples)
{
    if (image.size() != other.size() || image.format() != other.format() || image.depth() != 32 || image.isNull())
        return false;
    // The same grid as noTilesOf, derived from the image. The intersection below clips edge tiles
    // to the image.
    const int columns = (image.width() + kHistoryTile - 1) / kHistoryTile;
    const int rows = (image.height() + kHistoryTile - 1) / kHistoryTile;
    const int n = columns * rows;
    samples = std::min(samples, n);
    int equal = 0;
    for (int k = 0; k < samples; ++k) {
        const int index = int(qint64(k) * n / samples);
        const QRect r = QRect((index % columns) * kHistoryTile, (index / columns) * kHistoryTile, kHistoryTile,
                              kHistoryTile)
            & image.rect();
        bool same = true;
        for (int y = r.top(); y <= r.bottom() && same; ++y)
            same = std::memcmp(image.constScanLine(y) + size_t(r.x()) * 4, other.constScanLine(y) + size_t(r.x()) * 4,
                               size_t(r.width()) * 4)
                == 0;
        equal += same;
    }
    return 2 * equal >= samples;
}

int sharedTileCount(const SurfaceTiles& a, const SurfaceTiles& b)
{
    // Grids of different shape share nothing. Tiles are counted by pointer, so two null (all-zero)
    // slots count as shared.
    if (a.width != b.width || a.height != b.height || a.format != b.format)
        return 0;
    int n = 0;
    for (size_t i = 0; i < a.tiles.size(); ++i)
        n += a.tiles[i] == b.tiles[i];
    return n;
}

} // namespace vl
