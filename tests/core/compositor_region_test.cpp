// Redrawing part of a frame: the rows a document rectangle reaches, which
// changes allow it, and that the redrawn rows are bit for bit those of a
// whole redraw, with and without the frame's cached prefix.
#include "editor/core/compositor.h"
#include "support/test_support.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace vl;
using vltest::solid;

namespace {

// A target of `size` device pixels showing the document through `t`.
struct Frame {
    QSize size;
    QTransform t;
};

class RegionRedraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.docW = 120;
        state.docH = 90;
        // Top first: effects and transforms on layers the stroke does not touch.
        Layer outlined(QStringLiteral("outlined"), 14, 10);
        outlined.canvas = solid(14, 10, {250, 240, 30, 255});
        outlined.x = 70.5;
        outlined.y = 12;
        outlined.fx.outlineSize = 2;
        outlined.fx.shadowOpacity = 70;
        outlined.fx.shadowBlur = 3;
        outlined.fx.shadowX = 4;
        outlined.fx.shadowY = 3;
        Layer turned(QStringLiteral("turned"), 40, 24);
        gradient(turned.canvas, QColor(200, 40, 90), QColor(30, 200, 220, 160));
        turned.x = 20;
        turned.y = 50;
        turned.fx.rotate = 25;
        turned.fx.scale = 80;
        turned.blendMode = QStringLiteral("multiply");
        Layer clipped(QStringLiteral("clipped"), 100, 70);
        gradient(clipped.canvas, QColor(255, 60, 120), QColor(60, 200, 255));
        clipped.x = 5;
        clipped.y = 4;
        clipped.opacity = 0.8;
        clipped.blendMode = QStringLiteral("overlay");
        clipped.clippedTo = true;
        Layer painted(QStringLiteral("painted"), 110, 80);
        painted.canvas = solid(110, 80, {0, 0, 0, 0});
        {
            Context2D c(painted.canvas);
            c.setFillStyle(QStringLiteral("rgba(240, 180, 90, 0.8)"));
            c.fillRect(10, 8, 70, 50);
        }
        painted.x = 3;
        painted.y = 2;
        painted.mask = solid(110, 80, {200, 200, 200, 255});
        painted.blendMode = QStringLiteral("soft-light");
        Layer ground(QStringLiteral("ground"), 120, 90);
        gradient(ground.canvas, QColor(30, 60, 200), QColor(240, 220, 40));
        state.layers.push_back(std::move(outlined));
        state.layers.push_back(std::move(turned));
        state.layers.push_back(std::move(clipped));
        state.layers.push_back(std::move(painted));
        state.layers.push_back(std::move(ground));
    }

    static void gradient(QImage& img, const QColor& from, const QColor& to)
    {
        Context2D c(img);
        CanvasGradient g = Context2D::createLinearGradient(0, 0, img.width(), img.height());
        g.addColorStop(0, from);
        g.addColorStop(1, to);
        c.setFillStyle(g);
        c.fillRect(0, 0, img.width(), img.height());
    }

    Layer& painted() { return state.layers[3]; }

    void setUp(Context2D& c)
    {
        c.setImageSmoothingEnabled(true);
        c.setImageSmoothingQuality(QStringLiteral("high"));
    }

    // A whole frame, as the view draws it.
    void whole(const Frame& f, QImage& target, StackPrefixCache& cache, bool fast = false)
    {
        target = QImage(f.size, QImage::Format_ARGB32_Premultiplied);
        target.fill(0);
        Context2D c(target);
        c.setTransform(f.t);
        setUp(c);
        drawLayers(state, c, fast, f.t.m11(), cache);
    }

    // The rows `docDirty` reaches redrawn into `target`, as the view does it.
    void region(const Frame& f, QImage& target, const StackPrefixCache& cache, const QRectF& docDirty, bool fast = false)
    {
        const QRect rows = regionRedrawRows(docDirty, f.t, f.size);
        ASSERT_FALSE(rows.isEmpty());
        QImage band(rows.size(), QImage::Format_ARGB32_Premultiplied);
        band.fill(0);
        {
            Context2D c(band);
            setUp(c);
            drawLayersRegion(state, c, fast, f.t.m11(), cache, f.t, rows);
        }
        for (int y = 0; y < rows.height(); ++y)
            std::memcpy(target.scanLine(rows.y() + y) + rows.x() * 4, band.constScanLine(y), size_t(rows.width()) * 4);
    }

    void stroke(const QRect& r, const char* color)
    {
        Context2D c(painted().canvas);
        c.setFillStyle(QString::fromLatin1(color));
        c.fillRect(r.x() - painted().x, r.y() - painted().y, r.width(), r.height());
    }

    // `s` made a copy of the fixture's document (layers share pixels until written).
    void copyStack(EditorState& s) const
    {
        s.docW = state.docW;
        s.docH = state.docH;
        for (const Layer& l : state.layers)
            s.layers.push_back(l.snapshot());
    }

    EditorState state;
};

// At 100 %, at a fractional zoom with a sub-pixel pan, and zoomed in: after
// a change inside the region, the region redraw leaves the target exactly
// as a whole redraw from nothing would.
TEST_F(RegionRedraw, MatchesAWholeRedrawAtAnyZoom)
{
    const Frame frames[] = {
        {QSize(100, 70), QTransform(1, 0, 0, 1, -7, -5)},
        {QSize(90, 64), QTransform(0.73, 0, 0, 0.73, 3.3, -2.6)},
        {QSize(160, 120), QTransform(2.5, 0, 0, 2.5, -40.25, -31.5)},
    };
    for (const Frame& f : frames) {
        for (Layer& l : state.layers)
            l.renderCache.clear();
        SCOPED_TRACE(f.t.m11());
        StackPrefixCache cache;
        QImage view;
        whole(f, view, cache);
        const std::vector<LayerSignature> before = layerSignatures(state);

        const QRect first(30, 20, 15, 12);
        stroke(first, "#20c040");
        EXPECT_TRUE(changesStayInPlace(state, before, false));
        region(f, view, cache, first);
        StackPrefixCache fresh;
        QImage expected;
        whole(f, expected, fresh);
        EXPECT_EQ(vltest::maxDiff(view, expected), 0) << "no usable prefix";

        // A whole frame after the stroke began leaves a prefix of the
        // layers under the stroked one; the next segments come from it.
        whole(f, view, cache);
        const QRect second(40, 26, 18, 9);
        stroke(second, "rgba(30, 40, 220, 0.6)");
        {
            Context2D m(*painted().mask);
            m.setFillStyle(QStringLiteral("#404040"));
            m.fillRect(second.x() - painted().x + 4, second.y() - painted().y, 6, 6);
        }
        region(f, view, cache, second);
        StackPrefixCache fresh2;
        whole(f, expected, fresh2);
        EXPECT_EQ(vltest::maxDiff(view, expected), 0) << "from the prefix";
    }
}

// A resampled layer's sampling positions step along each row from where the
// drawn span begins; a region cut narrower than the frame would start them
// elsewhere and differ by a level or two far along a wide frame.
TEST_F(RegionRedraw, MatchesAWholeRedrawFarAlongAWideFrame)
{
    state.docW = 1500;
    Layer stripes(QStringLiteral("stripes"), 1500, 90);
    {
        Context2D c(stripes.canvas);
        for (int x = 0; x < 1500; x += 7) {
            c.setFillStyle(x % 2 ? QStringLiteral("#ffffff") : QStringLiteral("#203040"));
            c.fillRect(x, 0, 3, 90);
        }
    }
    state.layers.insert(state.layers.begin() + 3, std::move(stripes));
    for (double zoom : {0.73, 0.377, 1.37}) {
        SCOPED_TRACE(zoom);
        const Frame f{QSize(1400, 64), QTransform(zoom, 0, 0, zoom, 3.3, -2.6)};
        StackPrefixCache cache;
        QImage view;
        whole(f, view, cache);
        const QRect r(std::min(1400, int(1300 / zoom) - 40), 30, 15, 12); // near the frame's right edge
        {
            Context2D c(state.layers[3].canvas);
            c.setFillStyle(QStringLiteral("#20c040"));
            c.fillRect(r.x(), r.y(), r.width(), r.height());
        }
        region(f, view, cache, r);
        StackPrefixCache fresh;
        QImage expected;
        whole(f, expected, fresh);
        EXPECT_EQ(vltest::maxDiff(view, expected), 0);
    }
}

TEST_F(RegionRedraw, FastModeRegionMatchesAFastWholeRedraw)
{
    const Frame f{QSize(100, 70), QTransform(1, 0, 0, 1, -7, -5)};
    StackPrefixCache cache;
    QImage view;
    whole(f, view, cache, true);
    const QRect r(60, 10, 20, 20); // under the outlined layer, which fast mode draws plainly
    stroke(r, "#ff00ff");
    region(f, view, cache, r, true);
    StackPrefixCache fresh;
    QImage expected;
    whole(f, expected, fresh, true);
    EXPECT_EQ(vltest::maxDiff(view, expected), 0);
}

TEST_F(RegionRedraw, OnlyInPlaceChangesAllowARegion)
{
    struct Case {
        const char* what;
        std::function<void(EditorState&)> change;
        bool fast;
        bool inPlace;
    };
    auto write = [](Layer& l) { l.canvas.setPixel(0, 0, 0xff102030u); };
    const Case cases[] = {
        {"nothing", [](EditorState&) {}, false, true},
        {"pixels of a plain layer", [&](EditorState& s) { write(s.layers[3]); }, false, true},
        {"mask of a plain layer", [](EditorState& s) { s.layers[3].mask->setPixel(0, 0, 0xff000000u); }, false, true},
        {"pixels of a clipped layer", [&](EditorState& s) { write(s.layers[2]); }, false, true},
        {"pixels of a rotated layer", [&](EditorState& s) { write(s.layers[1]); }, false, false},
        {"pixels under an outline", [&](EditorState& s) { write(s.layers[0]); }, false, false},
        {"the same in fast mode", [&](EditorState& s) { write(s.layers[0]); }, true, true},
        {"a hidden rotated layer", [&](EditorState& s) { s.layers[1].visible = false; }, false, false},
        {"opacity", [](EditorState& s) { s.layers[3].opacity = 0.5; }, false, false},
        {"position", [](EditorState& s) { s.layers[3].x += 1; }, false, false},
        {"a layer added", [](EditorState& s) { s.layers.push_back(Layer(QStringLiteral("new"), 4, 4)); }, false, false},
    };
    for (const Case& c : cases) {
        EditorState s;
        copyStack(s);
        const std::vector<LayerSignature> before = layerSignatures(s);
        c.change(s);
        EXPECT_EQ(changesStayInPlace(s, before, c.fast), c.inPlace) << c.what;
    }

    // A write to a layer hidden since the last frame shows nowhere.
    EditorState s;
    copyStack(s);
    s.layers[1].visible = false;
    const std::vector<LayerSignature> before = layerSignatures(s);
    write(s.layers[1]);
    EXPECT_TRUE(changesStayInPlace(s, before, false));
}

TEST_F(RegionRedraw, LayersThatDrawNothingLeaveThePictureAsItWas)
{
    struct Case {
        const char* what;
        std::function<void(EditorState&)> change;
        bool same;
    };
    auto empty = [] { return Layer(QStringLiteral("empty"), 4, 4); };
    auto insertAt = [](EditorState& s, size_t at, Layer l) { s.layers.insert(s.layers.begin() + std::ptrdiff_t(at), std::move(l)); };
    const Case cases[] = {
        {"an empty layer on top", [&](EditorState& s) { insertAt(s, 0, empty()); }, true},
        {"an empty hidden layer in the middle", [&](EditorState& s) { Layer l = empty(); l.visible = false; insertAt(s, 2, std::move(l)); }, true},
        // The clipped layer (index 2) would clip to it instead of its base.
        {"an empty layer under a clipped one", [&](EditorState& s) { insertAt(s, 3, empty()); }, false},
        {"an empty styled layer", [&](EditorState& s) { Layer l = empty(); l.styles = QJsonObject{{QStringLiteral("stroke"), true}}; insertAt(s, 0, std::move(l)); }, false},
        {"an empty layer clearing what is under it", [&](EditorState& s) { Layer l = empty(); l.blendMode = QStringLiteral("copy"); insertAt(s, 0, std::move(l)); }, false},
        {"a painted layer", [&](EditorState& s) { Layer l = empty(); l.canvas.setPixel(0, 0, 0xff000000u); insertAt(s, 0, std::move(l)); }, false},
        {"a layer removed", [](EditorState& s) { s.layers.erase(s.layers.begin()); }, false},
    };
    for (const Case& c : cases) {
        EditorState s;
        copyStack(s);
        const std::vector<LayerSignature> before = layerSignatures(s);
        c.change(s);
        const std::vector<LayerSignature> after = layerSignatures(s);
        EXPECT_EQ(drawSamePicture(before, after), c.same) << c.what;
        EXPECT_EQ(drawSamePicture(after, before), c.same) << c.what << ", the other way";
    }
}

TEST(RegionRedrawRows, FullWidthRowsRoundedOutwardWithAPixelMore)
{
    const QSize frame(200, 100);
    const QTransform zoom2(2, 0, 0, 2, -10.5, -20);
    // Device rows 2 * 15 - 20 = 10 to 2 * 25.2 - 20 = 30.4 -> 9 .. 31 (exclusive 32).
    EXPECT_EQ(regionRedrawRows(QRectF(40, 15, 10, 10.2), zoom2, frame), QRect(0, 9, 200, 23));
    // Cut to the frame; nothing when outside it or empty.
    EXPECT_EQ(regionRedrawRows(QRectF(0, 0, 5, 12), zoom2, frame), QRect(0, 0, 200, 5));
    EXPECT_EQ(regionRedrawRows(QRectF(0, 55, 5, 10), zoom2, frame), QRect(0, 89, 200, 11));
    EXPECT_TRUE(regionRedrawRows(QRectF(0, 80, 5, 5), zoom2, frame).isEmpty());
    EXPECT_TRUE(regionRedrawRows(QRectF(10, 10, 0, 5), zoom2, frame).isEmpty());
    EXPECT_TRUE(regionRedrawRows(QRectF(10, 10, 5, 5), zoom2, QSize()).isEmpty());
}

} // namespace
