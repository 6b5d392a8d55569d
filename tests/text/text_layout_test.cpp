// Lines, wrapping, widths, the effect margin and the surface size of text layers.
#include "editor/text/text_layout.h"
#include "editor/text/text_options.h"
#include "editor/text/text_renderer.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <cmath>

using namespace vl;

namespace {

// Every character 10 px wide: wrapping is then easy to read.
double tenEach(const QString& s) { return 10.0 * s.size(); }

// Each case wraps one line at `max` px with tenEach, so 100 px holds ten characters. "one two" is
// 70 px; adding " three" would make 130, so "three" starts a new line. A word wider than the box
// is cut into chunks of max / 10 characters, so "abcdefghijkl" at 50 becomes "abcde", "fghij" and
// "kl", and then "kl yo" (50 px) still fits.
TEST(TextWrap, GreedyWordsAndChunks)
{
    const struct {
        const char* line;
        double max;
        QStringList expected;
    } cases[] = {
        {"", 100, {QString()}},
        {"one two three", 100, {"one two", "three"}},
        {"one two three", 1000, {"one two three"}},
        {"abcdefghijklmno", 50, {"abcde", "fghij", "klmno"}},
        {"hi abcdefghijkl yo", 50, {"hi", "abcde", "fghij", "kl yo"}},
        {"a", 5, {"a"}},       // a character wider than the box is its own chunk
        {"ab", 5, {"a", "b"}},
        {"   ", 100, {}},        // blanks only add no line
        {"a  b", 100, {"a  b"}}, // runs of blanks are kept inside a line
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapTextLine(QString::fromUtf8(c.line), c.max, tenEach), c.expected) << c.line << " in " << c.max;
}

TEST(TextWrap, ChunksStayWithinTheBoxInARealFont)
{
    // A single 21-letter word at size 40 cannot fit a 100 px box, so it has to be chunked. Joining
    // the lines must give back the text with nothing lost.
    TextOptions o = resolveTextOptions(QStringLiteral("Incomprehensibilities"),
                                       QJsonObject{{"size", 40}, {"textBox", QJsonObject{{"width", 100}}}});
    const TextMeasurer m(textFontShorthand(o));
    const QStringList lines = textLines(o, m);
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(QString()), o.text);
    for (const QString& l : lines)
        EXPECT_LE(m.width(l), 100) << l.toStdString();
}

// Vertical text puts each character on its own line. An empty line between two line feeds is kept,
// with or without a box.
TEST(TextLines, LineFeedsVerticalAndBoxes)
{
    const struct {
        const char* text;
        QJsonObject record;
        QStringList expected;
    } cases[] = {
        {"AB\nC", {}, {"AB", "C"}},
        {"AB\nC", {{"vertical", true}}, {"A", "B", "C"}},
        {"A\n\nB", {}, {"A", "", "B"}},
        {"A\n\nB", {{"textBox", QJsonObject{{"width", 500}}}}, {"A", "", "B"}},
    };
    for (const auto& c : cases) {
        const TextOptions o = resolveTextOptions(QString::fromUtf8(c.text), c.record);
        EXPECT_EQ(textLines(o, TextMeasurer(textFontShorthand(o))), c.expected) << c.text;
    }
}

TEST(TextMeasure, LetterSpacingAddsBetweenCharacters)
{
    // The spacing is added once per gap between characters. "AB" has one gap, so +5 and −3 each
    // apply once, and an empty string measures 0.
    const TextMeasurer m(QStringLiteral("24px \"DejaVu Sans\""));
    const double a = m.width(QStringLiteral("A")), b = m.width(QStringLiteral("B"));
    EXPECT_GT(a, 0);
    EXPECT_DOUBLE_EQ(m.spacedWidth(QStringLiteral("AB"), 5), a + b + 5);
    EXPECT_DOUBLE_EQ(m.spacedWidth(QStringLiteral("AB"), -3), a + b - 3);
    EXPECT_DOUBLE_EQ(m.spacedWidth(QStringLiteral("AB"), 0), m.width(QStringLiteral("AB")));
    EXPECT_EQ(m.spacedWidth(QString(), 4), 0);
}

// A plain record still has a 10 px margin. A mirrored stroke of 3 stays within that margin, and
// extrusion adds nothing to it.
TEST(TextLayoutSize, EffectMarginFromOutlinesShadowsAndGlow)
{
    const QJsonObject glow{{"enabled", true}, {"blur", 20}, {"spread", 4}};
    const struct {
        const char* name;
        QJsonObject record;
        double pad;
    } cases[] = {
        {"plain", {}, 10},
        {"outline 6", {{"outlines", QJsonArray{QJsonObject{{"size", 6}}}}}, 16},
        {"shadow 10,0 blur 8", {{"shadows", QJsonArray{QJsonObject{{"offsetX", 10}, {"blur", 8}}}}}, 23},
        {"mirror stroke 3", {{"strokeWidth", 3}}, 10},
        {"mirror shadow blur 9", {{"shadowBlur", 9}}, 16},
        {"glow", {{"glow", glow}}, 29},
        {"extrusion adds nothing", {{"extrusion", QJsonObject{{"enabled", true}, {"depth", 30}}}}, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layoutText(resolveTextOptions(QStringLiteral("Hi"), c.record)).effectPad, c.pad) << c.name;
}

TEST(TextLayoutSize, TwoLettersAtTheDefaultSize)
{
    const TextOptions o = resolveTextOptions(QStringLiteral("Hi"), {});
    const TextLayout l = layoutText(o);
    const TextMeasurer m(l.font);
    // The empty record resolves to 24 px Outfit.
    EXPECT_EQ(l.font, QStringLiteral("24px \"Outfit\""));
    EXPECT_DOUBLE_EQ(l.maxW, m.width(QStringLiteral("Hi")));
    // The width is the widest line plus 24 (two 10 px margins plus 4), rounded up. The height is
    // one line of 24 × 1.3 = 31.2 plus the extra room above and below, rounded up, plus the two 10
    // px margins.
    EXPECT_EQ(l.totalW, int(std::ceil(l.maxW + 24)));
    EXPECT_EQ(l.totalH, int(std::ceil(31.2 + l.extraTop + l.extraBottom)) + 20);
    EXPECT_GE(l.extraBottom, std::ceil(0.35 * 24));
    EXPECT_GE(l.extraTop, std::ceil(0.15 * 24));
    const Layer layer = renderTextLayer(QStringLiteral("Hi"), {});
    EXPECT_EQ(layer.name, QStringLiteral("Text: Hi"));
    EXPECT_EQ(layer.width(), l.totalW);
    EXPECT_EQ(layer.height(), l.totalH);
    EXPECT_EQ(*layer.effectPad, 10);
    EXPECT_EQ(*layer.extraTop, l.extraTop);
}

TEST(TextLayoutSize, BoxesAlignmentAndEmptyLines)
{
    const TextOptions o = resolveTextOptions(QStringLiteral("wide line here\nab\n"),
                                             {{"align", "center"}, {"textBox", QJsonObject{{"width", 400}, {"height", 90}}}});
    const TextLayout l = layoutText(o);
    // A box fixes the size whatever the text measures: 400 + 20 + 4 = 424 wide and 90 + 20 = 110
    // high.
    EXPECT_EQ(l.totalW, 400 + 2 * 10 + 4);
    EXPECT_EQ(l.totalH, 90 + 2 * 10);
    // The trailing line feed makes a third, empty line.
    ASSERT_EQ(l.lines.size(), 3);
    // The widest line starts at the margin, not at the box's centre.
    EXPECT_EQ(l.lineX(0), l.effectPad);
    // Centring shifts a line right by half the gap between its width and the widest line's width.
    EXPECT_DOUBLE_EQ(l.lineX(1), l.effectPad + (l.maxW - l.widths[1]) / 2);
    // An empty line is 0.3 × 24 = 7.2 px wide.
    EXPECT_DOUBLE_EQ(l.widths[2], 0.3 * 24); // an empty line keeps a width
    // Successive lines are 24 × 1.3 = 31.2 px apart.
    EXPECT_DOUBLE_EQ(l.lineY(2) - l.lineY(1), 24 * 1.3);
}

TEST(TextOptionsRecord, DefaultsAndStoredValues)
{
    const struct {
        const char* name;
        QJsonObject record;
        const char* key;
        QJsonValue stored;
    } cases[] = {
        {"size 0", {{"size", 0}}, "size", 24},
        {"line height 0", {{"lineHeight", 0}}, "lineHeight", 130},
        {"absent warp amount", {}, "warpAmount", 50},
        {"warp amount 0 stays 0", {{"warpAmount", 0}}, "warpAmount", 0},
        {"gradient colour", {{"fill", QJsonObject{{"type", "linear"}}}, {"color", "#ff0000"}}, "color", "#ffffff"},
        {"colour from fill", {{"fill", QJsonObject{{"type", "solid"}, {"color", "#123456"}}}}, "color", "#123456"},
        {"mirror stroke", {{"outlines", QJsonArray{QJsonObject{{"size", 4}, {"color", "#00ff00"}}}}}, "strokeColor",
         "#00ff00"},
        {"no shadow mirror", {}, "shadowBlur", 0},
        {"box is null", {}, "textBox", QJsonValue()},
        {"huge size is bounded", {{"size", 1e9}}, "size", kMaxTextSize},
    };
    // Each case resolves "x" with one record and reads one key back from textRecord. A size or
    // line height of 0 falls back to its default, but a warp amount of 0 is kept. A gradient fill
    // writes white as the colour, while a solid fill writes its own colour.
    for (const auto& c : cases) {
        const TextOptions o = resolveTextOptions(QStringLiteral("x"), c.record);
        EXPECT_EQ(textRecord(o, 10, 4).value(QLatin1String(c.key)), c.stored) << c.name;
    }
    const QJsonObject shadowFromMirror =
        textRecord(resolveTextOptions(QStringLiteral("x"), {{"shadowBlur", 6}, {"shadowColor", "#ff0000"}}), 0, 0);
    // The mirrored shadow fields turn into one shadow entry at offset 2, 2 with opacity 100.
    EXPECT_EQ(shadowFromMirror.value("shadows").toArray().at(0).toObject(),
              (QJsonObject{{"offsetX", 2}, {"offsetY", 2}, {"blur", 6}, {"color", "#ff0000"}, {"opacity", 100}}));
}

} // namespace
