// The selection's shell: ants, Channels panel, dialogs and their commands.
#include "editor/ui/selection_ui.h"

#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/workspaces.h"
#include "editor/ui/channels_panel.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/main_window.h"
#include "editor/ui/marching_ants_overlay.h"
#include "editor/ui/panel_column.h"
#include "editor/ui/selection_dialogs.h"
#include "editor/ui/shell_command.h"

#include <QMouseEvent>
#include <QTimer>
#include <cmath>

namespace vl {

SelectionUi::SelectionUi(EditorController& controller)
    : QObject(&controller)
    , m_controller(controller)
    , m_state(controller.state())
{
    DocumentView* view = controller.documentView();
    m_ants = new MarchingAntsOverlay(m_state, *view, this);
    m_channels = new ChannelsPanel(m_state, *view);
    const PanelInfo* info = panelInfo(QStringLiteral("panel-channels"));
    controller.editorScreen()->panelColumn()->addPanel(QStringLiteral("panel-channels"), QStringLiteral("Channels"),
                                                       m_channels, info ? info->collapsed : true,
                                                       info ? info->hidden : false);
    // When the view stops showing a single channel, the Channels panel goes back to highlighting
    // the active channel.
    view->setChannelViewEndedHandler([this] { m_channels->showActiveChannel(); });
    // The thumbnails follow each composite one frame later, so they never
    // delay it.
    m_redrawListener = addRedrawListener(m_state, [this] {
        // singleShot(0) puts the thumbnail refresh on the event loop after the current composite
        // finishes. Because m_channels is the context object, the refresh is dropped if the panel
        // is deleted first.
        QTimer::singleShot(0, m_channels, [this] { m_channels->updateChannelThumbs(); });
    });
    // Filtering the view's events lets an armed Color Range pick take the next left click before
    // the view handles it (see eventFilter).
    view->installEventFilter(this);
}

SelectionUi::~SelectionUi()
{
    // Removes the listener added in the constructor, so the state never calls back into a
    // destroyed SelectionUi.
    removeRedrawListener(m_state, m_redrawListener);
}

void SelectionUi::registerCommands()
{
    // Each command looks up the SelectionUi of the controller it runs with. shellCommand's default
    // needsDocument is true, so all three are enabled only while a controller and a document
    // exist.
    CommandRegistry& r = CommandRegistry::instance();
    r.add(shellCommand("featherSelection", "Feather Selection…", "Select", "◍",
                       [](EditorController& c, EditorState&, const CommandArgs&) { c.selectionUi()->featherSelection(); }));
    r.add(shellCommand("refineSelectionEdge", "Select and Mask (Refine Edge)…", "Select", "◎",
                       [](EditorController& c, EditorState&, const CommandArgs&) {
                           c.selectionUi()->refineSelectionEdge();
                       }));
    r.add(shellCommand("showColorRange", "Color Range…", "Select", "🎯",
                       [](EditorController& c, EditorState&, const CommandArgs&) { c.selectionUi()->showColorRange(); }));
}

void SelectionUi::selectionChanged()
{
    m_ants->selectionChanged();
}

void SelectionUi::savedSelectionsChanged()
{
    m_channels->rebuildSavedSelections();
}

void SelectionUi::featherSelection()
{
    m_state.closeMenus();
    // Feather needs a selection. Without one the user gets a toast and no dialog is created.
    if (!m_state.selection) {
        m_state.toast(QStringLiteral("No active selection"));
        return;
    }
    // The dialog is created on first use, parented to the main window, and reused afterwards. The
    // QPointer becomes null if Qt destroys the dialog, so the next call creates a new one.
    if (!m_feather)
        m_feather = new FeatherDialog(m_state, &m_controller.window());
    m_feather->open();
}

void SelectionUi::refineSelectionEdge()
{
    m_state.closeMenus();
    if (!m_state.selection) {
        m_state.toast(QStringLiteral("Make a selection first"));
        return;
    }
    if (!m_refine)
        m_refine = new RefineEdgeDialog(m_state, &m_controller.window());
    // Refine Edge calls reset() before every open. Feather opens without it.
    m_refine->reset();
    m_refine->open();
}

void SelectionUi::showColorRange()
{
    m_state.closeMenus();
    if (!m_colorRange) {
        m_colorRange = new ColorRangeDialog(m_state, &m_controller.window());
        // The connection is made only when the dialog is created, so there is one per dialog. Any
        // close, accept or reject, disarms a pending canvas pick.
        connect(m_colorRange, &QDialog::finished, this, [this] { m_pickArmed = false; });
    }
    // The pick is armed after the dialog is shown. From then on the next left press on the view is
    // consumed by eventFilter.
    m_colorRange->present();
    m_state.toast(QStringLiteral("Click on the canvas to pick a color"));
    m_pickArmed = true;
}

bool SelectionUi::pickColorAt(QPointF docPoint)
{
    // Returns false when no pick is armed, so the caller can let the click act normally.
    if (!m_pickArmed)
        return false;
    // Disarms before reading the pixel, so each arming yields exactly one pick.
    m_pickArmed = false;
    // floor maps the point to the pixel that contains it. For example, (10.7, 3.2) becomes pixel
    // (10, 3), and -0.5 becomes -1.
    const auto px = readMainPixel(m_state, std::floor(docPoint.x()), std::floor(docPoint.y()));
    // The dialog may already be gone. The click is still consumed and the function still returns
    // true.
    if (m_colorRange)
        m_colorRange->setTarget(Rgb{px[0], px[1], px[2]});
    return true;
}

bool SelectionUi::closeDialogs()
{
    bool any = false;
    // The three QPointers are cast to one base type so a single loop covers them. Null entries,
    // meaning dialogs never created or already destroyed, are skipped.
    for (QDialog* d : {static_cast<QDialog*>(m_feather), static_cast<QDialog*>(m_refine),
                       static_cast<QDialog*>(m_colorRange)})
        if (d && d->isVisible()) {
            // reject() closes the dialog as Cancel does and emits finished, which for Color Range
            // also disarms the pick.
            d->reject();
            any = true;
        }
    return any;
}

bool SelectionUi::eventFilter(QObject* watched, QEvent* event)
{
    // Only left presses while a pick is armed are intercepted. Every other event, and other
    // buttons, go to the base filter.
    if (m_pickArmed && event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            // The filter is installed on the view, so the event position is in view coordinates
            // and is converted to document coordinates here.
            pickColorAt(m_controller.documentView()->viewToDocument(e->position()));
            return true; // the pick is the click's only effect
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vl
