// The filter dialog in the window: opened from the Filter menu's command,
// its named controls at their defaults, a slider previewing live, Apply and
// Cancel (button, Escape, a click beside it) and the menu's items.
#include "editor/core/command_registry.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/layer.h"
#include "editor/core/menu_layout.h"
#include "editor/imaging/filters.h"
#include "editor/ui/app_config.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/filter_dialog.h"
#include "editor/ui/main_window.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FilterDialogTest : public ::testing::Test {
protected:
    // Sizes, shows and waits for the window to be exposed, launches the editor on the controller's
    // state and waits 20 ms. It then writes a gradient over the whole active layer, so any filter
    // visibly changes pixels. For example, pixel (300, 10) gets red 300 % 256 = 44, green 10, blue
    // 310 % 256 = 54 and alpha 255.
    FilterDialogTest()
    {
        window.resize(1400, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        vl::launchEditor(state());
        QTest::qWait(20);
        // Something to filter: a gradient on the active layer.
        QImage& canvas = state().activeLayer()->canvas;
        for (int y = 0; y < canvas.height(); y += 1)
            for (int x = 0; x < canvas.width(); x += 1)
                canvas.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, 255));
    }
    vl::EditorState& state() { return controller.state(); }
    // Runs the registry's showFilter command with the filter id as its "id" argument, then returns
    // whatever dialog openDialog finds on the window. If nothing opened, the result is null, so
    // the tests assert on it.
    vl::FilterDialog* open(const char* id)
    {
        vl::CommandRegistry::instance().run(state(), QStringLiteral("showFilter"),
                                            {{QStringLiteral("id"), QString::fromLatin1(id)}});
        return vl::FilterDialog::openDialog(&window);
    }
    // Polls while the dialog's preview is still pending, at most 400 rounds of 5 ms (about 2 s),
    // and returns whether or not it finished; tests compare canvas pixels only after this.
    void settle(vl::FilterDialog* d)
    {
        for (int i = 0; i < 400 && d->session().preview().pending(); ++i)
            QTest::qWait(5);
    }
    // Returns the active layer's canvas by value; tests call copy() whenever they keep a snapshot
    // to compare against later.
    QImage canvas() { return state().activeLayer()->canvas; }
    // Counts recorded history entries; a test compares this number before and after an action to
    // see whether exactly one step was added.
    int steps() { return int(state().history.size()); }

    // Declared first, so it is constructed before the window and controller and destroyed after
    // them.
    vltest::DataDir data;
    vl::MainWindow window{vl::buildAppConfig()};
    // Constructed after the window because it is given the window; members are initialised in
    // declaration order.
    vl::EditorController controller{window};
};

// Covers only the ids from filterIds(true). For each dialog it matches the title and every listed
// control, found by object name, against the filter's info, including a slider's range, default
// and value label. With a default of 5 and unit "px", the label must read "5px".
TEST_F(FilterDialogTest, EveryDialogFilterBuildsItsNamedControlsAtTheirDefaults)
{
    for (const QString& id : vl::filterIds(true)) {
        SCOPED_TRACE(id.toStdString());
        vl::FilterDialog* d = open(id.toLatin1().constData());
        ASSERT_TRUE(d);
        const vl::FilterInfo& info = *vl::findFilter(id);
        EXPECT_EQ(d->windowTitle(), info.title);
        for (const vl::FilterControl& c : info.controls) {
            QWidget* w = d->findChild<QWidget*>(c.id);
            ASSERT_TRUE(w) << c.id.toStdString();
            EXPECT_EQ(w->accessibleName(), c.label);
            if (auto* s = qobject_cast<QSlider*>(w)) {
                EXPECT_EQ(s->value(), c.defaultValue);
                EXPECT_EQ(s->minimum(), c.min);
                EXPECT_EQ(s->maximum(), c.max);
                EXPECT_EQ(d->valueLabel(c.id)->text(), QString::number(c.defaultValue) + c.unit);
            }
        }
        // Requires every slider, check box, combo box, push button and progress bar in the dialog
        // to carry an accessible name, listed or not.
        for (QWidget* w : d->findChildren<QWidget*>())
            if (qobject_cast<QSlider*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w)
                || qobject_cast<QPushButton*>(w) || qobject_cast<QProgressBar*>(w))
                EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        // Closes without applying and waits 5 ms before the next id opens its own dialog.
        d->reject();
        QTest::qWait(5);
    }
}

TEST_F(FilterDialogTest, SliderPreviewsApplyRecordsTheTitleAndEveryCancelRestores)
{
    const QImage before = canvas().copy();
    vl::FilterDialog* d = open("blur");
    ASSERT_TRUE(d);
    // Setting the radius to 12 must update the value label to "12px" at once and, after settling,
    // change the canvas itself, since the preview draws onto the layer.
    d->findChild<QSlider*>(QStringLiteral("f-blur-r"))->setValue(12);
    EXPECT_EQ(d->valueLabel(QStringLiteral("f-blur-r"))->text(), QStringLiteral("12px"));
    settle(d);
    EXPECT_NE(canvas(), before);
    const int stepsBefore = steps();
    QTest::mouseClick(d->applyButton(), Qt::LeftButton);
    // Polls until openDialog no longer finds a dialog, up to 400 rounds of 5 ms, before counting
    // history steps.
    for (int i = 0; i < 400 && vl::FilterDialog::openDialog(&window); ++i)
        QTest::qWait(5);
    EXPECT_EQ(steps(), stepsBefore + 1);
    // The recorded step is labelled with the filter's title, not its id "blur".
    EXPECT_EQ(state().history.back().label, QStringLiteral("Gaussian Blur"));
    const QImage applied = canvas().copy();

    // Cancel button, Escape and a click on the window beside the dialog.
    for (int way = 0; way < 3; ++way) {
        // Way 0 is the Cancel button, way 1 is Escape, and way 2 is a click at (5, 5) on the
        // document view beside the dialog.
        SCOPED_TRACE(way);
        vl::FilterDialog* c = open("huesat");
        ASSERT_TRUE(c);
        c->findChild<QSlider*>(QStringLiteral("f-hue"))->setValue(90);
        settle(c);
        // The hue preview must be visible first; otherwise an unchanged canvas after cancelling
        // would prove nothing.
        EXPECT_NE(canvas(), applied);
        if (way == 0)
            QTest::mouseClick(c->findChild<QPushButton*>(QStringLiteral("filter-cancel")), Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(c, Qt::Key_Escape);
        else
            QTest::mouseClick(controller.documentView(), Qt::LeftButton, {}, QPoint(5, 5));
        for (int i = 0; i < 100 && vl::FilterDialog::openDialog(&window); ++i)
            QTest::qWait(5);
        EXPECT_FALSE(vl::FilterDialog::openDialog(&window));
        // Each cancel puts back the pixels left by the blur and adds no step, so the count stays
        // at one past the count before Apply.
        EXPECT_EQ(canvas(), applied);
        EXPECT_EQ(steps(), stepsBefore + 1);
    }
}

// Gathers the id argument of every Filter-menu item that runs showFilter or applyFilter. Both
// lists are sorted before comparing, so equality means each filter of filterIds() appears exactly
// once, with no extras.
TEST_F(FilterDialogTest, TheFilterMenuShowsEveryFilterOfTheLibrary)
{
    const auto& menus = vl::menuBarLayout();
    const auto filter = std::find_if(menus.begin(), menus.end(), [](const vl::MenuDef& m) { return m.title == "Filter"; });
    ASSERT_NE(filter, menus.end());
    QStringList shown;
    for (const vl::MenuItem& item : vl::availableItems(*filter, vl::CommandRegistry::instance()))
        if (item.commandId == QLatin1String("showFilter") || item.commandId == QLatin1String("applyFilter"))
            shown << item.args.at(QStringLiteral("id")).toString();
    QStringList all = vl::filterIds();
    all.sort();
    shown.sort();
    EXPECT_EQ(shown, all);
}

} // namespace
