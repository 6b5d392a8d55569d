// The File menu of the editor's top bar: open and place images, save and
// open projects, the exports. Its keyboard shortcuts belong to the editor
// screen, so they act only while the editor shows, and never while a text
// field has the focus.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace vl {

class FileMenu : public QObject {
    Q_OBJECT
public:
    // The button and menu are made for `scope` (the editor screen), which
    // also receives the shortcut actions. The caller places the button.
    explicit FileMenu(QWidget* scope);

    QToolButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    // The menu item with this label (without its shortcut), or null.
    QAction* item(const QString& label) const;
    // The editor screen's shortcut action of that item, or null.
    QAction* shortcutAction(const QString& label) const;

Q_SIGNALS:
    void openImageRequested();
    void placeImageRequested();
    void saveProjectRequested();
    void openProjectRequested();
    void exportImageRequested();
    void quickExportRequested();
    void exportLayerRequested();

private:
    QToolButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
    std::vector<QAction*> m_items;
    std::vector<QAction*> m_shortcuts;
};

} // namespace vl
