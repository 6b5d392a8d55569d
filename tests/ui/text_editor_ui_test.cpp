// The on-canvas text editor in the window: its text starts where the
// committed layer draws it at every zoom, keys stay in the editor, Escape
// cancels and Enter commits point text.
#include "editor/core/command_registry.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/text/text_editing.h"
#include "editor/tools/viewport.h"
#include "editor/ui/app_config.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/main_window.h"
#include "editor/ui/text_editor_widget.h"
#include "support/test_support.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace vl;

// Checks the on-canvas text editor inside the real window. The fixture shows and exposes the
// window, launches the editor, lets pending events run and selects the text tool, so
// createTextInput opens a TextEditorWidget named "text-editor" inside the document view. widget()
// looks that child up by name and returns null once it is gone. Tests type with QTest, then read
// activeTextEditor and the committed layers to see what Enter, Shift+Enter and Escape did.
class TextEditorUi : public ::testing::Test {
protected:
    TextEditorUi()
    {
        window.resize(1400, 900);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        launchEditor(state());
        QTest::qWait(20);
        setTool(state(), controller.toolOptions(), QStringLiteral("text"));
    }
    EditorState& state() { return controller.state(); }
    DocumentView* view() { return controller.documentView(); }
    TextEditorWidget* widget() { return view()->findChild<TextEditorWidget*>(QStringLiteral("text-editor")); }

    vltest::DataDir data;
    MainWindow window{buildAppConfig()};
    EditorController controller{window};
};

TEST_F(TextEditorUi, EditorTextStartsWhereTheLayerDrawsIt)
{
    // Pan is reset each round so the view mapping changes with zoom alone.
    for (double zoom : {0.5, 1.0, 2.0}) {
        state().zoom = zoom;
        state().panX = state().panY = 0;
        view()->update();
        createTextInput(state(), controller.toolOptions(), 300, 200, -1, QString());
        TextEditorWidget* w = widget();
        ASSERT_NE(w, nullptr) << zoom;
        QTest::keyClicks(w, QStringLiteral("Agy"));
        EXPECT_EQ(activeTextEditor(state())->text, QStringLiteral("Agy")); // no tool shortcut took the keys
        // Read before Return, because committing closes the editor.
        const QPointF editorOrigin = w->textOrigin();
        QTest::keyClick(w, Qt::Key_Return);
        ASSERT_EQ(activeTextEditor(state()), nullptr) << zoom;
        const Layer& t = state().layers[0];
        // The layer draws its text offset by effectPad on both axes and by extraTop on y; mapped
        // into view coordinates, this must match the editor's origin within half a pixel.
        const QPointF layerOrigin = view()->documentToView().map(
            QPointF(t.x + *t.effectPad, t.y + *t.effectPad + *t.extraTop));
        EXPECT_NEAR(editorOrigin.x(), layerOrigin.x(), 0.5) << zoom;
        EXPECT_NEAR(editorOrigin.y(), layerOrigin.y(), 0.5) << zoom;
        // The closed widget only goes away after events run, as the Escape test shows, so this
        // wait keeps widget() from finding it next round.
        QTest::qWait(5);
    }
}

TEST_F(TextEditorUi, EscapeCancelsAndShiftEnterAddsALine)
{
    const size_t layers = state().layers.size();
    createTextInput(state(), controller.toolOptions(), 100, 100, -1, QString());
    QTest::keyClicks(widget(), QStringLiteral("ab"));
    // Shift+Return adds a line break instead of committing.
    QTest::keyClick(widget(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(widget(), QStringLiteral("c"));
    EXPECT_EQ(activeTextEditor(state())->text, QStringLiteral("ab\nc"));
    QTest::keyClick(widget(), Qt::Key_Escape);
    EXPECT_EQ(activeTextEditor(state()), nullptr);
    // Cancelling leaves no new layer behind.
    EXPECT_EQ(state().layers.size(), layers);
    QTest::qWait(5);
    EXPECT_EQ(widget(), nullptr);
}

} // namespace
