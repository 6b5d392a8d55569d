// The tool bar on the left of the editor: a button per tool in table order
// with separators, the Remove Background button, undo and redo, and the
// keyboard shortcuts that pick tools and step through history.
#pragma once

#include <QString>
#include <QWidget>
#include <map>

class QAbstractButton;
class QButtonGroup;
class QToolButton;

namespace vl {

class ToolBar : public QWidget {
    Q_OBJECT
public:
    explicit ToolBar(QWidget* parent = nullptr);

    // Installs the tool letters, Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y on `scope`
    // and its children. Tool letters are ignored while a text field has focus.
    void installShortcuts(QWidget* scope);

    // Marks the button of `toolId` as the active one (no signal); tools
    // without a button leave every button unchecked.
    void showActiveTool(const QString& toolId);

    QToolButton* toolButton(const QString& toolId) const;
    QToolButton* undoButton() const { return m_undo; }
    QToolButton* redoButton() const { return m_redo; }
    QToolButton* removeBackgroundButton() const { return m_removeBg; }

    // The short glyph a tool's button shows.
    static QString toolGlyph(const QString& toolId);

Q_SIGNALS:
    void toolRequested(const QString& toolId);
    void undoRequested();
    void redoRequested();
    void removeBackgroundRequested();

private:
    QButtonGroup* m_group = nullptr;
    std::map<QString, QToolButton*> m_buttons;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QToolButton* m_removeBg = nullptr;
};

// True when `w` takes typed text, so single-letter shortcuts must stay out.
bool isTextEntry(const QWidget* w);

} // namespace vl
