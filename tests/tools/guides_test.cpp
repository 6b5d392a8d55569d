// Guides from ruler clicks, snapping, grid/ruler/snap toggles, ruler ticks
// and the status readouts.
#include "editor/core/editor_state.h"
#include "editor/tools/guides.h"
#include "editor/tools/viewport.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace vl;

namespace {

class Guides : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.platform = &platform;
        state.docW = 200;
        state.docH = 100;
        state.viewSize = QSizeF(400, 300); // document origin at (100, 100)
    }
    EditorState state;
    vltest::FakePlatform platform;
};

} // namespace

TEST_F(Guides, RulerClicksAddRoundedGuidesInsideTheDocumentOnly)
{
    EXPECT_TRUE(rulerClick(state, Qt::Horizontal, QPointF(150.6, 5)));  // x = 50.6
    EXPECT_TRUE(rulerClick(state, Qt::Vertical, QPointF(5, 200)));      // y = 100, the edge
    EXPECT_FALSE(rulerClick(state, Qt::Horizontal, QPointF(99, 5)));    // x = -1
    EXPECT_FALSE(rulerClick(state, Qt::Vertical, QPointF(5, 200.5)));   // y = 100.5
    ASSERT_EQ(state.guides.size(), 2u);
    EXPECT_EQ(state.guides[0].type, QStringLiteral("v"));
    EXPECT_EQ(state.guides[0].pos, 51);
    EXPECT_EQ(state.guides[1].type, QStringLiteral("h"));
    EXPECT_EQ(state.guides[1].pos, 100);
    clearGuides(state);
    EXPECT_TRUE(state.guides.empty());
    EXPECT_TRUE(state.history.empty());
}

TEST_F(Guides, SnapValue)
{
    state.snapEnabled = true;
    // No guides at all: edges and centre do not snap either.
    EXPECT_EQ(snapValue(state, 3, QStringLiteral("v")), 3);
    addGuide(state, QStringLiteral("h"), 40); // any guide enables edges and centre
    struct Case {
        double value;
        const char* axis;
        double expected;
    };
    const Case noVertical[] = {
        {3, "v", 0}, {-5.9, "v", 0}, {6, "v", 6}, {196, "v", 200}, {103, "v", 100}, {97.5, "h", 100},
        {44, "h", 40}, {34.1, "h", 40}, {57, "h", 57}, {52, "h", 50}, {44, "v", 44},
    };
    for (const Case& c : noVertical)
        EXPECT_EQ(snapValue(state, c.value, QString::fromUtf8(c.axis)), c.expected) << c.value << c.axis;
    // Guides of the axis come first, in creation order, before the edges.
    addGuide(state, QStringLiteral("v"), 8);
    addGuide(state, QStringLiteral("v"), 5);
    EXPECT_EQ(snapValue(state, 4, QStringLiteral("v")), 8);
    EXPECT_EQ(snapValue(state, 1, QStringLiteral("v")), 5);
    EXPECT_EQ(snapValue(state, -2, QStringLiteral("v")), 0);
    state.snapThreshold = 2;
    EXPECT_EQ(snapValue(state, 4, QStringLiteral("v")), 5);
    state.snapEnabled = false;
    EXPECT_EQ(snapValue(state, 4, QStringLiteral("v")), 4);
}

TEST_F(Guides, TogglesReport)
{
    toggleGrid(state);
    toggleGrid(state);
    toggleRulers(state);
    toggleSnap(state);
    EXPECT_FALSE(state.showGrid);
    EXPECT_FALSE(state.showRulers);
    EXPECT_TRUE(state.snapEnabled);
    EXPECT_EQ(platform.toasts,
              QStringList({"Grid shown", "Grid hidden", "Rulers hidden", "Snap to guides enabled"}));
}

TEST_F(Guides, RulerStepsAndTicks)
{
    EXPECT_EQ(rulerStep(0.1), 200);
    EXPECT_EQ(rulerStep(0.2), 100);
    EXPECT_EQ(rulerStep(0.5), 50);
    EXPECT_EQ(rulerStep(1.99), 50);
    EXPECT_EQ(rulerStep(2), 20);
    // Zoom 1: ticks 0, 50, 100, 150 at 100 + value; the width itself is excluded.
    auto ticks = rulerTicks(state, Qt::Horizontal, 400);
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_EQ(ticks[3].value, 150);
    EXPECT_EQ(ticks[3].offset, 250);
    // Panned so the document starts left of the strip: off-strip ticks drop.
    state.panX = -160;
    ticks = rulerTicks(state, Qt::Horizontal, 400);
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].value, 100);
    EXPECT_EQ(ticks[0].offset, 40);
    state.zoom = 2; // step 20; document 400 high, origin y = (300 - 200) / 2 = 50
    ticks = rulerTicks(state, Qt::Vertical, 100);
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front().offset, 50);
    EXPECT_EQ(ticks.back().value, 20);
}

TEST_F(Guides, PaintsGridAndGuidesInDocumentPixels)
{
    state.showGrid = true;
    state.gridSize = 10;
    addGuide(state, QStringLiteral("v"), 33);
    QImage img(200, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        paintGuides(p, state);
    }
    EXPECT_GT(vltest::pixel(img, 50, 5)[0], 40);  // a fifth-cell line is the brighter one
    EXPECT_GT(vltest::pixel(img, 50, 5)[0], vltest::pixel(img, 20, 5)[0]);
    EXPECT_EQ(vltest::pixel(img, 25, 5)[0], 0);   // between lines
    EXPECT_GT(vltest::pixel(img, 33, 50)[2], 100); // the guide, cyan
}

TEST(StatusReadouts, Texts)
{
    EditorState s;
    s.docW = 1200;
    s.docH = 800;
    s.zoom = 1.505;
    EXPECT_EQ(sizeReadout(s), QStringLiteral("1200 × 800"));
    EXPECT_EQ(zoomReadout(s), QStringLiteral("151%"));
    EXPECT_EQ(positionReadout(QPointF(-0.2, 0.9)), QStringLiteral("X: -1 Y: 0"));
}
