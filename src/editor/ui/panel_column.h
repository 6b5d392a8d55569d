// The column of collapsible panels on the right of the editor. Features
// register their panels with addPanel; each panel keeps the place of its id in
// the panel table whatever the order of registration. A panel's head toggles
// it on a click and detaches it on a drag of more than 15 units: it then
// floats over the editor at its own position, with a dock button that brings
// it back.
#pragma once

#include "editor/core/workspaces.h"

#include <QFrame>
#include <QPoint>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace vl {

class PanelColumn;

// One panel: a head (title, "▾" toggle, dock button while floating) and a body.
class Panel : public QFrame {
    Q_OBJECT
public:
    // A drag from the head must go further than this in x or y to detach.
    static constexpr int kDetachDistance = 15;

    Panel(PanelColumn& column, const QString& id, const QString& title, QWidget* body);

    QString id() const { return m_id; }
    QString title() const { return m_title; }
    QWidget* head() const { return m_head; }
    QWidget* body() const { return m_body; }
    QToolButton* toggleButton() const { return m_toggle; }
    QToolButton* dockButton() const { return m_dock; }
    bool isCollapsed() const { return m_collapsed; }
    bool isDetached() const { return m_detached; }
    bool isShown() const { return !m_hidden; }

    void setCollapsed(bool collapsed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PanelColumn;
    void refreshHead();

    PanelColumn& m_column;
    QString m_id;
    QString m_title;
    QWidget* m_head = nullptr;
    QLabel* m_titleLabel = nullptr;
    QToolButton* m_toggle = nullptr;
    QToolButton* m_dock = nullptr;
    QWidget* m_body = nullptr;
    bool m_collapsed = false;
    bool m_detached = false;
    bool m_hidden = false;
    // Head press tracking: where it began, where the panel was, and whether
    // it has become a drag.
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressGlobal;
    QPoint m_pressPanelPos;
};

class PanelColumn : public QWidget {
    Q_OBJECT
public:
    // Wide enough for the navigator's fixed thumbnail beside a scroll bar;
    // every other panel shrinks its contents to the width.
    static constexpr int kWidth = 276;

    // Detached panels float over `floatArea` (the editor screen).
    PanelColumn(QWidget* floatArea, QWidget* parent = nullptr);

    // Registers a panel; the column takes ownership of `body`. Its place is
    // that of `id` in the panel table (unknown ids go last, in call order).
    Panel* addPanel(const QString& id, const QString& title, QWidget* body, bool collapsed, bool hidden);
    Panel* panel(const QString& id) const;
    // Docked panels, top to bottom.
    std::vector<Panel*> dockedPanels() const;

    // Collapse or expand (a click on the head).
    void togglePanel(const QString& id);
    // Show or hide; showing also expands. Emits toastRequested with
    // "Showing " / "Hiding " and the panel's name.
    void togglePanelVisible(const QString& id);
    void setPanelShown(const QString& id, bool shown);

    // Floats a panel with its top-left at `pos` in the float area.
    void detachPanel(const QString& id, QPoint pos);
    // Returns a floating panel to its place in the column.
    void dockPanel(const QString& id);

    // Every registered panel's state, as workspaces store it.
    PanelStates panelStates() const;
    // Applies the listed states; other panels keep theirs.
    void applyPanelStates(const PanelStates& states);

    QWidget* floatArea() const { return m_floatArea; }

Q_SIGNALS:
    void toastRequested(const QString& message);
    // A panel was collapsed, expanded, shown or hidden.
    void panelChanged(const QString& id);

private:
    friend class Panel;
    void placeInColumn(Panel* panel);
    // A docked, open panel whose body asks for a vertical stretch shares the
    // column's spare height by it; other panels keep their natural height.
    void updateStretch(Panel* panel);

    QWidget* m_floatArea = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_stack = nullptr;
    QVBoxLayout* m_stackLayout = nullptr;
    std::vector<Panel*> m_panels; // registration order
};

// "120px" and back; nothing for a text that is not a number of pixels.
QString positionText(int px);
std::optional<int> parsePositionText(const QString& text);

} // namespace vl
