// The Image Size and Canvas Size dialogs in the window, opened from the
// Image menu's items, and the menu's turn and flip items.
#include "editor/core/command_registry.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/menu_layout.h"
#include "editor/core/size_limits.h"
#include "editor/ui/app_config.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/image_size_dialogs.h"
#include "editor/ui/main_window.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ImageSizeDialogsTest : public ::testing::Test {
protected:
    ImageSizeDialogsTest()
    {
        window.resize(1400, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        vl::launchEditor(state());
    }
    vl::EditorState& state() { return controller.state(); }
    // Runs the Image menu's item with this label, with its own arguments.
    void menu(const char* label)
    {
        for (const vl::MenuDef& m : vl::menuBarLayout())
            for (const vl::MenuItem& i : vl::availableItems(m, vl::CommandRegistry::instance()))
                if (m.title == QLatin1String("Image") && i.label == QString::fromUtf8(label)) {
                    ASSERT_TRUE(vl::CommandRegistry::instance().run(state(), i.commandId, i.args));
                    return;
                }
        FAIL() << "no Image menu item " << label;
    }
    // Returns the first child of type D on the window; tests keep this pointer across reopenings,
    // which shows the same dialog object is shown again.
    template <class D>
    D* dialog() { return window.findChild<D*>(); }
    // Requires an accessible name on every spin box, combo box and button in the dialog.
    static void expectNamed(QDialog* d)
    {
        for (QWidget* w : d->findChildren<QWidget*>())
            if (qobject_cast<QSpinBox*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w))
                EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }

    vltest::DataDir data;
    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
};

TEST_F(ImageSizeDialogsTest, ImageSizeLocksTheRatioAndStaysOpenOnBadSizes)
{
    const int w = state().docW, h = state().docH;
    menu("Image Size…");
    auto* d = dialog<vl::ImageSizeDialog>();
    ASSERT_TRUE(d && d->isVisible());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Image Size"));
    expectNamed(d);
    EXPECT_EQ(d->widthBox()->value(), w);
    EXPECT_EQ(d->heightBox()->value(), h);
    EXPECT_TRUE(d->lockBox()->isChecked());
    d->widthBox()->setValue(w / 2);
    // With the lock on, width drives height: height = round(width × h / w). For an 800 × 600
    // document, width 400 gives floor(400 × 600 / 800 + 0.5) = 300.
    EXPECT_EQ(d->heightBox()->value(), int(std::floor(double(w / 2) * h / w + 0.5)));
    d->heightBox()->setValue(33); // Height drives nothing
    EXPECT_EQ(d->widthBox()->value(), w / 2);

    // Past the limits: the message, the dialog stays, nothing changes.
    d->widthBox()->setValue(20000);
    d->heightBox()->setValue(100);
    // Calls accept() directly; with a width of 20000 the dialog must stay visible and leave the
    // document unchanged. A width of 0 below is refused the same way.
    d->accept();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(state().docW, w);
    d->widthBox()->setValue(0);
    d->accept();
    EXPECT_TRUE(d->isVisible());

    // Unlocked, 300 × 200 is accepted as typed: the dialog closes and a "Resize" step is recorded.
    d->lockBox()->setChecked(false);
    d->widthBox()->setValue(300);
    d->heightBox()->setValue(200);
    d->accept();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(QSize(state().docW, state().docH), QSize(300, 200));
    EXPECT_EQ(state().history.back().label, QStringLiteral("Resize"));
    // The lock keeps its state between openings; the fields take the new size.
    menu("Image Size…");
    EXPECT_FALSE(d->lockBox()->isChecked());
    EXPECT_EQ(d->widthBox()->value(), 300);
    d->reject();
}

TEST_F(ImageSizeDialogsTest, CanvasSizeAnchorsAndApply)
{
    menu("Canvas Size…");
    auto* d = dialog<vl::CanvasSizeDialog>();
    ASSERT_TRUE(d && d->isVisible());
    expectNamed(d);
    // The current-size label uses the multiplication sign between width and height.
    EXPECT_EQ(d->currentLabel()->text(), QStringLiteral("%1 × %2").arg(state().docW).arg(state().docH));
    EXPECT_EQ(d->anchor(), QStringLiteral("mc"));
    EXPECT_TRUE(d->anchorButton(QStringLiteral("mc"))->isChecked());
    // Anchor buttons act as one exclusive group: checking "br" unchecks the default "mc".
    d->anchorButton(QStringLiteral("br"))->click();
    EXPECT_EQ(d->anchor(), QStringLiteral("br"));
    EXPECT_TRUE(d->anchorButton(QStringLiteral("br"))->isChecked());
    EXPECT_FALSE(d->anchorButton(QStringLiteral("mc"))->isChecked());
    const int w = state().docW, h = state().docH;
    d->widthBox()->setValue(w + 100);
    d->heightBox()->setValue(h + 50);
    d->accept();
    EXPECT_FALSE(d->isVisible());
    // Growing by 100 × 50 with the bottom-right anchor resizes the document and records a "Canvas
    // Size" step.
    EXPECT_EQ(QSize(state().docW, state().docH), QSize(w + 100, h + 50));
    EXPECT_EQ(state().history.back().label, QStringLiteral("Canvas Size"));
    // Reopening starts from the centre again.
    menu("Canvas Size…");
    // Unlike the Image Size lock, the anchor resets to "mc" on each opening, while the label shows
    // the new size.
    EXPECT_EQ(d->anchor(), QStringLiteral("mc"));
    EXPECT_EQ(d->currentLabel()->text(), QStringLiteral("%1 × %2").arg(w + 100).arg(h + 50));
    d->reject();
}

TEST_F(ImageSizeDialogsTest, TurnAndFlipItemsRecordTheirSteps)
{
    const int w = state().docW, h = state().docH;
    menu("Rotate 90° CW");
    // A quarter turn swaps the document's width and height.
    EXPECT_EQ(QSize(state().docW, state().docH), QSize(h, w));
    EXPECT_EQ(state().history.back().label, QStringLiteral("Rotate 90°"));
    menu("Rotate 90° CCW");
    EXPECT_EQ(state().history.back().label, QStringLiteral("Rotate -90°"));
    menu("Flip Horizontal");
    EXPECT_EQ(state().history.back().label, QStringLiteral("Flip Horizontal"));
    menu("Flip Vertical");
    EXPECT_EQ(state().history.back().label, QStringLiteral("Flip Vertical"));
    // Straighten records nothing here; it only switches the active tool to "straighten".
    menu("Straighten…");
    EXPECT_EQ(state().tool, QStringLiteral("straighten"));
}

} // namespace
