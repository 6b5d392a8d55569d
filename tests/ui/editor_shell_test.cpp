// The shell around the document: welcome and editor screens, the New Document
// dialog, link interception and the leave confirmation.
#include "editor/core/document_lifecycle.h"
#include "editor/ui/app_config.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/link_interception.h"
#include "editor/ui/main_window.h"
#include "editor/ui/new_document_dialog.h"
#include "editor/ui/new_project_dialog.h"
#include "editor/ui/qt_platform.h"
#include "editor/ui/welcome_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh window built from buildAppConfig and a controller over it. The window is
// shown and waited on until exposed, so QTest clicks reach widgets that are actually visible. The
// controller takes the window, so the window member must stay declared before it: members are
// built in declaration order and torn down in reverse.
class EditorShell : public ::testing::Test {
protected:
    EditorShell()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    vl::EditorState& state() { return controller.state(); }
    // The dialog is reached through the welcome screen's button, not by constructing it. A click
    // that no longer opens it shows up as a failed isVisible check in the caller, not here.
    vl::NewDocumentDialog* openDialog()
    {
        QTest::mouseClick(controller.welcomeScreen()->newDocumentButton(), Qt::LeftButton);
        return controller.newDocumentDialog();
    }
    // New Project with the dialog's starting values (1920 x 1080).
    void createProject()
    {
        QTest::mouseClick(controller.welcomeScreen()->newProjectButton(), Qt::LeftButton);
        vl::NewProjectDialog* d = controller.welcomeScreen()->newProjectDialog();
        ASSERT_TRUE(d->isVisible());
        QTest::mouseClick(d->createButton(), Qt::LeftButton);
    }
    // findText returns -1 for a label that is not in the combo box, and setCurrentIndex(-1) clears
    // the selection. A misspelled label therefore leaves no background chosen instead of failing
    // here.
    void chooseBackground(vl::NewDocumentDialog* d, const QString& text)
    {
        d->backgroundField()->setCurrentIndex(d->backgroundField()->findText(text));
    }

    // The controller below is bound to this window, so this member is declared first and outlives
    // it.
    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
};

TEST_F(EditorShell, StartsOnTheWelcomeScreen)
{
    EXPECT_EQ(controller.screens()->currentWidget(), controller.welcomeScreen());
    EXPECT_EQ(controller.welcomeScreen()->versionLabel()->text(), QStringLiteral("v1.0.5"));
    // The lookup by object name pins the "welcome-new" name to the New Project button, so renaming
    // the object breaks this match.
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("welcome-new")),
              controller.welcomeScreen()->newProjectButton());
    // By default the state talks to the window's own platform; the FilesUi tests below swap this
    // pointer for a fake.
    EXPECT_EQ(state().platform, &window.platform());
    EXPECT_TRUE(state().layers.empty());
}

// createProject accepts the dialog's starting size of 1920 x 1080, so the single layer is that
// large and (960, 540) is its centre.
TEST_F(EditorShell, NewProjectShowsTheEditorWithAWhiteBackground)
{
    createProject();
    ASSERT_EQ(controller.screens()->currentWidget(), controller.editorScreen());
    ASSERT_EQ(state().layers.size(), 1u);
    const vl::Layer& bg = state().layers[0];
    EXPECT_EQ(bg.name, QStringLiteral("Background"));
    EXPECT_EQ(bg.canvas.size(), QSize(1920, 1080));
    EXPECT_EQ(bg.canvas.pixelColor(960, 540), QColor(Qt::white));
    // Creating the document records exactly one history step; later checks compare against it.
    EXPECT_EQ(state().history.size(), 1u);
    EXPECT_EQ(controller.editorScreen()->sizeLabel()->text(), QStringLiteral("1920 \u00d7 1080"));

    // Fitted: fully visible, never above 100 %, and the status bar agrees.
    const vl::DocumentView* view = controller.documentView();
    // Fitting must not magnify, and the whole document rectangle must lie inside the view's own
    // rectangle.
    EXPECT_LE(state().zoom, 1.0);
    EXPECT_TRUE(QRectF(view->rect()).contains(view->documentRectInView()));
    EXPECT_EQ(controller.editorScreen()->zoomLabel()->text(), vl::zoomText(state().zoom));

    // Home keeps the document; the top bar's buttons are named for readers.
    QToolButton* home = controller.editorScreen()->homeButton();
    EXPECT_FALSE(home->toolTip().isEmpty());
    EXPECT_EQ(home->accessibleName(), QStringLiteral("Home"));
    // Home only switches the stacked screen; layers and history keep their counts.
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(controller.screens()->currentWidget(), controller.welcomeScreen());
    EXPECT_EQ(state().layers.size(), 1u);
    EXPECT_EQ(state().history.size(), 1u);
}

// Started as the program starts: the welcome screen alone paints first and
// the editor is built right after that first frame; anything that needs the
// editor before then builds it on the spot.
TEST(DeferredEditor, BuiltAfterTheFirstFrameOrWhenFirstNeeded)
{
    {
        vl::MainWindow window{vl::buildAppConfig()};
        // With editorAfterFirstPaint set, the editor screen is not built at construction, and
        // editorBuilt() stays false until the window has painted once.
        vl::EditorController controller{window, /*editorAfterFirstPaint=*/true};
        EXPECT_FALSE(controller.editorBuilt());
        EXPECT_EQ(controller.screens()->currentWidget(), controller.welcomeScreen());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Polling stops at 100 waits of 10 ms, so the build gets about one second before the
        // ASSERT below fails.
        for (int i = 0; i < 100 && !controller.editorBuilt(); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(controller.editorBuilt());
        // Building the editor in the background must not switch away from the welcome screen.
        EXPECT_EQ(controller.screens()->currentWidget(), controller.welcomeScreen());
        QTest::mouseClick(controller.welcomeScreen()->newProjectButton(), Qt::LeftButton);
        QTest::mouseClick(controller.welcomeScreen()->newProjectDialog()->createButton(), Qt::LeftButton);
        EXPECT_EQ(controller.screens()->currentWidget(), controller.editorScreen());
        EXPECT_EQ(controller.editorScreen()->sizeLabel()->text(), QStringLiteral("1920 \u00d7 1080"));
    }
    {
        // A document made before any frame was painted.
        vl::MainWindow window{vl::buildAppConfig()};
        // This window is never shown, so no frame is painted; the editor can only be built on
        // demand here.
        vl::EditorController controller{window, /*editorAfterFirstPaint=*/true};
        vl::EditorState& state = controller.state();
        // Only width and height are set; every other field keeps its default.
        vl::NewDocumentFields fields;
        fields.width = QStringLiteral("640");
        fields.height = QStringLiteral("480");
        // Creating a document needs the editor, so this call is expected to build it at once.
        ASSERT_TRUE(vl::createNewDoc(state, fields));
        ASSERT_TRUE(controller.editorBuilt());
        EXPECT_EQ(controller.screens()->currentWidget(), controller.editorScreen());
        EXPECT_EQ(controller.editorScreen()->sizeLabel()->text(), QStringLiteral("640 \u00d7 480"));
        // A non-null menu bar and key handler show that on-demand building sets up the whole
        // editor, not just the screen.
        EXPECT_NE(controller.menuBar(), nullptr);
        EXPECT_NE(controller.keyHandler(), nullptr);
    }
}

TEST(StatusTexts, SizeAndZoom)
{
    // The size text puts a space on each side of the multiplication sign.
    EXPECT_EQ(vl::documentSizeText(1920, 1080), QStringLiteral("1920 \u00d7 1080"));
    EXPECT_EQ(vl::zoomText(1.0), QStringLiteral("100%"));
    // 0.6667 gives 66.67 percent, which rounds to 67; NaN is shown as 0%, not as text from the
    // number.
    EXPECT_EQ(vl::zoomText(0.6667), QStringLiteral("67%"));
    EXPECT_EQ(vl::zoomText(std::nan("")), QStringLiteral("0%"));
}

TEST_F(EditorShell, DialogStartsAtFullHdAndPresetsOnlyFillTheFields)
{
    // Nothing has been typed yet, so these are the dialog's own starting values.
    vl::NewDocumentDialog* d = openDialog();
    ASSERT_TRUE(d->isVisible());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("New Document"));
    EXPECT_EQ(d->widthField()->value(), 1920);
    EXPECT_EQ(d->heightField()->value(), 1080);
    EXPECT_EQ(d->widthField()->minimum(), 1);
    EXPECT_EQ(d->widthField()->maximum(), vl::kMaxDocSide);
    EXPECT_EQ(d->backgroundField()->currentText(), QStringLiteral("White"));
    EXPECT_NE(d->findChild<QLabel*>(QStringLiteral("newdoc-section")), nullptr);

    // Every field has a buddy label, every button a name.
    for (QWidget* field : {static_cast<QWidget*>(d->widthField()), static_cast<QWidget*>(d->heightField()),
                           static_cast<QWidget*>(d->backgroundField())}) {
        // Any label whose buddy is this field counts. Once one is found, the OR short-circuits the
        // remaining buddy() calls.
        bool hasBuddy = false;
        for (QLabel* l : d->findChildren<QLabel*>())
            hasBuddy = hasBuddy || l->buddy() == field;
        EXPECT_TRUE(hasBuddy) << field->objectName().toStdString();
    }
    // A nameless button fails with its visible text in the message.
    for (QPushButton* b : d->findChildren<QPushButton*>())
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->text().toStdString();

    const auto& presets = vl::documentPresets();
    // The preset buttons follow documentPresets one to one and in the same order, so index i pairs
    // a button with its preset.
    ASSERT_EQ(d->presetButtons().size(), presets.size());
    for (size_t i = 0; i < presets.size(); ++i) {
        QPushButton* b = d->presetButtons()[i];
        EXPECT_EQ(b->text(), presets[i].label);
        // Each click fills width and height. The values from the previous preset are overwritten,
        // so each check shows only that preset's effect.
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(d->widthField()->value(), presets[i].w) << presets[i].label.toStdString();
        EXPECT_EQ(d->heightField()->value(), presets[i].h) << presets[i].label.toStdString();
    }
    // After every preset the dialog is still open and no layer exists: presets fill fields but
    // never create.
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(state().layers.empty());
}

TEST_F(EditorShell, CreateTransparentGivesClearPixelsAndNumberedTabs)
{
    vl::NewDocumentDialog* d = openDialog();
    // setValue on the spin boxes stands in for typing; the dialog then reads these values on
    // Create.
    d->widthField()->setValue(300);
    d->heightField()->setValue(200);
    chooseBackground(d, QStringLiteral("Transparent"));
    QTest::mouseClick(d->createButton(), Qt::LeftButton);

    EXPECT_FALSE(d->isVisible());
    ASSERT_EQ(controller.screens()->currentWidget(), controller.editorScreen());
    ASSERT_EQ(state().layers.size(), 1u);
    const QImage& px = state().layers[0].canvas;
    ASSERT_EQ(px.size(), QSize(300, 200));
    bool allClear = true;
    for (int y = 0; y < px.height(); ++y)
        for (int x = 0; x < px.width(); ++x)
            allClear = allClear && px.pixel(x, y) == 0u;
    EXPECT_TRUE(allClear);
    EXPECT_EQ(controller.editorScreen()->sizeLabel()->text(), QStringLiteral("300 \u00d7 200"));
    ASSERT_EQ(state().projects.size(), 1u);
    // The new document's project sits at activeTabIdx, and its expected tab name is "Untitled 2".
    EXPECT_EQ(state().projects[size_t(state().activeTabIdx)].name, QStringLiteral("Untitled 2"));

    // The editor's own New opens the same dialog; a black document follows in
    // a new tab.
    QTest::mouseClick(controller.editorScreen()->newButton(), Qt::LeftButton);
    // The editor's New button reopens the same dialog object d, still holding 300 x 200, so (150,
    // 100) is the centre of the black document.
    ASSERT_TRUE(d->isVisible());
    chooseBackground(d, QStringLiteral("Black"));
    QTest::mouseClick(d->createButton(), Qt::LeftButton);
    // state().layers now holds the new tab's layers: the state follows the active tab.
    EXPECT_EQ(state().layers[0].canvas.pixelColor(150, 100), QColor(Qt::black));
    EXPECT_EQ(state().projects.size(), 2u);
    EXPECT_EQ(state().activeTabIdx, 1);
}

TEST_F(EditorShell, DialogRemembersTheLastValuesAndFallsBackOnEmptyFields)
{
    vl::NewDocumentDialog* d = openDialog();
    d->widthField()->setValue(640);
    d->heightField()->setValue(480);
    chooseBackground(d, QStringLiteral("Black"));
    // Cancel closes the dialog without creating anything, but the values just entered are kept for
    // the next opening.
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(state().layers.empty());

    d = openDialog();
    EXPECT_EQ(d->widthField()->value(), 640);
    EXPECT_EQ(d->heightField()->value(), 480);
    EXPECT_EQ(d->backgroundField()->currentText(), QStringLiteral("Black"));

    // An emptied field is read as empty, and the document takes its default.
    d->widthField()->findChild<QLineEdit*>()->clear();
    EXPECT_TRUE(d->fields().width.isEmpty());
    QTest::mouseClick(d->createButton(), Qt::LeftButton);
    // An empty width falls back to 1200 while the typed height of 480 stays. New Project's
    // fallback for an empty width is 1920 instead (see NewProjectFields below).
    EXPECT_EQ(state().docW, 1200);
    EXPECT_EQ(state().docH, 480);
}

TEST_F(EditorShell, HelpLinkGoesToThePlatform)
{
    QStringList opened;
    // The fake opener records each address it is handed and reports success, so nothing leaves the
    // process.
    window.platform().setOpener([&](const QString& a) { opened << a; return true; });
    QLabel* help = controller.welcomeScreen()->helpLink();
    ASSERT_TRUE(help->text().contains(QLatin1String(vl::WelcomeScreen::kHelpAddress)));
    // With openExternalLinks off, Qt does not open links by itself; each activation goes through
    // linkActivated and the shell's own interception.
    EXPECT_FALSE(help->openExternalLinks());
    Q_EMIT help->linkActivated(QString::fromLatin1(vl::WelcomeScreen::kHelpAddress));
    // In-page and local links are left alone; refused schemes never reach the system.
    Q_EMIT help->linkActivated(QStringLiteral("#section"));
    Q_EMIT help->linkActivated(QStringLiteral("file:///etc/passwd"));
    // Of the three activations, only the help address reaches the opener; the fragment and the
    // file URL are dropped before it.
    EXPECT_EQ(opened, QStringList{QString::fromLatin1(vl::WelcomeScreen::kHelpAddress)});
}

TEST(LinkInterception, ExternalSchemes)
{
    // Matching ignores case, as the upper-case HTTPS entry shows. The allowed set is http, https,
    // mailto and tel.
    for (const char* yes : {"http://a.b", "https://a.b/c", "mailto:x@y", "tel:123", "HTTPS://A.B"})
        EXPECT_TRUE(vl::isExternalLink(QString::fromLatin1(yes))) << yes;
    // The empty string, fragments, file, javascript and ftp schemes and plain paths are all
    // refused.
    for (const char* no : {"", "#top", "file:///x", "javascript:alert(1)", "ftp://a.b", "/local"})
        EXPECT_FALSE(vl::isExternalLink(QString::fromLatin1(no))) << no;
}

TEST_F(EditorShell, ClosingAsksOnlyOverUnsavedChanges)
{
    // Nothing made yet: closes without a question.
    EXPECT_FALSE(vl::hasUnsavedChanges(state()));

    createProject();
    ASSERT_TRUE(vl::hasUnsavedChanges(state()));
    bool asked = false;
    // A zero-delay timer runs once an event loop spins. close() opens a modal box with its own
    // loop, so the lambda finds that box and answers Cancel. Without it, close() would wait for a
    // reply.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = true;
            box->button(QMessageBox::Cancel)->click();
        }
    });
    // Choosing Cancel makes close() return false and leaves the window shown.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(window.isVisible());

    // Once marked clean, no question is asked and no timer is set, so close() goes through
    // directly.
    vl::markClean(state());
    EXPECT_TRUE(window.close());
}

} // namespace
