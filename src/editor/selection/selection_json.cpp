// Selection records to and from JSON; see selection_json.h.
#include "editor/selection/selection_json.h"

#include <cmath>

namespace vl {

namespace {

// Upper bound on the magnitude of any coordinate read from a file; a larger value makes the whole
// record malformed, which keeps box and path arithmetic within a bounded range.
constexpr double kMaxCoordinate = 1e7;
// Cap on lasso vertices read from a file (1 << 20); a longer path rejects the record before any
// vertex is parsed.
constexpr qsizetype kMaxPathVertices = 1 << 20;

// Strings, booleans, null, missing keys, infinities and values beyond ±kMaxCoordinate all give
// nothing, so callers only test for presence.
std::optional<double> finiteNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::abs(d) > kMaxCoordinate)
        return std::nullopt;
    return d;
}

} // namespace

QJsonObject selectionToJson(const Selection& s)
{
    QJsonObject o{{QStringLiteral("type"), s.type}, {QStringLiteral("x"), s.x}, {QStringLiteral("y"), s.y},
                  {QStringLiteral("w"), s.w},       {QStringLiteral("h"), s.h}};
    // The key is left out for an empty path, so rectangles and ellipses are written without one.
    if (!s.path.empty()) {
        QJsonArray path;
        for (const QPointF& p : s.path)
            path.append(QJsonObject{{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}});
        o.insert(QStringLiteral("path"), path);
    }
    // Feather and inverted are written only when they differ from 0 and false, the values the
    // reader falls back to when the keys are absent.
    if (s.feather > 0)
        o.insert(QStringLiteral("feather"), s.feather);
    if (s.inverted)
        o.insert(QStringLiteral("inverted"), true);
    return o;
}

std::optional<Selection> selectionFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    Selection s;
    s.type = o.value(QLatin1String("type")).toString();
    // Only the three known types pass; any other value, including a missing key, rejects the
    // record.
    if (s.type != QLatin1String("rect") && s.type != QLatin1String("ellipse") && s.type != QLatin1String("lasso"))
        return std::nullopt;
    // Parallel arrays pair each box field with its key so one loop checks all four; the first bad
    // one rejects the record.
    double* fields[] = {&s.x, &s.y, &s.w, &s.h};
    const char* names[] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> d = finiteNumber(o.value(QLatin1String(names[i])));
        if (!d)
            return std::nullopt;
        *fields[i] = *d;
    }
    // A missing or non-array "path" reads as an empty array, which a lasso then fails below.
    const QJsonArray path = o.value(QLatin1String("path")).toArray();
    if (path.size() > kMaxPathVertices)
        return std::nullopt;
    for (const QJsonValue& v : path) {
        // A vertex that is not an object yields an empty object, whose missing x and y fail
        // finiteNumber and reject the record.
        const QJsonObject p = v.toObject();
        const std::optional<double> x = finiteNumber(p.value(QLatin1String("x")));
        const std::optional<double> y = finiteNumber(p.value(QLatin1String("y")));
        if (!x || !y)
            return std::nullopt;
        s.path.emplace_back(*x, *y);
    }
    // A lasso needs three vertices to enclose an area; other types drop any path the file carried,
    // so only lassos keep one.
    if (s.type == QLatin1String("lasso") && s.path.size() < 3)
        return std::nullopt;
    if (s.type != QLatin1String("lasso"))
        s.path.clear();
    // A missing feather becomes 0, and values are clamped to 0..100, e.g. 250 becomes 100 and -3
    // becomes 0.
    s.feather = std::clamp(o.value(QLatin1String("feather")).toInt(0), 0, 100);
    s.inverted = o.value(QLatin1String("inverted")).toBool(false);
    return s;
}

QJsonArray savedSelectionsToJson(const std::vector<SavedSelection>& saved)
{
    QJsonArray out;
    for (const SavedSelection& entry : saved)
        out.append(QJsonObject{{QStringLiteral("name"), entry.name},
                               {QStringLiteral("selection"), selectionToJson(entry.selection)}});
    return out;
}

// Each bad entry is skipped on its own, so one malformed selection doesn't lose the rest; a
// non-array value gives an empty list.
std::vector<SavedSelection> savedSelectionsFromJson(const QJsonValue& value)
{
    std::vector<SavedSelection> out;
    for (const QJsonValue& v : value.toArray()) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QLatin1String("name")).toString();
        std::optional<Selection> s = selectionFromJson(o.value(QLatin1String("selection")));
        if (!name.isEmpty() && s)
            out.push_back({name, std::move(*s)});
    }
    return out;
}

} // namespace vl
