// The File menu of the editor's top bar: open and place images, save and
// open projects, the exports. Its keyboard shortcuts belong to the editor
// screen, so they act only while the editor shows, and never while a text
// field has the focus.
#pragma once

#include "editor/ui/menu_button.h"

namespace vl {

class FileMenu : public MenuButton {
    Q_OBJECT
public:
    // The button and menu are made for `scope` (the editor screen), which
    // also receives the shortcut actions. The caller places the button.
    explicit FileMenu(QWidget* scope);

Q_SIGNALS:
    void openImageRequested();
    void placeImageRequested();
    void saveProjectRequested();
    void openProjectRequested();
    void exportImageRequested();
    void quickExportRequested();
    void exportLayerRequested();
};

} // namespace vl
