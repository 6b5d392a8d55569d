// The resolved options of one text render: every key of a text layer's
// record with its default filled in, and the sub-records the effects read.
// Resolving never fails; missing or malformed values take their defaults.
#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

namespace vl {

struct TextFill {
    QString type = QStringLiteral("solid"); // "solid", "linear"; anything else draws radial
    QString color;                          // solid
    QString color1 = QStringLiteral("#ffffff");
    QString color2 = QStringLiteral("#000000");
    double angle = 0; // degrees, linear only
    bool isSolid() const { return type == QLatin1String("solid"); }
    bool isLinear() const { return type == QLatin1String("linear"); }
};

struct TextOutline {
    double size = 0; // reach outside the glyph edge; stroked at twice this width
    QString color = QStringLiteral("#000000");
};

struct TextShadow {
    double offsetX = 0;
    double offsetY = 0;
    double blur = 0;
    QString color = QStringLiteral("#000000");
    double opacity = 100; // percent; 0 draws nothing
};

struct TextGlow {
    bool enabled = false;
    double blur = 15;
    QString color = QStringLiteral("#00ffff");
    double spread = 3;
};

struct TextBgFill {
    bool enabled = false;
    QString color = QStringLiteral("#000000");
    double padding = 8;
    double radius = 0;
    bool perLine = true;
};

struct TextExtrusion {
    bool enabled = false;
    int depth = 0;
    QString color = QStringLiteral("#333333");
    QString angle = QStringLiteral("br");
};

struct TextBevel {
    bool enabled = false;
    QString style = QStringLiteral("raised");
    double depth = 2;
    double softness = 1;
};

struct TextInnerShadow {
    bool enabled = false;
    double x = 0;
    double y = 0;
    double blur = 0;
    QString color = QStringLiteral("#000000");
};

struct TextImageFill {
    bool enabled = false;
    QString imageData; // a data URL
};

// Largest font size the renderer draws; larger sizes are drawn at this one.
inline constexpr double kMaxTextSize = 4000;

struct TextOptions {
    QString text;
    QString font = QStringLiteral("Outfit");
    double size = 24;
    bool bold = false;
    bool italic = false;
    QString color = QStringLiteral("#ffffff");
    QString align = QStringLiteral("left");
    double lineHeight = 130; // percent of size
    double letterSpacing = 0;
    bool underline = false;
    bool strikethrough = false;
    QString warp = QStringLiteral("none");
    double warpAmount = 50;
    TextFill fill;
    std::vector<TextOutline> outlines;
    std::vector<TextShadow> shadows;
    TextGlow glow;
    bool vertical = false;
    std::optional<QJsonObject> textBox; // {width, height} as passed in
    double boxWidth = 0;
    double boxHeight = 0;
    std::optional<QJsonObject> bgFillRecord;
    std::optional<TextBgFill> bgFill;
    std::optional<QJsonObject> maskRecord;
    std::optional<TextImageFill> mask;
    std::optional<QJsonObject> extrusionRecord;
    std::optional<TextExtrusion> extrusion;
    std::optional<QJsonObject> bevelRecord;
    std::optional<TextBevel> bevel;
    std::optional<QJsonObject> innerShadowRecord;
    std::optional<TextInnerShadow> innerShadow;
    double x = 0;
    double y = 0;
};

// Reads `record` (a text layer's record or any subset of one) for `text`.
TextOptions resolveTextOptions(const QString& text, const QJsonObject& record);

// The record written after a render: every resolved key, the passed-in
// sub-records (or null), the layout values and the four mirror keys.
QJsonObject textRecord(const TextOptions& options, double effectPad, double extraTop);

// A colour string as a colour; `fallback` when it does not parse.
QColor textColor(const QString& css, const QString& fallback = QStringLiteral("#000000"));

QJsonObject outlineRecord(const TextOutline& o);
QJsonObject shadowRecord(const TextShadow& s);

} // namespace vl
