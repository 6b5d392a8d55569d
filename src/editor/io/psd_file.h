// Layered documents in the Photoshop file format (PSD, and its large-document
// variant PSB on reading): the records the reader hands back and the writer
// takes, the reader and the writer. Everything here is plain data in and out;
// psd_import.h turns it into editor documents.
#pragma once

#include "editor/io/image_decoder.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vl {

// Colour modes of the file header.
enum class PsdColorMode : int {
    Bitmap = 0,
    Grayscale = 1,
    Indexed = 2,
    Rgb = 3,
    Cmyk = 4,
    Multichannel = 7,
    Duotone = 8,
    Lab = 9,
};

struct PsdHeader {
    int version = 1;  // 1 PSD, 2 PSB
    int channels = 0; // planes of the merged image
    int width = 0;
    int height = 0;
    int depth = 8;    // bits per channel: 1, 8, 16 or 32
    int colorMode = int(PsdColorMode::Rgb);
};

// A layer mask: grey levels over `rect` (document pixels), `defaultColor`
// outside it.
struct PsdMask {
    QRect rect;
    uint8_t defaultColor = 0;
    QImage pixels; // Format_Grayscale8 of rect's size; null when rect is empty
};

// What a layer record stands for. Groups are written in the file as a
// bounding record below the members and a folder record above them.
enum class PsdLayerKind { Pixel, Text, Fill, Adjustment, SmartObject, GroupFolder, GroupEnd };

struct PsdLayer {
    QString name;
    QRect rect;    // document pixels; empty for a layer without pixels
    QImage pixels; // Format_ARGB32_Premultiplied of rect's size, RGB whatever the file's mode
    uint8_t opacity = 255;
    QByteArray blendKey = "norm"; // four characters
    bool hidden = false;
    bool clipped = false; // clipped to the layer below
    std::optional<PsdMask> mask;
    PsdLayerKind kind = PsdLayerKind::Pixel;
};

struct PsdDocument {
    PsdHeader header;
    QImage merged;                // ARGB32 premultiplied; null when not read
    std::vector<PsdLayer> layers; // bottom-most first, as in the file
};

struct PsdReadOptions {
    // Pixel budget: the merged image alone, and all layer and mask surfaces
    // together (`maxPixels` times this factor). Checked before allocating.
    DecodeLimits limits;
    qint64 maxLayerPixels = 0; // 0: maxProjectPixels()
    // Largest side of the document; larger files are refused.
    int maxSide = 8000;
    bool readLayers = true;
    // Decode the merged image even when the layers were read.
    bool alwaysMerged = false;
};

struct PsdReadResult {
    PsdDocument doc;
    QString error;      // why nothing usable was read; empty on success
    bool refusal = false; // `error` is a whole sentence refusing the file (not damage)
    QString layerError; // why the layer section was skipped (then only the merged image was read)
    bool ok() const { return error.isEmpty(); }
};

// The header alone; nothing when the bytes are not a PSD, with `error` set
// to the reason.
std::optional<PsdHeader> readPsdHeader(const QByteArray& bytes, QString* error = nullptr);

// True when `bytes` start with the PSD signature "8BPS".
bool looksLikePsd(const QByteArray& bytes);

// Reads the layers (when present and readable) and, when they are absent,
// unreadable or asked for, the merged image. Never throws; refusals and
// damage come back in `error`.
PsdReadResult readPsd(const QByteArray& bytes, const PsdReadOptions& options = {});

// Writes an 8-bit RGB PSD (version 1): the layers in the given order
// (bottom first) with their names, opacity, visibility, blend keys,
// clipping, bounds, pixels (transparency, red, green, blue), masks and
// group records (the other kinds are written as pixel layers),
// run-length encoded, then the merged image (with a transparency plane when
// it is not opaque). `header` only gives the size. Empty when the document
// cannot be written (a side outside 1..30000, a layer with pixels of the
// wrong size, more than 32767 layers, sections past 4 GB).
QByteArray writePsd(const PsdDocument& doc);

// The same, a layer at a time: each layer is encoded as it is added, so the
// caller can reuse its surfaces; finish() assembles the file with the merged
// image (null: transparent) and can be called once.
class PsdWriter {
public:
    PsdWriter(int width, int height);
    ~PsdWriter();
    // False (and finish() gives nothing) when the layer cannot be written.
    bool addLayer(const PsdLayer& layer);
    QByteArray finish(const QImage& merged);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// PackBits, one row: appends the encoding of `n` bytes to `out` and returns
// the number of bytes written (at most n + (n + 127) / 128).
size_t packBitsRow(const uint8_t* src, size_t n, uint8_t* out);

} // namespace vl
