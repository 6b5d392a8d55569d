// The Layer menu of the top bar and the Layers panel's row context menu:
// the layer stack's operations, with their labels and shortcuts.
#pragma once

#include "editor/ui/menu_button.h"

#include <QPoint>

class QMenu;

namespace vl {

struct EditorState;

class LayerMenu : public MenuButton {
    Q_OBJECT
public:
    LayerMenu(EditorState& state, QWidget* scope);

    // The row menu for layer `idx` (already the active and only selected
    // layer), at `globalPos`; it stays inside the window. Returns the menu
    // (open until a choice or an outside click) for tests.
    QMenu* showRowMenu(int idx, const QPoint& globalPos);

Q_SIGNALS:
    void placeImageRequested();
    void exportLayerRequested(int idx);

private:
    EditorState& m_state;
    QMenu* m_rowMenu = nullptr;
};

} // namespace vl
