// The on-canvas text editor: a borderless field over the document view that
// draws its text with the text renderer's own layout, so what is typed sits
// exactly where the committed layer will show it, at every zoom. Keys never
// reach the editor's global shortcuts; Escape cancels, Enter commits point
// text (Shift+Enter, and Enter in a box, adds a line); losing the focus
// commits 300 ms later unless the focus went to the option bar.
#pragma once

#include "editor/text/text_layout.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace vl {

class DocumentView;
class EditorController;
struct EditorState;
class ToolOptions;
struct TextEditor;

class TextEditorWidget : public QWidget {
    Q_OBJECT
public:
    // The dashed outline is drawn in this margin around the text area.
    static constexpr int kMargin = 3;

    TextEditorWidget(EditorState& state, ToolOptions& options, DocumentView& view);

    // Re-reads the editor's values and places the widget over the view.
    void sync();
    // Widget coordinates (in the view) of the top-left of line 0's em box.
    QPointF textOrigin() const;
    int cursorPosition() const { return m_cursor; }
    // The option-control interaction flag (held while a bar control is pressed).
    void setControlInteracting(bool on) { m_interacting = on; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    TextEditor* editor() const;
    double scale() const;
    TextLayout currentLayout() const;
    void insert(const QString& text);
    void setText(const QString& text, int cursor);
    // The start index of each laid-out line within the text.
    std::vector<int> lineStarts(const TextLayout& layout) const;
    int indexAt(QPointF widgetPoint) const;
    QRectF handleRect() const;
    void focusLost();

    EditorState& m_state;
    ToolOptions& m_options;
    DocumentView& m_view;
    int m_cursor = 0;
    bool m_allSelected = false;
    bool m_interacting = false;
    bool m_resizing = false;
    QPointF m_resizeStart;
    QSizeF m_boxStart;
    QTimer m_blink;
    bool m_caretOn = true;
};

// Shows the editor over the controller's document view whenever one is
// open, and keeps it placed every frame while the view moves.
class TextUi : public QObject {
    Q_OBJECT
public:
    explicit TextUi(EditorController& controller);
    ~TextUi() override;
    TextEditorWidget* widget() const { return m_widget; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void editorChanged();

    EditorController& m_controller;
    EditorState& m_state;
    QPointer<TextEditorWidget> m_widget;
    int m_observer = 0;
    QTimer m_frame;
    QTimer m_interaction;
    QRectF m_lastViewRect;
};

} // namespace vl
