// Curves and levels tables, auto enhance, the gradient map and the
// histograms. Expected values are worked out from the formulas by hand or
// by a plain per-pixel loop written here, never taken from the code.
#include "support/test_support.h"

#include "editor/core/editor_state.h"
#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/rgb_tables_avx512.h"
#include "editor/imaging/tone_adjust.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vl;

// Every (value, alpha) pair with a colour that varies per channel: opaque,
// partly transparent and fully transparent pixels side by side.
QImage mixedAlpha(int w, int h)
{
    PixelBlock b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.at(x, y);
            // Each channel uses a different formula, so a mix-up between channels shows.
            p[0] = uint8_t((x * 7 + y) & 255);
            p[1] = uint8_t((x * 3 + y * 5) & 255);
            p[2] = uint8_t((x + y * 11) & 255);
            // Rows cycle through opaque, varying alpha (x * 13 keeps only its low byte), and fully
            // transparent.
            p[3] = uint8_t(y % 3 == 0 ? 255 : (y % 3 == 1 ? (x * 13) & 255 : 0));
        }
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    // The target is cleared first, and then the block is written at the origin.
    writePixels(img, b, 0, 0);
    return img;
}

// --- curves -----------------------------------------------------------------------

TEST(CurveTable, IdentityAndEdgeCases)
{
    struct Case {
        const char* what;
        CurvePoints points;
        int input;
        int expected;
    };
    const Case cases[] = {
        {"two initial points are the identity", {{0, 0}, {255, 255}}, 77, 77},
        {"white point lowered", {{0, 0}, {255, 200}}, 255, 200},
        // t = 32/128 = 0.25, s = 0.15625, 128 s = 20
        {"an added point makes each segment an S", {{0, 0}, {255, 255}, {128, 128}}, 32, 20},
        // t = 255/200, s = t^2 (3 - 2t) = 0.73153..., 255 s = 186.54
        {"beyond the rightmost point", {{0, 0}, {200, 255}}, 255, 187},
        {"on a middle point", {{0, 0}, {64, 100}, {255, 255}}, 64, 100},
        // between (64,100) and (255,255): t = 96/191, s = t^2 (3 - 2t)
        {"inside a segment", {{0, 0}, {64, 100}, {255, 255}}, 160, int(std::floor(100 + 155 * (96.0 / 191) * (96.0 / 191) * (3 - 2 * 96.0 / 191) + 0.5))},
        {"points stored out of order", {{255, 255}, {0, 0}, {128, 40}}, 128, 40},
        {"one point is flat", {{30, 90}}, 200, 90},
    };
    for (const Case& c : cases) {
        const ChannelTable t = buildCurveTable(c.points);
        EXPECT_EQ(t[size_t(c.input)], c.expected) << c.what;
    }
    // The identity settings must map all 256 values to themselves.
    const ChannelTable id = buildCurveTable(CurvesSettings::identity());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(id[size_t(i)], i);
}

TEST(CurveTable, SegmentsEaseWithFlatEnds)
{
    // Zero slope at each point: the step next to a point is smaller than the
    // step in the middle of the segment.
    const ChannelTable t = buildCurveTable({{0, 0}, {255, 255}, {100, 200}});
    EXPECT_LE(t[101] - t[100], 1);
    // At the middle of the 0..100 segment the slope peaks at 1.5 x 200/100 = 3 per step.
    EXPECT_GT(t[50] - t[49], 1);
}

TEST(Curves, MasterThenChannel)
{
    CurvesSettings c;
    c[CurveChannel::Rgb] = {{0, 0}, {255, 200}};
    c[CurveChannel::Red] = {{0, 0}, {200, 100}, {255, 255}};
    const auto tables = curvesTables(c);
    EXPECT_EQ(tables[0][255], 100); // master 255 -> 200, red 200 -> 100
    EXPECT_EQ(tables[1][255], 200);
    EXPECT_EQ(tables[2][255], 200);
}

TEST(Curves, PointTextAndPicking)
{
    // Points may be separated by a space or a semicolon.
    EXPECT_EQ(parseCurvePoints(QStringLiteral("0,0 128,140;255,255")), (CurvePoints{{0, 0}, {128, 140}, {255, 255}}));
    // Refused: empty text, a single point, a value above 255, non-numbers, and an incomplete pair.
    for (const char* bad : {"", "0,0", "0,0 256,1", "a,b 1,1", "0,0 1"})
        EXPECT_FALSE(parseCurvePoints(QString::fromLatin1(bad))) << bad;
    const CurvePoints pts{{0, 0}, {255, 255}, {120, 130}};
    // The index follows the stored order, so (120, 130), stored third, is index 2. -1 means no
    // point is near.
    EXPECT_EQ(curvePointNear(pts, 125, 125), 2);
    EXPECT_EQ(curvePointNear(pts, 60, 200), -1);
    // The ends are never removed by a double-click.
    EXPECT_EQ(curvePointNear(pts, 3, 3, true), -1);
    EXPECT_EQ(curvePointNear(pts, 3, 3, false), 0);
}

// --- levels -----------------------------------------------------------------------

TEST(LevelsTable, Mapping)
{
    struct Case {
        const char* what;
        LevelsSettings l;
        int input;
        int expected;
    };
    const Case cases[] = {
        {"defaults", {}, 93, 93},
        {"midtone 2", {0, 2, 255, 0, 255}, 64, 128},
        {"input black clips", {50, 1, 255, 0, 255}, 40, 0},
        {"input white clips", {0, 1, 200, 0, 255}, 220, 255},
        {"inverted output", {0, 1, 255, 255, 0}, 0, 255},
        {"white at black uses range 1", {100, 1, 100, 10, 240}, 101, 240},
        {"white at black keeps black", {100, 1, 100, 10, 240}, 100, 10},
        // (128 - 28)/200 = 0.5, ^(1/0.5) = 0.25, 20 + 0.25 * 200 = 70
        {"all five", {28, 0.5, 228, 20, 220}, 128, 70},
    };
    // A fresh table is built for each case and only the one input is read from it.
    for (const Case& c : cases)
        EXPECT_EQ(levelsTable(c.l)[size_t(c.input)], c.expected) << c.what;
}

// --- one pass over the surface equals the block path --------------------------------

// Mostly opaque rows with every channel value, broken by a run of
// translucent pixels in odd rows: the sixteen-pixel opaque steps, the groups
// they hand back and the row tails all meet the block rules.
QImage opaqueRuns(int w, int h)
{
    PixelBlock b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.at(x, y);
            p[0] = uint8_t(x * 5 + y * 3);
            p[1] = uint8_t(x * 11 + y);
            p[2] = uint8_t(x + y * 7);
            // Odd rows have alpha 90 at x 37..40, and every other pixel is opaque.
            p[3] = uint8_t(y % 2 && x >= 37 && x < 41 ? 90 : 255);
        }
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    writePixels(img, b, 0, 0);
    return img;
}

TEST(ToneTables, SurfacePassEqualsBlockPath)
{
    CurvesSettings c;
    c[CurveChannel::Rgb] = {{0, 20}, {90, 160}, {255, 230}};
    c[CurveChannel::Blue] = {{0, 0}, {128, 60}, {255, 255}};
    const auto tables = curvesTables(c);
    const struct {
        QImage source;
        QRect region;
    } cases[] = {{mixedAlpha(97, 61), QRect(5, 3, 80, 50)}, {opaqueRuns(131, 40), QRect(1, 0, 129, 40)}};
    // Both ways through the surface: sixteen opaque pixels a step (where
    // the processor has it) and four.
    for (const bool wide : {true, false})
    for (const auto& k : cases) {
        // The choice of the wide path is global, so it is turned back on straight after the call
        // for the rest of the test and later tests.
        detail::allowAvx512Tables(wide);
        QImage fast = k.source;
        applyTables(fast, k.region, tables);
        detail::allowAvx512Tables(true);

        QImage slow = k.source;
        // The reference reads the region as a block, maps the three colour channels through the
        // tables, leaves alpha alone and writes the block back.
        PixelBlock b = readPixels(slow, k.region.x(), k.region.y(), k.region.width(), k.region.height());
        for (size_t i = 0; i < b.data.size(); i += 4)
            for (int ch = 0; ch < 3; ++ch)
                b.data[i + size_t(ch)] = tables[size_t(ch)][b.data[i + size_t(ch)]];
        writePixels(slow, b, k.region.x(), k.region.y());
        EXPECT_EQ(fast, slow) << k.source.width() << (wide ? " wide" : " four at a time");
        // This confirms the tables actually change the image, so equality is not trivial.
        EXPECT_NE(fast, k.source);
    }
}

// --- auto enhance -----------------------------------------------------------------

TEST(AutoEnhance, StretchShiftAndSaturation)
{
    // Channels span 40..200 (R), 10..250 (G), 0..255 (B).
    PixelBlock b(3, 1);
    // Only these three opaque pixels set the ranges, so the faint pixel's red 250 does not widen
    // red past 200.
    const uint8_t px[3][4] = {{40, 10, 0, 255}, {200, 250, 255, 255}, {120, 130, 140, 255}};
    for (int i = 0; i < 3; ++i)
        std::copy(px[i], px[i] + 4, b.at(i, 0));
    QImage img(3, 2, QImage::Format_ARGB32_Premultiplied);
    // The second row stays transparent except for the faint pixel, so its other pixels are left
    // out as well.
    img.fill(0);
    writePixels(img, b, 0, 0);
    PixelBlock faint(1, 1);
    faint.data = {250, 0, 0, 9}; // below alpha 10: left out and left alone
    writePixels(img, faint, 0, 1);
    const QImage before = img;
    ASSERT_TRUE(autoEnhanceSurface(img));

    double meanLuma = 0;
    for (auto& p : px)
        meanLuma += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    // The shift is 30% of the distance from the opaque pixels' mean luma to 128.
    const double shift = (128 - meanLuma / 3) * 0.3;
    const int lo[3] = {40, 10, 0}, range[3] = {160, 240, 255};
    for (int i = 0; i < 3; ++i) {
        int v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = clamp((px[i][c] - lo[c]) / double(range[c]) * 255 + shift);
        const double gray = 0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2];
        const vltest::Rgba got = vltest::pixel(img, i, 0);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(got[size_t(c)], clamp(gray + (v[c] - gray) * 1.15)) << "pixel " << i << " channel " << c;
    }
    EXPECT_EQ(img.pixel(0, 1), before.pixel(0, 1));
}

TEST(AutoEnhance, NothingWithoutVisiblePixels)
{
    QImage img = vltest::solid(4, 4, {100, 50, 25, 9});
    const QImage before = img;
    // No pixel has alpha of at least 10, so the call reports false and changes nothing.
    EXPECT_FALSE(autoEnhanceSurface(img));
    EXPECT_EQ(img, before);
}

// --- gradient map -----------------------------------------------------------------

TEST(GradientMap, PresetsAndOpacity)
{
    const auto bw = gradientMapPresets().front();
    GradientMapSettings s{*parseColor(QString::fromLatin1(bw.dark)), *parseColor(QString::fromLatin1(bw.mid)),
                          *parseColor(QString::fromLatin1(bw.light)), 100};
    EXPECT_EQ(s.mid, (Rgb{0x44, 0x44, 0x44})); // "#444" doubles each digit
    QImage grey = vltest::solid(2, 2, {64, 64, 64, 255});
    applyGradientMap(grey, s);
    EXPECT_EQ(vltest::pixel(grey, 1, 1), (vltest::Rgba{34, 34, 34, 255}));

    // Half opacity, bright pixel: mapped between Mid and Light.
    GradientMapSettings warm{{0x1a, 0x05, 0x33}, {0xc0, 0x39, 0x2b}, {0xf3, 0x9c, 0x12}, 50};
    // At alpha 128 the stored colour can shift in the premultiplied round trip, so the expected
    // value is built from `in` as read back.
    QImage px = vltest::solid(1, 1, {200, 180, 160, 128});
    const vltest::Rgba in = vltest::pixel(px, 0, 0);
    applyGradientMap(px, warm);
    // Luma here is about 0.72, above 0.5, so the map blends from Mid toward Light by (l - 0.5) x
    // 2.
    const double l = (0.299 * in[0] + 0.587 * in[1] + 0.114 * in[2]) / 255;
    const int c2[3] = {0xc0, 0x39, 0x2b}, c3[3] = {0xf3, 0x9c, 0x12};
    PixelBlock expect(1, 1);
    for (int c = 0; c < 3; ++c)
        expect.data[size_t(c)] = store8(in[size_t(c)] * 0.5 + (c2[c] + (c3[c] - c2[c]) * (l - 0.5) * 2) * 0.5);
    // The gradient map leaves alpha as it was.
    expect.data[3] = uint8_t(in[3]);
    QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
    writePixels(expected, expect, 0, 0);
    EXPECT_EQ(px.pixel(0, 0), expected.pixel(0, 0));
    // Refused: empty text, 2 or 5 hex digits, and non-hex characters.
    for (const char* bad : {"", "#12", "#12345", "zzzzzz"})
        EXPECT_FALSE(parseColor(QString::fromLatin1(bad))) << bad;
}

// --- histograms -------------------------------------------------------------------

TEST(Histograms, LumaCounts)
{
    PixelBlock b(4, 1);
    // White, transparent black, pure red and a nearly transparent pixel.
    const uint8_t px[4][4] = {{255, 255, 255, 255}, {0, 0, 0, 0}, {255, 0, 0, 255}, {10, 20, 30, 7}};
    for (int i = 0; i < 4; ++i)
        std::copy(px[i], px[i] + 4, b.at(i, 0));
    const Histogram h = lumaHistogram(b);
    EXPECT_EQ(h[255], 1u);
    EXPECT_EQ(h[0], 1u);
    EXPECT_EQ(h[76], 1u);                                // 0.299 * 255 = 76.2
    EXPECT_EQ(h[size_t(std::lround(0.299 * 10 + 0.587 * 20 + 0.114 * 30))], 1u); // alpha ignored
    uint32_t total = 0;
    for (uint32_t n : h)
        total += n;
    // Every pixel counts once, transparent ones included.
    EXPECT_EQ(total, 4u);
}

TEST(Histograms, EveryFourthPixelAcrossRowEnds)
{
    // 5 x 3: pixel i has red = i, so indices 0, 4, 8, 12 are counted.
    QImage img(5, 3, QImage::Format_ARGB32_Premultiplied);
    // Pixel i sits at (i % 5, i / 5), so the samples at 0, 4, 8 and 12 are (0,0), (4,0), (3,1) and
    // (2,2).
    for (int i = 0; i < 15; ++i)
        img.setPixel(i % 5, i / 5, qRgba(i, 100, 200, 255));
    const ViewHistogram h = sampleHistogram(img);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(h.counts[0][size_t(i)], i % 4 == 0 ? 1u : 0u) << i;
    EXPECT_EQ(h.counts[1][100], 4u);
    EXPECT_EQ(h.counts[2][200], 4u);
    // highest() is the largest single count, here the four samples at green 100 and at blue 200.
    EXPECT_EQ(h.highest(), 4u);
}

TEST(Histograms, DocumentSampleSize)
{
    EXPECT_EQ(histogramSampleSize(4000, 3000), QSize(400, 300));
    // The sides are not scaled by one shared factor: 120 stays 120 while 3000 becomes 300.
    EXPECT_EQ(histogramSampleSize(120, 3000), QSize(120, 300));
    EditorState state;
    state.docW = 800;
    state.docH = 600;
    Layer layer(QStringLiteral("Background"), 800, 600);
    layer.canvas.fill(qRgba(255, 0, 0, 255));
    state.layers.push_back(std::move(layer));
    // An 800x600 document is sampled at 400x300, and every fourth of those pixels is counted.
    const ViewHistogram h = documentHistogram(state);
    EXPECT_EQ(h.counts[0][255], 400u * 300u / 4);
    // Index 3 holds luma: pure red gives 0.299 x 255 = 76.
    EXPECT_EQ(h.counts[3][76], 400u * 300u / 4);
}

} // namespace
