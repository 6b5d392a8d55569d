// The shell for files and projects on real widgets, with a real settings
// file and project database in a data folder of the test's own: the recent
// grid and its card menu, the New Project dialog, the tab strip, the File
// menu and its keys and the export dialog writing through the platform.
#include "editor/core/autosave.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/kv_store.h"
#include "editor/core/project_db.h"
#include "editor/core/project_tabs.h"
#include "editor/core/recent_projects.h"
#include "editor/io/project_layer_codec.h"
#include "editor/ui/app_config.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/export_dialog.h"
#include "editor/ui/command_menu.h"
#include "editor/ui/layers_panel.h"
#include "editor/ui/main_window.h"
#include "editor/ui/new_project_dialog.h"
#include "editor/ui/qt_platform.h"
#include "editor/ui/tab_strip.h"
#include "editor/ui/welcome_screen.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test runs on real widgets with its own data folder; the window is sized 1400 x 900 to leave
// room for the recent grid and the tab strip. After the window is exposed, the state's platform is
// pointed at the fake. Prompts, confirms, file choosers, saves and toasts then go through the
// fake's queued replies and recorded lists.
class FilesUi : public ::testing::Test {
protected:
    FilesUi()
    {
        window.resize(1400, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        state().platform = &platform;
    }
    // The destructor body runs before any member is destroyed, so during teardown the state points
    // back at the window's own platform, not the fake.
    ~FilesUi() override { state().platform = &window.platform(); }

    vl::EditorState& state() { return controller.state(); }
    vl::WelcomeScreen* welcome() { return controller.welcomeScreen(); }
    vl::TabStrip* tabs() { return controller.editorScreen()->tabStrip(); }
    QString cardText(int index, const char* part)
    {
        return welcome()->card(index)->findChild<QLabel*>(QString::fromLatin1(part))->text();
    }
    // (20, 20) lies inside the card, so the right-click reaches the card and opens its menu.
    void rightClickCard(int index)
    {
        QTest::mouseClick(welcome()->card(index), Qt::RightButton, {}, QPoint(20, 20));
    }
    // The menu is looked up each time because it is rebuilt per right-click; a chosen action
    // closes it (cardMenu() becomes null).
    void chooseInCardMenu(const char* objectName)
    {
        ASSERT_NE(welcome()->cardMenu(), nullptr);
        auto* b = welcome()->cardMenu()->findChild<QPushButton*>(QString::fromLatin1(objectName));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // New Project through its dialog: `preset` chip, then Create.
    void createProject(const QString& name, int preset)
    {
        QTest::mouseClick(welcome()->newProjectButton(), Qt::LeftButton);
        vl::NewProjectDialog* d = welcome()->newProjectDialog();
        ASSERT_TRUE(d->isVisible());
        QTest::mouseClick(d->presetButtons()[size_t(preset)], Qt::LeftButton);
        d->nameField()->setText(name);
        QTest::mouseClick(d->createButton(), Qt::LeftButton);
    }
    void autoSaveNow()
    {
        // saveNow starts a save and waitForIdle blocks until it finishes, so checks that follow
        // see the stored data.
        controller.autoSaver().saveNow();
        controller.autoSaver().waitForIdle();
    }

    // Declared first, so the data folder exists before the window and controller are built and is
    // removed only after them.
    vltest::DataDir data;
    vltest::FakePlatform platform;
    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
};

TEST_F(FilesUi, GridShowsTheEmptyStateThenOneCardPerRecentProject)
{
    EXPECT_EQ(welcome()->cardCount(), 0);
    ASSERT_TRUE(welcome()->emptyState()->isVisible());
    QStringList texts;
    for (QLabel* l : welcome()->emptyState()->findChildren<QLabel*>())
        texts << l->text();
    // With no stored projects, the empty state shows exactly these three labels in this order.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("\u25c7"), QStringLiteral("No recent projects"),
                                  QStringLiteral("Click \"New Project\" or \"Open\" to get started")}));

    // Two stored elements, the most recent first; one has a thumbnail.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QImage red(64, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    vl::KeyValueStore* store = controller.workspaceStore();
    // Old was stored 3 hours ago (3 x 3600000 ms) with no thumbnail. New, stored 5 minutes and 1
    // second ago, has a thumbnail data URL.
    vl::addRecent(*store, QStringLiteral("Old"), 640, 480, QString(), QStringLiteral("proj_a"), now - 3 * 3600000);
    vl::addRecent(*store, QStringLiteral("New"), 1080, 1920, vl::thumbnailDataUrl(red), QStringLiteral("proj_b"),
                  now - 5 * 60000 - 1000);
    // The grid does not watch the store; it is refreshed explicitly after writing to it.
    controller.refreshRecentGrid();

    ASSERT_EQ(welcome()->cardCount(), 2);
    EXPECT_FALSE(welcome()->emptyState()->isVisible());
    EXPECT_EQ(cardText(0, "card-name"), QStringLiteral("New"));
    // The most recent project comes first. 5 min 1 s reads "5m ago" and 3 h reads "3h ago"; the
    // info text has no spaces around the multiplication sign.
    EXPECT_EQ(cardText(0, "card-info"), QStringLiteral("1080\u00d71920 \u00b7 5m ago"));
    EXPECT_EQ(cardText(1, "card-info"), QStringLiteral("640\u00d7480 \u00b7 3h ago"));
    auto* thumb0 = welcome()->card(0)->findChild<QLabel*>(QStringLiteral("card-thumb"));
    auto* thumb1 = welcome()->card(1)->findChild<QLabel*>(QStringLiteral("card-thumb"));
    EXPECT_FALSE(thumb0->pixmap().isNull());
    // A project without a thumbnail shows the placeholder glyph as text instead of a pixmap.
    EXPECT_EQ(thumb1->text(), QStringLiteral("\u25c7"));

    // A click selects (one card at a time); nothing opens.
    QTest::mouseClick(welcome()->card(1), Qt::LeftButton);
    EXPECT_EQ(welcome()->selectedCard(), 1);
    EXPECT_TRUE(welcome()->card(1)->property("selected").toBool());
    QTest::mouseClick(welcome()->card(0), Qt::LeftButton);
    EXPECT_EQ(welcome()->selectedCard(), 0);
    EXPECT_FALSE(welcome()->card(1)->property("selected").toBool());
    // Selecting a card never opens it; the screen stays Welcome.
    EXPECT_EQ(state().screen, vl::Screen::Welcome);
}

TEST_F(FilesUi, AutoSavedProjectGetsACardThatTheMenuRenamesDuplicatesDeletesAndOpens)
{
    createProject(QStringLiteral("Poster"), 6); // 800×600
    ASSERT_EQ(state().screen, vl::Screen::Editor);
    state().layers[0].canvas.fill(QColor(Qt::red));
    const QString firstId = vl::activeProjectId(state());

    // The new project was stored at once: its card shows on the welcome
    // screen, and its picture follows the next save.
    QTest::mouseClick(controller.editorScreen()->homeButton(), Qt::LeftButton);
    // The card appears through the store asynchronously, so QTRY keeps polling until the count is
    // reached.
    QTRY_COMPARE(welcome()->cardCount(), 1);
    EXPECT_EQ(cardText(0, "card-info"), QStringLiteral("800\u00d7600 \u00b7 just now"));
    // The thumbnail is written only by a save, so one is forced here.
    autoSaveNow();
    QTRY_VERIFY(!welcome()->card(0)->findChild<QLabel*>(QStringLiteral("card-thumb"))->pixmap().isNull());
    const vl::RecentProject saved = controller.recentProjects().at(0);
    QImage thumb;
    // dataUrlPayload takes the base64 part of the data URL, which decodes to image bytes.
    ASSERT_TRUE(thumb.loadFromData(QByteArray::fromBase64(vl::dataUrlPayload(saved.thumb))));
    // 800 x 600 scaled to 240 x 180 keeps the 4:3 shape; (120, 90) is its centre.
    EXPECT_EQ(thumb.size(), QSize(240, 180));
    // Thresholds, not an exact red, leave room for the loss from scaling and encoding.
    EXPECT_GT(qRed(thumb.pixel(120, 90)), 200);
    EXPECT_LT(qGreen(thumb.pixel(120, 90)), 60);

    rightClickCard(0);
    EXPECT_EQ(welcome()->selectedCard(), 0);
    // The reply carries spaces on both sides, and the rename trims them before storing.
    platform.promptReplies.push_back(QStringLiteral("  Poster v2 "));
    chooseInCardMenu("card-rename");
    EXPECT_EQ(platform.prompts.last(), QStringLiteral("Rename project:"));
    EXPECT_EQ(welcome()->cardMenu(), nullptr);
    EXPECT_EQ(cardText(0, "card-name"), QStringLiteral("Poster v2"));

    rightClickCard(0);
    chooseInCardMenu("card-duplicate");
    ASSERT_EQ(welcome()->cardCount(), 2);
    EXPECT_EQ(cardText(1, "card-name"), QStringLiteral("Poster v2 Copy"));
    // The copy is the second card, and its data is stored under a new id in the project database.
    const QString copyId = controller.recentProjects().at(1).id;
    EXPECT_TRUE(vl::loadProjectData(copyId, controller.projectDatabasePath()).has_value());

    // Delete asks first; "no" keeps everything.
    rightClickCard(0);
    auto* del = welcome()->cardMenu()->findChild<QPushButton*>(QStringLiteral("card-delete"));
    EXPECT_EQ(del->text(), QStringLiteral("\u2715 Delete"));
    // Replies are used in order: the first delete is refused, the second is confirmed.
    platform.confirmReplies = {false, true};
    chooseInCardMenu("card-delete");
    EXPECT_EQ(platform.confirms.last(), QStringLiteral("Delete \"Poster v2\"?"));
    EXPECT_EQ(welcome()->cardCount(), 2);
    rightClickCard(0);
    chooseInCardMenu("card-delete");
    ASSERT_EQ(welcome()->cardCount(), 1);
    // Deleting the selected card clears the selection to -1, and the original's stored data is
    // removed.
    EXPECT_EQ(welcome()->selectedCard(), -1);
    EXPECT_FALSE(vl::loadProjectData(firstId, controller.projectDatabasePath()).has_value());

    // The copy opens with the saved pixels, under its own id and name.
    state().layers[0].canvas.fill(QColor(Qt::blue));
    QTest::mouseDClick(welcome()->card(0), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(state().screen, vl::Screen::Editor);
    EXPECT_EQ(state().docW, 800);
    EXPECT_EQ(state().history.back().label, QStringLiteral("Restore Project"));
    EXPECT_EQ(state().layers[0].canvas.pixelColor(400, 300), QColor(Qt::red));
    EXPECT_EQ(vl::activeProjectId(state()), copyId);
    EXPECT_EQ(vl::activeTabName(state()), QStringLiteral("Poster v2 Copy"));
}

TEST_F(FilesUi, NewProjectDialogStartsAtFullHdAndCreatesThePresetSize)
{
    QTest::mouseClick(welcome()->newProjectButton(), Qt::LeftButton);
    vl::NewProjectDialog* d = welcome()->newProjectDialog();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Create New Project"));
    EXPECT_EQ(d->nameField()->text(), QStringLiteral("Untitled"));
    // The whole default name is selected, so typing replaces it.
    EXPECT_EQ(d->nameField()->selectedText(), QStringLiteral("Untitled"));
    EXPECT_TRUE(d->presetButtons()[0]->isChecked());
    EXPECT_EQ(d->widthField()->value(), 1920);
    EXPECT_EQ(d->heightField()->value(), 1080);
    // The New Project size fields have their own upper bound, kMaxProjectFieldSide, separate from
    // the New Document dialog's kMaxDocSide.
    EXPECT_EQ(d->widthField()->maximum(), vl::kMaxProjectFieldSide);
    QStringList chips;
    for (QPushButton* b : d->presetButtons())
        chips << b->text();
    EXPECT_EQ(chips, (QStringList{"1920\u00d71080", "1080\u00d71080", "1080\u00d71920", "4K UHD", "2K QHD",
                                  "Social Banner", "800\u00d7600", "500\u00d7500"}));
    for (QWidget* field : {static_cast<QWidget*>(d->nameField()), static_cast<QWidget*>(d->widthField()),
                           static_cast<QWidget*>(d->heightField())}) {
        bool hasBuddy = false;
        for (QLabel* l : d->findChildren<QLabel*>())
            hasBuddy = hasBuddy || l->buddy() == field;
        EXPECT_TRUE(hasBuddy) << field->objectName().toStdString();
    }

    // Cancel makes nothing; the next opening starts over.
    QTest::mouseClick(d->presetButtons()[5], Qt::LeftButton);
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(state().layers.empty());
    QTest::mouseClick(welcome()->newProjectButton(), Qt::LeftButton);
    // The same dialog object is reopened. Unlike New Document, it starts over at 1920 instead of
    // keeping the cancelled chip.
    EXPECT_EQ(d->widthField()->value(), 1920);

    // A chip, a name, and Enter in the name field.
    QTest::mouseClick(d->presetButtons()[5], Qt::LeftButton);
    EXPECT_EQ(d->heightField()->value(), 630);
    d->nameField()->setText(QStringLiteral("  Launch  "));
    // Enter in the name field creates the project like the Create button, and the surrounding
    // spaces are trimmed from the name.
    QTest::keyClick(d->nameField(), Qt::Key_Return);
    EXPECT_FALSE(d->isVisible());
    ASSERT_EQ(state().screen, vl::Screen::Editor);
    EXPECT_EQ(state().layers[0].canvas.size(), QSize(1200, 630));
    EXPECT_EQ(vl::activeTabName(state()), QStringLiteral("Launch"));
    // The project is stored through the autosaver, so the test waits until it is idle before
    // reading the recent list.
    controller.autoSaver().waitForIdle();
    const auto recent = controller.recentProjects();
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].name, QStringLiteral("Launch"));
    EXPECT_EQ(recent[0].id, vl::activeProjectId(state()));
}

TEST(NewProjectFields, ReadAsTyped)
{
    struct Case {
        const char *name, *w, *h, *wantName;
        int wantW, wantH;
    };
    // Names are trimmed and a blank name becomes Untitled. Empty or non-numeric sides fall back to
    // 1920 and 1080, but numbers such as 0 and -3 are returned as typed, without clamping.
    for (const Case& c : {Case{"  Trip ", "640", "480", "Trip", 640, 480}, Case{"   ", "", "x", "Untitled", 1920, 1080},
                          Case{"a", "0", "-3", "a", 0, -3}}) {
        const vl::NewProjectValues v =
            vl::readNewProjectFields(QString::fromUtf8(c.name), QString::fromUtf8(c.w), QString::fromUtf8(c.h));
        EXPECT_EQ(v.name, QString::fromUtf8(c.wantName));
        EXPECT_EQ(v.width, c.wantW) << c.w;
        EXPECT_EQ(v.height, c.wantH) << c.h;
    }
}

TEST_F(FilesUi, TabStripSwitchesRenamesClosesAndAddsTabs)
{
    createProject(QStringLiteral("First"), 6);
    ASSERT_EQ(tabs()->tabCount(), 1);
    EXPECT_EQ(tabs()->newTabButton()->toolTip(), QStringLiteral("New project tab"));

    // A new tab opens a fresh document 1200 wide and becomes active; the tab's "active" property
    // drives how it is shown.
    QTest::mouseClick(tabs()->newTabButton(), Qt::LeftButton);
    ASSERT_EQ(tabs()->tabCount(), 2);
    EXPECT_EQ(state().activeTabIdx, 1);
    EXPECT_EQ(state().docW, 1200);
    EXPECT_TRUE(tabs()->tab(1)->property("active").toBool());
    EXPECT_FALSE(tabs()->tab(0)->property("active").toBool());
    EXPECT_EQ(tabs()->tab(0)->findChild<QLabel*>(QStringLiteral("tab-name"))->text(), QStringLiteral("First"));

    // Switching tabs swaps the document in the state: docW goes back to First's 800.
    QTest::mouseClick(tabs()->tab(0), Qt::LeftButton);
    EXPECT_EQ(state().activeTabIdx, 0);
    EXPECT_EQ(state().docW, 800);
    EXPECT_TRUE(tabs()->tab(0)->property("active").toBool());

    // The first double-click takes "  Second " and trims it. The second gets only spaces, and the
    // name stays unchanged.
    platform.promptReplies = {QStringLiteral("  Second "), QStringLiteral("   ")};
    QTest::mouseDClick(tabs()->tab(1), Qt::LeftButton);
    EXPECT_EQ(platform.prompts.last(), QStringLiteral("Rename tab:"));
    EXPECT_EQ(state().projects[1].name, QStringLiteral("Second"));
    QTest::mouseDClick(tabs()->tab(1), Qt::LeftButton);
    EXPECT_EQ(state().projects[1].name, QStringLiteral("Second"));

    // Closing the active first tab activates the one that takes its place.
    QTest::mouseClick(tabs()->tab(0), Qt::LeftButton);
    // After the active first tab closes, the former second tab moves to index 0 and becomes
    // active, bringing its 1200-wide document.
    QTest::mouseClick(tabs()->closeButton(0), Qt::LeftButton);
    ASSERT_EQ(tabs()->tabCount(), 1);
    EXPECT_EQ(state().activeTabIdx, 0);
    EXPECT_EQ(state().docW, 1200);
    EXPECT_EQ(tabs()->tab(0)->findChild<QLabel*>(QStringLiteral("tab-name"))->text(), QStringLiteral("Second"));
    // The last remaining tab cannot be closed; the refusal comes as a toast.
    QTest::mouseClick(tabs()->closeButton(0), Qt::LeftButton);
    EXPECT_EQ(tabs()->tabCount(), 1);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Cannot close the last tab"));
}

TEST_F(FilesUi, ExportDialogHidesQualityForPngFollowsTheScaleAndWrites)
{
    // The slash and colon in this name are dropped from the default export name, giving myphoto1.
    createProject(QStringLiteral("my/photo:1"), 6);
    // Odd sides: the half scale rounds up.
    state().docW = 1201;
    state().docH = 801;
    controller.documentView()->setFocus();
    QTest::keyClick(controller.documentView(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    vl::ExportDialog* d = controller.exportDialog();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->nameField()->text(), QStringLiteral("myphoto1"));
    EXPECT_EQ(d->outputText()->text(), QStringLiteral("1201 \u00d7 801 px"));
    EXPECT_FALSE(d->qualityShown());
    // Quality keeps its value of 92 while hidden under PNG.
    EXPECT_EQ(d->qualityValue()->text(), QStringLiteral("92%"));
    for (QWidget* field : {static_cast<QWidget*>(d->formatField()), static_cast<QWidget*>(d->qualityField()),
                           static_cast<QWidget*>(d->scaleField()), static_cast<QWidget*>(d->nameField()),
                           static_cast<QWidget*>(d->outputText())}) {
        bool hasBuddy = false;
        for (QLabel* l : d->findChildren<QLabel*>())
            hasBuddy = hasBuddy || l->buddy() == field;
        EXPECT_TRUE(hasBuddy) << field->objectName().toStdString();
    }

    const struct {
        const char* format;
        bool quality;
    } formats[] = {{"JPEG", true}, {"WebP", true}, {"PNG (Lossless)", false}};
    for (const auto& f : formats) {
        d->formatField()->setCurrentText(QString::fromUtf8(f.format));
        EXPECT_EQ(d->qualityShown(), f.quality) << f.format;
    }
    // The output follows the scale, not the format.
    d->scaleField()->setCurrentIndex(d->scaleField()->findText(QStringLiteral("0.5\u00d7 (Half)")));
    // Half of 1201 is 600.5 and half of 801 is 400.5; both round up, to 601 x 401.
    EXPECT_EQ(d->outputText()->text(), QStringLiteral("601 \u00d7 401 px"));

    QTest::mouseClick(d->exportButton(), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    ASSERT_EQ(platform.saved.size(), 1u);
    // The file name gets the extension that matches the format, and the written PNG has the scaled
    // size.
    EXPECT_EQ(platform.saved[0].name, QStringLiteral("myphoto1.png"));
    EXPECT_EQ(platform.saved[0].mediaType, QStringLiteral("image/png"));
    EXPECT_EQ(QImage::fromData(platform.saved[0].bytes).size(), QSize(601, 401));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Exported 601\u00d7401 PNG"));

    // Everything but the name is kept; a typed name is used as typed.
    d->formatField()->setCurrentText(QStringLiteral("JPEG"));
    d->qualityField()->setValue(40);
    // Reopening keeps format, quality and scale but builds the name again from the tab, so
    // myphoto1 returns.
    controller.showExport();
    EXPECT_EQ(d->scaleField()->currentText(), QStringLiteral("0.5\u00d7 (Half)"));
    EXPECT_EQ(d->qualityValue()->text(), QStringLiteral("40%"));
    EXPECT_TRUE(d->qualityShown());
    EXPECT_EQ(d->nameField()->text(), QStringLiteral("myphoto1"));
    d->nameField()->setText(QStringLiteral("cover art"));
    QTest::mouseClick(d->exportButton(), Qt::LeftButton);
    ASSERT_EQ(platform.saved.size(), 2u);
    // A typed name keeps its space; only the extension for JPEG is added.
    EXPECT_EQ(platform.saved[1].name, QStringLiteral("cover art.jpg"));
    EXPECT_EQ(platform.saved[1].mediaType, QStringLiteral("image/jpeg"));

    // Cancel writes nothing.
    controller.showExport();
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(platform.saved.size(), 2u);
}

TEST_F(FilesUi, FileMenuItemsAndShortcutsOnlyInTheEditorAndOutsideTextFields)
{
    // Preset 7 gives a 500 x 500 document, the size Quick Export is checked against below.
    createProject(QStringLiteral("Cards"), 7); // 500×500
    vl::CommandMenu* menu = controller.menuBar()->menuTitled(QStringLiteral("File"));
    ASSERT_NE(menu, nullptr);
    QStringList labels, keys;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        // The action text holds the label, then a tab, then the shortcut. section 0 is the label;
        // section 1 onward is the key, empty when there is no tab.
        labels << a->text().section(u'\t', 0, 0);
        keys << a->text().section(u'\t', 1);
    }
    // The other formats follow their heading (a label without text here).
    EXPECT_EQ(labels, (QStringList{"New", "Open Image\u2026", "Place Image as Layer\u2026", "Save Project",
                                   "Open Project (.vlp)\u2026", "Export Image\u2026", "Quick Export (PNG)", "",
                                   "Import PSD\u2026", "Import SVG\u2026", "Import TIFF\u2026",
                                   "Export as PSD (layered)\u2026", "Export as SVG (rasterized)\u2026",
                                   "Export as TIFF\u2026", "Back to Home"}));
    EXPECT_EQ(keys, (QStringList{"Ctrl+N", "Ctrl+O", "Ctrl+Shift+O", "Ctrl+S", "", "Ctrl+Shift+S", "Ctrl+Shift+E", "",
                                 "", "", "", "", "", "", ""}));

    // Ctrl+S saves the project under the tab's name.
    controller.documentView()->setFocus();
    // Ctrl+S reaches the command only while the document view has focus; the project is saved
    // under the tab's name with the .vlp extension.
    QTest::keyClick(controller.documentView(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(platform.saved.size(), 1u);
    EXPECT_EQ(platform.saved[0].name, QStringLiteral("Cards.vlp"));
    EXPECT_EQ(platform.saved[0].mediaType, QStringLiteral("application/json"));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Project saved: Cards.vlp"));

    // A text field keeps its keys.
    auto* field = new QLineEdit(controller.editorScreen());
    controller.editorScreen()->topBarLayout()->addWidget(field);
    field->show();
    field->setFocus();
    // With a line edit focused, Ctrl+S and Ctrl+Shift+E stay with the field, so the saved count
    // does not change.
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(platform.saved.size(), 1u);
    delete field;

    // Menu items run the same commands; the layers panel's export button too.
    menu->item(QStringLiteral("Quick Export (PNG)"))->trigger();
    ASSERT_EQ(platform.saved.size(), 2u);
    EXPECT_TRUE(platform.saved[1].name.startsWith(QStringLiteral("Cards_")));
    EXPECT_EQ(QImage::fromData(platform.saved[1].bytes).size(), QSize(500, 500));
    // The layers panel's export names the file after the layer: Background.png.
    Q_EMIT controller.editorScreen()->layersPanel()->exportLayerRequested();
    ASSERT_EQ(platform.saved.size(), 3u);
    EXPECT_EQ(platform.saved[2].name, QStringLiteral("Background.png"));

    // Ctrl+O opens the chosen image in a new tab; on the welcome screen the
    // keys do nothing.
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    // The fake chooser replies with this PNG, so Ctrl+O opens it as a new tab named after the
    // file's base name.
    platform.chooserReplies.push_back({vl::ChosenFile{QStringLiteral("leaf.png"), QStringLiteral("image/png"), png}});
    QTest::keyClick(controller.documentView(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(state().docW, 30);
    ASSERT_EQ(tabs()->tabCount(), 2);
    EXPECT_EQ(tabs()->tab(1)->findChild<QLabel*>(QStringLiteral("tab-name"))->text(), QStringLiteral("leaf"));
    // Back on the welcome screen, Ctrl+S saves nothing: the count stays at 3.
    vl::backToLanding(state());
    QTest::keyClick(welcome(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(platform.saved.size(), 3u);
}

} // namespace
