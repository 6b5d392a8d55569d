// The Layer menu's items and the row context menu.
#include "editor/ui/layer_menu.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/layer_masks.h"
#include "editor/core/layer_merge.h"
#include "editor/core/layer_ops.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

namespace vl {

// Items are added in menu order.
LayerMenu::LayerMenu(EditorState& state, QWidget* scope)
    : MenuButton(scope, QStringLiteral("Layer"), QStringLiteral("layer"))
    , m_state(state)
{
    // The lambdas reach the state through `s`, which is bound to the same EditorState as m_state.
    EditorState& s = m_state;
    addItem(QStringLiteral("New Layer"), QStringLiteral("Ctrl+Shift+N"), [&s] { addLayer(s); });
    addItem(QStringLiteral("New Group"), {}, [&s] { addLayerGroup(s); });
    addItem(QStringLiteral("Import Image as Layer\u2026"), {}, [this] { Q_EMIT placeImageRequested(); });
    addItem(QStringLiteral("Duplicate Layer"), QStringLiteral("Ctrl+J"), [&s] { duplicateLayer(s); });
    addItem(QStringLiteral("Delete Layer"), {}, [&s] { deleteLayer(s); });
    // -1 here, where the row menu passes its row's index instead.
    addItem(QStringLiteral("Export Layer as PNG\u2026"), {}, [this] { Q_EMIT exportLayerRequested(-1); });
    addItem(QStringLiteral("Add Layer Mask"), {}, [&s] { addLayerMask(s); }, true);
    addItem(QStringLiteral("Delete Layer Mask"), {}, [&s] { deleteLayerMask(s); });
    addItem(QStringLiteral("Toggle Mask Edit"), {}, [&s] { toggleMaskEdit(s); });
    addItem(QStringLiteral("Create/Release Clipping Mask"), {}, [&s] { toggleClippingMask(s); }, true);
    addItem(QStringLiteral("Rename Layer\u2026"), {}, [&s] { renameActiveLayer(s); }, true);
    addItem(QStringLiteral("Lock / Unlock Layer"), {}, [&s] { toggleLayerLock(s); });
    addItem(QStringLiteral("Reset Layer Position"), {}, [&s] { resetLayerPosition(s); });
    // No selection model yet: the operation answers "No selection".
    addItem(QStringLiteral("Copy Merged"), {}, [&s] { copyMerged(s, std::nullopt); });
    addItem(QStringLiteral("Merge Down"), QStringLiteral("Ctrl+E"), [&s] { mergeDown(s); }, true);
    addItem(QStringLiteral("Flatten Image"), {}, [&s] { flattenImage(s); });
}

// Deletes the previous row menu first, so at most one exists.
QMenu* LayerMenu::showRowMenu(int idx, const QPoint& globalPos)
{
    delete m_rowMenu;
    // Parented to the top window, which is also the area it is kept inside.
    m_rowMenu = new QMenu(button()->window());
    m_rowMenu->setObjectName(QStringLiteral("layer-context-menu"));
    // Uses the same look as the menu bar's menus.
    m_rowMenu->setStyleSheet(MenuButton::styleSheet());
    EditorState& s = m_state;
    m_rowMenu->addAction(QStringLiteral("\u2B07 Export Layer as PNG"), this, [this, idx] { Q_EMIT exportLayerRequested(idx); });
    m_rowMenu->addAction(QStringLiteral("\u29C9 Duplicate Layer"), this, [&s] { duplicateLayer(s); });
    m_rowMenu->addAction(QStringLiteral("\u270E Rename Layer"), this, [&s] { renameActiveLayer(s); });
    m_rowMenu->addSeparator();
    m_rowMenu->addAction(QStringLiteral("\u25D0 Add Mask"), this, [&s] { addLayerMask(s); });
    m_rowMenu->addAction(QStringLiteral("\u2282 Clipping Mask"), this, [&s] { toggleClippingMask(s); });
    m_rowMenu->addSeparator();
    m_rowMenu->addAction(QStringLiteral("\u229F Merge Down"), this, [&s] { mergeDown(s); });
    m_rowMenu->addAction(QStringLiteral("\u229F Flatten Image"), this, [&s] { flattenImage(s); });
    m_rowMenu->addSeparator();
    QAction* del = m_rowMenu->addAction(QStringLiteral("\U0001F5D1 Delete Layer"), this, [&s] { deleteLayer(s); });
    del->setObjectName(QStringLiteral("layer-delete"));
    // Placed at the pointer, kept 8 units inside the window.
    const QWidget* win = button()->window();
    const QSize size = m_rowMenu->sizeHint();
    // The window's rectangle in global coordinates, shrunk by 8 on every side.
    const QRect area = QRect(win->mapToGlobal(QPoint(0, 0)), win->size()).adjusted(8, 8, -8, -8);
    QPoint at = globalPos;
    // Clamps the top-left corner so the whole menu fits. With a window at x 100 and 800 wide, the
    // area runs from 108 to 891; a 200-wide menu clicked at x 850 opens at min(850, 691) = 691. A
    // menu wider than the area starts at its left edge.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - size.height())));
    m_rowMenu->popup(at);
    // The menu is still open when this returns.
    return m_rowMenu;
}

} // namespace vl
