// See png_plain_decoder.h. The chunk rules follow what the general reader
// does with the same file: critical chunks must have good checksums,
// ancillary ones are skipped unread (colour tags change no pixel there
// either), and the picture is refused here whenever the general reader would
// treat it differently (a transparency key, a palette, EXIF orientation,
// animation) or report it damaged.
#include "editor/io/png_plain_decoder.h"

#include "editor/core/image_metadata.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <libdeflate.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vl {

namespace {

uint32_t be32(const uchar* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

using Chunks = std::vector<std::pair<const uchar*, size_t>>;

bool chunkIs(const uchar* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

struct Deflater {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Deflater()
    {
        if (d)
            libdeflate_free_decompressor(d);
    }
};

// Undoes the row filter of `row` (n bytes, `prior` the row above as
// unfiltered), `Bpp` bytes a pixel. False for an unknown filter.
template <int Bpp>
bool unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t n)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = Bpp; i < n; ++i)
            row[i] = uint8_t(row[i] + row[i - Bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < n; ++i)
            row[i] = uint8_t(row[i] + prior[i]);
        return true;
    case 3:
        for (size_t i = 0; i < Bpp; ++i)
            row[i] = uint8_t(row[i] + (prior[i] >> 1));
        for (size_t i = Bpp; i < n; ++i)
            row[i] = uint8_t(row[i] + ((unsigned(row[i - Bpp]) + prior[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < Bpp; ++i)
            row[i] = uint8_t(row[i] + prior[i]); // no left neighbour: the predictor is the one above
        for (size_t i = Bpp; i < n; ++i) {
            const int a = row[i - Bpp], b = prior[i], c = prior[i - Bpp];
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            row[i] = uint8_t(row[i] + predictor);
        }
        return true;
    default:
        return false;
    }
}

// Premultiplied ARGB32 pixels of one row of PNG bytes.
template <int Bpp>
void storeRow(const uint8_t* src, uint32_t* out, int width)
{
    for (int x = 0; x < width; ++x, src += Bpp) {
        const uint32_t alpha = Bpp == 4 ? src[3] : 0xffu;
        const uint32_t p = alpha << 24 | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
        out[x] = alpha == 255 ? p : qPremultiply(p);
    }
}

// Unfilters the raw rows and stores them as pixels at `bits` (4 w bytes a
// row). The raw rows may lie in the same block after the pixels: row y is
// stored only once raw rows y - 1 and y are read, and ends before them
// (see pixelBlockBytes).
template <int Bpp>
bool unfilterImage(uint8_t* raw, uchar* bits, int w, int h)
{
    const size_t rowBytes = size_t(w) * Bpp;
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* prior = zeros.data();
    const size_t stride = size_t(w) * 4;
    for (int y = 0; y < h; ++y) {
        uint8_t* line = raw + size_t(y) * (rowBytes + 1);
        uint8_t* row = line + 1;
        if (!unfilterRow<Bpp>(line[0], row, prior, rowBytes))
            return false;
        storeRow<Bpp>(row, reinterpret_cast<uint32_t*>(bits + y * stride), w);
        prior = row;
    }
    return true;
}

// One block for the pixels and, at its end, the raw rows they are made
// from. Storing row y writes up to 4 w (y + 1); raw row y - 1 starts at
// total - h (Bpp w + 1) + (y - 1)(Bpp w + 1), which the 8 w + h spare bytes
// keep beyond it for every y and Bpp of 3 or 4.
size_t pixelBlockBytes(size_t w, size_t h) { return 4 * w * h + 8 * w + h + 64; }

// A PNG of one pixel: IHDR of the given colour type, the first chunks
// given verbatim, one deflated row, the second chunks, IEND.
QByteArray onePixelPng(bool alpha, const Chunks (&chunks)[2])
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const auto append = [&](const char* type, const QByteArray& body) {
        QByteArray typed(type, 4);
        typed += body;
        const uint32_t n = uint32_t(body.size());
        const uint32_t crc = libdeflate_crc32(0, typed.constData(), size_t(typed.size()));
        const char len[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        const char sum[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
        png.append(len, 4).append(typed).append(sum, 4);
    };
    append("IHDR", QByteArray("\0\0\0\1\0\0\0\1\x08", 9) + char(alpha ? 6 : 2) + QByteArray(3, '\0'));
    const auto verbatim = [&](const Chunks& list) {
        for (const auto& [chunk, n] : list)
            png.append(reinterpret_cast<const char*>(chunk), qsizetype(n));
    };
    verbatim(chunks[0]);
    // Filter byte 0 and a black (transparent) pixel, stored uncompressed.
    const int rowBytes = alpha ? 5 : 4;
    QByteArray row(rowBytes, '\0');
    QByteArray z("\x78\x01\x01", 3);
    z += char(rowBytes);
    z += '\0';
    z += char(~rowBytes);
    z += '\xff';
    z += row;
    const uint32_t adler = 1u + (uint32_t(rowBytes) << 16); // every byte 0: s1 = 1, s2 = n
    z += char(adler >> 24);
    z += char(adler >> 16);
    z += char(adler >> 8);
    z += char(adler);
    append("IDAT", z);
    verbatim(chunks[1]);
    append("IEND", {});
    return png;
}

// The general reader derives the colour space, text, resolution and offset
// from the ancillary chunks alone: read them from a one-pixel file holding
// the same chunks, so the picture carries what it would have carried.
void takeMetadata(QImage& image, bool alpha, const Chunks (&chunks)[2])
{
    if (chunks[0].empty() && chunks[1].empty())
        return;
    QByteArray tiny = onePixelPng(alpha, chunks);
    QBuffer buffer(&tiny);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QImage meta = reader.read();
    if (meta.isNull())
        return;
    copyImageMetadata(meta, image);
}

} // namespace

std::optional<QImage> decodePlainPng(const QByteArray& bytes, qint64 maxPixels)
{
    static const uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    if (size < 8 + 25 || std::memcmp(p, kSignature, 8) != 0)
        return std::nullopt;

    uint32_t width = 0, height = 0;
    int bpp = 0;
    // The IDAT chunks' payloads, in order; they must follow one another.
    std::vector<std::pair<const uchar*, size_t>> data;
    size_t dataBytes = 0;
    // The ancillary chunks, whole (length to checksum), for the metadata:
    // those before the image data and those after it.
    Chunks ancillary[2];
    bool header = false, ended = false, dataClosed = false;
    for (size_t pos = 8; !ended;) {
        if (size - pos < 12)
            return std::nullopt;
        const size_t len = be32(p + pos);
        const uchar* type = p + pos + 4;
        if (len > 0x7fffffffu || size - pos - 12 < len)
            return std::nullopt;
        const uchar* body = type + 4;
        const bool critical = !(type[0] & 0x20);
        if (critical && libdeflate_crc32(0, type, len + 4) != be32(body + len))
            return std::nullopt;
        const bool isData = chunkIs(type, "IDAT");
        if (!header) {
            // IHDR comes first: 8-bit RGB (2) or RGBA (6), deflate, filter
            // method 0, not interlaced.
            if (!chunkIs(type, "IHDR") || len != 13)
                return std::nullopt;
            width = be32(body);
            height = be32(body + 4);
            const uint8_t depth = body[8], colour = body[9];
            if (depth != 8 || (colour != 2 && colour != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return std::nullopt;
            if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu
                || qint64(width) * qint64(height) > maxPixels)
                return std::nullopt;
            bpp = colour == 6 ? 4 : 3;
            header = true;
        } else if (isData) {
            if (dataClosed)
                return std::nullopt;
            data.emplace_back(body, len);
            dataBytes += len;
        } else if (chunkIs(type, "IEND")) {
            ended = true;
        } else if (critical || chunkIs(type, "tRNS") || chunkIs(type, "eXIf") || chunkIs(type, "acTL")
                   || chunkIs(type, "fcTL")) {
            return std::nullopt;
        } else {
            ancillary[data.empty() ? 0 : 1].emplace_back(p + pos, 12 + len);
        }
        if (!isData && !data.empty())
            dataClosed = true;
        pos += 12 + len;
    }
    if (data.empty())
        return std::nullopt;

    // One contiguous stream for the one-call inflate (no copy for a single
    // chunk).
    std::unique_ptr<uint8_t[]> joined;
    const uchar* stream = data.front().first;
    if (data.size() > 1) {
        joined.reset(new (std::nothrow) uint8_t[dataBytes]);
        if (!joined)
            return std::nullopt;
        size_t at = 0;
        for (const auto& [chunk, n] : data) {
            std::memcpy(joined.get() + at, chunk, n);
            at += n;
        }
        stream = joined.get();
    }
    const size_t rawBytes = size_t(height) * (size_t(width) * size_t(bpp) + 1);
    const size_t blockBytes = pixelBlockBytes(width, height);
    std::unique_ptr<uchar, decltype(&std::free)> block(static_cast<uchar*>(std::malloc(blockBytes)), &std::free);
    Deflater inflater;
    if (!block || !inflater.d)
        return std::nullopt;
    uint8_t* raw = block.get() + (blockBytes - rawBytes);
    size_t produced = 0;
    if (libdeflate_zlib_decompress(inflater.d, stream, dataBytes, raw, rawBytes, &produced) != LIBDEFLATE_SUCCESS
        || produced != rawBytes)
        return std::nullopt;
    joined.reset();

    const int w = int(width), h = int(height);
    if (!(bpp == 4 ? unfilterImage<4>(raw, block.get(), w, h) : unfilterImage<3>(raw, block.get(), w, h)))
        return std::nullopt;
    QImage out(block.get(), w, h, qsizetype(w) * 4, QImage::Format_ARGB32_Premultiplied, &std::free, block.get());
    if (out.isNull())
        return std::nullopt;
    block.release(); // the image frees it
    takeMetadata(out, bpp == 4, ancillary);
    return out;
}

} // namespace vl
