// Reading a text record into resolved options, and writing the record back.
#include "editor/text/text_options.h"

#include "editor/core/canvas/css_color.h"

#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace vl {

namespace {

std::optional<double> number(const QJsonObject& o, const char* key)
{
    // Numbers and numeric strings are both accepted: " 12.5 " gives 12.5, while "12px", bools,
    // null and absent keys give nullopt.
    const QJsonValue v = o.value(QLatin1String(key));
    double d = 0;
    if (v.isDouble())
        d = v.toDouble();
    else if (v.isString()) {
        bool ok = false;
        d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Non-finite values are rejected so they never reach the clamps below.
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

double number(const QJsonObject& o, const char* key, double fallback)
{
    return number(o, key).value_or(fallback);
}

QString string(const QJsonObject& o, const char* key, const QString& fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // An empty string counts as absent, so "" never replaces a default.
    return v.isString() && !v.toString().isEmpty() ? v.toString() : fallback;
}

bool flag(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // True for a JSON true or any nonzero number. Strings, including "true", read as false.
    return v.isBool() ? v.toBool() : (v.isDouble() && v.toDouble() != 0);
}

std::optional<QJsonObject> object(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isObject())
        return v.toObject();
    return std::nullopt;
}

TextOutline readOutline(const QJsonObject& o)
{
    TextOutline out;
    // The outline size is taken as given, with no clamp.
    out.size = number(o, "size", 0);
    out.color = string(o, "color", out.color);
    return out;
}

TextShadow readShadow(const QJsonObject& o)
{
    TextShadow s;
    s.offsetX = number(o, "offsetX", 0);
    s.offsetY = number(o, "offsetY", 0);
    // A negative blur becomes 0, and opacity is kept in 0..100 percent.
    s.blur = std::max(0.0, number(o, "blur", 0));
    s.color = string(o, "color", s.color);
    s.opacity = std::clamp(number(o, "opacity", 100), 0.0, 100.0);
    return s;
}

} // namespace

QColor textColor(const QString& css, const QString& fallback)
{
    // Tries the colour, then the fallback, and uses black when neither parses.
    if (auto c = parseCssColor(css))
        return *c;
    if (auto c = parseCssColor(fallback))
        return *c;
    return QColor(Qt::black);
}

QJsonObject outlineRecord(const TextOutline& o)
{
    // Writes the same keys that readOutline and readShadow read, so a written record reads back to
    // the same values.
    return QJsonObject{{QStringLiteral("size"), o.size}, {QStringLiteral("color"), o.color}};
}

QJsonObject shadowRecord(const TextShadow& s)
{
    return QJsonObject{{QStringLiteral("offsetX"), s.offsetX}, {QStringLiteral("offsetY"), s.offsetY},
                       {QStringLiteral("blur"), s.blur},       {QStringLiteral("color"), s.color},
                       {QStringLiteral("opacity"), s.opacity}};
}

TextOptions resolveTextOptions(const QString& text, const QJsonObject& r)
{
    TextOptions o;
    o.text = text;
    o.font = string(r, "font", o.font);
    const double size = number(r, "size", 24);
    // An absent, zero or negative size gives 24, and larger sizes are capped: 5000 gives 4000, and
    // -3 gives 24.
    o.size = size > 0 ? std::min(size, kMaxTextSize) : 24;
    o.bold = flag(r, "bold");
    o.italic = flag(r, "italic");
    const QString align = string(r, "align", o.align);
    // Only "center" and "right" are taken; any other value leaves the default.
    if (align == QLatin1String("center") || align == QLatin1String("right"))
        o.align = align;
    const double lh = number(r, "lineHeight", 130);
    // Line height is in percent of size; 0 or below gives 130, and the cap is 10000.
    o.lineHeight = lh > 0 ? std::min(lh, 10000.0) : 130;
    o.letterSpacing = std::clamp(number(r, "letterSpacing", 0), -kMaxTextSize, kMaxTextSize);
    o.underline = flag(r, "underline");
    o.strikethrough = flag(r, "strikethrough");
    o.warp = string(r, "warp", o.warp);
    // Absent means the default strength; an explicit 0 is kept and draws unwarped.
    o.warpAmount = std::clamp(number(r, "warpAmount", 50), -100.0, 100.0);

    // Fill, and the colour derived from it.
    const QString optionColor = string(r, "color", QString());
    // The fill's solid colour falls back to the top-level "color", then to white. The resolved
    // o.color is that solid colour, or white for a gradient fill. For example, {"color": "red"}
    // without a fill gives "red" for both, and a linear fill gives "#ffffff".
    if (const auto fill = object(r, "fill")) {
        o.fill.type = string(*fill, "type", QStringLiteral("solid"));
        o.fill.color = string(*fill, "color", optionColor.isEmpty() ? QStringLiteral("#ffffff") : optionColor);
        o.fill.color1 = string(*fill, "color1", o.fill.color1);
        o.fill.color2 = string(*fill, "color2", o.fill.color2);
        o.fill.angle = number(*fill, "angle", 0);
    } else {
        o.fill.color = optionColor.isEmpty() ? QStringLiteral("#ffffff") : optionColor;
    }
    o.color = o.fill.isSolid() ? o.fill.color : QStringLiteral("#ffffff");

    // Outlines and shadows, or the one of each the mirror keys describe.
    const QJsonValue outlines = r.value(QLatin1String("outlines"));
    // An "outlines" array wins even when empty, and non-object entries in it are skipped. The
    // single strokeWidth form is read only when no array is present; strokeWidth 3 gives one black
    // outline of size 3 unless strokeColor is set.
    if (outlines.isArray()) {
        for (const QJsonValue& v : outlines.toArray())
            if (v.isObject())
                o.outlines.push_back(readOutline(v.toObject()));
    } else if (const double w = number(r, "strokeWidth", 0); w > 0) {
        o.outlines.push_back({w, string(r, "strokeColor", QStringLiteral("#000000"))});
    }
    const QJsonValue shadows = r.value(QLatin1String("shadows"));
    if (shadows.isArray()) {
        for (const QJsonValue& v : shadows.toArray())
            if (v.isObject())
                o.shadows.push_back(readShadow(v.toObject()));
    } else if (const double b = number(r, "shadowBlur", 0); b > 0) {
        // The single-key shadow uses a fixed offset of 2, 2 and the default opacity of 100.
        TextShadow s;
        s.offsetX = s.offsetY = 2;
        s.blur = b;
        s.color = string(r, "shadowColor", QStringLiteral("#000000"));
        o.shadows.push_back(s);
    }
    if (const auto glow = object(r, "glow")) {
        // Keys missing from the glow record keep the TextGlow defaults, and glow stays off unless
        // "enabled" is set.
        o.glow.enabled = flag(*glow, "enabled");
        o.glow.blur = std::max(0.0, number(*glow, "blur", o.glow.blur));
        o.glow.color = string(*glow, "color", o.glow.color);
        o.glow.spread = std::max(0.0, number(*glow, "spread", o.glow.spread));
    }

    o.vertical = flag(r, "vertical");
    // The raw record is kept for textRecord to write back as it came; width and height are floored
    // at 0.
    if ((o.textBox = object(r, "textBox"))) {
        o.boxWidth = std::max(0.0, number(*o.textBox, "width", 0));
        o.boxHeight = std::max(0.0, number(*o.textBox, "height", 0));
    }
    if ((o.bgFillRecord = object(r, "bgFill"))) {
        const QJsonObject& b = *o.bgFillRecord;
        TextBgFill f;
        f.enabled = flag(b, "enabled");
        f.color = string(b, "color", f.color);
        f.padding = number(b, "padding", 8);
        f.radius = std::max(0.0, number(b, "radius", 0));
        f.perLine = flag(b, "perLine");
        o.bgFill = f;
    }
    if ((o.maskRecord = object(r, "mask"))) {
        TextImageFill m;
        m.enabled = flag(*o.maskRecord, "enabled");
        m.imageData = string(*o.maskRecord, "imageData", QString());
        o.mask = m;
    }
    if ((o.extrusionRecord = object(r, "extrusion"))) {
        const QJsonObject& e = *o.extrusionRecord;
        TextExtrusion x;
        x.enabled = flag(e, "enabled");
        // Depth is clamped to 0..1000 and truncated, so 12.7 gives 12.
        x.depth = int(std::clamp(number(e, "depth", 0), 0.0, 1000.0));
        x.color = string(e, "color", x.color);
        x.angle = string(e, "angle", x.angle);
        o.extrusion = x;
    }
    if ((o.bevelRecord = object(r, "bevel"))) {
        const QJsonObject& b = *o.bevelRecord;
        TextBevel v;
        v.enabled = flag(b, "enabled");
        v.style = string(b, "style", v.style);
        const double depth = number(b, "depth", 2);
        // A depth of 0 becomes 2, while a negative depth is kept.
        v.depth = depth != 0 ? depth : 2;
        v.softness = std::max(0.0, number(b, "softness", 1));
        o.bevel = v;
    }
    if ((o.innerShadowRecord = object(r, "innerShadow"))) {
        const QJsonObject& s = *o.innerShadowRecord;
        TextInnerShadow v;
        v.enabled = flag(s, "enabled");
        v.x = number(s, "x", 0);
        v.y = number(s, "y", 0);
        v.blur = std::max(0.0, number(s, "blur", 0));
        v.color = string(s, "color", v.color);
        o.innerShadow = v;
    }
    o.x = number(r, "x", 0);
    o.y = number(r, "y", 0);
    return o;
}

QJsonObject textRecord(const TextOptions& o, double effectPad, double extraTop)
{
    // Resolved values are written for the top-level keys, but the textBox, bgFill, mask,
    // extrusion, bevel and innerShadow records go out as they were passed in.
    QJsonObject r;
    r.insert(QStringLiteral("text"), o.text);
    r.insert(QStringLiteral("font"), o.font);
    r.insert(QStringLiteral("size"), o.size);
    r.insert(QStringLiteral("bold"), o.bold);
    r.insert(QStringLiteral("italic"), o.italic);
    r.insert(QStringLiteral("color"), o.color);
    r.insert(QStringLiteral("align"), o.align);
    r.insert(QStringLiteral("lineHeight"), o.lineHeight);
    r.insert(QStringLiteral("letterSpacing"), o.letterSpacing);
    r.insert(QStringLiteral("underline"), o.underline);
    r.insert(QStringLiteral("strikethrough"), o.strikethrough);
    r.insert(QStringLiteral("warp"), o.warp);
    r.insert(QStringLiteral("warpAmount"), o.warpAmount);
    QJsonObject fill{{QStringLiteral("type"), o.fill.type}};
    // Only the keys of the fill's own kind are written.
    if (o.fill.isSolid()) {
        fill.insert(QStringLiteral("color"), o.fill.color);
    } else {
        fill.insert(QStringLiteral("color1"), o.fill.color1);
        fill.insert(QStringLiteral("color2"), o.fill.color2);
        fill.insert(QStringLiteral("angle"), o.fill.angle);
    }
    r.insert(QStringLiteral("fill"), fill);
    QJsonArray outlines, shadows;
    for (const TextOutline& x : o.outlines)
        outlines.append(outlineRecord(x));
    for (const TextShadow& s : o.shadows)
        shadows.append(shadowRecord(s));
    r.insert(QStringLiteral("outlines"), outlines);
    r.insert(QStringLiteral("shadows"), shadows);
    r.insert(QStringLiteral("glow"), QJsonObject{{QStringLiteral("enabled"), o.glow.enabled},
                                                 {QStringLiteral("blur"), o.glow.blur},
                                                 {QStringLiteral("color"), o.glow.color},
                                                 {QStringLiteral("spread"), o.glow.spread}});
    r.insert(QStringLiteral("vertical"), o.vertical);
    // An absent record is written as a JSON null, not left out.
    const auto orNull = [](const std::optional<QJsonObject>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
    r.insert(QStringLiteral("textBox"), orNull(o.textBox));
    r.insert(QStringLiteral("bgFill"), orNull(o.bgFillRecord));
    r.insert(QStringLiteral("_effectPad"), effectPad);
    r.insert(QStringLiteral("_extraTop"), extraTop);
    r.insert(QStringLiteral("mask"), orNull(o.maskRecord));
    r.insert(QStringLiteral("extrusion"), orNull(o.extrusionRecord));
    r.insert(QStringLiteral("bevel"), orNull(o.bevelRecord));
    r.insert(QStringLiteral("innerShadow"), orNull(o.innerShadowRecord));
    // The single-key fields mirror the first outline and shadow. On re-reading, the "outlines" and
    // "shadows" arrays written above take precedence over them.
    r.insert(QStringLiteral("strokeWidth"), o.outlines.empty() ? 0.0 : o.outlines.front().size);
    r.insert(QStringLiteral("strokeColor"),
             o.outlines.empty() ? QStringLiteral("#000000") : o.outlines.front().color);
    r.insert(QStringLiteral("shadowBlur"), o.shadows.empty() ? 0.0 : o.shadows.front().blur);
    r.insert(QStringLiteral("shadowColor"),
             o.shadows.empty() ? QStringLiteral("#000000") : o.shadows.front().color);
    r.insert(QStringLiteral("x"), o.x);
    r.insert(QStringLiteral("y"), o.y);
    return r;
}

} // namespace vl
