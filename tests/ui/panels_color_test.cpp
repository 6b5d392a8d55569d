// The Color panel, the tool bar swatches and the Navigator on the real editor
// screen: every control writes the foreground colour and every view of it
// follows; the navigator draws the document and pans the view on a click.
#include "editor/core/color_models.h"
#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/tools/viewport.h"
#include "editor/ui/app_config.h"
#include "editor/ui/color_panel.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/main_window.h"
#include "editor/ui/qt_platform.h"
#include "editor/ui/welcome_screen.h"
#include "editor/ui/navigator_panel.h"
#include "editor/ui/panel_column.h"
#include "editor/ui/tool_bar.h"
#include "support/fake_platform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Shows a full-size window and points the state's platform at the fake before launching the
// editor, so that toasts and prompts are captured.
class PanelsColor : public ::testing::Test {
protected:
    PanelsColor()
    {
        window.resize(1400, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        state().platform = &platform;
        vl::launchEditor(state());
    }
    // Gives the state back the window's own platform before the members are torn down.
    ~PanelsColor() override { state().platform = &window.platform(); }

    vl::EditorState& state() { return controller.state(); }
    vl::ColorPanel* picker() { return controller.editorScreen()->colorPanel(); }
    vl::ToolBar* tools() { return controller.editorScreen()->toolBar(); }
    // Selects all so the typed text replaces the field, and Return commits it.
    void typeHex(const QString& text)
    {
        QLineEdit* hex = picker()->hexField();
        hex->setFocus();
        hex->selectAll();
        QTest::keyClicks(hex, text);
        QTest::keyClick(hex, Qt::Key_Return);
    }
    // The three slider number labels, joined as "R G B".
    QString rgbNumbers()
    {
        return QStringLiteral("%1 %2 %3")
            .arg(picker()->sliderNumber(0)->text(), picker()->sliderNumber(1)->text(), picker()->sliderNumber(2)->text());
    }

    vltest::FakePlatform platform;
    // The window is declared before the controller, which is constructed from it.
    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
};

TEST_F(PanelsColor, HexFieldDoublesThreeDigitsAndIgnoresFive)
{
    // Each of the three digits is doubled: f to ff, 8 to 88, 0 to 00, which gives 255 136 0. In
    // the CMYK label, K = 1 - 255/255 = 0, M = 1 - 136/255 ≈ 0.467, shown as 47%, and Y = 1, shown
    // as 100%.
    typeHex(QStringLiteral("f80"));
    EXPECT_EQ(state().fgColor, QStringLiteral("#ff8800"));
    EXPECT_EQ(picker()->hexField()->text(), QStringLiteral("ff8800"));
    EXPECT_EQ(rgbNumbers(), QStringLiteral("255 136 0"));
    EXPECT_EQ(picker()->slider(1)->value(), 136);
    EXPECT_EQ(picker()->cmykLabel()->text(), QStringLiteral("C: 0%  M: 47%  Y: 100%  K: 0%"));
    EXPECT_TRUE(tools()->foregroundSwatch()->styleSheet().contains(QStringLiteral("#ff8800")));
    EXPECT_TRUE(picker()->swatch()->styleSheet().contains(QStringLiteral("#ff8800")));

    // A five-digit value is ignored: the colour and the field keep ff8800.
    typeHex(QStringLiteral("#12345"));
    EXPECT_EQ(state().fgColor, QStringLiteral("#ff8800"));
    EXPECT_EQ(picker()->hexField()->text(), QStringLiteral("ff8800"));
}

TEST_F(PanelsColor, SlidersSquareAndStripSetTheForeground)
{
    // The foreground starts white, so R set to 0 gives #00ffff, whose hue is 0.5 on a 0 to 1
    // scale.
    picker()->slider(0)->setValue(0); // as a drag of the R slider would
    EXPECT_EQ(state().fgColor, QStringLiteral("#00ffff"));
    EXPECT_NEAR(state().hue, 0.5, 1e-12);
    EXPECT_EQ(picker()->sliderNumber(0)->text(), QStringLiteral("0"));

    vl::SatBrightSquare* square = picker()->square();
    // A click at half the width and a quarter of the height gives saturation 0.5 and brightness 1
    // - 0.25 = 0.75. The hue is untouched.
    QTest::mouseClick(square, Qt::LeftButton, {}, QPoint(square->width() / 2, square->height() / 4));
    EXPECT_NEAR(state().sat, 0.5, 0.01);
    EXPECT_NEAR(state().bright, 0.75, 0.01);
    EXPECT_NEAR(state().hue, 0.5, 1e-12);
    const vl::Rgb expected = vl::hsbToRgb(state().hue, state().sat, state().bright);
    EXPECT_EQ(vl::hexToRgb(state().fgColor), expected);

    // Dragging to the bottom keeps the hue cursor: black does not mean red here.
    QTest::mouseClick(square, Qt::LeftButton, {}, QPoint(square->width() / 2, square->height() + 20));
    EXPECT_EQ(state().fgColor, QStringLiteral("#000000"));
    EXPECT_NEAR(state().hue, 0.5, 1e-12);

    vl::HueStrip* strip = picker()->hueStrip();
    // A click past the top-right corner clamps to full saturation and brightness, so the strip's
    // left end then gives pure red.
    QTest::mouseClick(square, Qt::LeftButton, {}, QPoint(square->width() + 10, -5)); // clamped to the corner
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(0, strip->height() / 2));
    EXPECT_EQ(state().hue, 0);
    EXPECT_EQ(state().fgColor, QStringLiteral("#ff0000"));
}

TEST_F(PanelsColor, SwatchesSwapAndPickThroughTheColourDialog)
{
    QToolButton* swap = tools()->swapButton();
    EXPECT_EQ(swap->text(), QStringLiteral("\u21c4"));
    EXPECT_EQ(swap->toolTip(), QStringLiteral("Swap colors (X)"));
    EXPECT_EQ(tools()->paletteButton()->toolTip(), QStringLiteral("Extract color palette from image"));
    for (QToolButton* b : {swap, tools()->paletteButton(), tools()->foregroundSwatch(), tools()->backgroundSwatch(),
                           picker()->swatch()})
        EXPECT_EQ(b->accessibleName(), b->toolTip()) << b->objectName().toStdString();

    // The colours start as white on black, so a swap gives black foreground and white background,
    // and the hex field follows.
    QTest::mouseClick(swap, Qt::LeftButton);
    EXPECT_EQ(state().fgColor, QStringLiteral("#000000"));
    EXPECT_EQ(state().bgColor, QStringLiteral("#ffffff"));
    EXPECT_EQ(picker()->hexField()->text(), QStringLiteral("000000"));
    controller.documentView()->setFocus();
    QTest::keyClick(controller.documentView(), Qt::Key_X);
    EXPECT_EQ(state().fgColor, QStringLiteral("#ffffff"));
    // Not while typing.
    picker()->hexField()->setFocus();
    QTest::keyClick(picker()->hexField(), Qt::Key_X);
    EXPECT_EQ(state().fgColor, QStringLiteral("#ffffff"));

    QColor offered;
    std::optional<QColor> answer = QColor(10, 20, 30);
    // Replaces the colour dialog with a function that records the colour offered and returns the
    // answer below.
    controller.editorScreen()->setColorChooser([&](const QColor& initial, const QString&, QWidget*) {
        offered = initial;
        return answer;
    });
    // The dialog is offered the current background, black. The answer (10, 20, 30) is stored as
    // hex 0a 14 1e.
    QTest::mouseClick(tools()->backgroundSwatch(), Qt::LeftButton);
    EXPECT_EQ(offered, QColor(Qt::black));
    EXPECT_EQ(state().bgColor, QStringLiteral("#0a141e"));
    EXPECT_TRUE(tools()->backgroundSwatch()->styleSheet().contains(QStringLiteral("#0a141e")));
    QTest::mouseClick(picker()->swatch(), Qt::LeftButton);
    EXPECT_EQ(offered, QColor(Qt::white));
    EXPECT_EQ(state().fgColor, QStringLiteral("#0a141e"));
    // An empty optional is a cancel and must leave the colour unchanged.
    answer.reset(); // cancelled
    QTest::mouseClick(tools()->foregroundSwatch(), Qt::LeftButton);
    EXPECT_EQ(state().fgColor, QStringLiteral("#0a141e"));
}

TEST_F(PanelsColor, FieldsHaveBuddyLabels)
{
    // The hex field and the three sliders must each have a label whose buddy is that field.
    QList<QWidget*> fields{picker()->hexField()};
    for (int i = 0; i < 3; ++i)
        fields << picker()->slider(i);
    for (QWidget* field : fields) {
        bool hasBuddy = false;
        for (QLabel* l : picker()->findChildren<QLabel*>())
            hasBuddy = hasBuddy || l->buddy() == field;
        EXPECT_TRUE(hasBuddy) << field->objectName().toStdString();
    }
}

TEST_F(PanelsColor, NavigatorDrawsTheDocumentAndAClickCentresThatPoint)
{
    // The Navigator starts hidden and is shown through the controller.
    controller.togglePanelVisible(QStringLiteral("panel-nav"));
    vl::NavigatorPanel* nav = controller.editorScreen()->navigator();
    ASSERT_TRUE(nav->isVisible());
    EXPECT_EQ(nav->size(), QSize(240, 150));
    // 1200 x 800 scales by min(240/1200, 150/800) = 0.1875: 225 x 150, centred.
    const vl::NavigatorMapping m = vl::navigatorMapping(state().docW, state().docH);
    EXPECT_DOUBLE_EQ(m.scale, 0.1875);
    // The width 1200 x 0.1875 = 225 leaves (240 - 225) / 2 = 7.5 on each side. The height fills
    // 150, so there is no vertical offset.
    EXPECT_DOUBLE_EQ(m.offset.x(), 7.5);

    // A red layer shows up on the next frame after the redraw.
    state().layers[0].canvas.fill(QColor(255, 0, 0));
    vl::composite(state());
    // Polled until the thumbnail updates, since it is redrawn on a later frame. Pixel (2, 75) lies
    // in the left margin, before 7.5, and shows the background.
    QTRY_COMPARE(nav->thumbnail().pixelColor(120, 75), QColor(255, 0, 0));
    EXPECT_EQ(nav->thumbnail().pixelColor(2, 75), QColor(0x22, 0x22, 0x22));

    // The viewport outline covers the whole thumbnail while the document is
    // fitted, and shrinks when zoomed in.
    EXPECT_TRUE(vl::navigatorViewportRect(state()).contains(QRectF(m.offset, QSizeF(225, 150)).adjusted(1, 1, -1, -1)));
    // Zooms in and recomputes the transform, which narrows the outline below half the thumbnail
    // width.
    state().zoom = 4;
    vl::updateTransform(state());
    const QRectF outline = vl::navigatorViewportRect(state());
    EXPECT_LT(outline.width(), 120);
    EXPECT_GE(outline.left(), 0);

    // The document point under the click lands in the centre of the view.
    const QPoint click(60, 40);
    QTest::mouseClick(nav, Qt::LeftButton, {}, click);
    // Maps the click back to document space: ((60 - 7.5) / 0.1875, 40 / 0.1875) = (280, 213.3).
    // The view must then be centred there, with the zoom unchanged.
    const QPointF docPoint = (QPointF(click) - m.offset) / m.scale;
    const QPointF centre(state().viewSize.width() / 2, state().viewSize.height() / 2);
    const QPointF landed = vl::docToScreen(state(), docPoint);
    // Within the half pixel the document's origin is rounded by.
    EXPECT_NEAR(landed.x(), centre.x(), 0.5);
    EXPECT_NEAR(landed.y(), centre.y(), 0.5);
    EXPECT_EQ(state().zoom, 4);
}

} // namespace
