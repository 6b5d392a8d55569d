// The tool bar on the left of the editor: a button per tool in table order
// with separators, the Remove Background button, undo and redo, the
// foreground/background swatches with the swap and palette buttons. Their
// keys are the editor window's key handler's.
#pragma once

#include <QString>
#include <QWidget>
#include <map>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QToolButton;

namespace vl {

class ToolBar : public QWidget {
    Q_OBJECT
public:
    explicit ToolBar(QWidget* parent = nullptr);

    // Marks the button of `toolId` as the active one (no signal); tools
    // without a button leave every button unchecked.
    void showActiveTool(const QString& toolId);

    QToolButton* toolButton(const QString& toolId) const;

    // Shows the buttons of the tools that have a registered factory and
    // hides the others (run again when the bar shows, so a tool registered
    // later gets its button).
    void showAvailableTools();
    QToolButton* undoButton() const { return m_undo; }
    QToolButton* redoButton() const { return m_redo; }
    QToolButton* removeBackgroundButton() const { return m_removeBg; }
    QToolButton* foregroundSwatch() const { return m_fg; }
    QToolButton* backgroundSwatch() const { return m_bg; }
    QToolButton* swapButton() const { return m_swap; }
    QToolButton* paletteButton() const { return m_palette; }

    // Paints the two swatches ("#rrggbb").
    void showColors(const QString& fg, const QString& bg);

    // The short glyph a tool's button shows.
    static QString toolGlyph(const QString& toolId);

Q_SIGNALS:
    void toolRequested(const QString& toolId);
    void undoRequested();
    void redoRequested();
    void removeBackgroundRequested();
    // A swatch was clicked: "fg" or "bg".
    void pickColorRequested(const QString& which);
    void swapColorsRequested();
    void paletteRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The bar's tool section in order: tool buttons (with their id), the
    // Remove Background button and the separators (no id).
    struct Item {
        QWidget* widget;
        QString toolId;
    };
    std::vector<Item> m_items;
    QButtonGroup* m_group = nullptr;
    std::map<QString, QToolButton*> m_buttons;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QToolButton* m_removeBg = nullptr;
    QToolButton* m_fg = nullptr;
    QToolButton* m_bg = nullptr;
    QToolButton* m_swap = nullptr;
    QToolButton* m_palette = nullptr;
};

// True when `w` takes typed text, so single-letter shortcuts must stay out.
bool isTextEntry(const QWidget* w);

} // namespace vl
