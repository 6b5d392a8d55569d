// Context2D text: the CSS font shorthand, family fallback, placement by
// textAlign / textBaseline, maxWidth, letterSpacing, measureText, strokeText.
#include "editor/core/canvas/context2d.h"

#include "canvas_test_util.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>

using namespace vl;
using namespace vltest;

TEST(CanvasText, FontShorthandTable)
{
    struct Case {
        const char* input;
        const char* css;
        double size;
        int weight;
        bool italic;
        bool smallCaps;
    };
    const Case valid[] = {
        {"bold italic 40px Arial", "italic bold 40px Arial", 40, 700, true, false},
        {"300 12px/1.2 'Segoe UI', sans-serif", "300 12px \"Segoe UI\", sans-serif", 12, 300, false, false},
        {"italic small-caps bold 16px serif", "italic small-caps bold 16px serif", 16, 700, true, true},
        {"12pt monospace", "16px monospace", 16, 400, false, false},
        {"2em serif", "32px serif", 32, 400, false, false},
        {"150% sans-serif", "24px sans-serif", 24, 400, false, false},
        {"normal normal 10.5px / normal Foo Bar, serif", "10.5px Foo Bar, serif", 10.5, 400, false, false},
        {"  BOLD   condensed  large  \"Liberation Sans\"", "bold condensed 18px \"Liberation Sans\"", 18, 700, false, false},
        {"oblique 900 8px x", "oblique 900 8px x", 8, 900, true, false},
    };
    for (const Case& c : valid) {
        const auto f = parseCanvasFont(QString::fromLatin1(c.input));
        ASSERT_TRUE(f.has_value()) << c.input;
        EXPECT_EQ(f->css, QString::fromLatin1(c.css)) << c.input;
        EXPECT_DOUBLE_EQ(f->sizePx, c.size) << c.input;
        EXPECT_EQ(f->font.weight(), c.weight) << c.input;
        EXPECT_EQ(f->font.style() != QFont::StyleNormal, c.italic) << c.input;
        EXPECT_EQ(f->font.capitalization() == QFont::SmallCaps, c.smallCaps) << c.input;
        EXPECT_TRUE(QFontDatabase::hasFamily(f->font.family())) << c.input << " -> " << f->font.family().toStdString();
    }
    for (const char* bad : {"", "bold", "12px", "12 Arial", "bold bold 12px Arial", "foo 12px Arial", "-5px Arial",
                            "12px 3D", "12px 'unclosed", "12px Arial,", "12px inherit", "12px/ Arial",
                            "italic bold normal condensed normal 12px x"})
        EXPECT_FALSE(parseCanvasFont(QString::fromLatin1(bad)).has_value()) << bad;

    // Missing families fall back to the sans-serif one.
    EXPECT_EQ(resolveFontFamily({QStringLiteral("NoSuchFamilyAnywhere")}),
              resolveFontFamily({QStringLiteral("sans-serif")}));

    QImage img = blank(4, 4);
    Context2D ctx(img);
    EXPECT_EQ(ctx.font(), QStringLiteral("10px sans-serif"));
    ctx.setFont(QStringLiteral("bold 20px serif"));
    ctx.setFont(QStringLiteral("20 px serif"));
    EXPECT_EQ(ctx.font(), QStringLiteral("bold 20px serif"));
}

TEST(CanvasText, GenericFamiliesMapToFixedInstalledFamilies)
{
    struct Case {
        const char* name;
        const char* family; // empty: not a generic name
    };
    const Case cases[] = {
        {"sans-serif", "DejaVu Sans"},   {"serif", "DejaVu Serif"},          {"monospace", "DejaVu Sans Mono"},
        {"SANS-SERIF", "DejaVu Sans"},   {"system-ui", "DejaVu Sans"},       {"ui-monospace", "DejaVu Sans Mono"},
        {"ui-serif", "DejaVu Serif"},    {"Arial", ""},                      {"DejaVu Sans", ""},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name), family = QString::fromLatin1(c.family);
        EXPECT_EQ(genericFontFamily(name), family) << c.name;
        if (family.isEmpty())
            continue;
        const auto f = parseCanvasFont(QStringLiteral("12px ") + name);
        ASSERT_TRUE(f.has_value()) << c.name;
        EXPECT_EQ(f->font.family(), family) << c.name;
        // The face actually used, not a fontconfig substitute.
        EXPECT_EQ(QFontInfo(f->font).family(), family) << c.name;
    }
    // A generic name later in a list wins over missing families before it.
    EXPECT_EQ(resolveFontFamily({QStringLiteral("NoSuchFamilyAnywhere"), QStringLiteral("serif")}),
              QStringLiteral("DejaVu Serif"));
}

namespace {

// Big-endian fields of one table of a TrueType file; empty when not found.
QByteArray fontTable(const QByteArray& file, const char* tag)
{
    auto u16 = [&](int at) { return (uchar(file[at]) << 8) | uchar(file[at + 1]); };
    auto u32 = [&](int at) { return (uint32_t(u16(at)) << 16) | uint32_t(u16(at + 2)); };
    if (file.size() < 12)
        return {};
    const int count = u16(4);
    for (int i = 0; i < count && 12 + 16 * i + 16 <= file.size(); ++i) {
        const int entry = 12 + 16 * i;
        if (file.mid(entry, 4) == QByteArray(tag))
            return file.mid(int(u32(entry + 8)), int(u32(entry + 12)));
    }
    return {};
}

int int16At(const QByteArray& table, int at)
{
    return int16_t((uchar(table[at]) << 8) | uchar(table[at + 1]));
}

QRect drawn(const char* align, const char* baseline, const char* text = "H",
            std::optional<double> maxWidth = std::nullopt)
{
    QImage img = blank(200, 100);
    Context2D ctx(img);
    ctx.setFont(QStringLiteral("40px sans-serif"));
    ctx.setTextAlign(QString::fromLatin1(align));
    ctx.setTextBaseline(QString::fromLatin1(baseline));
    ctx.fillText(QString::fromLatin1(text), 100, 50, maxWidth);
    return inkBounds(img, 64);
}

} // namespace

TEST(CanvasText, AlignAndBaselinePlaceTheInk)
{
    const QRect left = drawn("left", "alphabetic"), start = drawn("start", "alphabetic");
    const QRect right = drawn("right", "alphabetic"), end = drawn("end", "alphabetic");
    const QRect center = drawn("center", "alphabetic");
    ASSERT_FALSE(left.isEmpty());
    EXPECT_EQ(left, start);
    EXPECT_EQ(right, end);
    EXPECT_GE(left.left(), 100);
    EXPECT_LE(left.left(), 106);
    EXPECT_LE(right.right(), 100);
    EXPECT_GE(right.right(), 94);
    EXPECT_NEAR((center.left() + center.right()) / 2.0, 100, 2);
    // "H" sits on the alphabetic baseline.
    EXPECT_NEAR(left.bottom(), 49, 1);

    const int top = drawn("left", "top").top(), hanging = drawn("left", "hanging").top();
    const int middle = drawn("left", "middle").top(), alphabetic = left.top();
    const int ideographic = drawn("left", "ideographic").top(), bottom = drawn("left", "bottom").top();
    EXPECT_GT(top, hanging);
    EXPECT_GT(hanging, middle);
    EXPECT_GT(middle, alphabetic);
    EXPECT_GT(alphabetic, ideographic);
    EXPECT_GE(ideographic, bottom);
    EXPECT_GE(top, 50); // the em box's top is at y

    // maxWidth squeezes the text horizontally about the alignment point.
    const QRect wide = drawn("left", "alphabetic", "Hello");
    const QRect squeezed = drawn("left", "alphabetic", "Hello", 30.0);
    EXPECT_GT(wide.width(), 60);
    EXPECT_LE(squeezed.width(), 31);
    EXPECT_EQ(squeezed.top(), wide.top());
    EXPECT_TRUE(drawn("left", "alphabetic", "Hello", 0.0).isEmpty());
}

TEST(CanvasText, BaselinesFromTheEmBox)
{
    // The em box of "sans-serif" (DejaVu Sans) from the font file: its top
    // lies typoAscender / (typoAscender - typoDescender) of the em above the
    // alphabetic baseline, its bottom the rest of the em below.
    QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    const QByteArray font = file.readAll();
    const QByteArray os2 = fontTable(font, "OS/2"), hhea = fontTable(font, "hhea"), head = fontTable(font, "head");
    ASSERT_GE(os2.size(), 72);
    ASSERT_GE(hhea.size(), 8);
    ASSERT_GE(head.size(), 20);
    const double size = 40, unitsPerEm = uint16_t(int16At(head, 18));
    const double typoAscent = int16At(os2, 68), typoDescent = -int16At(os2, 70);
    const double emAscent = size * typoAscent / (typoAscent + typoDescent), emDescent = size - emAscent;
    const double fontAscent = size * int16At(hhea, 4) / unitsPerEm, fontDescent = -size * int16At(hhea, 6) / unitsPerEm;

    // How far below y each baseline puts the alphabetic one.
    const std::pair<const char*, double> baselines[] = {
        {"top", emAscent},
        {"hanging", 0.8 * emAscent},
        {"middle", (emAscent - emDescent) / 2},
        {"alphabetic", 0},
        {"ideographic", -fontDescent},
        {"bottom", -emDescent},
    };
    QImage img = blank(10, 10);
    Context2D ctx(img);
    ctx.setFont(QStringLiteral("40px sans-serif"));
    const TextMetrics alphabetic = ctx.measureText(QStringLiteral("H"));
    for (const auto& [name, below] : baselines) {
        ctx.setTextBaseline(QString::fromLatin1(name));
        const TextMetrics m = ctx.measureText(QStringLiteral("H"));
        EXPECT_NEAR(alphabetic.actualBoundingBoxAscent - m.actualBoundingBoxAscent, below, 0.01) << name;
        EXPECT_NEAR(m.fontBoundingBoxAscent, fontAscent - below, 0.1) << name;
        EXPECT_NEAR(m.fontBoundingBoxDescent, fontDescent + below, 0.1) << name;
    }

    // Drawn with "top" at y = 50, "H" stands on the baseline 50 + emAscent and
    // its ink reaches up to the cap height above that.
    const QRect ink = drawn("left", "top");
    const double baseline = 50 + emAscent;
    EXPECT_NEAR(ink.bottom() + 1, baseline, 1);
    EXPECT_NEAR(ink.top(), baseline - alphabetic.actualBoundingBoxAscent, 1);
}

TEST(CanvasText, MeasureTextAndLetterSpacing)
{
    QImage img = blank(10, 10);
    Context2D ctx(img);
    ctx.setFont(QStringLiteral("40px sans-serif"));
    const TextMetrics plain = ctx.measureText(QStringLiteral("Hello"));
    EXPECT_GT(plain.width, 60);
    EXPECT_GT(plain.actualBoundingBoxAscent, 20);
    EXPECT_GE(plain.fontBoundingBoxAscent, plain.actualBoundingBoxAscent);
    EXPECT_GT(plain.fontBoundingBoxDescent, 0);
    EXPECT_NEAR(plain.actualBoundingBoxDescent, 0, 1.5);
    EXPECT_NEAR(plain.actualBoundingBoxLeft + plain.actualBoundingBoxRight, plain.width, 8);

    ctx.setTextAlign(QStringLiteral("center"));
    ctx.setTextBaseline(QStringLiteral("top"));
    const TextMetrics centred = ctx.measureText(QStringLiteral("Hello"));
    EXPECT_NEAR(centred.actualBoundingBoxLeft, plain.actualBoundingBoxLeft + plain.width / 2, 0.01);
    // The baseline moves the ink and the font box alike.
    EXPECT_NEAR(plain.fontBoundingBoxAscent - centred.fontBoundingBoxAscent,
                plain.actualBoundingBoxAscent - centred.actualBoundingBoxAscent, 0.01);

    ctx.setLetterSpacing(QStringLiteral("2px"));
    EXPECT_EQ(ctx.letterSpacing(), QStringLiteral("2px"));
    ctx.setLetterSpacing(QStringLiteral("2 apples"));
    EXPECT_EQ(ctx.letterSpacing(), QStringLiteral("2px"));
    const TextMetrics spaced = ctx.measureText(QStringLiteral("Hello"));
    EXPECT_NEAR(spaced.width - plain.width, 5 * 2, 0.6); // after every character
    // The fractional size scales outlines and metrics.
    ctx.setLetterSpacing(QStringLiteral("0px"));
    ctx.setFont(QStringLiteral("20.5px sans-serif"));
    EXPECT_NEAR(ctx.measureText(QStringLiteral("Hello")).width, plain.width * 20.5 / 40, 0.5);
}

TEST(CanvasText, StrokeTextDiffersFromFillTextAndMissingFontsStillDraw)
{
    auto render = [](bool stroke, const char* font) {
        QImage img = blank(200, 80);
        Context2D ctx(img);
        ctx.setFont(QString::fromLatin1(font));
        ctx.setLineWidth(2);
        if (stroke)
            ctx.strokeText(QStringLiteral("Obo"), 10, 60);
        else
            ctx.fillText(QStringLiteral("Obo"), 10, 60);
        return img;
    };
    const QImage filled = render(false, "bold 60px serif"), stroked = render(true, "bold 60px serif");
    EXPECT_GT(coveredArea(filled), 400);
    EXPECT_GT(coveredArea(stroked), 200);
    EXPECT_GT(maxDiff(filled, stroked), 200);
    // Inside the thick stem of "b", a stroke leaves a hole the fill covers.
    EXPECT_GT(coveredArea(filled) - coveredArea(stroked), 100);

    const QImage fallback = render(false, "bold 60px NoSuchFamilyAnywhere");
    EXPECT_GT(coveredArea(fallback), 400);
}

// A line of text wider than many fill columns is filled in columns, each
// given only the glyphs that reach it: the pixels are those of the general
// drawing model, which fills the whole line in one pass.
TEST(CanvasText, WideTextFilledInColumnsMatchesOnePass)
{
    const QString line = QStringLiteral("Wide lines of text, Wavy AVA kerning & fi ligatures 0123456789");
    QImage images[2];
    for (int general = 0; general < 2; ++general) {
        QImage& surface = images[general];
        surface = QImage(900, 60, QImage::Format_ARGB32_Premultiplied);
        surface.fill(qRgba(20, 40, 60, 255));
        Context2D ctx(surface);
        ctx.setFastPathsEnabled(general == 0);
        ctx.setFont(QStringLiteral("bold 26px \"DejaVu Sans\""));
        ctx.setFillStyle(QStringLiteral("#f0c080"));
        ctx.fillText(line, 7.3, 40.6);
        ctx.setGlobalAlpha(0.5);
        ctx.fillText(line, 3, 22);
    }
    EXPECT_GT(maxDiff(images[0], solid(900, 60, {20, 40, 60, 255})), 100); // the text is there
    EXPECT_LE(maxDiff(images[0], images[1]), 2);
}

// Layouts of recent strings are kept: the same string in any other font,
// size, weight, style or spacing still lays out anew, and the first style
// again gives the first result.
TEST(CanvasText, KeptLayoutsFollowEveryStyleChange)
{
    const QString text = QStringLiteral("Kept layout");
    const auto widthIn = [&](const char* font, const char* spacing) {
        QImage surface(10, 10, QImage::Format_ARGB32_Premultiplied);
        Context2D ctx(surface);
        ctx.setFont(QString::fromLatin1(font));
        ctx.setLetterSpacing(QString::fromLatin1(spacing));
        return ctx.measureText(text).width;
    };
    const double first = widthIn("20px \"DejaVu Sans\"", "0px");
    const struct {
        const char* font;
        const char* spacing;
    } others[] = {{"20.5px \"DejaVu Sans\"", "0px"}, {"bold 20px \"DejaVu Sans\"", "0px"},
                  {"italic 20px \"DejaVu Serif\"", "0px"}, {"20px \"DejaVu Sans Mono\"", "0px"},
                  {"20px \"DejaVu Sans\"", "0.5px"}};
    for (const auto& o : others)
        EXPECT_NE(widthIn(o.font, o.spacing), first) << o.font << " " << o.spacing;
    EXPECT_EQ(widthIn("20px \"DejaVu Sans\"", "0px"), first);
}
