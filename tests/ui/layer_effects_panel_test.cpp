// The Layer Effects panel through its real widgets: a slider dragged with the
// mouse updates every selected layer live and records one step on release;
// values show with their units; colours and the reset.
#include "support/fake_platform.h"

#include "editor/core/editor_state.h"
#include "editor/core/layer_ops.h"
#include "editor/ui/layer_effects_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Plays the controller's part for the panel: a layer-effects change makes the panel reload its
// controls from the state, and each redraw request is counted so a test can check that a live edit
// asked for one.
class FxListener : public vl::EditorListener {
public:
    // Null until the fixture builds the panel, and set back to null before the panel is deleted so
    // that a late notification during teardown cannot reach a deleted panel.
    vl::LayerEffectsPanel* panel = nullptr;
    int redraws = 0;
    void layerEffectsChanged() override
    {
        if (panel)
            panel->refresh();
    }
    void redrawRequested() override { ++redraws; }
};

class LayerEffectsPanelTest : public ::testing::Test {
protected:
    // Builds four 20x20 layers A to D and selects 0, 1 and 2. D stays outside the selection as a
    // control that no edit may touch.
    LayerEffectsPanelTest()
    {
        state.platform = &platform;
        state.listener = &listener;
        for (const char* name : {"A", "B", "C", "D"})
            state.layers.emplace_back(QString::fromLatin1(name), 20, 20);
        // selectOnlyLayer sets the starting point, and the two additions widen it to {0, 1, 2}.
        // Layer 0 stays active.
        vl::selectOnlyLayer(state, 0);
        for (int i : {1, 2})
            vl::addToLayerSelection(state, i);
        panel = new vl::LayerEffectsPanel(state);
        listener.panel = panel;
        // The panel is made tall enough to lay out every control and is shown and exposed, because
        // the mouse tests need real slider geometry.
        panel->resize(300, 600);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
    }
    ~LayerEffectsPanelTest() override
    {
        // Cleared before the delete so that nothing the destructor triggers calls refresh on the
        // dying panel.
        listener.panel = nullptr;
        delete panel;
    }

    // Mirrors the slider's orientation, range and position into a style option and asks the
    // slider's own style where the handle is drawn. A press there grabs the handle and starts a
    // drag, while a press on the groove would page instead.
    QPoint handleCentre(QSlider* slider)
    {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->sliderPosition();
        option.sliderValue = slider->value();
        option.subControls = QStyle::SC_All;
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    }

    vl::EditorState state;
    vltest::FakePlatform platform;
    FxListener listener;
    vl::LayerEffectsPanel* panel = nullptr;
};

TEST_F(LayerEffectsPanelTest, SliderDragUpdatesEverySelectedLayerAndRecordsOneStep)
{
    QSlider* slider = panel->slider(QStringLiteral("shadowBlur"));
    ASSERT_NE(slider, nullptr);
    // The drag starts on the handle itself, and isSliderDown below confirms that the press grabbed
    // it.
    const QPoint start = handleCentre(slider);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_TRUE(slider->isSliderDown());
    // Three growing moves to the right while the button stays down. After each one the value must
    // already have reached A, B and C and the "px" label, and D must still be at 0.
    for (int dx : {20, 60, 120}) {
        QTest::mouseMove(slider, start + QPoint(dx, 0));
        const double v = slider->value();
        EXPECT_GT(v, 0);
        for (int i : {0, 1, 2})
            EXPECT_EQ(state.layers[size_t(i)].fx.shadowBlur, v) << i;
        EXPECT_EQ(state.layers[3].fx.shadowBlur, 0);
        EXPECT_EQ(panel->valueLabel(QStringLiteral("shadowBlur"))->text(), QString::number(v) + QStringLiteral("px"));
    }
    // While the drag is in progress the edits are applied live but nothing is recorded. The
    // release below must add exactly one step.
    EXPECT_TRUE(state.history.empty());
    EXPECT_GT(listener.redraws, 0);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, start + QPoint(120, 0));
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Layer Effect"));
}

TEST_F(LayerEffectsPanelTest, RefreshShowsTheActiveLayerWithUnits)
{
    // Only B gets non-default values. shadowY 4 and brightness 0 in the table below are B's
    // untouched defaults, which shows that refresh loads every control and not only the edited
    // ones.
    state.layers[1].fx.scale = 40;
    state.layers[1].fx.rotate = -30;
    state.layers[1].fx.shadowOpacity = 55;
    state.layers[1].fx.outlineColor = QStringLiteral("#12ab34");
    state.activeLayerIdx = 1;
    panel->refresh();
    // Each row gives the property, its expected slider value and its label text. The units differ
    // per control: "%" for scale and shadowOpacity, a degree sign for rotate, "px" for
    // outlineSize, and none for shadowY and brightness.
    const struct {
        const char* property;
        int value;
        const char* text;
    } cases[] = {{"scale", 40, "40%"}, {"rotate", -30, "-30°"}, {"shadowOpacity", 55, "55%"},
                 {"shadowY", 4, "4"}, {"brightness", 0, "0"}, {"outlineSize", 0, "0px"}};
    for (const auto& c : cases) {
        // Names the property in any failure from this pass of the loop.
        SCOPED_TRACE(c.property);
        EXPECT_EQ(panel->slider(QString::fromLatin1(c.property))->value(), c.value);
        EXPECT_EQ(panel->valueLabel(QString::fromLatin1(c.property))->text(), QString::fromUtf8(c.text));
    }
    // The colour button exposes its current colour through a dynamic "color" property.
    EXPECT_EQ(panel->colorButton(QStringLiteral("outlineColor"))->property("color").toString(), QStringLiteral("#12ab34"));
    // Loading values applies nothing and records nothing.
    EXPECT_EQ(state.layers[0].fx.scale, 100);
    EXPECT_TRUE(state.history.empty());
}

TEST_F(LayerEffectsPanelTest, ColoursApplyLiveAndRecordWhenChosen)
{
    // C starts with a different shadow colour, so the preview has to overwrite differing values
    // across the selection.
    state.layers[2].fx.shadowColor = QStringLiteral("#222222");
    // A preview applies to all three selected layers and records no history.
    panel->previewColor(QStringLiteral("shadowColor"), QColor(QStringLiteral("#ff0000")));
    for (int i : {0, 1, 2})
        EXPECT_EQ(state.layers[size_t(i)].fx.shadowColor, QStringLiteral("#ff0000"));
    EXPECT_TRUE(state.history.empty());
    // Choosing commits the colour and records one "Shadow Color" step.
    panel->chooseColor(QStringLiteral("shadowColor"), QColor(QStringLiteral("#00ff00")));
    EXPECT_EQ(state.layers[1].fx.shadowColor, QStringLiteral("#00ff00"));
    ASSERT_EQ(state.history.size(), 1u);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Shadow Color"));
}

TEST_F(LayerEffectsPanelTest, ResetRestoresDefaultsOnTheSelection)
{
    // All four layers get contrast 20, so D can show that the reset leaves unselected layers
    // alone.
    for (vl::Layer& l : state.layers)
        l.fx.contrast = 20;
    QTest::mouseClick(panel->resetButton(), Qt::LeftButton);
    for (int i : {0, 1, 2})
        EXPECT_EQ(state.layers[size_t(i)].fx, vl::LayerFx()) << i;
    EXPECT_EQ(state.layers[3].fx.contrast, 20);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Reset Effects"));
    // The slider reads 0 afterwards, which shows that the panel reloaded itself after the reset.
    EXPECT_EQ(panel->slider(QStringLiteral("contrast"))->value(), 0);
}

} // namespace
