// The pieces of the project record below the document level: PNG data URLs
// for layer surfaces (with a cache of encoded layers), compact JSON text
// helpers, and the layer record with its table of optional fields.
#pragma once

#include "editor/core/layer.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vl {

// --- PNG data URLs -----------------------------------------------------------------

// PNG bytes of a surface with straight alpha, written by encodePngFast
// (libdeflate's fastest level: layer surfaces are mostly flat or
// photographic, where higher levels cost several times the time for a few
// percent of size); surfaces too large for it go through the streaming
// writer at zlib level 1. Empty on failure.
QByteArray encodePng(const QImage& image);

// "data:image/png;base64,..." of encodePng(image); empty on failure.
QByteArray pngDataUrl(const QImage& image);
// The same of PNG bytes already encoded.
QByteArray pngDataUrlOf(const QByteArray& png);

// The hex hash that names encoded bytes: BLAKE2b-256 over the BLAKE2b-256
// of each 4 MB piece (computed side by side).
QByteArray contentHash(const QByteArray& bytes);

// A surface's encoded bytes and, for the database's form, their
// contentHash: equal pixels give equal bytes, so the hash names the content.
struct EncodedSurface {
    QByteArray bytes;
    QByteArray hash;
};

// Encoded surfaces, keyed by QImage::cacheKey(), which changes on every
// write access to the pixels: a layer that was not painted since the last
// save is not encoded again. Thread-safe; the least recently used entries go
// once the cache holds more than `budgetBytes` of PNG data.
class ImageUrlCache {
public:
    explicit ImageUrlCache(qint64 budgetBytes = qint64(768) << 20);

    // The PNG of `image`, from the cache or freshly encoded. Empty when
    // encoding failed (nothing is cached then).
    EncodedSurface encoded(const QImage& image);
    // The same in the database's surface form (encodeSurface).
    EncodedSurface stored(const QImage& image);
    // Its data URL; empty when encoding failed.
    QByteArray dataUrl(const QImage& image);

    int encodeCount() const;
    qint64 bytesHeld() const;
    void clear();

private:
    struct Entry {
        EncodedSurface png, stored;
        std::list<qint64>::iterator lru;
    };
    EncodedSurface lookup(const QImage& image, bool stored);
    void trimLocked();

    mutable std::mutex m_mutex;
    std::unordered_map<qint64, Entry> m_entries;
    std::list<qint64> m_lru; // most recent first
    qint64 m_budget;
    qint64 m_bytes = 0;
    int m_encodes = 0;
};

// --- decoding data URLs --------------------------------------------------------------

// The Base64 payload of a data URL of an image media type; empty when `url`
// is not such a data URL.
QByteArray dataUrlPayload(const QString& url);
// The same over bytes, without a copy: the result refers into `url`.
QByteArray dataUrlPayload(QByteArrayView url);

// --- compact JSON text -------------------------------------------------------------

// A JSON number as JavaScript prints it: whole values without a fraction,
// others in the shortest form that reads back the same. Non-finite values
// have no JSON form and are written as 0.
QByteArray jsonNumber(double value);
// A quoted, escaped JSON string in UTF-8.
QByteArray jsonString(const QString& text);
QByteArray jsonObject(const QJsonObject& object);
QByteArray jsonValue(const QJsonValue& value);

// --- the layer record ----------------------------------------------------------------

// Encodes a surface for the record; returns false on failure.
using SurfaceEncoder = std::function<bool(const QImage&, QByteArray& dataUrl)>;

// Appends one layer record to `out`: the keys of the format, in their order,
// then the optional fields the layer has. False when a surface could not be
// encoded.
bool writeLayerRecord(QByteArray& out, const Layer& layer, const SurfaceEncoder& encode);

// A surface of the record still to be decoded: the payload and where the
// result goes. Decoding is done for all surfaces of a file at once.
struct PendingSurface {
    QByteArray base64;
    QImage* target = nullptr;
    bool required = true; // the layer's own pixels; others may be absent
};

// Reads one layer record into `layer` (whose surface is replaced by the
// decoded image later). Missing keys take the defaults; numbers are clamped
// to their ranges; unknown blend modes and enumerations fall back to the
// default. Returns false with `error` set when the record cannot be used.
bool readLayerRecord(const QJsonObject& record, Layer& layer, std::vector<PendingSurface>& surfaces,
                     QString& error);

// The optional layer fields, each written and read in one place. A feature
// that adds a layer field adds one row to this table (project_layer_codec.cpp).
struct OptionalLayerField {
    const char* key;
    // Appends the value's JSON text and returns true, or returns false when
    // the layer does not have the field (nothing is written then).
    bool (*write)(const Layer& layer, const SurfaceEncoder& encode, QByteArray& out, bool& failed);
    // Reads a present value. False refuses the file (with `error`).
    bool (*read)(const QJsonValue& value, Layer& layer, std::vector<PendingSurface>& surfaces,
                 QString& error);
};
const std::vector<OptionalLayerField>& optionalLayerFields();

// The blend modes a layer may carry (the compositor's operator names).
bool isKnownBlendMode(const QString& name);

} // namespace vl
