// The option bar model: defaults, slider / number-box coupling, presets,
// listeners and the control table's shape.
#include "editor/tools/tool_options.h"
#include "editor/tools/tool_table.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace vl;

// Defaults come from the control table. Brush opacity and hardness read as fractions of 100, so a
// hardness of 80 reads 0.8.
TEST(ToolOptions, DefaultsFromTheTable)
{
    ToolOptions o;
    EXPECT_EQ(o.getBrushSize(), 12);
    EXPECT_DOUBLE_EQ(o.getBrushOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(o.getBrushHardness(), 0.8);
    EXPECT_EQ(o.value(QStringLiteral("opt-clone-size")), 20);
    EXPECT_EQ(o.value(QStringLiteral("opt-wand-tolerance")), 32);
    EXPECT_EQ(o.value(QStringLiteral("opt-qs-edge")), 10);
    EXPECT_EQ(o.value(QStringLiteral("opt-dodge-strength")), 20);
    EXPECT_EQ(o.value(QStringLiteral("opt-liq-size")), 50);
    EXPECT_EQ(o.value(QStringLiteral("opt-pen-stroke")), 2);
    EXPECT_TRUE(o.checked(QStringLiteral("opt-shape-fill")));
    EXPECT_FALSE(o.checked(QStringLiteral("opt-pen-fill")));
    EXPECT_TRUE(o.checked(QStringLiteral("opt-move-uniform")));
    EXPECT_EQ(o.choice(QStringLiteral("opt-crop-ratio")), QStringLiteral("Free"));
    EXPECT_EQ(o.choice(QStringLiteral("opt-patch-mode")), QStringLiteral("Normal"));
    EXPECT_EQ(o.text(QStringLiteral("opt-pencrop-count")), QStringLiteral("0 points"));
    EXPECT_FALSE(o.visible(QStringLiteral("opt-pencrop-apply")));
    EXPECT_EQ(ToolOptions::control(QStringLiteral("opt-qs-edge"))->tooltip,
              QStringLiteral("Edge detection sensitivity"));
    EXPECT_TRUE(ToolOptions::control(QStringLiteral("opt-clone-hint"))->warning);
}

// Every control name must be unique, begin with opt- and name a group that optionGroups defines.
TEST(ToolOptions, TableNamesAreUniqueAndGroupsExist)
{
    QSet<QString> names, groups;
    for (const OptionGroup& g : optionGroups())
        groups << g.id;
    for (const ControlInfo& c : ToolOptions::controls()) {
        EXPECT_FALSE(names.contains(c.name)) << c.name.toStdString();
        names << c.name;
        EXPECT_TRUE(c.name.startsWith(QLatin1String("opt-")));
        EXPECT_TRUE(groups.contains(c.group)) << c.group.toStdString();
    }
}

// The slider and the number box of one control may hold different values. A box write keeps the
// box in its own range and clamps the slider, while a slider write clamps both to the slider
// range.
TEST(ToolOptions, SliderAndNumberBoxCoupling)
{
    struct Case {
        const char* control;
        bool viaBox;
        int written;
        int slider;
        int box;
    };
    // For opt-brush-size the slider stops at 500 and the box at 1000, both starting from 1.
    // opt-dodge-size's box shares the slider's 500 limit, and opt-qs-size bottoms out at 5.
    const Case cases[] = {
        {"opt-brush-size", true, 750, 500, 750},   // the box holds more than the slider
        {"opt-brush-size", true, 5000, 500, 1000}, // and is clamped to its own range
        {"opt-brush-size", false, 750, 500, 500},  // a slider write clamps both
        {"opt-brush-size", true, 0, 1, 1},
        {"opt-qs-size", true, 150, 100, 150},
        {"opt-qs-size", true, 2, 5, 5},
        {"opt-dodge-size", true, 800, 500, 500},
        {"opt-wand-tolerance", false, 300, 255, 255},
        {"opt-brush-hardness", false, -3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::to_string(c.written));
        ToolOptions o;
        const QString name = QString::fromUtf8(c.control);
        if (c.viaBox)
            o.setNumberBox(name, c.written);
        else
            o.setSlider(name, c.written);
        EXPECT_EQ(o.value(name), c.slider);
        EXPECT_EQ(o.numberBox(name), c.box);
    }
}

// setValue clamps too, turning 99 into 50 for the shape stroke. A choice outside the control's
// list is ignored, so Subtract stays. An unknown name reads 0.
TEST(ToolOptions, NumbersChecksAndChoices)
{
    ToolOptions o;
    o.setValue(QStringLiteral("opt-shape-stroke"), 99);
    EXPECT_EQ(o.value(QStringLiteral("opt-shape-stroke")), 50);
    o.setChecked(QStringLiteral("opt-shape-fill"), false);
    EXPECT_FALSE(o.checked(QStringLiteral("opt-shape-fill")));
    o.setChoice(QStringLiteral("opt-sel-mode"), QStringLiteral("Subtract"));
    EXPECT_EQ(o.choice(QStringLiteral("opt-sel-mode")), QStringLiteral("Subtract"));
    o.setChoice(QStringLiteral("opt-sel-mode"), QStringLiteral("Intersect"));
    EXPECT_EQ(o.choice(QStringLiteral("opt-sel-mode")), QStringLiteral("Subtract"));
    EXPECT_EQ(o.value(QStringLiteral("opt-unknown")), 0);
}

TEST(ToolOptions, PresetsWriteSlidersAndBoxes)
{
    const auto& presets = ToolOptions::brushPresets();
    ASSERT_EQ(presets.size(), 6u);
    EXPECT_EQ(presets[3].label, QStringLiteral("30S"));
    EXPECT_EQ(presets[3].tooltip, QStringLiteral("Soft 30px"));
    ToolOptions o;
    // Sets the box to 900 first to show that the preset overwrites the box as well as the slider.
    o.setNumberBox(QStringLiteral("opt-brush-size"), 900);
    o.pressButton(QStringLiteral("opt-brush-preset-4")); // "60A" Airbrush 60px 60/60/30
    EXPECT_EQ(o.getBrushSize(), 60);
    EXPECT_EQ(o.numberBox(QStringLiteral("opt-brush-size")), 60);
    EXPECT_DOUBLE_EQ(o.getBrushOpacity(), 0.6);
    // The preset's hardness of 30 appears as 0.3 through the getter and as 30 in the box.
    EXPECT_DOUBLE_EQ(o.getBrushHardness(), 0.3);
    EXPECT_EQ(o.numberBox(QStringLiteral("opt-brush-hardness")), 30);
}

// Change listeners hear only writes that change something, including text and visibility changes.
// Commands come from button presses, with the align button adding a mode argument. A hidden button
// sends nothing.
TEST(ToolOptions, ListenersHearRealChangesAndCommands)
{
    ToolOptions o;
    QStringList heard, commands;
    const int id = o.addChangeListener([&](const QString& n) { heard << n; });
    o.addCommandListener([&](const QString& c) { commands << c; });
    o.setSlider(QStringLiteral("opt-brush-size"), 40);
    o.setSlider(QStringLiteral("opt-brush-size"), 40); // unchanged: silent
    o.setText(QStringLiteral("opt-crop-size"), QStringLiteral("100 × 50"));
    o.setVisible(QStringLiteral("opt-pencrop-apply"), true);
    o.pressButton(QStringLiteral("opt-pencrop-apply"));
    o.pressButton(QStringLiteral("opt-align-centerV"));
    o.pressButton(QStringLiteral("opt-pencrop-close")); // hidden: does nothing
    // After removal, the 41 write below goes unheard.
    o.removeChangeListener(id);
    o.setSlider(QStringLiteral("opt-brush-size"), 41);
    EXPECT_EQ(heard, QStringList({"opt-brush-size", "opt-crop-size", "opt-pencrop-apply"}));
    EXPECT_EQ(commands, QStringList({"applyPenCrop", "alignLayers mode=centerV"}));
}
