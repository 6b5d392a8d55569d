// Writing layered 8-bit RGB PSD files; see psd_file.h.
//
// Every plane is PackBits-encoded row by row. Rows are independent, so a
// surface is encoded in parallel bands into fixed-size slots of the worst
// case length and packed together afterwards.
#include "editor/io/psd_file.h"

#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/pixel_ops.h"

#include <QtEndian>
#include <array>
#include <memory>
#include <cstring>

namespace vl {

namespace {

// The constructor refuses a canvas whose width or height is above this.
constexpr int kMaxPsdSide = 30000;

// A byte buffer that appends values big-endian; placeholder() and fill() let a 32-bit length be
// written before its contents are known and patched afterwards.
class Out {
public:
    QByteArray bytes;

    void u8(uint8_t v) { bytes.append(char(v)); }
    void u16(uint16_t v)
    {
        char b[2];
        qToBigEndian(v, b);
        bytes.append(b, 2);
    }
    void u32(uint32_t v)
    {
        char b[4];
        qToBigEndian(v, b);
        bytes.append(b, 4);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void raw(const char* s, qsizetype n) { bytes.append(s, n); }
    void zeros(qsizetype n) { bytes.append(n, '\0'); }
    // A 32-bit length to be filled in later.
    qsizetype placeholder()
    {
        const qsizetype at = bytes.size();
        u32(0);
        return at;
    }
    // Overwrites four bytes at an offset that placeholder() returned, so the buffer's size never
    // changes here.
    void fill(qsizetype at, uint32_t v) { qToBigEndian(v, bytes.data() + at); }
};

// The straight (non-premultiplied) value of a stored channel p at alpha a.
const std::array<std::array<uint8_t, 256>, 256>& unpremultiplyTable()
{
    // Built once, on first use, through a function-local static, for every pair of alpha and
    // stored value; the alpha-0 row is all zeros.
    static const auto table = [] {
        std::array<std::array<uint8_t, 256>, 256> t{};
        for (int a = 0; a < 256; ++a)
            for (int p = 0; p < 256; ++p)
                t[size_t(a)][size_t(p)] = a == 0 ? 0 : unpremultiplyChannel(uint8_t(p), uint8_t(a));
        return t;
    }();
    return table;
}

size_t worstRow(int width)
{
    // Worst PackBits length of a row: every byte as a literal, plus one header byte per literal
    // chunk of up to 128. Width 300 gives 300 + 427 / 128 = 303, matching chunks of 128, 128 and
    // 44.
    return size_t(width) + size_t(width + 127) / 128;
}

// The run-length planes of one surface, encoded into `scratch` (one slot of
// the worst-case row length per row): for each plane its row lengths.
struct EncodedPlanes {
    int rows = 0;
    // Bytes per row slot, from worstRow(); a row's encoded bytes fill only the first
    // lengths[plane][y] of them.
    size_t slot = 0;
    std::vector<std::vector<uint16_t>> lengths;
    const uint8_t* row(const std::vector<uint8_t>& scratch, size_t plane, int y) const
    {
        // Slots are laid out plane after plane, each plane holding rows top to bottom: plane 1,
        // row 5 of a 100-row surface starts at slot 105.
        return scratch.data() + (plane * size_t(rows) + size_t(y)) * slot;
    }
    size_t planeBytes(size_t plane) const
    {
        size_t total = 0;
        for (uint16_t n : lengths[plane])
            total += n;
        return total;
    }
};

// Encodes the planes `order` of `image` (0 red, 1 green, 2 blue, 3
// transparency, 4 grey of a Grayscale8 image), straight alpha, into
// `scratch` (reused between calls, so its pages are touched once).
EncodedPlanes encodePlanes(const QImage& source, const std::vector<int>& order, std::vector<uint8_t>& scratch)
{
    // Any format other than Grayscale8, ARGB32 or premultiplied ARGB32 is converted to
    // premultiplied ARGB32; straight ARGB32 is kept as it is.
    QImage image = source;
    const bool grey = image.format() == QImage::Format_Grayscale8;
    if (!grey && image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    const int w = image.width(), h = image.height();
    const size_t planes = order.size();
    EncodedPlanes enc;
    enc.rows = h;
    enc.slot = worstRow(w);
    // Scratch only grows, so a later, smaller surface reuses the existing allocation.
    if (scratch.size() < enc.slot * size_t(h) * planes)
        scratch.resize(enc.slot * size_t(h) * planes);
    // Row lengths fit 16 bits, since at the maximum side of 30000 the slot is 30235 bytes.
    enc.lengths.assign(planes, std::vector<uint16_t>(size_t(h)));
    const auto& unpre = unpremultiplyTable();

    // Each task fills its own channel buffer and writes only the scratch slots and length entries
    // of its rows y0..y1.
    parallelRows(h, rowsPerTask(w), [&](int y0, int y1) {
        std::vector<uint8_t> rows(size_t(w) * 4);
        uint8_t* ch[4] = {rows.data(), rows.data() + w, rows.data() + 2 * w, rows.data() + 3 * w};
        for (int y = y0; y < y1; ++y) {
            const uchar* line = image.constScanLine(y);
            if (!grey) {
                const auto* px = reinterpret_cast<const uint32_t*>(line);
                for (int x = 0; x < w; ++x) {
                    const uint32_t v = px[x];
                    const uint32_t a = v >> 24;
                    // Straight pixels always index the alpha-255 row, so both 32-bit formats share
                    // one lookup path.
                    const auto& t = unpre[premultiplied ? a : 255];
                    ch[0][x] = t[(v >> 16) & 0xff];
                    ch[1][x] = t[(v >> 8) & 0xff];
                    ch[2][x] = t[v & 0xff];
                    ch[3][x] = uint8_t(a);
                }
            }
            for (size_t p = 0; p < planes; ++p) {
                // A grey image encodes its scanline directly for every requested plane; `& 3`
                // keeps an RGB index inside the four channel buffers.
                const uint8_t* src = grey ? line : ch[order[p] & 3];
                uint8_t* dst = scratch.data() + (p * size_t(h) + size_t(y)) * enc.slot;
                enc.lengths[p][size_t(y)] = uint16_t(packBitsRow(src, size_t(w), dst));
            }
        }
    });
    return enc;
}

// Writes one big-endian 16-bit encoded length per row, growing the buffer once.
void appendTable(QByteArray& out, const std::vector<uint16_t>& lengths)
{
    const qsizetype at = out.size();
    out.resize(at + qsizetype(lengths.size()) * 2);
    char* p = out.data() + at;
    for (uint16_t n : lengths) {
        qToBigEndian(n, p);
        p += 2;
    }
}

// Copies each row's encoded bytes one after another, leaving out the unused tail of every slot.
void appendRows(QByteArray& out, const EncodedPlanes& enc, const std::vector<uint8_t>& scratch, size_t plane)
{
    const qsizetype at = out.size();
    out.resize(at + qsizetype(enc.planeBytes(plane)));
    char* dst = out.data() + at;
    for (int y = 0; y < enc.rows; ++y) {
        const size_t n = enc.lengths[plane][size_t(y)];
        std::memcpy(dst, enc.row(scratch, plane, y), n);
        dst += n;
    }
}

// One layer channel: compression 1, its row table, its rows.
QByteArray channelBlock(const EncodedPlanes& enc, const std::vector<uint8_t>& scratch, size_t plane)
{
    QByteArray out;
    out.reserve(2 + qsizetype(enc.rows) * 2 + qsizetype(enc.planeBytes(plane)));
    // Compression 1 is RLE (PackBits), written as a big-endian 16-bit value.
    out.append('\0').append('\1');
    appendTable(out, enc.lengths[plane]);
    appendRows(out, enc, scratch, plane);
    return out;
}

// The layer name as a Pascal string padded to four bytes: ASCII, other
// characters as "?" (the full name goes in the Unicode block).
void appendPascalName(Out& out, const QString& name)
{
    QByteArray ascii;
    for (QChar ch : name) {
        // The count is stored in one byte, so at most 255 characters are kept.
        if (ascii.size() == 255)
            break;
        ascii.append(ch.unicode() >= 0x20 && ch.unicode() < 0x7f ? char(ch.unicode()) : '?');
    }
    out.u8(uint8_t(ascii.size()));
    out.bytes.append(ascii);
    // Pads the count byte plus characters to a multiple of four: "Hi" takes 1 + 2 = 3 bytes and
    // gets one zero.
    out.zeros((4 - (1 + ascii.size()) % 4) % 4);
}

void appendUnicodeName(Out& out, const QString& name)
{
    out.raw("8BIMluni", 8);
    // Four bytes of character count plus two per UTF-16 unit; a surrogate pair counts as two
    // units.
    const qsizetype len = 4 + name.size() * 2;
    out.u32(uint32_t(len + (len & 1)));
    out.u32(uint32_t(name.size()));
    for (QChar ch : name)
        out.u16(ch.unicode());
}

bool layerWritable(const PsdLayer& layer)
{
    // An empty rect accepts any pixels because no pixels are read for it.
    if (!layer.rect.isEmpty() && layer.pixels.size() != layer.rect.size())
        return false;
    if (layer.mask && !layer.mask->rect.isEmpty()
        && (layer.mask->pixels.size() != layer.mask->rect.size()
            || layer.mask->pixels.format() != QImage::Format_Grayscale8))
        return false;
    // The record copies exactly four bytes of the key.
    return layer.blendKey.size() == 4;
}

bool isOpaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return true;
    for (int y = 0; y < image.height(); ++y) {
        // Reads each pixel as 32 bits and tests the top byte, so it expects a 32-bit ARGB format
        // whenever an alpha channel is present.
        const auto* px = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((px[x] >> 24) != 0xff)
                return false;
    }
    return true;
}

// The record of one layer (everything but its pixels, which are encoded).
void appendLayerRecord(Out& out, const PsdLayer& layer, const std::vector<std::pair<int16_t, QByteArray>>& channels)
{
    // An empty layer keeps its origin but writes bottom equal to top and right equal to left.
    const QRect r = layer.rect.isEmpty() ? QRect(layer.rect.topLeft(), QSize(0, 0)) : layer.rect;
    // Bounds are written as top, left, bottom, right.
    out.i32(r.top());
    out.i32(r.left());
    out.i32(r.top() + r.height());
    out.i32(r.left() + r.width());
    out.u16(uint16_t(channels.size()));
    for (const auto& [id, block] : channels) {
        out.u16(uint16_t(id));
        out.u32(uint32_t(block.size()));
    }
    out.raw("8BIM", 4);
    out.raw(layer.blendKey.constData(), 4);
    out.u8(layer.opacity);
    out.u8(layer.clipped ? 1 : 0);
    // 0x02 marks the layer hidden; 0x08 is always set.
    out.u8(uint8_t(0x08 | (layer.hidden ? 0x02 : 0)));
    out.u8(0);
    // Length of the extra data (mask, blending ranges, names, divider), patched once it is all
    // written.
    const qsizetype extraAt = out.placeholder();
    const qsizetype extraStart = out.bytes.size();
    if (layer.mask && !layer.mask->rect.isEmpty()) {
        const QRect& m = layer.mask->rect;
        // Twenty bytes: the four 32-bit bounds, the default colour, a zero flags byte and two
        // bytes of padding.
        out.u32(20);
        out.i32(m.top());
        out.i32(m.left());
        out.i32(m.top() + m.height());
        out.i32(m.left() + m.width());
        out.u8(layer.mask->defaultColor);
        out.u8(0);
        out.zeros(2);
    } else {
        out.u32(0);
    }
    out.u32(0); // blending ranges
    appendPascalName(out, layer.name);
    appendUnicodeName(out, layer.name);
    if (layer.kind == PsdLayerKind::GroupFolder || layer.kind == PsdLayerKind::GroupEnd) {
        // A section divider: an open folder above its members, the
        // bounding record below them.
        out.raw("8BIMlsct", 8);
        out.u32(4);
        // Type 1 is an open folder and type 3 a bounding divider.
        out.u32(layer.kind == PsdLayerKind::GroupFolder ? 1 : 3);
    }
    out.fill(extraAt, uint32_t(out.bytes.size() - extraStart));
}

} // namespace

// Runs of three or more equal bytes become a header 1 - run followed by the byte; everything else
// goes out as literal chunks of at most 128 with header count - 1. "AAAB" encodes as FE 41 00 42.
// The output never exceeds worstRow(n).
size_t packBitsRow(const uint8_t* src, size_t n, uint8_t* out)
{
    uint8_t* o = out;
    size_t literalStart = 0;
    size_t i = 0;
    auto flushLiteral = [&](size_t end) {
        while (literalStart < end) {
            const size_t count = std::min<size_t>(128, end - literalStart);
            *o++ = uint8_t(count - 1);
            std::memcpy(o, src + literalStart, count);
            o += count;
            literalStart += count;
        }
    };
    while (i < n) {
        const uint8_t b = src[i];
        // Capping a run at 128 keeps the repeat header within -127..-2.
        const size_t limit = std::min(n, i + 128);
        size_t j = i + 1;
        while (j < limit && src[j] == b)
            ++j;
        const size_t run = j - i;
        if (run >= 3) {
            flushLiteral(i);
            *o++ = uint8_t(int8_t(1 - int(run)));
            *o++ = b;
            i = j;
            literalStart = i;
        } else {
            // A run of one or two bytes stays in the pending literal, since repeating it would
            // save nothing.
            i = j;
        }
    }
    flushLiteral(n);
    return size_t(o - out);
}

struct PsdWriter::Impl {
    int width = 0;
    int height = 0;
    // Becomes false after any rejected layer, a bad size or a finished file, and from then on
    // every call fails.
    bool ok = true;
    struct Written {
        PsdLayer record; // without pixels
        std::vector<std::pair<int16_t, QByteArray>> channels;
    };
    std::vector<Written> layers;
    // Encoding buffer reused by every layer, mask and the merged image.
    std::vector<uint8_t> scratch;
};

PsdWriter::PsdWriter(int width, int height) : d(std::make_unique<Impl>())
{
    d->width = width;
    d->height = height;
    d->ok = width >= 1 && height >= 1 && width <= kMaxPsdSide && height <= kMaxPsdSide;
}

PsdWriter::~PsdWriter() = default;

bool PsdWriter::addLayer(const PsdLayer& layer)
{
    // The count is written as a signed 16-bit value, possibly negated, so at most 32767 layers are
    // accepted.
    if (!d->ok || !layerWritable(layer) || d->layers.size() >= 32767) {
        d->ok = false;
        return false;
    }
    Impl::Written w;
    w.record = layer;
    // The pixels are already encoded into the channel blocks; the record keeps only the metadata.
    w.record.pixels = QImage();
    if (w.record.mask)
        w.record.mask->pixels = QImage();
    // -1 is transparency and 0 to 2 are red, green and blue; plane order {3, 0, 1, 2} makes plane
    // i the channel ids[i].
    static const int16_t ids[4] = {-1, 0, 1, 2};
    if (layer.rect.isEmpty()) {
        for (int16_t id : ids)
            w.channels.push_back({id, QByteArray("\0\0", 2)});
    } else {
        const EncodedPlanes enc = encodePlanes(layer.pixels, {3, 0, 1, 2}, d->scratch);
        for (size_t i = 0; i < 4; ++i)
            w.channels.push_back({ids[i], channelBlock(enc, d->scratch, i)});
    }
    if (layer.mask && !layer.mask->rect.isEmpty()) {
        // Plane 4 selects the grey path; channel id -2 is the user mask.
        const EncodedPlanes enc = encodePlanes(layer.mask->pixels, {4}, d->scratch);
        w.channels.push_back({-2, channelBlock(enc, d->scratch, 0)});
    }
    d->layers.push_back(std::move(w));
    return true;
}

QByteArray PsdWriter::finish(const QImage& mergedImage)
{
    const int w = d->width, h = d->height;
    // A null merged image is accepted and replaced by a transparent one; any other size than the
    // canvas fails.
    if (!d->ok || (!mergedImage.isNull() && mergedImage.size() != QSize(w, h)))
        return {};
    QImage merged = mergedImage;
    if (merged.isNull()) {
        merged = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        merged.fill(Qt::transparent);
    }
    // The merged image gets a fourth channel only when some pixel is not fully opaque.
    const bool mergedAlpha = !isOpaque(merged);
    const EncodedPlanes enc =
        encodePlanes(merged, mergedAlpha ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 1, 2}, d->scratch);

    // Everything is encoded: the file is assembled in one buffer of its
    // final size.
    qsizetype channelBytes = 0;
    for (const Impl::Written& l : d->layers)
        for (const auto& channel : l.channels)
            channelBytes += channel.second.size();
    qsizetype mergedBytes = 2;
    for (size_t p = 0; p < enc.lengths.size(); ++p)
        mergedBytes += qsizetype(enc.rows) * 2 + qsizetype(enc.planeBytes(p));
    // Leaves 4096 bytes per layer, plus one, for everything besides channel data below the 32-bit
    // limit of the section lengths.
    if (channelBytes > qsizetype(UINT32_MAX) - (qsizetype(d->layers.size()) + 1) * 4096)
        return {};

    Out out;
    out.bytes.reserve(26 + 8 + 16 + qsizetype(d->layers.size()) * 1024 + channelBytes + mergedBytes);
    out.raw("8BPS", 4);
    // Version 1, six reserved bytes, channel count, then height before width.
    out.u16(1);
    out.zeros(6);
    out.u16(uint16_t(mergedAlpha ? 4 : 3));
    out.u32(uint32_t(h));
    out.u32(uint32_t(w));
    out.u16(8);
    out.u16(uint16_t(PsdColorMode::Rgb));
    out.u32(0); // colour mode data
    out.u32(0); // image resources

    // Length of the whole layer and mask section, patched after the layers are written.
    const qsizetype sectionAt = out.placeholder();
    if (!d->layers.empty()) {
        const qsizetype infoAt = out.placeholder();
        const qsizetype infoStart = out.bytes.size();
        // A negative count says the merged image's first extra channel is
        // its transparency.
        const int count = int(d->layers.size());
        out.u16(uint16_t(int16_t(mergedAlpha ? -count : count)));
        for (const Impl::Written& l : d->layers)
            appendLayerRecord(out, l.record, l.channels);
        // Channel data follows all the records, in the same order as the records and their channel
        // lists.
        for (const Impl::Written& l : d->layers)
            for (const auto& channel : l.channels)
                out.bytes.append(channel.second);
        // Pads the layer info to a multiple of four bytes from its start.
        out.zeros((4 - (out.bytes.size() - infoStart) % 4) % 4);
        out.fill(infoAt, uint32_t(out.bytes.size() - infoStart));
        out.u32(0); // global layer mask info
    }
    // The section length excludes its own four bytes.
    out.fill(sectionAt, uint32_t(out.bytes.size() - sectionAt - 4));

    // Compression 1 for the merged image: the row tables of all planes come first, then all
    // encoded rows in the same plane order.
    out.u16(1);
    for (const auto& lengths : enc.lengths)
        appendTable(out.bytes, lengths);
    for (size_t p = 0; p < enc.lengths.size(); ++p)
        appendRows(out.bytes, enc, d->scratch, p);
    // The writer is spent; a second finish() returns an empty array.
    d->ok = false; // one file per writer
    return std::move(out.bytes);
}

QByteArray writePsd(const PsdDocument& doc)
{
    // Stops at the first layer the writer refuses and returns an empty array.
    PsdWriter writer(doc.header.width, doc.header.height);
    for (const PsdLayer& layer : doc.layers)
        if (!writer.addLayer(layer))
            return {};
    return writer.finish(doc.merged);
}

} // namespace vl
