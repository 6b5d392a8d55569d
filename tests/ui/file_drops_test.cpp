// Image files dropped on the document view: the dashed overlay while
// dragging, one layer a file and one history step, and a bad file named
// while the others stay.
#include "editor/core/editor_state.h"
#include "editor/io/project_layer_codec.h"
#include "editor/ui/app_config.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/file_drops.h"
#include "editor/ui/main_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Each test starts with one Background layer. After newDoc, the New Document dialog is expected to
// be the active modal widget, and Return accepts it with its starting values. The temporary
// directory is declared first, so the files it holds outlive the window and the controller.
class FileDropsTest : public ::testing::Test {
protected:
    FileDropsTest()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        controller.newDoc();
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
    }

    vl::EditorState& state() { return controller.state(); }
    vl::DocumentView* view() { return controller.documentView(); }

    // Writes raw bytes into the temporary directory and returns the full path, so tests can drop
    // files with any content.
    QString writeFile(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // The solid colour lets a test tell layers apart; the bytes come from the same encodePng the
    // project codec uses.
    QString writePng(const char* name, int w, int h, QColor c)
    {
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        img.fill(c);
        return writeFile(name, vl::encodePng(img));
    }

    // The returned QMimeData is heap-owned by the caller; dragAndDrop deletes it after the drop.
    QMimeData* filesMime(const QStringList& paths)
    {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        mime->setUrls(urls);
        return mime;
    }

    // Found by object name under the view; tests assert it exists only after a drag has entered.
    QLabel* overlay() { return view()->findChild<QLabel*>(QStringLiteral("document-drop")); }

    // Drags `mime` over the view and drops it, as the system would.
    void dragAndDrop(QMimeData* mime)
    {
        const QPoint at = view()->rect().center();
        // The drag offers both copy and move, as a file manager would; the view must accept and
        // narrow the action to copy.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        ASSERT_TRUE(overlay());
        EXPECT_TRUE(overlay()->isVisible());
        EXPECT_EQ(overlay()->text(), QStringLiteral("Drop images here to add as layers"));
        // The same mime object is reused for the drop. The events go through sendEvent, so they
        // are handled before the call returns.
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view(), &drop);
        EXPECT_FALSE(overlay()->isVisible());
        delete mime;
    }

    QTemporaryDir dir;
    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
};

} // namespace

TEST_F(FileDropsTest, DroppedImagesBecomeLayersInOneStep)
{
    ASSERT_EQ(state().layers.size(), 1u);
    const size_t steps = state().history.size();
    // Four files are dropped: a 40 x 30 red PNG, a text file, a PNG-named file whose bytes are cut
    // short and a 20 x 20 blue PNG.
    dragAndDrop(filesMime({writePng("red.png", 40, 30, Qt::red), writeFile("notes.txt", "hello"),
                           writeFile("broken.png", "\x89PNG\r\n\x1a\nno more"), writePng("blue.png", 20, 20, Qt::blue)}));
    // Only the two images that decode become layers: 1 + 2 = 3. The later file ends up at index 0,
    // and each layer takes its file's base name.
    ASSERT_EQ(state().layers.size(), 3u);
    EXPECT_EQ(state().layers[0].name, QStringLiteral("blue"));
    EXPECT_EQ(state().layers[1].name, QStringLiteral("red"));
    EXPECT_EQ(state().history.size(), steps + 1);
    // One step covers the whole drop, and its label counts only the images that loaded: 2, not 4.
    EXPECT_EQ(state().history.back().label, QStringLiteral("Drop 2 Images"));
}

TEST_F(FileDropsTest, LeavingRemovesTheOverlayAndTextAloneDoesNothing)
{
    // This mime is used twice: first for the enter and leave pair, then passed to dragAndDrop,
    // which deletes it.
    auto* mime = filesMime({writeFile("notes.txt", "hello")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &enter);
    ASSERT_TRUE(overlay());
    // The overlay shows for any dragged list of local files, even one without an image.
    EXPECT_TRUE(overlay()->isVisible());
    QDragLeaveEvent leave;
    QApplication::sendEvent(view(), &leave);
    EXPECT_FALSE(overlay()->isVisible());

    const size_t steps = state().history.size();
    dragAndDrop(mime);
    EXPECT_EQ(state().layers.size(), 1u);
    // A drop with no readable image adds no layer and records no history step.
    EXPECT_EQ(state().history.size(), steps);

    // Only local image files are read.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.invalid/a.png"))});
    // An https URL is not a local file, so reading it yields nothing.
    EXPECT_TRUE(vl::readDroppedImageFiles(remote).empty());
}
