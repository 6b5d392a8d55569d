// PNG data URLs, the encoded-layer cache, compact JSON text and the layer
// record of the project file; see project_layer_codec.h.
#include "editor/io/project_layer_codec.h"

#include "editor/io/base64_codec.h"
#include "editor/io/png_fast_encoder.h"
#include "editor/io/record_surface_lifting.h"
#include "editor/io/surface_codec.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include "editor/core/canvas/css_color.h"
#include "editor/imaging/kernels/composite_ops.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace vl {

// --- PNG ----------------------------------------------------------------------------

QByteArray encodePng(const QImage& image)
{
    // A null image gives an empty result, which callers such as pngDataUrlOf and the cache treat
    // as failure.
    if (image.isNull())
        return {};
    // The fast encoder is tried first; an empty result from it is not failure here, only a cue to
    // fall back to Qt's PNG writer below.
    QByteArray fast = encodePngFast(image);
    if (!fast.isEmpty())
        return fast;
    // PNG keeps straight alpha; converting here rather than in the writer
    // lets a surface that is already straight pass without a copy.
    const QImage straight = image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32)
                                                    : image.convertToFormat(QImage::Format_RGB32);
    if (straight.isNull())
        return {};
    // The buffer writes straight into `bytes`, so when the writer succeeds, `bytes` already holds
    // the whole PNG file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt maps quality q to zlib level (100 - q) * 9 / 91: 85 gives level 1.
    writer.setQuality(85);
    if (!writer.write(straight))
        return {};
    return bytes;
}

QByteArray pngDataUrlOf(const QByteArray& png)
{
    // An empty PNG stays empty rather than becoming a bare prefix, so a failed encode still reads
    // as failure to callers that test isEmpty().
    if (png.isEmpty())
        return {};
    return base64WithPrefix("data:image/png;base64,", png);
}

QByteArray pngDataUrl(const QImage& image) { return pngDataUrlOf(encodePng(image)); }

// Returns the digest as lowercase hex text. The same bytes always give the same text, so it can
// serve as a content key.
QByteArray contentHash(const QByteArray& bytes)
{
    // BLAKE2b-256 of the BLAKE2b-256 of each 4 MB piece, in order: the
    // pieces hash side by side on the row threads.
    constexpr qsizetype kPiece = qsizetype(4) << 20;
    // Rounds up to whole pieces. For example, 9 MB gives (9 + 4 − 1) / 4 = 3 pieces: two of 4 MB
    // and a last one of 1 MB.
    const int pieces = int((bytes.size() + kPiece - 1) / kPiece);
    // At least one slot is kept, so an empty input still feeds one entry to the outer hash.
    std::vector<QByteArray> digests(static_cast<size_t>(std::max(1, pieces)));
    // Each piece writes only its own slot, so the threads share no writable state. The outer hash
    // below then reads the slots in piece order, which keeps the result independent of thread
    // scheduling.
    parallelRows(pieces, 1, [&](int first, int last) {
        for (int i = first; i < last; ++i)
            digests[size_t(i)] = QCryptographicHash::hash(QByteArrayView(bytes).sliced(i * kPiece, std::min(kPiece, bytes.size() - i * kPiece)),
                                                          QCryptographicHash::Blake2b_256);
    });
    QCryptographicHash all(QCryptographicHash::Blake2b_256);
    for (const QByteArray& d : digests)
        all.addData(d);
    return all.result().toHex();
}

ImageUrlCache::ImageUrlCache(qint64 budgetBytes)
    : m_budget(budgetBytes)
{
}

// The key is QImage::cacheKey. Qt changes it when an image's pixels are detached or modified, so
// an edited surface misses and is encoded again. Each entry has two independent slots: the PNG
// bytes for files and the stored encoding with its hash.
EncodedSurface ImageUrlCache::lookup(const QImage& image, bool stored)
{
    const qint64 key = image.cacheKey();
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            // A hit moves the entry to the front of the recency list even when the requested slot
            // is still empty.
            m_lru.splice(m_lru.begin(), m_lru, it->second.lru);
            const EncodedSurface& held = stored ? it->second.stored : it->second.png;
            if (!held.bytes.isEmpty())
                return held;
        }
    }
    // Encoding runs unlocked: two threads may encode the same surface once
    // each, which costs time but never a wrong result.
    EncodedSurface surface;
    // `stored` selects encodeSurface, the database form; otherwise the image is encoded as PNG.
    surface.bytes = stored ? encodeSurface(image) : encodePng(image);
    if (stored && !surface.bytes.isEmpty()) // files need no hash
        surface.hash = contentHash(surface.bytes);
    std::lock_guard lock(m_mutex);
    // Counts every encode attempt, including failed ones, so encodeCount() measures work done
    // rather than entries held.
    ++m_encodes;
    // A failed encode is returned without caching, so the next request for the same image tries
    // again.
    if (surface.bytes.isEmpty())
        return surface;
    // The lookup is repeated under the lock because another thread may have added or evicted the
    // entry while this one was encoding unlocked.
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        m_lru.push_front(key);
        it = m_entries.emplace(key, Entry{{}, {}, m_lru.begin()}).first;
    }
    EncodedSurface& slot = stored ? it->second.stored : it->second.png;
    // Only an empty slot is filled. When two threads race, the first result is kept and the second
    // is not counted twice in m_bytes, although the caller still receives its own identical
    // result.
    if (slot.bytes.isEmpty()) {
        slot = surface;
        m_bytes += surface.bytes.size();
        trimLocked();
    }
    return surface;
}

EncodedSurface ImageUrlCache::encoded(const QImage& image) { return lookup(image, false); }

EncodedSurface ImageUrlCache::stored(const QImage& image) { return lookup(image, true); }

QByteArray ImageUrlCache::dataUrl(const QImage& image) { return pngDataUrlOf(encoded(image).bytes); }

// Must be called with m_mutex held. Entries are evicted from the back of the list, the least
// recently used end.
void ImageUrlCache::trimLocked()
{
    // The newest entry always stays, even when it alone is over budget.
    while (m_bytes > m_budget && m_lru.size() > 1) {
        const qint64 oldest = m_lru.back();
        m_lru.pop_back();
        auto it = m_entries.find(oldest);
        // An entry's size is the sum of both of its slots, matching how lookup added them to
        // m_bytes.
        m_bytes -= it->second.png.bytes.size() + it->second.stored.bytes.size();
        m_entries.erase(it);
    }
}

int ImageUrlCache::encodeCount() const
{
    std::lock_guard lock(m_mutex);
    return m_encodes;
}

qint64 ImageUrlCache::bytesHeld() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

// The encode counter is not reset here, so encodeCount() keeps counting across clears.
void ImageUrlCache::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_lru.clear();
    m_bytes = 0;
}

// Returns the base64 text after the comma, still encoded. For "data:image/png;base64,AAAA", the
// comma sits at index 21 and the text before it ends with ";base64", so the result is "AAAA".
QByteArray dataUrlPayload(QByteArrayView url)
{
    if (!url.startsWith("data:image/"))
        return {};
    const qsizetype comma = url.indexOf(',');
    if (comma < 0 || !url.first(comma).endsWith(";base64"))
        return {};
    const QByteArrayView payload = url.sliced(comma + 1);
    // fromRawData does not copy: the result points into `url`'s memory, so `url` must outlive it.
    return QByteArray::fromRawData(payload.data(), payload.size());
}

QByteArray dataUrlPayload(const QString& url)
{
    // "data:" media type [";" parameters] ";base64," payload
    if (!url.startsWith(QLatin1String("data:image/")))
        return {};
    const qsizetype comma = url.indexOf(u',');
    if (comma < 0 || !QStringView(url).left(comma).endsWith(QLatin1String(";base64")))
        return {};
    // Unlike the view overload, this one returns a copy converted to Latin-1, which a base64
    // payload survives unchanged.
    return QStringView(url).mid(comma + 1).toLatin1();
}

// --- JSON text ----------------------------------------------------------------------

QByteArray jsonNumber(double value)
{
    // JSON has no NaN or infinity, so such values are written as 0.
    if (!std::isfinite(value))
        return QByteArrayLiteral("0");
    // Below 2^53 every whole double is exact, so 3.0 is written as "3". A larger whole value such
    // as 1e20 takes the shortest-round-trip branch instead, as does 0.5, which becomes "0.5".
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0)
        return QByteArray::number(qint64(value));
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

// Escapes only what JSON requires. Bytes at or above 0x80 pass through untouched, so multibyte
// UTF-8 text stays as it is.
QByteArray jsonString(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size() + 2);
    out += '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

QByteArray jsonObject(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Strings and numbers go through this file's own writers; objects and arrays use Qt's compact
// form. Undefined and null both become "null".
QByteArray jsonValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Object: return jsonObject(value.toObject());
    case QJsonValue::Array: return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    case QJsonValue::String: return jsonString(value.toString());
    case QJsonValue::Double: return jsonNumber(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    default: return QByteArrayLiteral("null");
    }
}

bool isKnownBlendMode(const QString& name)
{
    return compositeOpFromName(name.toStdString()).has_value();
}

namespace {

// --- reading helpers ----------------------------------------------------------------

// Limits of positions and effect values read from a file: far beyond any real
// document, yet small enough that no later size or offset computation can
// overflow or allocate absurd surfaces.
constexpr double kMaxCoordinate = 1e6;

// Any non-number or non-finite value gives `fallback`; a number is clamped into [lo, hi]. For
// example, an opacity of 1.7 reads as 1, and the string "0.5" reads as the fallback.
double readNumber(const QJsonValue& v, double fallback, double lo, double hi)
{
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return fallback;
    return std::clamp(d, lo, hi);
}

QString readColor(const QJsonValue& v, const QString& fallback)
{
    if (!v.isString())
        return fallback;
    const QString s = v.toString();
    // A color longer than 64 characters, or one parseCssColor rejects, keeps the fallback rather
    // than refusing the file.
    return s.size() <= 64 && parseCssColor(s) ? s : fallback;
}

// The fx keys in their order with the range a file may carry. The ranges
// are wider than the panel's sliders (other tools set some of these values)
// but keep the compositor's surfaces bounded.
struct FxNumber {
    const char* key;
    // A pointer to a LayerFx member, so one loop in readFx can read every numeric field through
    // the table.
    double LayerFx::*field;
    double lo, hi;
};
struct FxColor {
    const char* key;
    QString LayerFx::*field;
};

const FxNumber kFxNumbers[] = {
    {"scale", &LayerFx::scale, 1, 1000},
    {"rotate", &LayerFx::rotate, -3600, 3600},
    {"brightness", &LayerFx::brightness, -100, 100},
    {"contrast", &LayerFx::contrast, -100, 100},
    {"saturation", &LayerFx::saturation, -100, 100},
    {"shadowBlur", &LayerFx::shadowBlur, 0, 500},
    {"shadowOpacity", &LayerFx::shadowOpacity, 0, 100},
    {"shadowX", &LayerFx::shadowX, -10000, 10000},
    {"shadowY", &LayerFx::shadowY, -10000, 10000},
    {"outlineSize", &LayerFx::outlineSize, 0, 500},
    {"colorTintStrength", &LayerFx::colorTintStrength, 0, 100},
    {"edgeSoftness", &LayerFx::edgeSoftness, 0, 1000},
    {"defringe", &LayerFx::defringe, 0, 1000},
    {"innerGlow", &LayerFx::innerGlow, 0, 1000},
};
const FxColor kFxColors[] = {
    {"shadowColor", &LayerFx::shadowColor},
    {"outlineColor", &LayerFx::outlineColor},
    {"colorTint", &LayerFx::colorTint},
    {"innerGlowColor", &LayerFx::innerGlowColor},
};

// Written by hand rather than from the tables below, so a new fx field must be added both here and
// to kFxNumbers or kFxColors.
QByteArray fxJson(const LayerFx& fx)
{
    // The order of the layer model's table.
    auto num = [](const char* k, double v) { return '"' + QByteArray(k) + "\":" + jsonNumber(v); };
    auto col = [](const char* k, const QString& v) { return '"' + QByteArray(k) + "\":" + jsonString(v); };
    QByteArray out = "{";
    out += num("scale", fx.scale) + ',' + num("rotate", fx.rotate) + ',' + num("brightness", fx.brightness) + ','
        + num("contrast", fx.contrast) + ',' + num("saturation", fx.saturation) + ','
        + num("shadowBlur", fx.shadowBlur) + ',' + num("shadowOpacity", fx.shadowOpacity) + ','
        + num("shadowX", fx.shadowX) + ',' + num("shadowY", fx.shadowY) + ',' + col("shadowColor", fx.shadowColor)
        + ',' + num("outlineSize", fx.outlineSize) + ',' + col("outlineColor", fx.outlineColor) + ','
        + col("colorTint", fx.colorTint) + ',' + num("colorTintStrength", fx.colorTintStrength) + ','
        + num("edgeSoftness", fx.edgeSoftness) + ',' + num("defringe", fx.defringe) + ','
        + num("innerGlow", fx.innerGlow) + ',' + col("innerGlowColor", fx.innerGlowColor);
    out += '}';
    return out;
}

LayerFx readFx(const QJsonObject& o)
{
    // The loops start from a default LayerFx and pass each field's current value as the fallback,
    // so a missing or invalid key keeps its default.
    LayerFx fx;
    for (const FxNumber& n : kFxNumbers)
        fx.*n.field = readNumber(o.value(QLatin1String(n.key)), fx.*n.field, n.lo, n.hi);
    for (const FxColor& c : kFxColors)
        fx.*c.field = readColor(o.value(QLatin1String(c.key)), fx.*c.field);
    return fx;
}

// A surface value: a data URL queued for decoding. `required` surfaces must
// be present; others may be null.
bool readSurface(const QJsonValue& v, QImage* target, bool required, std::vector<PendingSurface>& surfaces,
                 QString& error, const char* what)
{
    // A null value is allowed only when the surface is not required; the target image is then left
    // untouched.
    if (!required && v.isNull())
        return true;
    QByteArray payload;
    if (v.isString()) {
        const QString text = v.toString();
        const QByteArrayView* lifted = liftedSurfaceUrl(text);
        // When liftedSurfaceUrl yields a view for this text, the payload is taken from that view
        // instead of from the text itself.
        payload = lifted ? dataUrlPayload(*lifted) : dataUrlPayload(text);
    }
    if (payload.isEmpty()) {
        error = QStringLiteral("The %1 image of a layer is missing or not an image data URL").arg(QLatin1String(what));
        return false;
    }
    // Only the undecoded payload is queued here. Decoding writes into `target` later, so the
    // pointed-to image must stay at its address until the queue is processed.
    surfaces.push_back({payload, target, required});
    return true;
}

// --- optional fields ----------------------------------------------------------------

bool writeFlag(bool on, QByteArray& out)
{
    // A false flag writes nothing, and returning false leaves its key out of the record.
    if (on)
        out += "true";
    return on;
}

bool readFlag(const QJsonValue& v, bool& field)
{
    // Any value that is not a boolean, including null, reads as false.
    field = v.toBool(false);
    return true;
}

template <typename T>
bool writeJson(const std::optional<T>& value, QByteArray& out)
{
    if (!value)
        return false;
    // T must be constructible as a QJsonValue; here it is an object or an array.
    out += jsonValue(QJsonValue(*value));
    return true;
}

bool writeSurface(const std::optional<QImage>& image, const SurfaceEncoder& encode, QByteArray& out, bool& failed)
{
    // A missing or null image returns false without setting `failed`, so its key is simply
    // omitted.
    if (!image || image->isNull())
        return false;
    QByteArray url;
    if (!encode(*image, url)) {
        // Setting `failed` tells writeLayerRecord to abandon the whole layer record, not just this
        // key.
        failed = true;
        return false;
    }
    out += '"' + url + '"';
    return true;
}

bool readOptionalSurface(const QJsonValue& v, std::optional<QImage>& field, std::vector<PendingSurface>& surfaces,
                         QString& error)
{
    if (v.isNull())
        return true;
    // The image is created before it is queued so that the queued target pointer refers to the
    // optional's own storage.
    field.emplace();
    // Queued as required, so a present value that is not a decodable image data URL refuses the
    // file. "stored" is the word used in the error message.
    return readSurface(v, &*field, true, surfaces, error, "stored");
}

const QStringList& adjustmentTypes()
{
    static const QStringList types{QStringLiteral("brightness"), QStringLiteral("huesat"),
                                   QStringLiteral("colorbalance"), QStringLiteral("invert")};
    return types;
}

// Each entry holds a key, a writer that returns whether it appended a value, and a reader that
// returns false only to refuse the file. Vector order is the order of the keys in the written
// record.
const std::vector<OptionalLayerField> kOptionalFields{
    {"locked", [](const Layer& l, const SurfaceEncoder&, QByteArray& out, bool&) { return writeFlag(l.locked, out); },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>&, QString&) { return readFlag(v, l.locked); }},
    {"clippedTo",
     [](const Layer& l, const SurfaceEncoder&, QByteArray& out, bool&) { return writeFlag(l.clippedTo, out); },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>&, QString&) { return readFlag(v, l.clippedTo); }},
    {"styles", [](const Layer& l, const SurfaceEncoder&, QByteArray& out, bool&) { return writeJson(l.styles, out); },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>&, QString&) {
         // A value of the wrong type is ignored and the field keeps what it had; the same holds
         // for adjParams and ndFilters.
         if (v.isObject())
             l.styles = v.toObject();
         return true;
     }},
    {"isAdjustment",
     [](const Layer& l, const SurfaceEncoder&, QByteArray& out, bool&) { return writeFlag(l.isAdjustment, out); },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>&, QString&) { return readFlag(v, l.isAdjustment); }},
    {"adjType",
     [](const Layer& l, const SurfaceEncoder&, QByteArray& out, bool&) {
         if (l.adjType.isEmpty())
             return false;
         out += jsonString(l.adjType);
         return true;
     },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>&, QString&) {
         // A type outside adjustmentTypes() leaves adjType unchanged.
         if (adjustmentTypes().contains(v.toString()))
             l.adjType = v.toString();
         return true;
     }},
    {"adjParams",
     [](const Layer& l, const SurfaceEncoder&, QByteArray& out, bool&) { return writeJson(l.adjParams, out); },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>&, QString&) {
         if (v.isObject())
             l.adjParams = v.toObject();
         return true;
     }},
    {"ndFilters",
     [](const Layer& l, const SurfaceEncoder&, QByteArray& out, bool&) { return writeJson(l.ndFilters, out); },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>&, QString&) {
         if (v.isArray())
             l.ndFilters = v.toArray();
         return true;
     }},
    {"_ndOriginal",
     [](const Layer& l, const SurfaceEncoder& e, QByteArray& out, bool& failed) {
         return writeSurface(l.ndOriginal, e, out, failed);
     },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>& s, QString& err) {
         return readOptionalSurface(v, l.ndOriginal, s, err);
     }},
    {"isSmartObject",
     [](const Layer& l, const SurfaceEncoder&, QByteArray& out, bool&) { return writeFlag(l.isSmartObject, out); },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>&, QString&) {
         return readFlag(v, l.isSmartObject);
     }},
    {"_smartOriginal",
     [](const Layer& l, const SurfaceEncoder& e, QByteArray& out, bool& failed) {
         return writeSurface(l.smartOriginal, e, out, failed);
     },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>& s, QString& err) {
         return readOptionalSurface(v, l.smartOriginal, s, err);
     }},
    {"_linkGroup",
     [](const Layer& l, const SurfaceEncoder&, QByteArray& out, bool&) {
         if (!l.linkGroup)
             return false;
         out += jsonString(*l.linkGroup);
         return true;
     },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>&, QString&) {
         // The link group name is capped at 256 characters.
         if (v.isString())
             l.linkGroup = v.toString().left(256);
         return true;
     }},
    {"_effectPad",
     [](const Layer& l, const SurfaceEncoder&, QByteArray& out, bool&) {
         if (!l.effectPad)
             return false;
         out += jsonNumber(*l.effectPad);
         return true;
     },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>&, QString&) {
         // Only numbers are read; any other value leaves the field unset. Numbers are clamped like
         // positions. The same applies to _extraTop.
         if (v.isDouble())
             l.effectPad = readNumber(v, 0, -kMaxCoordinate, kMaxCoordinate);
         return true;
     }},
    {"_extraTop",
     [](const Layer& l, const SurfaceEncoder&, QByteArray& out, bool&) {
         if (!l.extraTop)
             return false;
         out += jsonNumber(*l.extraTop);
         return true;
     },
     [](const QJsonValue& v, Layer& l, std::vector<PendingSurface>&, QString&) {
         if (v.isDouble())
             l.extraTop = readNumber(v, 0, -kMaxCoordinate, kMaxCoordinate);
         return true;
     }},
};

} // namespace

const std::vector<OptionalLayerField>& optionalLayerFields()
{
    return kOptionalFields;
}

// --- the layer record ---------------------------------------------------------------

bool writeLayerRecord(QByteArray& out, const Layer& layer, const SurfaceEncoder& encode)
{
    // The canvas and mask are encoded before anything is appended, so a failure there leaves `out`
    // untouched.
    QByteArray data;
    if (!encode(layer.canvas, data))
        return false;
    // "null" is the JSON for a layer without a mask. A mask is wrapped in quotes once encoding
    // succeeds.
    QByteArray mask = "null";
    if (layer.mask) {
        mask.clear();
        if (!encode(*layer.mask, mask))
            return false;
        mask = '"' + mask + '"';
    }

    // The fixed keys always appear, in this order: name, visible, opacity, blendMode, x, y,
    // isGroup, fx, data, mask, textData.
    out += "{\"name\":" + jsonString(layer.name);
    out += ",\"visible\":" + QByteArray(layer.visible ? "true" : "false");
    out += ",\"opacity\":" + jsonNumber(layer.opacity);
    out += ",\"blendMode\":" + jsonString(layer.blendMode);
    out += ",\"x\":" + jsonNumber(layer.x);
    out += ",\"y\":" + jsonNumber(layer.y);
    out += ",\"isGroup\":" + QByteArray(layer.isGroup ? "true" : "false");
    out += ",\"fx\":" + fxJson(layer.fx);
    out += ",\"data\":\"";
    out += data;
    out += "\",\"mask\":" + mask;
    out += ",\"textData\":" + (layer.textData ? jsonObject(*layer.textData) : QByteArrayLiteral("null"));

    // Each optional field is written into its own buffer and appended only when its writer reports
    // a value.
    for (const OptionalLayerField& field : kOptionalFields) {
        QByteArray value;
        bool failed = false;
        if (field.write(layer, encode, value, failed)) {
            out += ",\"";
            out += field.key;
            out += "\":" + value;
        }
        // By this point `out` already holds part of this layer, so a caller getting false must
        // discard the record it was building.
        if (failed)
            return false;
    }
    out += '}';
    return true;
}

// Clamps or defaults every plain field instead of refusing the file. Only a pixel, mask or stored
// surface that is not an image data URL returns false, with `error` set.
bool readLayerRecord(const QJsonObject& record, Layer& layer, std::vector<PendingSurface>& surfaces, QString& error)
{
    const QJsonValue name = record.value(QLatin1String("name"));
    // A missing or non-string name becomes "Layer"; a longer one is cut to 1024 characters.
    layer.name = name.isString() ? name.toString().left(1024) : QStringLiteral("Layer");
    layer.visible = record.value(QLatin1String("visible")).toBool(true);
    layer.opacity = readNumber(record.value(QLatin1String("opacity")), 1, 0, 1);
    const QString blend = record.value(QLatin1String("blendMode")).toString();
    // An empty or unknown blend mode falls back to "source-over".
    layer.blendMode = isKnownBlendMode(blend) ? blend : QStringLiteral("source-over");
    layer.x = readNumber(record.value(QLatin1String("x")), 0, -kMaxCoordinate, kMaxCoordinate);
    layer.y = readNumber(record.value(QLatin1String("y")), 0, -kMaxCoordinate, kMaxCoordinate);
    layer.isGroup = record.value(QLatin1String("isGroup")).toBool(false);
    const QJsonValue fx = record.value(QLatin1String("fx"));
    layer.fx = fx.isObject() ? readFx(fx.toObject()) : LayerFx();
    const QJsonValue text = record.value(QLatin1String("textData"));
    // A textData that is not an object leaves the layer's textData unchanged.
    if (text.isObject())
        layer.textData = text.toObject();

    if (!readSurface(record.value(QLatin1String("data")), &layer.canvas, true, surfaces, error, "pixel"))
        return false;
    const QJsonValue mask = record.value(QLatin1String("mask"));
    // Only a string starts a mask; null or any other type reads as no mask.
    if (mask.isString()) {
        layer.mask.emplace();
        if (!readSurface(mask, &*layer.mask, true, surfaces, error, "mask"))
            return false;
    }
    for (const OptionalLayerField& field : kOptionalFields) {
        const QJsonValue v = record.value(QLatin1String(field.key));
        // Absent keys are skipped so their fields keep their values, while a present null still
        // reaches the reader. For the surface fields, that null means no image.
        if (!v.isUndefined() && !field.read(v, layer, surfaces, error))
            return false;
    }
    return true;
}

} // namespace vl
