// The pencil's pixel-art mode: Bresenham lines, stamp sizes, pixel-perfect
// corners, symmetry, the opacity the stroke is shown at, the toggles and the
// pixel grid overlay.
#include "tools/brush_test_fixture.h"

#include "editor/tools/pixel_art.h"

#include <QPainter>
#include <set>

using namespace vl;
using vltest::pixel;

namespace {

// Every SetUp turns pixel-art mode on and adds one paint layer, so tests that call SetUp() again
// start over with an empty layer.
class PixelArt : public BrushFixture {
protected:
    void SetUp() override
    {
        BrushFixture::SetUp();
        state.pixelArtMode = true;
        addLayer(QStringLiteral("Paint"));
    }

    // Collects each pixel with any alpha, so whole shapes can be compared as sets.
    std::set<std::pair<int, int>> paintedPixels() const
    {
        std::set<std::pair<int, int>> out;
        const QImage& img = state.layers[0].canvas;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (pixel(img, x, y)[3] > 0)
                    out.insert({x, y});
        return out;
    }

    void pencil(const std::vector<QPointF>& points, double size = 1, double opacity = 1)
    {
        // Only size and opacity vary here; the third setting stays fixed at 0.3.
        stroke(PaintTool::Pencil, points, {size, opacity, 0.3});
    }
};

using Pixels = std::set<std::pair<int, int>>;

TEST(Bresenham, LinesVisitEveryStepInOrder)
{
    // Both endpoints are included, in order from the start point.
    EXPECT_EQ(bresenhamLine({0, 0}, {3, 1}), (std::vector<QPoint>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(bresenhamLine({3, 1}, {0, 0}), (std::vector<QPoint>{{3, 1}, {2, 1}, {1, 0}, {0, 0}}));
    // A steep line steps once per row and moves x at most one per step.
    EXPECT_EQ(bresenhamLine({2, 5}, {3, 1}), (std::vector<QPoint>{{2, 5}, {2, 4}, {2, 3}, {3, 2}, {3, 1}}));
    EXPECT_EQ(bresenhamLine({-4, 7}, {-4, 7}), (std::vector<QPoint>{{-4, 7}}));
    // A very long line is cut at kMaxLinePoints points.
    EXPECT_EQ(bresenhamLine({0, 0}, {20000, 3}).size(), size_t(kMaxLinePoints));
}

TEST_F(PixelArt, ClicksAndLinesSetWholePixels)
{
    pencil({{5.4, 7.6}});
    // Fractional positions go to the nearest pixel: 5.4 → 5, 7.6 → 8.
    EXPECT_EQ(paintedPixels(), (Pixels{{5, 8}}));
    EXPECT_EQ(pixel(state.layers[0].canvas, 5, 8), (vltest::Rgba{255, 0, 0, 255}));

    SetUp();
    pencil({{0, 0}, {3, 1}});
    EXPECT_EQ(paintedPixels(), (Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));

    // Side 3 centred on the pixel; side 4 reaches one further right and down.
    SetUp();
    pencil({{10, 10}}, 3);
    EXPECT_EQ(paintedPixels(),
              (Pixels{{9, 9}, {10, 9}, {11, 9}, {9, 10}, {10, 10}, {11, 10}, {9, 11}, {10, 11}, {11, 11}}));
    SetUp();
    pencil({{10, 10}}, 4);
    // Side 4 centred on (10, 10) spans 8–11 on each axis, 4 × 4 = 16 pixels.
    EXPECT_EQ(paintedPixels().size(), 16u);
    EXPECT_TRUE(paintedPixels().count({11, 11}) && !paintedPixels().count({12, 12}) && paintedPixels().count({8, 8}));
}

TEST_F(PixelArt, PixelPerfectDropsLCorners)
{
    for (bool perfect : {false, true}) {
        SetUp();
        state.pixelPerfect = perfect;
        pencil({{0, 0}, {1, 0}, {1, 1}});
        // The corner (1, 0) between (0, 0) and the diagonal step to (1, 1) is dropped.
        const Pixels expected = perfect ? Pixels{{0, 0}, {1, 1}} : Pixels{{0, 0}, {1, 0}, {1, 1}};
        EXPECT_EQ(paintedPixels(), expected) << perfect;
    }
    // A straight run keeps every pixel.
    SetUp();
    state.pixelPerfect = true;
    pencil({{0, 3}, {1, 3}, {2, 3}});
    EXPECT_EQ(paintedPixels(), (Pixels{{0, 3}, {1, 3}, {2, 3}}));
}

TEST_F(PixelArt, SymmetryMirrorsAcrossTheCentreLines)
{
    const struct {
        const char* mode;
        Pixels expected;
    } cases[] = {
        {"none", {{0, 0}}},
        {"h", {{0, 0}, {0, 9}}},
        {"v", {{0, 0}, {9, 0}}},
        {"both", {{0, 0}, {0, 9}, {9, 0}, {9, 9}}},
    };
    for (const auto& c : cases) {
        SetUp();
        // On a 10-pixel side, 0 mirrors to 10 − 1 − 0 = 9.
        state.docW = state.docH = 10;
        setSymmetry(state, QString::fromLatin1(c.mode));
        pencil({{0, 0}});
        EXPECT_EQ(paintedPixels(), c.expected) << c.mode;
    }
    setSymmetry(state, QStringLiteral("diagonal"));
    // The last case had set "both"; after "diagonal" it still reads "both".
    EXPECT_EQ(state.symmetry, QStringLiteral("both"));
}

TEST_F(PixelArt, StrokeIsOpaqueInTheBufferAndShownAtTheOpacity)
{
    strokeStart(state, PaintTool::Pencil, {4, 4}, {1, 0.4, 1});
    // The buffer holds the stroke at full alpha whatever the opacity.
    EXPECT_EQ(pixel(state.strokeBuf, 4, 4)[3], 255);
    strokeEnd(state);
    // Opacity is applied on release: 0.4 × 255 = 102.
    EXPECT_EQ(pixel(state.layers[0].canvas, 4, 4)[3], 102);
    // Pressure plays no part in pixel art.
    state.lastPressure = 0.25;
    pencil({{6, 4}});
    // Pressure 0.25 still gives full alpha at opacity 1.
    EXPECT_EQ(pixel(state.layers[0].canvas, 6, 4)[3], 255);
}

TEST_F(PixelArt, TogglesReport)
{
    togglePixelPerfect(state);
    togglePixelPerfect(state);
    togglePixelGrid(state);
    togglePixelGrid(state);
    EXPECT_EQ(platform.toasts,
              (QStringList{"Pixel-perfect ON", "Pixel-perfect OFF", "Grid ON (zoom in to see)", "Grid OFF"}));
    EXPECT_FALSE(state.pixelPerfect);
    EXPECT_FALSE(state.pencilGridEnabled);

    // Passing false turns pixel-art mode off.
    applyPixelVisuals(state, false);
    EXPECT_FALSE(state.pixelArtMode);
}

// The grid painted over a 5 x 4 document shown at `zoom`, on a white view.
QImage gridAt(EditorState& state, double zoom)
{
    state.zoom = zoom;
    // Two pixels of slack around the scaled document, e.g. 22 × 18 at zoom 4.
    QImage view(int(5 * zoom) + 2, int(4 * zoom) + 2, QImage::Format_ARGB32_Premultiplied);
    view.fill(Qt::white);
    QPainter p(&view);
    // The grid is drawn in document units; the scale makes it view pixels.
    p.scale(zoom, zoom);
    paintPixelGrid(p, state);
    return view;
}

bool blank(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

TEST_F(PixelArt, GridLinesAtEveryPixelBoundaryFromZoomFour)
{
    state.docW = 5;
    state.docH = 4;
    state.tool = QStringLiteral("pencil");
    state.pencilGridEnabled = true;

    const QImage shown = gridAt(state, 4);
    for (int x = 0; x <= 5; ++x)
        EXPECT_NE(shown.pixel(x * 4, 7), qRgb(255, 255, 255)) << x; // vertical lines
    for (int y = 0; y <= 4; ++y)
        EXPECT_NE(shown.pixel(6, y * 4), qRgb(255, 255, 255)) << y; // horizontal lines
    // Points inside a cell stay white.
    EXPECT_EQ(shown.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(6, 6), qRgb(255, 255, 255));

    // Below zoom 4, with a tool other than the pencil, or with the grid disabled, nothing is
    // drawn.
    EXPECT_TRUE(blank(gridAt(state, 3.9)));
    state.tool = QStringLiteral("brush");
    EXPECT_TRUE(blank(gridAt(state, 8)));
    state.tool = QStringLiteral("pencil");
    state.pencilGridEnabled = false;
    EXPECT_TRUE(blank(gridAt(state, 8)));
}

} // namespace
