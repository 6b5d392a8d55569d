// Context2D text: the CSS font shorthand, family fallback, placement by
// textAlign / textBaseline, maxWidth, letterSpacing, measureText, strokeText.
#include "editor/core/canvas/context2d.h"

#include "canvas_test_util.h"

#include <QFontDatabase>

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

    // Generic and missing families resolve to installed fonts.
    EXPECT_EQ(parseCanvasFont(QStringLiteral("10px monospace"))->font.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(resolveFontFamily({QStringLiteral("NoSuchFamilyAnywhere")}),
              resolveFontFamily({QStringLiteral("sans-serif")}));

    QImage img = blank(4, 4);
    Context2D ctx(img);
    EXPECT_EQ(ctx.font(), QStringLiteral("10px sans-serif"));
    ctx.setFont(QStringLiteral("bold 20px serif"));
    ctx.setFont(QStringLiteral("20 px serif"));
    EXPECT_EQ(ctx.font(), QStringLiteral("bold 20px serif"));
}

namespace {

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
    EXPECT_EQ(ideographic, bottom);
    EXPECT_GE(top, 50); // the em box's top is at y

    // maxWidth squeezes the text horizontally about the alignment point.
    const QRect wide = drawn("left", "alphabetic", "Hello");
    const QRect squeezed = drawn("left", "alphabetic", "Hello", 30.0);
    EXPECT_GT(wide.width(), 60);
    EXPECT_LE(squeezed.width(), 31);
    EXPECT_EQ(squeezed.top(), wide.top());
    EXPECT_TRUE(drawn("left", "alphabetic", "Hello", 0.0).isEmpty());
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
    EXPECT_NEAR(centred.fontBoundingBoxAscent, 0, 0.01);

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
