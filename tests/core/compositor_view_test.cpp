// The engine's view side: the scratch pool, redraw scheduling and listeners,
// the render scale following the zoom, clipping-mask toggling, reads of the
// composite and the mask overlay.
#include "core/recording_listener.h"
#include "editor/core/compositor.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

using namespace vl;
using vltest::Rgba;
using vltest::pixel;
using vltest::solid;

namespace {

// Each test gets a fresh EditorState with a 40×30 document, wired to a fake platform and to a
// listener that counts shell callbacks.
class CompositorView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state keeps plain pointers to two fixture members. Both are declared before `state`,
        // so they are destroyed after it and stay valid for its whole life.
        state.platform = &platform;
        state.listener = &listener;
        state.docW = 40;
        state.docH = 30;
    }

    // Runs the event loop until `done` holds or `ms` pass.
    template <typename Pred>
    void waitFor(Pred done, int ms)
    {
        // Waiting in 5 ms nested event loops lets queued Qt timers fire, such as the delayed
        // render-scale change. On timeout it returns quietly, so the caller's own check reports
        // the failure.
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    vltest::FakePlatform platform;
    vltest::RecordingListener listener;
    EditorState state;
};

// Ten releases fill the pool to its cap of eight. Each request then takes a pooled surface,
// including the 7×3 one, although no 7×3 surface was released. So the pool drops from 8 to 6 and
// each surface comes back at the requested size.
TEST_F(CompositorView, PoolReusesClearedSurfacesAndKeepsAtMostEight)
{
    for (int i = 0; i < 10; ++i)
        releaseTempCanvas(state, solid(4, 4, {255, 0, 0, 255}));
    EXPECT_EQ(state.tempPool.size(), 8u);

    const QImage same = getTempCanvas(state, 4, 4);
    const QImage other = getTempCanvas(state, 7, 3);
    EXPECT_EQ(state.tempPool.size(), 6u);
    EXPECT_EQ(same.size(), QSize(4, 4));
    EXPECT_EQ(other.size(), QSize(7, 3));
    // Zero difference from transparent means the red put in on release was cleared before the
    // surface was handed out again.
    EXPECT_EQ(vltest::maxDiff(same, solid(4, 4, {0, 0, 0, 0})), 0);
    EXPECT_EQ(vltest::maxDiff(other, solid(7, 3, {0, 0, 0, 0})), 0);
}

TEST_F(CompositorView, ManyCompositeCallsAskForOneRedrawAndOneListenerRun)
{
    QStringList calls;
    addRedrawListener(state, [&] { calls << QStringLiteral("navigator"); });
    const int histogram = addRedrawListener(state, [&] { calls << QStringLiteral("histogram"); });

    // Five requests before any frame fold into a single redraw request. The queued flag stays set
    // until a frame handles it.
    for (int i = 0; i < 5; ++i)
        composite(state);
    EXPECT_EQ(listener.redraws, 1);
    EXPECT_TRUE(state.compositeQueued);
    EXPECT_TRUE(calls.isEmpty()) << "listeners wait for the frame";

    // Listeners run at endFrame, in the order they were added, and only when a composite was
    // requested.
    beginFrame(state);
    endFrame(state);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("navigator"), QStringLiteral("histogram")}));
    endFrame(state);
    EXPECT_EQ(calls.size(), 2) << "a frame with no request runs no listener";

    // A request after the frame began asks for the next frame.
    beginFrame(state);
    // The first request inside the begun frame asks for a redraw again (count 2); the second one
    // folds into it.
    composite(state);
    EXPECT_EQ(listener.redraws, 2);
    composite(state);
    EXPECT_EQ(listener.redraws, 2);

    // With the histogram listener removed, compositeNow draws at once. It clears the queued flag
    // and still counts a redraw (3), and the frame end then runs only the navigator.
    removeRedrawListener(state, histogram);
    compositeNow(state);
    EXPECT_FALSE(state.compositeQueued);
    EXPECT_EQ(listener.redraws, 3);
    endFrame(state);
    EXPECT_EQ(calls.last(), QStringLiteral("navigator"));
    EXPECT_EQ(calls.size(), 3);
    composite(state);
    EXPECT_EQ(listener.redraws, 4) << "compositeNow dropped the pending flag";
}

TEST_F(CompositorView, RenderScaleFollowsTheZoomAfterItSettles)
{
    // A zoom of 0.25 still gets scale 2, while 2.5 gives 3 and 8 gives 4.
    EXPECT_EQ(idealRenderScale(0.25), 2);
    EXPECT_EQ(idealRenderScale(2.5), 3);
    EXPECT_EQ(idealRenderScale(8), 4);

    state.renderScale = 3;
    // updateCanvasSize applies the ideal scale at once, here going from 3 to 2, and reports one
    // canvas resize.
    updateCanvasSize(state);
    EXPECT_EQ(state.renderScale, 2);
    EXPECT_EQ(listener.canvasSizes, 1);

    state.zoom = 3.5;
    // updateTransform only schedules the change. The scale for zoom 3.5 (4) lands after a delay,
    // bounded here by a 2 s wait, and brings one more resize report and a redraw.
    updateTransform(state);
    EXPECT_EQ(state.renderScale, 2) << "not before the delay";
    const int redraws = listener.redraws;
    waitFor([&] { return state.renderScale == 4; }, 2000);
    EXPECT_EQ(state.renderScale, 4);
    EXPECT_EQ(listener.canvasSizes, 2);
    EXPECT_GT(listener.redraws, redraws);

    state.zoom = 1.5;
    updateTransform(state);
    waitFor([&] { return state.renderScale == 2; }, 2000);
    EXPECT_EQ(state.renderScale, 2);

    // Zooming back before the change lands leaves the scale where it is.
    state.zoom = 3;
    updateTransform(state);
    state.zoom = 1;
    updateTransform(state);
    // A never-true predicate turns this into a plain 200 ms wait, which gives any pending change
    // time to land.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(state.renderScale, 2);
}

TEST_F(CompositorView, ToggleClippingMaskRecordsEachWay)
{
    state.layers.emplace_back(QStringLiteral("top"), 4, 4);
    state.layers.emplace_back(QStringLiteral("bottom"), 4, 4);

    // Index 0 is the top of the stack, so the bottom layer at index 1 has nothing to clip to. The
    // toggle then only shows a toast: no flag changes and no step is recorded.
    state.activeLayerIdx = 1;
    toggleClippingMask(state);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("No layer below to clip to"));
    EXPECT_FALSE(state.layers[1].clippedTo);
    EXPECT_TRUE(state.history.empty());

    state.activeLayerIdx = 0;
    // The top layer clips to the one below it. The change is recorded as a step and queues a
    // composite.
    toggleClippingMask(state);
    EXPECT_TRUE(state.layers[0].clippedTo);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Clipping mask created"));
    ASSERT_FALSE(state.history.empty());
    EXPECT_EQ(state.history.back().label, QStringLiteral("Create Clipping Mask"));
    EXPECT_TRUE(state.compositeQueued);

    // A second toggle on the same layer releases the mask and records its own step.
    toggleClippingMask(state);
    EXPECT_FALSE(state.layers[0].clippedTo);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Clipping mask released"));
    EXPECT_EQ(state.history.back().label, QStringLiteral("Release Clipping Mask"));
}

// Four layers, top to bottom: a rotated, scaled, multiplied layer with outline and shadow; an
// outlined layer at a half-pixel x; a semi-transparent layer clipped to the one below it; and a
// gradient ground that fills the whole 40×30 document.
class CompositeReads : public CompositorView {
protected:
    void SetUp() override
    {
        CompositorView::SetUp();
        Layer turned(QStringLiteral("turned"), 16, 10);
        {
            Context2D c(turned.canvas);
            // A red quarter in the top-left corner of a green layer makes the rotation and scale
            // visible in the result.
            c.setFillStyle(QStringLiteral("#20c040"));
            c.fillRect(0, 0, 16, 10);
            c.setFillStyle(QStringLiteral("#ff2010"));
            c.fillRect(0, 0, 8, 5);
        }
        turned.x = 12;
        turned.y = 9;
        turned.fx.rotate = 30;
        turned.fx.scale = 80;
        turned.opacity = 0.8;
        turned.blendMode = QStringLiteral("multiply");
        // Outline and shadow reach a read rectangle from beyond it.
        turned.fx.outlineSize = 2;
        turned.fx.shadowOpacity = 80;
        turned.fx.shadowBlur = 3;
        turned.fx.shadowX = 5;
        turned.fx.shadowY = -4;
        Layer ground(QStringLiteral("ground"), 40, 30);
        {
            Context2D c(ground.canvas);
            CanvasGradient grad = Context2D::createLinearGradient(0, 0, 40, 0);
            grad.addColorStop(0, QColor(30, 60, 200));
            grad.addColorStop(1, QColor(240, 220, 40));
            c.setFillStyle(grad);
            c.fillRect(0, 0, 40, 30);
        }
        Layer outlined(QStringLiteral("outlined"), 10, 8);
        outlined.canvas = solid(10, 8, {250, 250, 20, 255});
        // Fractional offsets here and on the clipped layer check that partial reads match the full
        // render at sub-pixel positions.
        outlined.x = 22.5;
        outlined.y = 14;
        outlined.fx.outlineSize = 1.5;
        outlined.fx.outlineColor = QStringLiteral("#8000ff");
        outlined.fx.shadowOpacity = 100;
        outlined.fx.shadowBlur = 2;
        Layer clipped(QStringLiteral("clipped"), 30, 20);
        clipped.canvas = solid(30, 20, {255, 0, 0, 255});
        clipped.x = 3.5;
        clipped.y = 2.25;
        clipped.opacity = 0.7;
        clipped.clippedTo = true;
        state.layers.push_back(std::move(turned));
        state.layers.push_back(std::move(outlined));
        state.layers.push_back(std::move(clipped));
        state.layers.push_back(std::move(ground));
    }

    // Renders the whole document at scale s into a premultiplied image of round(docW·s) ×
    // round(docH·s), for example 80×60 for s = 2, as the reference for the read tests.
    QImage render(double s)
    {
        QImage img(int(std::lround(state.docW * s)), int(std::lround(state.docH * s)),
                   QImage::Format_ARGB32_Premultiplied);
        img.fill(0);
        Context2D c(img);
        c.setImageSmoothingQuality(QStringLiteral("high"));
        c.scale(s, s);
        drawLayers(state, c, false, s);
        return img;
    }

    // Copies a pixel block into an image of the block's size, so it can be compared with render
    // output.
    static QImage toImage(const PixelBlock& block)
    {
        QImage img(block.width, block.height, QImage::Format_ARGB32_Premultiplied);
        writePixels(img, block, 0, 0);
        return img;
    }
};

TEST_F(CompositeReads, AreaMatchesTheSameRectOfAFullRender)
{
    const QImage full = render(1);
    // The fractional rect comes back as 20×13 pixels, which must equal exactly the full render's
    // pixels starting at (7, 5).
    const PixelBlock area = readMainArea(state, 7.2, 5.4, 19.6, 13);
    ASSERT_EQ(area.width, 20);
    ASSERT_EQ(area.height, 13);
    EXPECT_EQ(vltest::maxDiff(toImage(area), full.copy(7, 5, 20, 13)), 0);

    const auto p = readMainPixel(state, 15, 12);
    const Rgba expected = pixel(full, 15, 12);
    // A single-pixel read may differ from the full render by one level per channel. A point left
    // of the document reads transparent.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(p[size_t(i)], expected[size_t(i)], 1);
    EXPECT_EQ(readMainPixel(state, -3, 4)[3], 0);

    // Beyond the document the composite is transparent.
    const PixelBlock edge = readMainArea(state, 35, 25, 10, 10);
    // The block starts at (35, 25), so local (4, 4) is document pixel (39, 29), the last one
    // covered by the ground. Local x 5 or y 5 falls past the 40×30 edge.
    EXPECT_EQ(edge.at(4, 4)[3], 255);
    EXPECT_EQ(edge.at(5, 4)[3], 0);
    EXPECT_EQ(edge.at(4, 5)[3], 0);
}

TEST_F(CompositeReads, AtRenderScaleTheAreaIsTheShrunkSupersampledComposite)
{
    // With renderScale 2, the document rect (7, 5, 20, 13) covers (14, 10, 40, 26) of the 2×
    // render. The read must equal that region shrunk to 20×13, within two levels.
    state.renderScale = 2;
    const QImage main = render(2);
    QImage expected(20, 13, QImage::Format_ARGB32_Premultiplied);
    expected.fill(0);
    {
        Context2D c(expected);
        c.setImageSmoothingQuality(QStringLiteral("high"));
        c.drawImage(main, 14, 10, 40, 26, 0, 0, 20, 13);
    }
    const QImage area = toImage(readMainArea(state, 7, 5, 20, 13));
    EXPECT_LE(vltest::maxDiff(area, expected), 2);

    const auto p = readMainPixel(state, 15.2, 12.3); // main pixel (30, 25)
    const Rgba m = pixel(main, 30, 25);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(p[size_t(i)], m[size_t(i)], 1);
}

// A white mask pixel gets no tint and black gets red at alpha 100. Mid-grey 128 gets 50, about
// half of that.
TEST(MaskOverlay, TintsHiddenPartsRed)
{
    QImage mask = solid(3, 1, {255, 255, 255, 255});
    mask.setPixel(1, 0, qRgba(0, 0, 0, 255));
    mask.setPixel(2, 0, qRgba(128, 128, 128, 255));
    const QImage overlay = maskOverlayImage(mask);
    EXPECT_EQ(pixel(overlay, 0, 0)[3], 0);
    EXPECT_EQ(pixel(overlay, 1, 0), (Rgba{255, 0, 0, 100}));
    EXPECT_EQ(pixel(overlay, 2, 0)[3], 50);
}

} // namespace
