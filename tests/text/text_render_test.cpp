// Each stage of the text render on a small fixture: where it paints and a
// few of its pixels; the warps; and the record written back.
#include "editor/core/size_limits.h"
#include "editor/io/project_layer_codec.h"
#include "editor/text/text_layout.h"
#include "editor/text/text_renderer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <cmath>
#include <functional>

using namespace vl;
using vltest::Rgba;

namespace {

using Match = std::function<bool(const Rgba&)>;

// Bounds of the pixels of `img` that match.
QRect boundsOf(const QImage& img, const Match& match, int* count = nullptr)
{
    // The rect starts out null, and its union with a one-pixel rect is that pixel. With no matches
    // the result stays empty, which the tests check with isEmpty.
    QRect box;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (match(vltest::pixel(img, x, y))) {
                box = box.united(QRect(x, y, 1, 1));
                // The count is the number of matching pixels, not the area of the bounding rect.
                ++n;
            }
    if (count)
        *count = n;
    return box;
}

Match near(Rgba c, int tol = 8)
{
    // Only nearly opaque pixels (alpha 250 or more) match, so anti-aliased edges and blends are
    // left out. Each colour channel may be off by tol, which is 8 unless given.
    return [c, tol](const Rgba& p) {
        return p[3] >= 250 && std::abs(p[0] - c[0]) <= tol && std::abs(p[1] - c[1]) <= tol && std::abs(p[2] - c[2]) <= tol;
    };
}

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

QJsonObject base(QJsonObject extra = {})
{
    // Every render starts from 60 px bold red DejaVu Sans; the keys in extra replace these values
    // or add new ones.
    QJsonObject r{{"size", 60}, {"color", "#ff0000"}, {"font", "DejaVu Sans"}, {"bold", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

Layer render(QJsonObject extra = {}, const QString& text = QStringLiteral("HI"))
{
    return renderTextLayer(text, base(std::move(extra)));
}

TEST(TextStages, SolidFillSitsInTheLineBox)
{
    const Layer l = render();
    // The layout is worked out separately from the same record, to give the position the red fill
    // is expected at.
    const TextLayout layout = layoutText(resolveTextOptions(QStringLiteral("HI"), base()));
    const QRect red = boundsOf(l.canvas, near(kRed));
    ASSERT_FALSE(red.isEmpty());
    // One pixel of slack on the left allows for anti-aliasing. The bottom may reach the line's top
    // plus the 60 px size.
    EXPECT_GE(red.left(), int(layout.lineX(0)) - 1);
    EXPECT_LE(red.right(), int(std::ceil(layout.lineX(0) + layout.maxW)));
    EXPECT_GE(red.top(), int(layout.lineY(0)));
    EXPECT_LE(red.bottom(), int(layout.lineY(0) + 60));
    // Nothing else is painted.
    int painted = 0;
    // Any visible pixel with some green or blue counts. The red fill and its soft edges have
    // neither, so the count has to be 0.
    boundsOf(l.canvas, [](const Rgba& p) { return p[3] > 0 && (p[1] > 0 || p[2] > 0); }, &painted);
    EXPECT_EQ(painted, 0);
}

TEST(TextStages, OutlinesThickestBeneath)
{
    // The outlines are listed thin first. The thick blue one is painted beneath, so the thin green
    // one stays visible on top.
    const Layer l = render({{"outlines", QJsonArray{QJsonObject{{"size", 2}, {"color", "#00ff00"}},
                                                    QJsonObject{{"size", 8}, {"color", "#0000ff"}}}}});
    int green = 0, blue = 0;
    const QRect g = boundsOf(l.canvas, near(kGreen), &green);
    const QRect b = boundsOf(l.canvas, near(kBlue), &blue);
    const QRect r = boundsOf(l.canvas, near(kRed));
    EXPECT_GT(green, 0); // the thin one lies on top
    EXPECT_GT(blue, 0);
    EXPECT_TRUE(b.contains(g));
    // Each outline reaches its own size past the red face: 8 px for blue and 2 px for green,
    // within 1.5 px.
    EXPECT_NEAR(r.left() - b.left(), 8, 1.5);
    EXPECT_NEAR(r.left() - g.left(), 2, 1.5);
}

TEST(TextStages, ShadowsOffsetAndOpacity)
{
    const auto shadow = [](double opacity) {
        // The shadow is shifted 10 px right with no blur, so its right edge lies 10 px past the
        // face's right edge.
        return QJsonObject{{"shadows", QJsonArray{QJsonObject{{"offsetX", 10}, {"offsetY", 0}, {"blur", 0},
                                                              {"color", "#0000ff"}, {"opacity", opacity}}}}};
    };
    const Layer full = render(shadow(100));
    const QRect red = boundsOf(full.canvas, near(kRed));
    const QRect blue = boundsOf(full.canvas, near(kBlue));
    EXPECT_NEAR(blue.right() - red.right(), 10, 1);
    EXPECT_NEAR(blue.top(), red.top(), 1);

    // Half opacity: the shadow's uncovered pixels are half transparent.
    const Layer half = render(shadow(50));
    // One pixel in from the shadow's right edge, at mid-height, lies beyond the face, so only the
    // shadow covers it; at 50 % opacity its alpha is about 128 of 255.
    const Rgba p = vltest::pixel(half.canvas, blue.right() - 1, (blue.top() + blue.bottom()) / 2);
    EXPECT_NEAR(p[3], 128, 3);

    // Opacity 0 draws no shadow at all.
    const Layer none = render(shadow(0));
    int tinted = 0;
    boundsOf(none.canvas, [](const Rgba& q) { return q[3] > 0 && q[2] > 0; }, &tinted);
    EXPECT_EQ(tinted, 0);
    // At opacity 0 the shadow still reserves its margin, so the surface is as wide as with a full
    // shadow.
    EXPECT_EQ(none.width(), full.width()); // the margin still counts the shadow
}

TEST(TextStages, GlowSurroundsTheText)
{
    const Layer l = render({{"glow", QJsonObject{{"enabled", true}, {"blur", 6}, {"color", "#00ff00"}, {"spread", 3}}}});
    const QRect red = boundsOf(l.canvas, near(kRed));
    // Glow pixels are matched loosely, as mostly green and partly opaque, because the blur softens
    // them.
    const QRect glow = boundsOf(l.canvas, [](const Rgba& p) { return p[3] > 20 && p[1] > 200 && p[0] < 50; });
    EXPECT_LT(glow.left(), red.left() - 2);
    EXPECT_GT(glow.right(), red.right() + 2);
    // The margin is blur 6 plus spread 3 plus 5.
    EXPECT_EQ(*l.effectPad, 6 + 3 + 5);
}

TEST(TextStages, BackgroundPerLineAndWholeBlock)
{
    // The two-line layout gives the first line's position; both modes are expected to start the
    // blue there, minus the padding.
    const TextLayout layout = layoutText(resolveTextOptions(QStringLiteral("HI\nHI"), base()));
    for (bool perLine : {true, false}) {
        const Layer l = render({{"bgFill", QJsonObject{{"enabled", true}, {"color", "#0000ff"}, {"padding", 8},
                                                       {"perLine", perLine}}}},
                               QStringLiteral("HI\nHI"));
        const QRect blue = boundsOf(l.canvas, near(kBlue));
        // Padding 8 puts the blue 8 px left of the line and 8 px past the widest line's right end.
        // The top is expected at lineY − 4, rounded down.
        EXPECT_EQ(blue.left(), int(layout.lineX(0) - 8)) << perLine;
        EXPECT_EQ(blue.top(), int(std::floor(layout.lineY(0) - 4))) << perLine;
        EXPECT_NEAR(blue.right() + 1, layout.lineX(0) + layout.maxW + 8, 1) << perLine;
    }
}

TEST(TextStages, ExtrusionStepsAwayInItsDirection)
{
    const struct {
        const char* angle;
        QPoint dir;
    } cases[] = {{"br", {1, 1}}, {"tl", {-1, -1}}, {"r", {1, 0}}, {"bogus", {1, 1}}};
    for (const auto& c : cases) {
        const Layer l = render({{"extrusion", QJsonObject{{"enabled", true}, {"depth", 6}, {"color", "#808080"},
                                                          {"angle", c.angle}}}});
        const QRect red = boundsOf(l.canvas, near(kRed));
        // Grey copies, the deepest the base colour at 70 %, reach 6 px beyond the face.
        const QRect grey = boundsOf(l.canvas, [](const Rgba& p) {
            // The grey must have equal channels between 85 and 120. That range holds 90, about 70
            // % of 128, but not 128 itself.
            return p[3] > 0 && p[0] == p[1] && p[1] == p[2] && p[0] >= 85 && p[0] <= 120;
        });
        ASSERT_FALSE(grey.isEmpty()) << c.angle;
        // The reach is measured on the side the extrusion points to; an axis with direction 0
        // expects no reach.
        const int reachX = c.dir.x() > 0 ? grey.right() - red.right() : c.dir.x() < 0 ? red.left() - grey.left() : 0;
        const int reachY = c.dir.y() > 0 ? grey.bottom() - red.bottom() : c.dir.y() < 0 ? red.top() - grey.top() : 0;
        EXPECT_NEAR(reachX, 6 * std::abs(c.dir.x()), 1) << c.angle;
        EXPECT_NEAR(reachY, 6 * std::abs(c.dir.y()), 1) << c.angle;
    }
}

TEST(TextStages, GradientFillRunsAcrossTheSurface)
{
    const Layer l = render({{"fill", QJsonObject{{"type", "linear"}, {"color1", "#ff0000"}, {"color2", "#0000ff"},
                                                 {"angle", 0}}}});
    // With a gradient fill, the record's colour is written as white.
    EXPECT_EQ(l.textData->value("color").toString(), QStringLiteral("#ffffff"));
    const QRect ink = boundsOf(l.canvas, [](const Rgba& p) { return p[3] == 255; });
    ASSERT_FALSE(ink.isEmpty());
    // Leftmost ink is redder than the rightmost.
    const auto redness = [&](int x) {
        for (int y = ink.top(); y <= ink.bottom(); ++y) {
            const Rgba p = vltest::pixel(l.canvas, x, y);
            if (p[3] == 255)
                return p[0] - p[2];
        }
        return 0;
    };
    // At angle 0 the gradient runs from red on the left to blue on the right, so the left edge
    // must be more than 40 redder than the right edge.
    EXPECT_GT(redness(ink.left()), redness(ink.right()) + 40);
    const Layer radial = render({{"fill", QJsonObject{{"type", "radial"}, {"color1", "#00ff00"}, {"color2", "#0000ff"}}}});
    // For the radial fill, the test only checks that some opaque pixel leans toward green, the
    // first colour.
    EXPECT_FALSE(boundsOf(radial.canvas, [](const Rgba& p) { return p[3] == 255 && p[1] > p[2]; }).isEmpty());
}

TEST(TextStages, BevelLightsAndShadesInsideTheGlyphs)
{
    const QJsonObject grey{{"color", "#808080"}};
    // The plain grey render is the reference that each bevel style is compared with, pixel by
    // pixel.
    const Layer plain = render(grey);
    for (const char* style : {"raised", "sunken", "pillow"}) {
        QJsonObject r = grey;
        r.insert("bevel", QJsonObject{{"enabled", true}, {"style", style}, {"depth", 3}, {"softness", 0}});
        const Layer l = render(r);
        int lighter = 0, darker = 0, outside = 0;
        for (int y = 0; y < l.height(); ++y)
            for (int x = 0; x < l.width(); ++x) {
                const Rgba a = vltest::pixel(plain.canvas, x, y), b = vltest::pixel(l.canvas, x, y);
                // A pixel that is transparent in the plain render but visible with the bevel would
                // mean the bevel painted outside the glyphs.
                if (a[3] == 0 && b[3] > 0)
                    ++outside;
                // Only red is compared, since grey has equal channels and red then stands for
                // brightness.
                if (a[3] == 255 && b[0] > a[0] + 10)
                    ++lighter;
                if (a[3] == 255 && b[0] + 10 < a[0])
                    ++darker;
            }
        EXPECT_GT(lighter, 0) << style;
        EXPECT_GT(darker, 0) << style;
        EXPECT_EQ(outside, 0) << style; // clipped to the glyphs
    }
}

TEST(TextStages, InnerShadowDarkensInsideOnly)
{
    const QJsonObject white{{"color", "#ffffff"}};
    // Every line has its shadow, the last as much as the first.
    for (const char* lines : {"HI", "HI\nHI"}) {
        const QString text = QString::fromLatin1(lines);
        const Layer plain = render(white, text);
        QJsonObject r = white;
        // The inner shadow is offset 4, 4 in black, with no blur, on white text. Glyph pixels
        // whose red drops below 120 count as shadowed.
        r.insert("innerShadow", QJsonObject{{"enabled", true}, {"x", 4}, {"y", 4}, {"blur", 0}, {"color", "#000000"}});
        const Layer l = render(r, text);
        const int middle = l.height() / 2;
        int darkerAbove = 0, darkerBelow = 0, outside = 0;
        for (int y = 0; y < l.height(); ++y)
            for (int x = 0; x < l.width(); ++x) {
                const Rgba a = vltest::pixel(plain.canvas, x, y), b = vltest::pixel(l.canvas, x, y);
                // The bools add as 0 or 1.
                outside += a[3] == 0 && b[3] > 0;
                (y < middle ? darkerAbove : darkerBelow) += a[3] == 255 && b[0] < 120;
            }
        EXPECT_GT(darkerAbove + darkerBelow, 20) << lines;
        if (text.contains(QLatin1Char('\n')))
            EXPECT_NEAR(darkerAbove, darkerBelow, darkerAbove / 4) << lines;
        EXPECT_EQ(outside, 0) << lines;
    }
}

// Plain lines are composited from coverage kept across renders. After the
// lines of one text are kept, a text differing in any one thing renders as
// it does from the whole text's mask, which is never kept (a fully
// transparent glow builds that mask and paints nothing).
TEST(TextStages, KeptLinesFollowTextFontAndPlace)
{
    const QString text = QStringLiteral("HI\nHIJ");
    // A fully transparent glow forces the whole-text mask path without adding any pixels, which
    // gives the reference for each case.
    const QJsonObject clearGlow{{"glow", QJsonObject{{"enabled", true}, {"blur", 0}, {"spread", 0}, {"color", "#00000000"}}}};
    const auto withGlow = [&](QJsonObject o) {
        o.insert("glow", clearGlow.value("glow"));
        return o;
    };
    const struct {
        const char* change;
        QJsonObject options;
        QString text;
    } cases[] = {
        {"text", {}, QStringLiteral("HI\nHIK")},
        {"family", {{"font", "DejaVu Serif"}}, text},
        {"size", {{"size", 60.4}}, text},
        {"italic", {{"italic", true}}, text},
        {"sub-pixel place", {{"align", "center"}}, QStringLiteral("HI\nHIj")},
        {"colour", {{"color", "#00ff00"}}, text},
    };
    // This render keeps the coverage of the lines of `text`; every case then changes exactly one
    // thing.
    const Layer first = render({}, text);
    for (const auto& c : cases) {
        const Layer kept = render(c.options, c.text);
        const Layer fresh = render(withGlow(c.options), c.text);
        ASSERT_EQ(kept.canvas.size(), fresh.canvas.size()) << c.change;
        // The kept path and the mask path must agree within 1.
        EXPECT_LE(vltest::maxDiff(kept.canvas, fresh.canvas), 1) << c.change;
        // The change must really show: a different size counts as 255, otherwise the image must
        // differ from the first by more than 60.
        EXPECT_GT(kept.canvas.size() == first.canvas.size() ? vltest::maxDiff(kept.canvas, first.canvas) : 255, 60)
            << c.change;
    }
    // Rendering the first text again, with its coverage kept, gives identical pixels.
    EXPECT_EQ(render({}, text).canvas, first.canvas);
}

// Shifted copies of the glyphs (shadows, extrusion, bevel, inner shadow) are
// drawn from masks at whole-pixel offsets and from the glyphs themselves at
// fractional ones: a hair's breadth apart, the two agree.
TEST(TextStages, WholeAndFractionalOffsetsAgree)
{
    // Each maker builds one stage's options with offset or depth d.
    const auto shadow = [](double d) {
        return QJsonObject{{"shadows", QJsonArray{QJsonObject{{"offsetX", -d}, {"offsetY", d}, {"blur", 3},
                                                              {"color", "#0000ff"}, {"opacity", 70}}}}};
    };
    const auto bevel = [](double d) {
        return QJsonObject{{"bevel", QJsonObject{{"enabled", true}, {"style", "pillow"}, {"depth", d}, {"softness", 1}}}};
    };
    const auto inner = [](double d) {
        return QJsonObject{{"innerShadow", QJsonObject{{"enabled", true}, {"x", d}, {"y", -d}, {"blur", 2},
                                                       {"color", "#000000"}}}};
    };
    const struct {
        const char* stage;
        std::function<QJsonObject(double)> options;
    } cases[] = {{"shadow", shadow}, {"bevel", bevel}, {"inner shadow", inner}};
    // The outline sets the margin, whatever the shadow's offset.
    const QJsonArray outline{QJsonObject{{"size", 6}, {"color", "#00ff00"}}};
    for (const auto& c : cases) {
        QJsonObject options = c.options(5);
        // The 6 px outline keeps the margin fixed, so both renders have the same size and can be
        // compared pixel by pixel.
        options.insert("outlines", outline);
        const Layer whole = render(options);
        // 5 + 1e-7 is a fractional offset, so this render takes the path through the glyphs rather
        // than through the masks.
        options = c.options(5 + 1e-7);
        options.insert("outlines", outline);
        const Layer fractional = render(options);
        ASSERT_EQ(whole.canvas.size(), fractional.canvas.size()) << c.stage;
        // The stage must differ by more than 60 from the outline alone, or the agreement below
        // would prove nothing.
        EXPECT_GT(vltest::maxDiff(whole.canvas, render({{"outlines", outline}}).canvas), 60) << c.stage; // it shows
        // The two paths may differ by at most 4 per channel.
        EXPECT_LE(vltest::maxDiff(whole.canvas, fractional.canvas), 4) << c.stage;
    }
}

TEST(TextStages, ImageFillShowsThroughTheGlyphs)
{
    // A 4 x 4 green PNG in a data URL is used as the glyph fill, so no red should remain.
    const QString green = QString::fromLatin1(pngDataUrl(vltest::solid(4, 4, kGreen)));
    const Layer l = render({{"mask", QJsonObject{{"enabled", true}, {"imageData", green}}}});
    int n = 0;
    boundsOf(l.canvas, near(kRed), &n);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(boundsOf(l.canvas, near(kGreen)).isEmpty());
    // An image that does not decode is skipped.
    const Layer broken = render({{"mask", QJsonObject{{"enabled", true}, {"imageData", "data:image/png;base64,AAAA"}}}});
    // A string that fails to decode renders identically to having no mask at all.
    EXPECT_EQ(vltest::maxDiff(broken.canvas, render().canvas), 0);
    // Decoded images are kept between renders: another image shows instead.
    const QString blue = QString::fromLatin1(pngDataUrl(vltest::solid(4, 4, kBlue)));
    // The second image must not be served from the cache under the first image's entry.
    const Layer other = render({{"mask", QJsonObject{{"enabled", true}, {"imageData", blue}}}});
    EXPECT_FALSE(boundsOf(other.canvas, near(kBlue)).isEmpty());
    EXPECT_TRUE(boundsOf(other.canvas, near(kGreen)).isEmpty());
}

TEST(TextWarps, ColumnsShiftByTheirFormula)
{
    const Layer flat = render();
    // Arc at 100 adds 150 px of height. Column c moves down by sin(πc / width) × h / 2 + 75,
    // rounded, so column 0 moves 75 px and the middle column moves h / 2 + 75.
    const Layer arc = render({{"warp", "arc"}, {"warpAmount", 100}});
    ASSERT_EQ(arc.width(), flat.width());
    ASSERT_EQ(arc.height(), flat.height() + 150);
    const int h = flat.height();
    for (int c : {0, flat.width() / 4, flat.width() / 2}) {
        const double t = double(c) / flat.width();
        const int shift = int(std::lround(std::sin(M_PI * t) * h * 0.5 + 75));
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(arc.canvas.pixel(c, y + shift), flat.canvas.pixel(c, y)) << "column " << c << " row " << y;
    }
}

TEST(TextWarps, EveryColumnWarpGrowsTheSurface)
{
    const Layer flat = render();
    for (const char* id : {"arc", "arch", "wave", "flag", "bulge", "twist", "inflate", "squeeze", "fisheye", "other"}) {
        // An amount of −40 still adds 60 px, which is 1.5 × 40.
        const Layer l = render({{"warp", id}, {"warpAmount", -40}});
        EXPECT_EQ(l.width(), flat.width()) << id;
        EXPECT_EQ(l.height(), flat.height() + 60) << id;
        EXPECT_FALSE(boundsOf(l.canvas, near(kRed, 40)).isEmpty()) << id;
        EXPECT_EQ(l.textData->value("warp").toString(), QString::fromLatin1(id));
    }
    // An unknown id only moves the columns down by half the growth.
    const Layer other = render({{"warp", "other"}, {"warpAmount", 40}});
    // Amount 40 adds 60 px, so the unwarped rows of "other" start at row 30.
    EXPECT_EQ(other.canvas.copy(0, 30, flat.width(), flat.height()), flat.canvas);
}

TEST(TextWarps, AmountZeroIsNoWarp)
{
    const Layer flat = render();
    for (const char* id : {"arc", "circle", "bulge"}) {
        // An amount of 0 keeps 0 in the record and gives the flat pixels, circle included.
        const Layer l = render({{"warp", id}, {"warpAmount", 0}});
        EXPECT_EQ(l.textData->value("warpAmount").toDouble(), 0) << id;
        EXPECT_EQ(l.canvas, flat.canvas) << id;
    }
}

TEST(TextWarps, CircleIsSquareAndBounded)
{
    const Layer l = render({{"warp", "circle"}, {"warpAmount", 60}});
    const TextLayout layout = layoutText(resolveTextOptions(QStringLiteral("HI"), base()));
    // The radius is at least 80, or otherwise the widest line divided by 0.6π × 0.8. The square is
    // twice the radius, plus twice the amount, plus twice the margin, rounded up.
    const double radius = std::max(80.0, layout.maxW / (0.6 * M_PI * 0.8));
    EXPECT_EQ(l.width(), int(std::ceil(2 * radius + 2 * 60 + 2 * layout.effectPad)));
    EXPECT_EQ(l.height(), l.width());
    // The letters sit on the top of the circle, in the fill colour.
    const QRect red = boundsOf(l.canvas, near(kRed, 30));
    ASSERT_FALSE(red.isEmpty());
    EXPECT_LT(red.bottom(), l.height() / 2);

    // A long text at a tiny amount would ask for a circle far larger than
    // any layer: the square stays within the layer limits.
    const Layer big = renderTextLayer(QString(400, QLatin1Char('W')),
                                      base({{"warp", "circle"}, {"warpAmount", 1}, {"size", 200}}));
    EXPECT_LE(big.width(), kMaxLayerSide);
    EXPECT_EQ(big.width(), big.height());
}

TEST(TextRecord, RenderWritesTheResolvedRecord)
{
    // The "unknown" key is dropped, the strokeWidth mirror becomes a single outline entry, and x
    // and y are kept.
    const Layer l = render({{"strokeWidth", 5}, {"x", 12}, {"y", 34}, {"unknown", 1}});
    const QJsonObject& r = *l.textData;
    for (const char* key : {"text", "font", "size", "bold", "italic", "color", "align", "lineHeight", "letterSpacing",
                            "underline", "strikethrough", "warp", "warpAmount", "fill", "outlines", "shadows", "glow",
                            "vertical", "textBox", "bgFill", "_effectPad", "_extraTop", "mask", "extrusion", "bevel",
                            "innerShadow", "strokeWidth", "strokeColor", "shadowBlur", "shadowColor", "x", "y"})
        EXPECT_TRUE(r.contains(QLatin1String(key))) << key;
    EXPECT_FALSE(r.contains("unknown"));
    EXPECT_EQ(r.value("outlines").toArray().size(), 1);
    EXPECT_EQ(r.value("x").toDouble(), 12);
    EXPECT_EQ(r.value("_effectPad").toDouble(), 14);
    // Rendering the record again gives the same pixels.
    EXPECT_EQ(renderTextLayer(r.value("text").toString(), r).canvas, l.canvas);
}

TEST(TextRecord, MissingFontAndHugeInputStayUsable)
{
    // A missing family still draws visible pixels and keeps the requested name in the record.
    const Layer missing = renderTextLayer(QStringLiteral("Hi"), {{"font", "No Such Family 123"}, {"size", 30}});
    EXPECT_FALSE(boundsOf(missing.canvas, [](const Rgba& p) { return p[3] > 0; }).isEmpty());
    EXPECT_EQ(missing.textData->value("font").toString(), QStringLiteral("No Such Family 123"));
    // A size of 1e12 is stored as kMaxTextSize, and the surface height stays within kMaxLayerSide.
    const Layer huge = renderTextLayer(QStringLiteral("i"), {{"size", 1e12}});
    EXPECT_EQ(huge.textData->value("size").toDouble(), kMaxTextSize);
    EXPECT_LE(huge.height(), kMaxLayerSide);
    // Three lines at an enormous line height stop exactly at kMaxLayerSide.
    const TextLayout tall = layoutText(resolveTextOptions(QStringLiteral("a\nb\nc"), {{"size", 4000}, {"lineHeight", 1e9}}));
    EXPECT_EQ(tall.totalH, kMaxLayerSide);
}

} // namespace
