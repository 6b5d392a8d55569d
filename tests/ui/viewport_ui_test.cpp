// The Widgets side of the viewport: tool bar and option groups, slider and
// number box agreement, wheel zoom and Alt+wheel sizes, Space panning,
// rulers and guides, pointer and tablet dispatch, shortcuts and the status
// bar, all through real events on the real editor screen.
#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/tools/guides.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/tool_registry.h"
#include "editor/tools/tool_table.h"
#include "editor/ui/app_config.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/main_window.h"
#include "editor/ui/option_bar.h"
#include "editor/ui/ruler_widget.h"
#include "editor/ui/tool_bar.h"

#include <QApplication>
#include <QLabel>
#include <QPointingDevice>
#include <QSlider>
#include <QSpinBox>
#include <QTabletEvent>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// A tool that only writes down what reaches it.
struct Recorded {
    // Holds the name of the hook that was called, the document point it received, and a copy of
    // ctx.state.lastPressure taken at the moment of that call.
    QString what;
    QPointF doc;
    double pressure;
};
// Shared by every RecordingTool instance and read directly by the tests; the fixture constructor
// clears it after launch, and the pointer test clears it again between its mouse, pen and
// double-click phases.
std::vector<Recorded> g_recorded;

// Registered under the id "shape" by the pointer test, and only there. Each hook appends one
// Recorded entry. The test expects a drag and then a release to follow the press that returns
// Drag.
class RecordingTool : public vl::Tool {
public:
    QString id() const override { return QStringLiteral("shape"); }
    PressResult press(vl::ToolContext& ctx, const vl::ToolEvent& e) override
    {
        g_recorded.push_back({QStringLiteral("press"), e.doc, ctx.state.lastPressure});
        return PressResult::Drag;
    }
    void drag(vl::ToolContext& ctx, const vl::ToolEvent& e) override
    {
        g_recorded.push_back({QStringLiteral("drag"), e.doc, ctx.state.lastPressure});
    }
    void release(vl::ToolContext& ctx, const vl::ToolEvent& e) override
    {
        g_recorded.push_back({QStringLiteral("release"), e.doc, ctx.state.lastPressure});
    }
    void doubleClick(vl::ToolContext& ctx, const vl::ToolEvent& e) override
    {
        g_recorded.push_back({QStringLiteral("double"), e.doc, ctx.state.lastPressure});
    }
};

class ViewportUi : public ::testing::Test {
protected:
    // The window is shown and exposed before launchEditor runs, so that later mapToGlobal calls
    // and widget geometry are real. Pending events are then flushed so that layout has settled.
    // The recordings are cleared last, so nothing from the launch remains in them.
    ViewportUi()
    {
        window.resize(1500, 950);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        vl::launchEditor(state());
        QApplication::processEvents();
        g_recorded.clear();
    }

    vl::EditorState& state() { return controller.state(); }
    vl::ToolOptions& options() { return controller.toolOptions(); }
    vl::EditorScreen* screen() { return controller.editorScreen(); }
    vl::DocumentView* view() { return controller.documentView(); }
    // Records a failure naming the missing object but still returns nullptr, so callers either
    // ASSERT on the result or stop at the first dereference.
    template <class T> T* find(const QString& name)
    {
        T* w = window.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Through its button; a tool not built yet has none shown and is set
    // the way the start sets the first tool.
    void pickTool(const QString& id)
    {
        // Only a visible button is clicked with the mouse. A hidden tool is picked through
        // selectTool instead.
        QToolButton* b = screen()->toolBar()->toolButton(id);
        if (b->isVisible())
            QTest::mouseClick(b, Qt::LeftButton);
        else
            screen()->selectTool(id);
    }

    // The event goes straight to the target and skips hit-testing. For a move the button argument
    // is replaced by NoButton, because a move carries only the held buttons. Since buttons
    // defaults to LeftButton, callers pass NoButton for releases and for plain hovers.
    void mouse(QWidget* target, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent e(type, pos, target->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }
    // Each notch is 120 angle-delta units, one standard wheel step, so 1 scrolls up one step and
    // -2 scrolls down two. The pixel delta is empty so that only the angle delta counts. The event
    // lands at the view's centre.
    void wheelOnView(int notches, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPointF at = view()->rect().center();
        QWheelEvent e(at, view()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &e);
    }

    // Declared before controller, so the window exists when the controller takes it and is
    // destroyed after the controller.
    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
};

TEST_F(ViewportUi, EveryToolButtonShowsExactlyItsOptionGroup)
{
    // Every tool keeps its option group, also one whose button stays hidden
    // until its feature registers it (the editor starts on such a tool).
    int buttons = 0;
    // Only Tool items are counted and checked; separators and any other kinds in the layout are
    // skipped.
    for (const vl::ToolBarItem& item : vl::toolBarLayout()) {
        if (item.kind != vl::ToolBarItem::Tool)
            continue;
        ++buttons;
        const vl::ToolInfo* info = vl::toolInfo(item.toolId);
        SCOPED_TRACE(info->id.toStdString());
        QToolButton* b = find<QToolButton>(QStringLiteral("tool-") + info->id);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->toolTip(), info->tooltip);
        EXPECT_EQ(b->accessibleName(), info->tooltip);
        // A button is visible exactly when its tool is registered, so placeholder tools are still
        // checked here while hidden.
        EXPECT_EQ(b->isVisible(), vl::isToolRegistered(info->id));
        // click() is programmatic, so unlike pickTool it also selects tools whose button is
        // hidden.
        b->click();
        EXPECT_EQ(state().tool, info->id);
        EXPECT_TRUE(b->isChecked());
        for (const vl::OptionGroup& g : vl::optionGroups()) {
            // Groups that have no widget in the option bar are skipped; every group that does have
            // one must be visible only for the picked tool's own group.
            QWidget* w = screen()->optionBar()->groupWidget(g.id);
            if (!w)
                continue;
            EXPECT_EQ(w->isVisible(), g.id == info->group) << g.id.toStdString();
            EXPECT_EQ(w->objectName(), QStringLiteral("opt-group-") + g.id);
        }
        // The tolerance belongs to the magic wand alone.
        QSlider* tolerance = find<QSlider>(QStringLiteral("opt-wand-tolerance"));
        EXPECT_EQ(tolerance->isVisible(), info->id == QStringLiteral("magic-wand"));
        EXPECT_EQ(screen()->toolLabel()->text(), vl::statusToolName(info->id));
    }
    // The total number of Tool entries in the layout, hidden ones included.
    EXPECT_EQ(buttons, 29);
    QToolButton* removeBg = find<QToolButton>(QStringLiteral("tool-remove-bg"));
    // The remove-background button is named by its own text constant rather than by a tool
    // tooltip.
    EXPECT_EQ(removeBg->accessibleName(), vl::kRemoveBgButtonText);
}

TEST_F(ViewportUi, SlidersAndNumberBoxesAgreeThroughTheModel)
{
    pickTool(QStringLiteral("brush"));
    auto* slider = find<QSlider>(QStringLiteral("opt-brush-size"));
    auto* box = find<QSpinBox>(QStringLiteral("opt-brush-size-num"));
    ASSERT_TRUE(slider && box);
    // The brush size starts at 12 in both the slider and its number box.
    EXPECT_EQ(slider->value(), 12);
    EXPECT_EQ(box->value(), 12);

    // A programmatic setValue is enough: the model passes the value on to the box.
    slider->setValue(40);
    EXPECT_EQ(box->value(), 40);
    EXPECT_EQ(options().getBrushSize(), 40);

    // A typed value above the slider's range: the box keeps it, the slider
    // (which the tools read) stops at its maximum.
    box->selectAll();
    // The spin box is selected first so the typed 700 replaces the old value. Enter then commits
    // the value, and the slider clamps it to its maximum of 500.
    QTest::keyClicks(box, QStringLiteral("700"));
    QTest::keyClick(box, Qt::Key_Enter);
    EXPECT_EQ(box->value(), 700);
    EXPECT_EQ(slider->value(), 500);
    EXPECT_EQ(options().getBrushSize(), 500);

    // A preset writes all three pairs.
    QTest::mouseClick(find<QToolButton>(QStringLiteral("opt-brush-preset-3")), Qt::LeftButton);
    // Preset 3 gives size 30, opacity 80 and hardness 50. Each slider and its "-num" box must
    // match.
    for (auto [name, v] : {std::pair{"opt-brush-size", 30}, std::pair{"opt-brush-opacity", 80},
                           std::pair{"opt-brush-hardness", 50}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(find<QSlider>(QString::fromLatin1(name))->value(), v);
        EXPECT_EQ(find<QSpinBox>(QString::fromLatin1(name) + QStringLiteral("-num"))->value(), v);
    }

    // The clone hint is drawn as a warning.
    pickTool(QStringLiteral("heal"));
    auto* hint = find<QLabel>(QStringLiteral("opt-clone-hint"));
    // Polishing applies the style before the palette is read, so the warning colour is the one
    // actually drawn.
    hint->ensurePolished();
    EXPECT_EQ(hint->text(), QStringLiteral("Alt+Click to set source"));
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), QColor(vl::OptionBar::kWarningColor));

    // Writes to the model from elsewhere reach both widgets.
    options().setSlider(QStringLiteral("opt-dodge-size"), 77);
    EXPECT_EQ(find<QSlider>(QStringLiteral("opt-dodge-size"))->value(), 77);
    EXPECT_EQ(find<QSpinBox>(QStringLiteral("opt-dodge-size-num"))->value(), 77);
}

TEST_F(ViewportUi, WheelZoomsAndAltWheelSizesTheBrush)
{
    const double z0 = state().zoom;
    wheelOnView(1);
    // One notch up multiplies the zoom by 1.1.
    EXPECT_NEAR(state().zoom, z0 * 1.1, 1e-9);
    EXPECT_EQ(screen()->zoomLabel()->text(), vl::zoomText(state().zoom));
    wheelOnView(-2);
    // Two notches down divide by 1.1 twice, so z0 × 1.1 / 1.1 / 1.1 = z0 / 1.1.
    EXPECT_NEAR(state().zoom, z0 / 1.1, 1e-9);

    // Alt+wheel on a brush tool sizes it and leaves the zoom alone.
    pickTool(QStringLiteral("brush"));
    const double z1 = state().zoom;
    // Sets only the number box to 500, which is the slider's maximum, so the Alt+wheel result
    // shows up in the box alone.
    options().setNumberBox(QStringLiteral("opt-brush-size"), 500);
    wheelOnView(1, Qt::AltModifier);
    // One Alt+notch up takes the box from 500 to 550. The slider stays at its maximum of 500 and
    // the zoom does not change.
    EXPECT_EQ(find<QSpinBox>(QStringLiteral("opt-brush-size-num"))->value(), 550);
    EXPECT_EQ(find<QSlider>(QStringLiteral("opt-brush-size"))->value(), 500);
    EXPECT_EQ(state().zoom, z1);
    pickTool(QStringLiteral("heal"));
    wheelOnView(-1, Qt::AltModifier);
    // The heal tool sizes the clone slider instead. One notch down leaves it at 18.
    EXPECT_EQ(find<QSlider>(QStringLiteral("opt-clone-size"))->value(), 18);
}

TEST_F(ViewportUi, SpaceDragAndTheHandToolPan)
{
    view()->setFocus();
    const QPointF start(300, 300);
    const double x0 = state().panX, y0 = state().panY;
    // Holding Space puts the view into panning before any press, so the following drag pans rather
    // than reaching the tool.
    QTest::keyPress(view(), Qt::Key_Space);
    EXPECT_TRUE(state().isPanning);
    mouse(view(), QEvent::MouseButtonPress, start);
    mouse(view(), QEvent::MouseMove, start + QPointF(30, -20));
    mouse(view(), QEvent::MouseMove, start + QPointF(50, -10));
    mouse(view(), QEvent::MouseButtonRelease, start + QPointF(50, -10), Qt::LeftButton, Qt::NoButton);
    QTest::keyRelease(view(), Qt::Key_Space);
    // The pan follows the total offset from the press, (+50, −10), and not the sum of the two
    // moves.
    EXPECT_NEAR(state().panX, x0 + 50, 1e-9);
    EXPECT_NEAR(state().panY, y0 - 10, 1e-9);
    // Releasing Space ends the panning state.
    EXPECT_FALSE(state().isPanning);

    pickTool(QStringLiteral("hand"));
    mouse(view(), QEvent::MouseButtonPress, start);
    mouse(view(), QEvent::MouseMove, start + QPointF(-40, 25));
    mouse(view(), QEvent::MouseButtonRelease, start + QPointF(-40, 25), Qt::LeftButton, Qt::NoButton);
    // The hand drag of (−40, +25) adds to the earlier pan: 50 − 40 = 10 and −10 + 25 = 15.
    EXPECT_NEAR(state().panX, x0 + 10, 1e-9);
    EXPECT_NEAR(state().panY, y0 + 15, 1e-9);
    EXPECT_EQ(view()->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(ViewportUi, GuidesComeFromTheRulers)
{
    vl::RulerWidget* top = screen()->horizontalRuler();
    ASSERT_TRUE(top->isVisible());
    // Drag from the top ruler down into the view: a horizontal guide where
    // it was dropped.
    const QPointF inView(400, 250);
    // The drop point is given in the ruler's own coordinates, mapped through global space from the
    // chosen view point.
    const QPointF dropOnRuler = top->mapFromGlobal(view()->mapToGlobal(inView));
    mouse(top, QEvent::MouseButtonPress, QPointF(400, 10));
    mouse(top, QEvent::MouseMove, QPointF(400, 40));
    // Moving 30 px off the press is already enough for the ruler to hold a pending guide.
    EXPECT_TRUE(top->pendingGuide().has_value());
    mouse(top, QEvent::MouseMove, dropOnRuler);
    mouse(top, QEvent::MouseButtonRelease, dropOnRuler, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(state().guides.size(), 1u);
    EXPECT_EQ(state().guides[0].type, QStringLiteral("h"));
    // The guide is stored at the rounded document y of the drop point.
    EXPECT_EQ(state().guides[0].pos, std::round(view()->viewToDocument(inView).y()));
    EXPECT_FALSE(top->pendingGuide().has_value());

    // A drag that ends back on the ruler adds nothing.
    mouse(top, QEvent::MouseButtonPress, QPointF(300, 10));
    mouse(top, QEvent::MouseMove, QPointF(300, 60));
    // The release lands back inside the ruler, at y 5, so no guide is added.
    mouse(top, QEvent::MouseButtonRelease, QPointF(300, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(state().guides.size(), 1u);

    // Guides stay put: with the move tool a press on one reaches the tool,
    // and only clearGuides removes them.
    pickTool(QStringLiteral("move"));
    // The view position of the existing guide comes from mapping its document position back
    // through documentToView.
    const QPointF onGuide = view()->documentToView().map(QPointF(10, state().guides[0].pos));
    mouse(view(), QEvent::MouseButtonPress, QPointF(inView.x(), onGuide.y()));
    // The drag goes to y −8, above the view, which is where a guide would be dragged off. The
    // guide still remains afterwards.
    mouse(view(), QEvent::MouseMove, QPointF(inView.x(), -8));
    mouse(view(), QEvent::MouseButtonRelease, QPointF(inView.x(), -8), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(state().guides.size(), 1u);
    // clearGuides empties the list, so the left-ruler drag below starts again from zero guides.
    vl::clearGuides(state());
    EXPECT_TRUE(state().guides.empty());

    // Left ruler: vertical guides; hidden rulers give the view their room.
    vl::RulerWidget* left = screen()->verticalRuler();
    const QPointF dropOnLeft = left->mapFromGlobal(view()->mapToGlobal(inView));
    mouse(left, QEvent::MouseButtonPress, QPointF(10, 300));
    mouse(left, QEvent::MouseMove, dropOnLeft);
    mouse(left, QEvent::MouseButtonRelease, dropOnLeft, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(state().guides.size(), 1u);
    EXPECT_EQ(state().guides[0].type, QStringLiteral("v"));
    // A vertical guide is stored at the rounded document x of the drop point.
    EXPECT_EQ(state().guides[0].pos, std::round(view()->viewToDocument(inView).x()));

    const int width = view()->width();
    vl::toggleRulers(state());
    // The layout change from hiding the rulers is applied only after the event queue has run.
    QApplication::processEvents();
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(left->isVisible());
    // The view takes over exactly one ruler thickness of width.
    EXPECT_EQ(view()->width(), width + vl::kRulerThickness);
}

TEST_F(ViewportUi, PointerAndTabletEventsReachTheToolInDocumentCoordinates)
{
    // Registering alone does not show the button. showAvailableTools refreshes the bar, so
    // pickTool can click it.
    vl::registerTool(QStringLiteral("shape"), [] { return std::make_unique<RecordingTool>(); });
    screen()->toolBar()->showAvailableTools();
    pickTool(QStringLiteral("shape"));
    const QPointF a(200, 150), b(260, 190);
    mouse(view(), QEvent::MouseButtonPress, a);
    mouse(view(), QEvent::MouseMove, b);
    mouse(view(), QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(g_recorded.size(), 3u);
    EXPECT_EQ(g_recorded[0].what, QStringLiteral("press"));
    EXPECT_EQ(g_recorded[1].what, QStringLiteral("drag"));
    EXPECT_EQ(g_recorded[2].what, QStringLiteral("release"));
    for (const Recorded& r : g_recorded)
        EXPECT_EQ(r.pressure, 1.0);
    const QPointF docA = view()->viewToDocument(a), docB = view()->viewToDocument(b);
    EXPECT_NEAR(g_recorded[0].doc.x(), docA.x(), 1e-9);
    EXPECT_NEAR(g_recorded[0].doc.y(), docA.y(), 1e-9);
    EXPECT_NEAR(g_recorded[2].doc.x(), docB.x(), 1e-9);
    // The release ends the drawing state.
    EXPECT_FALSE(state().isDrawing);

    // A pen: its pressure reaches the state.
    g_recorded.clear();
    // A stylus described to Qt as having position and pressure, with one touch point and three
    // buttons, and a unique id 4242.
    QPointingDevice pen(QStringLiteral("test pen"), 4242, QInputDevice::DeviceType::Stylus,
                        QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    for (auto [type, p] : {std::pair{QEvent::TabletPress, 0.6}, std::pair{QEvent::TabletMove, 0.3},
                           std::pair{QEvent::TabletRelease, 0.0}}) {
        // All three events are sent at the same point a, so only the pressure changes between
        // them. The release carries NoButton as held.
        QTabletEvent e(type, &pen, a, view()->mapToGlobal(a), p, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                       type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(view(), &e);
    }
    ASSERT_EQ(g_recorded.size(), 3u);
    // Only the press and move pressures are compared. The release's 0.0 is not checked.
    EXPECT_NEAR(g_recorded[0].pressure, 0.6, 1e-6);
    EXPECT_NEAR(g_recorded[1].pressure, 0.3, 1e-6);

    // A double click reaches the tool after its second press and release.
    g_recorded.clear();
    // A double click also sends press and release events, so the "double" entry is expected last.
    QTest::mouseDClick(view(), Qt::LeftButton, {}, a.toPoint());
    ASSERT_FALSE(g_recorded.empty());
    EXPECT_EQ(g_recorded.back().what, QStringLiteral("double"));
    // Removes the test tool so that the registry is back to normal for the tests that follow.
    vl::unregisterTool(QStringLiteral("shape"));
}

TEST_F(ViewportUi, LetterKeysPickToolsExceptInTextFields)
{
    view()->setFocus();
    // With the view focused, B picks the brush and also checks its button.
    QTest::keyClick(view(), Qt::Key_B);
    EXPECT_EQ(state().tool, QStringLiteral("brush"));
    EXPECT_TRUE(screen()->toolBar()->toolButton(QStringLiteral("brush"))->isChecked());
    QTest::keyClick(view(), Qt::Key_H);
    EXPECT_EQ(state().tool, QStringLiteral("hand"));
    EXPECT_EQ(view()->cursor().shape(), Qt::OpenHandCursor);

    pickTool(QStringLiteral("brush"));
    auto* box = find<QSpinBox>(QStringLiteral("opt-brush-size-num"));
    box->setFocus();
    // The E key goes to the focused spin box and not to the tool shortcuts, so the tool stays on
    // the brush.
    QTest::keyClick(box, Qt::Key_E);
    EXPECT_EQ(state().tool, QStringLiteral("brush"));
}

TEST_F(ViewportUi, ThePencilShowsHardPixelEdges)
{
    // One black pixel on white, at 800 %: smoothed magnification leaves
    // greys around it, the pencil's pixel-art view none.
    state().layers[0].canvas.fill(Qt::white);
    // A single black pixel on a white canvas, at document (10, 10).
    state().layers[0].canvas.setPixelColor(10, 10, Qt::black);
    state().zoom = 8;
    // Pixel (10, 10) brought to about (100, 100) of the view.
    state().panX = 20 - (view()->width() - state().docW * 8.0) / 2;
    state().panY = 20 - (view()->height() - state().docH * 8.0) / 2;
    vl::updateTransform(state());
    const auto greysAcross = [&] {
        vl::composite(state());
        // The grab is scaled to the view's size so that view coordinates index the image directly
        // at any device pixel ratio.
        const QImage shot = view()->grab().toImage().scaled(view()->size());
        int greys = 0;
        // The sampling runs along row 10.5, the middle of the pixel's row, from x 8 to 13 in
        // eighths of a pixel, which gives 40 samples. Any grey between 11 and 244 counts.
        for (double x = 8; x < 13; x += 1.0 / 8) {
            const QPoint at = view()->documentToView().map(QPointF(x, 10.5)).toPoint();
            const int v = qGray(shot.pixel(at));
            greys += v > 10 && v < 245;
        }
        return greys;
    };
    pickTool(QStringLiteral("brush"));
    EXPECT_GT(greysAcross(), 2);
    pickTool(QStringLiteral("pencil"));
    EXPECT_EQ(greysAcross(), 0);
    pickTool(QStringLiteral("eraser"));
    // Moving on to the eraser brings back the smoothed view, so the hard edges belong to the
    // pencil only.
    EXPECT_GT(greysAcross(), 2);
}

TEST_F(ViewportUi, StatusBarShowsSizePositionToolAndZoom)
{
    EXPECT_EQ(screen()->sizeLabel()->text(), vl::sizeReadout(state()));
    // The editor starts on the move tool.
    EXPECT_EQ(screen()->toolLabel()->text(), QStringLiteral("Move"));
    pickTool(QStringLiteral("eraser"));
    EXPECT_EQ(screen()->toolLabel()->text(), QStringLiteral("Eraser"));
    const QPointF at(333, 222);
    for (int i = 0; i < 3; ++i)
        mouse(view(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    // The position label shows the document point under the last hover.
    EXPECT_EQ(screen()->positionLabel()->text(), vl::positionReadout(view()->viewToDocument(at)));
    QTest::mouseClick(screen()->zoomInButton(), Qt::LeftButton);
    // The zoom-in button updates the label through the same readout function as the model.
    EXPECT_EQ(screen()->zoomLabel()->text(), vl::zoomReadout(state()));
}

} // namespace
