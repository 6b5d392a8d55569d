// Project records are mostly image data: ten photo layers make a record of
// 150 MB of which a few kilobytes are structure. Parsing all of it as JSON
// (and converting every data URL to UTF-16 and back) costs more than
// decoding the images. So the layer surfaces' data URLs are lifted out of
// the text first, by a scan that finds string ends with memchr; the JSON
// parser sees short stand-ins, and the surface reader takes the lifted
// bytes, which stay in the caller's buffer.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vl {

struct LiftedSurfaces {
    QByteArray token;                  // stand-in prefix, random per record
    std::vector<QByteArrayView> urls;  // the lifted strings, in record order
};

// `json` with the surface strings rewritten: for each string that is the
// value of a surface key ("data", "mask", "ndOriginal", "smartOriginal") of
// a layer object in the root's "layers" array and holds no escape, `rewrite`
// gets its text and gives the replacement text (JSON-safe, unquoted) or
// nothing to keep it.
QByteArray rewriteSurfaceStrings(const QByteArray& json,
                                 const std::function<std::optional<QByteArray>(QByteArrayView)>& rewrite);

// `json` with each string that is the value of a surface key ("data",
// "mask", "ndOriginal", "smartOriginal") of a layer object in the root's
// "layers" array, holds no escape and starts with "data:", replaced by
// "<token><index>". The views point into `json`, which must outlive them.
// Text that is not JSON passes through for the parser to refuse.
QByteArray liftSurfaceUrls(const QByteArray& json, LiftedSurfaces& lifted);

// While a scope is alive, surface values on this thread resolve stand-ins
// through `lifted` (readLayerRecord).
class LiftedSurfaceScope {
public:
    explicit LiftedSurfaceScope(const LiftedSurfaces* lifted);
    ~LiftedSurfaceScope();
    LiftedSurfaceScope(const LiftedSurfaceScope&) = delete;
    LiftedSurfaceScope& operator=(const LiftedSurfaceScope&) = delete;

private:
    const LiftedSurfaces* m_previous;
};

// The lifted string a stand-in names, or null when `value` is not a stand-in
// of the active scope.
const QByteArrayView* liftedSurfaceUrl(const QString& value);

} // namespace vl
