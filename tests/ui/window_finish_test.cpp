// The finish of the editor window, through the real widgets: the brush
// outline on re-entry, a key hint that only names working keys, tools not
// built yet kept out of sight, the dark theme of dialogs, file choosers'
// filters and folders, elided names, rulers, the document's edge and
// thumbnails of transparent documents, focus order and the fit at 1400 × 900.
#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/imaging/before_after.h"
#include "editor/core/project_tabs.h"
#include "editor/core/recent_projects.h"
#include "editor/tools/guides.h"
#include "editor/tools/tool.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/tool_registry.h"
#include "editor/tools/tool_table.h"
#include "editor/tools/viewport.h"
#include "editor/ui/app_config.h"
#include "editor/ui/checkerboard.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/elided_label.h"
#include "editor/ui/history_panel.h"
#include "editor/ui/main_window.h"
#include "editor/ui/navigator_panel.h"
#include "editor/ui/option_bar.h"
#include "editor/ui/panel_column.h"
#include "editor/ui/qt_platform.h"
#include "editor/ui/ruler_widget.h"
#include "editor/ui/tab_strip.h"
#include "editor/ui/theme.h"
#include "editor/ui/tool_bar.h"
#include "editor/ui/welcome_screen.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

class WindowFinish : public ::testing::Test {
protected:
    WindowFinish()
    {
        // The same setup as the viewport fixture, at the 1400 × 900 size that the fit test checks.
        window.resize(1400, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        vl::launchEditor(state());
        QApplication::processEvents();
    }

    vl::EditorState& state() { return controller.state(); }
    vl::EditorScreen* screen() { return controller.editorScreen(); }
    vl::DocumentView* view() { return controller.documentView(); }
    vl::ToolBar* tools() { return screen()->toolBar(); }

    // A hover with no button pressed or held.
    void moveOnView(QPointF at)
    {
        QMouseEvent e(QEvent::MouseMove, at, view()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view(), &e);
    }
    // Press, one move and release between two points. The move carries NoButton as its button, and
    // LeftButton as held until the release.
    void drag(QPointF from, QPointF to)
    {
        for (auto [type, at] : {std::pair{QEvent::MouseButtonPress, from}, std::pair{QEvent::MouseMove, to},
                                std::pair{QEvent::MouseButtonRelease, to}}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, at, view()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, Qt::NoModifier);
            QApplication::sendEvent(view(), &e);
        }
    }

    // Declared before controller, so the window exists when the controller takes it.
    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
};

// The colours of a grabbed widget's pixels inside `area`.
std::set<QRgb> coloursIn(const QImage& image, const QRect& area)
{
    // Alpha is masked off, so only RGB counts. QRect's bottom() and right() are inclusive, so
    // every pixel of the area is visited.
    std::set<QRgb> out;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            out.insert(image.pixel(x, y) & 0xffffff);
    return out;
}

// Runs `inspect` on the next modal dialog, then closes it with `finish`.
void onNextModal(std::function<void(QWidget*)> inspect)
{
    // The shared_ptr lets the lambda reach its own function object and reschedule itself. It
    // checks at once and then every 10 ms until a modal widget is active, which happens once the
    // dialog's exec loop runs, and then calls inspect once and stops.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [inspect, poll] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            inspect(modal);
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

TEST_F(WindowFinish, BrushOutlineComesBackWhenThePointerReturns)
{
    QTest::mouseClick(tools()->toolButton(QStringLiteral("brush")), Qt::LeftButton);
    moveOnView(QPointF(200, 200));
    // Hovering with the brush shows its outline.
    ASSERT_TRUE(state().brushOutlineVisible);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view(), &leave);
    // Leaving the view hides the outline.
    EXPECT_FALSE(state().brushOutlineVisible);

    const QPointF back(150, 120);
    QEnterEvent enter(back, view()->mapToGlobal(back), view()->mapToGlobal(back));
    QApplication::sendEvent(view(), &enter);
    // Entering shows the outline again right away, at the entry point, before any move.
    EXPECT_TRUE(state().brushOutlineVisible);
    EXPECT_EQ(state().brushOutlinePos, back);
    moveOnView(QPointF(160, 130));
    EXPECT_EQ(state().brushOutlinePos, QPointF(160, 130));

    // A tool without an outline gets none on the way in.
    QTest::mouseClick(tools()->toolButton(QStringLiteral("hand")), Qt::LeftButton);
    QApplication::sendEvent(view(), &leave);
    QApplication::sendEvent(view(), &enter);
    // The hand tool gets no outline when the pointer enters, even after leaving and entering
    // again.
    EXPECT_FALSE(state().brushOutlineVisible);
}

TEST_F(WindowFinish, TheEditorOpensWithTheKeysOnTheView)
{
    // The welcome screen's button had the keys; straight after it, before
    // any click, a tool letter works and Space reaches the view, not a button.
    vl::backToLanding(state());
    QApplication::processEvents();
    // The focus is placed on the welcome button, so it holds the keys at the moment the project is
    // created.
    controller.welcomeScreen()->newProjectButton()->setFocus();
    controller.createProject(800, 600, QStringLiteral("Keys"));
    QApplication::processEvents();
    // Creating the project moves the keyboard focus to the view.
    EXPECT_EQ(QApplication::focusWidget(), view());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E);
    EXPECT_EQ(state().tool, QStringLiteral("eraser"));
}

TEST_F(WindowFinish, StatusHintNamesOnlyKeysThatWork)
{
    // Each part of the hint is tried: a part this test cannot try is a
    // key advertised before anything answers it.
    view()->setFocus();
    QTest::mouseClick(tools()->toolButton(QStringLiteral("brush")), Qt::LeftButton);
    // The parts are split on a middle dot with a space on each side.
    const QStringList parts = screen()->hintLabel()->text().split(QStringLiteral(" \u00b7 "));
    ASSERT_FALSE(parts.isEmpty());
    for (const QString& part : parts) {
        SCOPED_TRACE(part.toStdString());
        if (part == QStringLiteral("Space+drag pan")) {
            const double x0 = state().panX;
            QTest::keyPress(view(), Qt::Key_Space);
            drag(QPointF(300, 300), QPointF(340, 300));
            QTest::keyRelease(view(), Qt::Key_Space);
            // The drag of +40 in x pans by exactly 40.
            EXPECT_NEAR(state().panX, x0 + 40, 1e-9);
        } else if (part == QStringLiteral("[ ] brush size")) {
            const int size = controller.toolOptions().getBrushSize();
            QTest::keyClick(view(), Qt::Key_BracketRight);
            // The right bracket makes the brush larger.
            EXPECT_GT(controller.toolOptions().getBrushSize(), size);
        } else if (part == QStringLiteral("\\ compare")) {
            // Held, it shows the document's before-image; released, the layers.
            vl::saveBeforeSnapshot(state());
            // A before-snapshot is saved first, so holding the key has an image to show.
            QTest::keyPress(view(), Qt::Key_Backslash);
            EXPECT_TRUE(state().showingBefore);
            QTest::keyRelease(view(), Qt::Key_Backslash);
            EXPECT_FALSE(state().showingBefore);
        } else {
            ADD_FAILURE() << "advertised, but nothing here checks that it works";
        }
    }
    // All parts together read as the full hint.
    EXPECT_EQ(vl::keyHintText({vl::KeyHint::Pan, vl::KeyHint::BrushSize, vl::KeyHint::Compare}), vl::kStatusHint);
    // Turning the Compare hint on shows all three parts, joined by the middle dot.
    screen()->setKeyHintShown(vl::KeyHint::Compare, true);
    EXPECT_EQ(screen()->hintLabel()->text(), QStringLiteral("Space+drag pan \u00b7 [ ] brush size \u00b7 \\ compare"));
}

TEST_F(WindowFinish, ToolsNotBuiltYetHaveNoButtonAndNoKey)
{
    for (const vl::ToolInfo& info : vl::toolTable()) {
        QToolButton* b = tools()->toolButton(info.id);
        // Table entries that have no button in the bar are skipped.
        if (!b)
            continue;
        SCOPED_TRACE(info.id.toStdString());
        EXPECT_EQ(b->isVisible(), vl::isToolRegistered(info.id));
    }
    // These two buttons stay hidden in the bar.
    EXPECT_FALSE(tools()->removeBackgroundButton()->isVisible());
    EXPECT_FALSE(tools()->paletteButton()->isVisible());

    // The editor starts on the move tool: its bar offers the align and
    // distribute operations and the transforms, which all run.
    ASSERT_EQ(state().tool, QStringLiteral("move"));
    for (auto [name, shown] : {std::pair{"opt-align-left", true}, std::pair{"opt-distribute-align", true},
                               std::pair{"opt-move-transform", true}, std::pair{"opt-move-perspective", true}}) {
        // The controls are found by object name among the option bar's descendants.
        QWidget* control = screen()->optionBar()->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_TRUE(control) << name;
        EXPECT_EQ(control->isVisible(), shown) << name;
    }

    // Separators only between visible families: never two in a row, never
    // first or last.
    QList<QWidget*> shown;
    // Only direct children that are visible and above the undo button are collected, so the undo
    // and colour area below them is left out.
    for (QWidget* w : tools()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible() && w->y() < tools()->undoButton()->y())
            shown << w;
    // They are sorted by y so that neighbours in the list are neighbours on screen.
    std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    ASSERT_GT(shown.size(), 2);
    auto isSeparator = [](QWidget* w) { return w->objectName() == QStringLiteral("tool-separator"); };
    EXPECT_FALSE(isSeparator(shown.front()));
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_FALSE(isSeparator(shown[i]) && isSeparator(shown[i - 1])) << i;

    // A letter of a placeholder tool does nothing; once its feature
    // registers it, the button shows and the letter picks it.
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_B);
    // N is pressed while the pen is a placeholder, and the tool stays on the brush picked by B.
    QTest::keyClick(view(), Qt::Key_N);
    EXPECT_EQ(state().tool, QStringLiteral("brush"));
    // Any factory will do for this test: the "pen" id is backed here by a hand tool.
    vl::registerTool(QStringLiteral("pen"), [] { return vl::createTool(QStringLiteral("hand")); });
    tools()->showAvailableTools();
    EXPECT_TRUE(tools()->toolButton(QStringLiteral("pen"))->isVisible());
    QTest::keyClick(view(), Qt::Key_N);
    EXPECT_EQ(state().tool, QStringLiteral("pen"));
    vl::unregisterTool(QStringLiteral("pen"));
    // Unregistering and refreshing hides the button again, which leaves the bar as it was.
    tools()->showAvailableTools();
    EXPECT_FALSE(tools()->toolButton(QStringLiteral("pen"))->isVisible());
}

TEST_F(WindowFinish, EverythingFitsAt1400By900)
{
    window.resize(1400, 900);
    QApplication::processEvents();
    const QRect inWindow = window.rect();
    // A widget counts as on screen when it is visible, lies wholly inside the window, and its
    // visible region's bounding box is its full size, so it is not clipped by a parent.
    auto onScreen = [&](QWidget* w) {
        const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
        return w->isVisible() && inWindow.contains(r) && !w->visibleRegion().isEmpty()
            && w->visibleRegion().boundingRect().size() == w->size();
    };
    // The tool bar shows whole, no scrolling.
    auto* toolScroll = window.findChild<QScrollArea*>(QStringLiteral("tool-scroll"));
    ASSERT_TRUE(toolScroll);
    // A scroll range maximum of 0 means the tool bar needs no scrolling.
    EXPECT_EQ(toolScroll->verticalScrollBar()->maximum(), 0);
    for (QWidget* w : {static_cast<QWidget*>(tools()->undoButton()), static_cast<QWidget*>(tools()->redoButton()),
                       static_cast<QWidget*>(tools()->foregroundSwatch()),
                       static_cast<QWidget*>(tools()->backgroundSwatch()), static_cast<QWidget*>(tools()->swapButton()),
                       static_cast<QWidget*>(screen()->zoomFitButton())})
        EXPECT_TRUE(onScreen(w)) << w->objectName().toStdString();
    // The History panel's list is on screen without scrolling the column.
    vl::HistoryPanel* history = screen()->historyPanel();
    EXPECT_TRUE(history->isVisible());
    const QRect h(history->mapTo(&window, QPoint(0, 0)), history->size());
    // At least 60 px below the top of the History panel still lie inside the window, so part of
    // its list shows.
    EXPECT_TRUE(inWindow.contains(h.topLeft() + QPoint(0, 60))) << h.top();
    auto* column = window.findChild<QScrollArea*>(QStringLiteral("panel-scroll"));
    ASSERT_TRUE(column);
    // The panel column fits without scrolling.
    EXPECT_EQ(column->verticalScrollBar()->maximum(), 0);
}

TEST_F(WindowFinish, LongNamesEndInAnEllipsisWithTheWholeNameAsTooltip)
{
    const QString longName = QStringLiteral("Holiday poster for the summer fair, final version with the new logo");
    // renameTab reports success. A false result stops the test here.
    ASSERT_TRUE(vl::renameTab(state(), state().activeTabIdx, longName));
    QApplication::processEvents();
    QWidget* tab = screen()->tabStrip()->tab(state().activeTabIdx);
    auto* label = tab->findChild<vl::ElidedLabel*>(QStringLiteral("tab-name"));
    ASSERT_TRUE(label);
    EXPECT_EQ(tab->toolTip(), longName);
    EXPECT_EQ(label->text(), longName);
    EXPECT_TRUE(label->shownText().endsWith(QStringLiteral("\u2026"))) << label->shownText().toStdString();
    // The elided label stays at most 160 px wide.
    EXPECT_LE(label->width(), 160);

    // A short name shows whole.
    ASSERT_TRUE(vl::renameTab(state(), state().activeTabIdx, QStringLiteral("Logo")));
    QApplication::processEvents();
    // After the second rename, the label is found again through the tab.
    label = screen()->tabStrip()->tab(state().activeTabIdx)->findChild<vl::ElidedLabel*>(QStringLiteral("tab-name"));
    EXPECT_EQ(label->shownText(), QStringLiteral("Logo"));

    // The welcome screen's cards, in their real style.
    vl::WelcomeScreen* welcome = controller.welcomeScreen();
    welcome->showRecent({vl::RecentProject{QStringLiteral("a"), longName, 800, 600, QString(), 1}}, 2);
    welcome->resize(1400, 860);
    welcome->show();
    QApplication::processEvents();
    auto* card = welcome->card(0)->findChild<vl::ElidedLabel*>(QStringLiteral("card-name"));
    ASSERT_TRUE(card);
    // Polishing applies the card style's font before the text is measured.
    card->ensurePolished();
    EXPECT_TRUE(card->shownText().endsWith(QStringLiteral("\u2026")));
    // The shown text, measured in the card's font, fits in the label's content width.
    EXPECT_LE(QFontMetrics(card->font()).horizontalAdvance(card->shownText()), card->contentsRect().width());
    EXPECT_EQ(welcome->card(0)->toolTip(), longName);
}

TEST(RulerLabels, NeverOverlapAtAnyZoom)
{
    const QFontMetricsF metrics(vl::rulerFont());
    for (int extent : {300, 4000, 16000}) {
        // 14 zooms, including values near step changes such as 0.19/0.2 and 1.99/2.0, for each of
        // 3 extents and 2 orientations, make 84 cases.
        for (double zoom : {0.01, 0.04, 0.1, 0.19, 0.2, 0.3, 0.5, 0.7, 1.0, 1.99, 2.0, 3.0, 8.0, 32.0}) {
            for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
                SCOPED_TRACE(::testing::Message() << "extent " << extent << " zoom " << zoom << " orientation " << o);
                vl::EditorState state;
                state.docW = state.docH = extent;
                state.zoom = zoom;
                state.viewSize = QSizeF(1200, 1200);
                const auto labels = vl::rulerLabels(state, o, 1200, metrics);
                for (size_t i = 1; i < labels.size(); ++i) {
                    // The earlier box is grown by 1 px on each side, so neighbouring labels must
                    // keep at least a pixel between them.
                    const QRectF a = labels[i - 1].box.adjusted(-1, -1, 1, 1), b = labels[i].box;
                    EXPECT_FALSE(a.intersects(b)) << labels[i - 1].value << " and " << labels[i].value;
                }
            }
        }
    }
    // Where the table's step fits, it is kept.
    EXPECT_EQ(vl::rulerLabelStep(1.0, 4000, metrics), 50);
    EXPECT_EQ(vl::rulerLabelStep(4.0, 4000, metrics), 20);
    EXPECT_EQ(vl::rulerLabelStep(0.15, 1000, metrics), 200);
}

TEST_F(WindowFinish, TransparentDocumentKeepsItsEdgeAndThumbnailChecker)
{
    for (vl::Layer& layer : state().layers)
        layer.canvas.fill(Qt::transparent);
    vl::composite(state());
    QApplication::processEvents();
    // The grab is scaled to the view's size so that view coordinates index the image.
    const QImage shot = view()->grab().toImage().scaled(view()->size());
    const QRect doc = view()->documentRectInView().toAlignedRect();
    // One pixel outside each side, the edge stands out from the ground.
    const QRgb ground = qRgb(0x11, 0x11, 0x14), square = qRgb(0x16, 0x16, 0x19);
    for (QPoint at : {QPoint(doc.left() - 1, doc.center().y()), QPoint(doc.right() + 1, doc.center().y()),
                      QPoint(doc.center().x(), doc.top() - 1), QPoint(doc.center().x(), doc.bottom() + 1)}) {
        const QRgb c = shot.pixel(at) & 0xffffff;
        // Each sample one pixel outside the document must be more than 20 grey levels brighter
        // than the square colour, and must differ from the ground colour.
        EXPECT_GT(qGray(c), qGray(square) + 20) << at.x() << "," << at.y();
        EXPECT_NE(c, ground & 0xffffff);
    }

    // The navigator shows the transparent document as a checkerboard.
    screen()->panelColumn()->togglePanelVisible(QStringLiteral("panel-nav"));
    // The panel is also expanded if it was collapsed, so the thumbnail is laid out and visible.
    if (screen()->panelColumn()->panel(QStringLiteral("panel-nav"))->isCollapsed())
        screen()->panelColumn()->togglePanel(QStringLiteral("panel-nav"));
    QApplication::processEvents();
    vl::NavigatorPanel* nav = screen()->navigator();
    ASSERT_TRUE(nav->isVisible());
    nav->updateNavigator();
    const vl::NavigatorMapping m = vl::navigatorMapping(state().docW, state().docH);
    const QRect inside = QRectF(m.offset, QSizeF(state().docW * m.scale, state().docH * m.scale))
                             .toAlignedRect()
                             .adjusted(2, 2, -2, -2);
    const std::set<QRgb> colours = coloursIn(nav->thumbnail(), inside);
    // Only the two checker colours may appear: the transparent document shows as the checkerboard
    // alone.
    EXPECT_EQ(colours, (std::set<QRgb>{vl::kCheckerLight.rgb() & 0xffffff, vl::kCheckerDark.rgb() & 0xffffff}));
}

TEST(FileChoosers, FiltersAreNamedForPeople)
{
    struct Case {
        QStringList patterns;
        QStringList filters;
    };
    // The expected output puts PNG before JPEG and the project format before JSON, whatever the
    // order of the input patterns. An unknown "*.xyz" is named after its extension.
    const std::vector<Case> cases{
        {{QStringLiteral("*.png")}, {QStringLiteral("PNG image (*.png)")}},
        {{QStringLiteral("*.jpeg"), QStringLiteral("*.jpg"), QStringLiteral("*.png")},
         {QStringLiteral("All images (*.png *.jpg *.jpeg)"), QStringLiteral("PNG image (*.png)"),
          QStringLiteral("JPEG image (*.jpg *.jpeg)")}},
        {{QStringLiteral("*.json"), QStringLiteral("*.vlp")},
         {QStringLiteral("All supported files (*.vlp *.json)"), QStringLiteral("Vellumine project (*.vlp)"),
          QStringLiteral("JSON project (*.json)")}},
        {{QStringLiteral("*.xyz")}, {QStringLiteral("XYZ file (*.xyz)")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vl::fileDialogFilters(c.patterns), c.filters) << c.patterns.join(' ').toStdString();
    // A save filter is picked by the file name's extension.
    EXPECT_EQ(vl::saveDialogFilter(QStringLiteral("poster.vlp")), QStringLiteral("Vellumine project (*.vlp)"));
    EXPECT_EQ(vl::saveDialogFilter(QStringLiteral("photo.jpg")), QStringLiteral("JPEG image (*.jpg)"));
}

TEST(FileChoosers, StartInPicturesThenRememberTheLastFolder)
{
    QWidget parent;
    vl::QtPlatform platform(&parent, nullptr);
    QString expected;
    // The expected first folder is the first of Pictures, then Documents, that has a writable
    // location which exists. If neither does, it is the home folder.
    for (auto place : {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation}) {
        const QString dir = QStandardPaths::writableLocation(place);
        if (expected.isEmpty() && !dir.isEmpty() && QDir(dir).exists())
            expected = dir;
    }
    if (expected.isEmpty())
        expected = QDir::homePath();
    EXPECT_EQ(platform.startFolder(true), expected);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("photo.png"));
    // A real 2 × 2 PNG, so that the chooser has a file to pick.
    QImage(2, 2, QImage::Format_RGB32).save(file);

    // The real chooser: its filters and folder, then a file picked in it.
    QStringList shownFilters;
    QString shownFolder;
    // chooseFiles below blocks inside the dialog's exec. This callback runs inside that loop,
    // records what the dialog shows, and accepts the file.
    onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        shownFilters = dialog->nameFilters();
        shownFolder = dialog->directory().absolutePath();
        dialog->selectFile(file);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it from outside
    });
    // A single PNG MIME type gives a single PNG filter.
    const auto chosen = platform.chooseFiles({QStringLiteral("image/png")}, false);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.front().name, QStringLiteral("photo.png"));
    EXPECT_EQ(shownFilters, QStringList{QStringLiteral("PNG image (*.png)")});
    EXPECT_EQ(QDir(shownFolder), QDir(expected));

    // The next chooser, open or save, starts where the last one ended; a
    // store given later hands the folder on to the next run.
    EXPECT_EQ(QDir(platform.startFolder(false)), QDir(folder.path()));
    QString stored;
    // The load function returns an empty string, and the store records each folder it is given.
    platform.setFolderMemory({[] { return QString(); }, [&](const QString& f) { stored = f; }});
    onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        shownFolder = dialog->directory().absolutePath();
        shownFilters = dialog->nameFilters();
        // Rejecting the save dialog makes saveBytes return false.
        dialog->reject();
    });
    EXPECT_FALSE(platform.saveBytes(QByteArray("x"), QStringLiteral("poster.vlp"), QStringLiteral("application/json")));
    EXPECT_EQ(QDir(shownFolder), QDir(folder.path()));
    EXPECT_EQ(shownFilters, QStringList{QStringLiteral("Vellumine project (*.vlp)")});
    // A fresh platform whose folder memory loads the temporary folder starts there.
    vl::QtPlatform nextRun(&parent, nullptr);
    nextRun.setFolderMemory({[&] { return folder.path(); }, nullptr});
    EXPECT_EQ(QDir(nextRun.startFolder(true)), QDir(folder.path()));
}

TEST(FileChoosers, TheLastFolderOutlivesTheRun)
{
    // A settings folder of this test's own.
    QTemporaryDir data, pictures;
    ASSERT_TRUE(data.isValid() && pictures.isValid());
    const QByteArray previous = qgetenv("VL_DATA_DIR");
    // VL_DATA_DIR is pointed at a temporary folder, so the remembered folder is written there and
    // read back from there.
    qputenv("VL_DATA_DIR", QFile::encodeName(data.path()));
    const QString file = pictures.filePath(QStringLiteral("photo.png"));
    QImage(2, 2, QImage::Format_RGB32).save(file);
    {
        vl::MainWindow first(vl::buildAppConfig());
        onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_TRUE(dialog);
            dialog->selectFile(file);
            static_cast<QDialog*>(dialog)->accept();
        });
        ASSERT_EQ(first.platform().chooseFiles({QStringLiteral("image/*")}, false).size(), 1u);
    }
    vl::MainWindow next(vl::buildAppConfig());
    // The second window starts in the folder of the file picked in the first.
    EXPECT_EQ(QDir(next.platform().startFolder(true)), QDir(pictures.path()));
    // Puts the environment variable back for the tests that follow.
    qputenv("VL_DATA_DIR", previous);
}

TEST(DarkTheme, DialogsAreDark)
{
    // The theme is the application's: set here as at start, put back after.
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    const QString styleName = QApplication::style()->name();
    vl::applyDarkTheme(*qApp);
    auto darkShare = [](QWidget& w) {
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        const QImage shot = w.grab().toImage();
        int dark = 0, all = 0;
        // Every third pixel in each direction is sampled. A pixel counts as dark when its grey
        // value is below 80.
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3, ++all)
                dark += qGray(shot.pixel(x, y)) < 80;
        return double(dark) / all;
    };
    QInputDialog prompt;
    prompt.setLabelText(QStringLiteral("Rename tab:"));
    prompt.setTextValue(QStringLiteral("Untitled 1"));
    EXPECT_GT(darkShare(prompt), 0.8);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Vellumine"), QStringLiteral("Leave Vellumine?"),
                    QMessageBox::Discard | QMessageBox::Cancel);
    EXPECT_GT(darkShare(box), 0.8);
    QFileDialog files(nullptr, QStringLiteral("Open"));
    // The non-native dialog is a Qt widget, so it takes the theme and can be grabbed.
    files.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_GT(darkShare(files), 0.8);
    // The focused field of a dialog wears the ring.
    auto* field = prompt.findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    prompt.activateWindow();
    field->setFocus();
    QApplication::processEvents();
    const QImage ring = field->grab().toImage();
    // The left edge pixel at half the field's height must be the focus colour.
    EXPECT_EQ(QColor(ring.pixel(0, ring.height() / 2)).name(), vl::kFocusColor.name());

    // Puts the saved style, palette and style sheet back.
    QApplication::setStyle(styleName);
    QApplication::setPalette(palette);
    qApp->setStyleSheet(sheet);
}

TEST_F(WindowFinish, TabWalksTheToolBarAndTheZoomButtonsInOrder)
{
    // The tools are one choice, like radio buttons: Tab enters them at the
    // chosen tool and goes on down the bar; the arrow keys walk the shown
    // tools in bar order.
    QTest::mouseClick(tools()->toolButton(QStringLiteral("brush")), Qt::LeftButton);
    // The registered tool buttons, in bar order: the order the arrow keys are expected to follow.
    std::vector<QWidget*> shownTools;
    for (const vl::ToolBarItem& item : vl::toolBarLayout())
        if (item.kind == vl::ToolBarItem::Tool && vl::isToolRegistered(item.toolId))
            shownTools.push_back(tools()->toolButton(item.toolId));
    ASSERT_GE(shownTools.size(), 3u);
    // Tab enters the tools at the chosen brush and then goes straight to undo, redo, the two
    // swatches and the swap button.
    const std::vector<QWidget*> tabs{tools()->toolButton(QStringLiteral("brush")), tools()->undoButton(),
                                     tools()->redoButton(), tools()->foregroundSwatch(),
                                     tools()->backgroundSwatch(), tools()->swapButton()};
    window.activateWindow();
    // Focus is set on the first widget as if by Tab. Then each key press must move it to the next
    // expected widget, and a failure names both widgets.
    auto walk = [&](const std::vector<QWidget*>& expected, Qt::Key key) {
        expected.front()->setFocus(Qt::TabFocusReason);
        for (size_t i = 1; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            EXPECT_EQ(QApplication::focusWidget(), expected[i])
                << i << ": " << QApplication::focusWidget()->objectName().toStdString() << " instead of "
                << expected[i]->objectName().toStdString();
        }
    };
    walk(tabs, Qt::Key_Tab);
    walk(shownTools, Qt::Key_Down);

    // The zoom buttons in tab order: out, in, fit.
    walk({screen()->zoomOutButton(), screen()->zoomInButton(), screen()->zoomFitButton()}, Qt::Key_Tab);
}

} // namespace
