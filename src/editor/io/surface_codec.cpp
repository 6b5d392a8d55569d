// See surface_codec.h.
#include "editor/io/surface_codec.h"

#include "editor/core/surface_changes.h"
#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/row_delta.h"

#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vl {

namespace {

// The four bytes every encoded surface starts with. The header is 16 bytes: the magic, then width,
// height and band count as 32-bit little-endian values.
constexpr char kMagic[4] = {'V', 'L', 'S', '1'};
constexpr int kLevel = 1;
// Also the decoder's upper bound on the band count, so a stream with more bands is refused.
constexpr int kMaxBands = 64;

void put32(QByteArray& out, uint32_t v)
{
    // Bytes are written least significant first, whatever the machine's byte order. get32 reads
    // them back the same way.
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}

uint32_t get32(const uchar* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Band count for h rows of w pixels: about one a megapixel, so the bytes
// depend on the surface alone and the row threads share large ones.
int bandCount(int w, int h)
{
    const qint64 pixels = qint64(w) * h;
    // For example, 4000 x 3000 = 12,000,000 pixels >> 20 gives 11 bands, and 100 x 100 gives 0,
    // raised to 1. There are never more bands than rows, nor more than 64.
    return int(std::clamp<qint64>(pixels >> 20, 1, std::min<qint64>(kMaxBands, h)));
}

} // namespace

QByteArray encodeSurface(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage source = image.format() == QImage::Format_ARGB32_Premultiplied
        ? image
        : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull())
        return {};
    const int w = source.width(), h = source.height();
    const size_t rowBytes = size_t(w) * 4;
    const int bands = bandCount(w, h);
    // A surface known zero but where it was painted is read only there.
    const std::optional<QRect> painted = source.cacheKey() == image.cacheKey() ? nonZeroArea(image) : std::nullopt;
    std::vector<QByteArray> frames(static_cast<size_t>(bands));
    std::vector<int> rows(static_cast<size_t>(bands));
    std::atomic<bool> failed{false};
    // Bands are shared out in ranges [b0, b1), and each thread makes its own compression context.
    parallelRows(bands, 1, [&](int b0, int b1) {
        // Frames carry a checksum, so a damaged one is refused, not decoded
        // into wrong pixels.
        ZSTD_CCtx* cctx = ZSTD_createCCtx();
        if (!cctx || ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, kLevel))
            || ZSTD_isError(ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1))) {
            ZSTD_freeCCtx(cctx);
            failed = true;
            return;
        }
        std::vector<uchar> delta, rowScratch, aboveScratch;
        for (int b = b0; b < b1; ++b) {
            // Rows are split evenly by integer division: with h = 3000 and 11 bands, band 0 covers
            // rows 0 to 271 and band 1 covers rows 272 to 544.
            const int y0 = int(qint64(h) * b / bands), y1 = int(qint64(h) * (b + 1) / bands);
            rows[size_t(b)] = y1 - y0;
            delta.resize(rowBytes * size_t(y1 - y0));
            for (int y = y0; y < y1; ++y) {
                const uchar* row = readPaintedRow(source, painted, y, rowScratch);
                uchar* out = delta.data() + rowBytes * size_t(y - y0);
                // The first row of each band is stored whole and later rows as differences from
                // the row above, so every band decodes on its own.
                if (y == y0) {
                    std::memcpy(out, row, rowBytes);
                    continue;
                }
                const uchar* above = readPaintedRow(source, painted, y - 1, aboveScratch);
                subtractRowAbove(out, row, above, rowBytes);
            }
            QByteArray frame;
            frame.resize(qsizetype(ZSTD_compressBound(delta.size())));
            const size_t n = ZSTD_compress2(cctx, frame.data(), size_t(frame.size()), delta.data(), delta.size());
            if (ZSTD_isError(n)) {
                failed = true;
                // A failed band leaves the flag set and the loop goes on, but the whole encoding
                // is then discarded below.
                continue;
            }
            frame.resize(qsizetype(n));
            frames[size_t(b)] = std::move(frame);
        }
        ZSTD_freeCCtx(cctx);
    });
    if (failed)
        return {};
    QByteArray out;
    // 16 header bytes, then a table of 8 bytes per band (rows, frame size), then the frames in
    // band order.
    qsizetype total = 16 + 8 * bands;
    for (const QByteArray& f : frames)
        total += f.size();
    out.reserve(total);
    out.append(kMagic, 4);
    put32(out, uint32_t(w));
    put32(out, uint32_t(h));
    put32(out, uint32_t(bands));
    for (int b = 0; b < bands; ++b) {
        put32(out, uint32_t(rows[size_t(b)]));
        put32(out, uint32_t(frames[size_t(b)].size()));
    }
    for (const QByteArray& f : frames)
        out += f;
    return out;
}

bool isEncodedSurface(QByteArrayView bytes)
{
    // Only the magic and the minimum header length are checked here. Sizes and bands are checked
    // by the callers below.
    return bytes.size() >= 16 && std::memcmp(bytes.data(), kMagic, 4) == 0;
}

QSize encodedSurfaceSize(QByteArrayView bytes)
{
    if (!isEncodedSurface(bytes))
        return {};
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const uint32_t w = get32(p + 4), h = get32(p + 8);
    // Sizes of zero or beyond the int range make the stream unusable.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu)
        return {};
    return QSize(int(w), int(h));
}

std::optional<QImage> decodeSurface(QByteArrayView bytes, qint64 maxPixels)
{
    const QSize size = encodedSurfaceSize(bytes);
    // The pixel count is limited before anything is allocated.
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype total = bytes.size();
    const uint32_t bands = get32(p + 12);
    // The band count must lie in 1..64, be no more than the height, and leave room for its table.
    if (bands == 0 || bands > uint32_t(kMaxBands) || bands > uint32_t(size.height())
        || total < qsizetype(16 + 8 * qsizetype(bands)))
        return std::nullopt;
    // Every band's place, checked before anything is decoded.
    struct Band {
        int y0 = 0, rows = 0;
        const uchar* frame = nullptr;
        size_t bytes = 0;
    };
    std::vector<Band> table(bands);
    qsizetype at = 16 + 8 * qsizetype(bands);
    int y = 0;
    for (uint32_t b = 0; b < bands; ++b) {
        const uint32_t rows = get32(p + 16 + 8 * b), n = get32(p + 20 + 8 * b);
        // Every band needs at least one row within the height still left, and a frame inside the
        // bytes still left. The checks after the loop require the rows to add up to the height and
        // the frames to use up every byte.
        if (rows == 0 || rows > uint32_t(size.height() - y) || qsizetype(n) > total - at)
            return std::nullopt;
        table[b] = {y, int(rows), p + at, n};
        y += int(rows);
        at += qsizetype(n);
    }
    if (y != size.height() || at != total)
        return std::nullopt;

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    const size_t rowBytes = size_t(size.width()) * 4;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // The check that the stride equals 4 x width guards the single-piece decompression below.
    if (size_t(stride) != rowBytes)
        return std::nullopt; // a band is decoded into its rows in one piece
    std::atomic<bool> failed{false};
    parallelRows(int(bands), 1, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            const Band& band = table[size_t(b)];
            uchar* first = bits + band.y0 * stride;
            const size_t want = rowBytes * size_t(band.rows);
            // Rows are contiguous: the stride of a 32-bit image is 4 w.
            const size_t got = ZSTD_decompress(first, want, band.frame, band.bytes);
            // A frame must decompress to exactly its rows' byte count. A short or long result
            // fails the whole image.
            if (ZSTD_isError(got) || got != want) {
                failed = true;
                continue;
            }
            // Rows are restored top-down, each adding the row above it that was already restored,
            // so this order is required.
            for (int r = 1; r < band.rows; ++r) {
                uchar* row = first + r * stride;
                addRowAbove(row, row - stride, rowBytes);
            }
            // The bytes are trusted only as far as the format allows: a
            // colour above its alpha would break premultiplied drawing.
            for (int r = 0; r < band.rows; ++r) {
                auto* px = reinterpret_cast<uint32_t*>(first + r * stride);
                const int w = size.width();
                for (int x = 0; x < w; ++x) {
                    const uint32_t v = px[x], a = v >> 24;
                    if (a == 255)
                        continue;
                    // For example, 0x80FF0000 has alpha 0x80, so its red 0xFF is lowered to 0x80,
                    // giving 0x80800000.
                    px[x] = a << 24 | std::min((v >> 16) & 0xff, a) << 16 | std::min((v >> 8) & 0xff, a) << 8
                        | std::min(v & 0xff, a);
                }
            }
        }
    });
    if (failed)
        return std::nullopt;
    return image;
}

} // namespace vl
