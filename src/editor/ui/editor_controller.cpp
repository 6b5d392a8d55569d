// Wiring between the editor state and the widgets of the shell.
#include "editor/ui/editor_controller.h"

#include "editor/core/document_lifecycle.h"
#include "editor/core/history.h"
#include "editor/core/kv_store.h"
#include "editor/core/workspaces.h"
#include "editor/tools/viewport.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/history_panel.h"
#include "editor/ui/layer_effects_panel.h"
#include "editor/ui/layers_panel.h"
#include "editor/ui/main_window.h"
#include "editor/ui/navigator_panel.h"
#include "editor/ui/new_document_dialog.h"
#include "editor/ui/panel_column.h"
#include "editor/ui/qt_platform.h"
#include "editor/ui/tool_bar.h"
#include "editor/ui/view_cursor.h"
#include "editor/ui/welcome_screen.h"
#include "editor/ui/workspace_menu.h"

#include <QFileInfo>

#include <QStackedWidget>
#include <QToolButton>

namespace vl {

EditorController::EditorController(MainWindow& window)
    : m_window(window)
{
    m_state.platform = &window.platform();
    m_state.listener = this;

    m_screens = new QStackedWidget;
    m_screens->setObjectName(QStringLiteral("screens"));
    m_welcome = new WelcomeScreen(window.config().productName, window.config().version, window.platform(), m_screens);
    m_editor = new EditorScreen(m_state, m_options, m_screens);
    m_screens->addWidget(m_welcome);
    m_screens->addWidget(m_editor);
    window.setContent(m_screens);
    showCurrentScreen();
    m_editor->showDocumentSize(m_state.docW, m_state.docH);
    m_editor->showZoom(m_state.zoom);

    connect(m_welcome, &WelcomeScreen::newProjectRequested, this, [this] { launchEditor(m_state); });
    connect(m_welcome, &WelcomeScreen::newDocumentRequested, this, &EditorController::newDoc);
    connect(m_editor, &EditorScreen::newRequested, this, &EditorController::newDoc);
    connect(m_editor, &EditorScreen::homeRequested, this, [this] { backToLanding(m_state); });
    ToolBar* tools = m_editor->toolBar();
    connect(tools, &ToolBar::toolRequested, this, [this](const QString& id) { setTool(m_state, m_options, id); });
    connect(tools, &ToolBar::undoRequested, this, [this] { undo(m_state); });
    connect(tools, &ToolBar::redoRequested, this, [this] { redo(m_state); });
    // The background removal arrives with its own feature; until then the
    // button shows but does nothing.
    tools->removeBackgroundButton()->setEnabled(false);
    // Likewise the palette pop-up of the palette extraction.
    tools->paletteButton()->setEnabled(false);
    WorkspaceMenu* workspaces = m_editor->workspaceMenu();
    connect(m_editor, &EditorScreen::workspaceMenuRequested, this, &EditorController::toggleWorkspaceMenu);
    connect(workspaces, &WorkspaceMenu::loadRequested, this, &EditorController::loadWorkspace);
    connect(workspaces, &WorkspaceMenu::saveRequested, this, &EditorController::saveWorkspace);
    connect(workspaces, &WorkspaceMenu::resetRequested, this, &EditorController::resetWorkspace);
    connect(workspaces, &WorkspaceMenu::deleteRequested, this, &EditorController::deleteWorkspace);
    // Saved workspaces from an earlier session; a missing file is not
    // created just to find it empty.
    const QString storePath = KeyValueStore::defaultPath();
    if (QFileInfo::exists(storePath)) {
        m_workspaceStore = std::make_unique<KeyValueStore>(storePath);
        loadSavedWorkspaces(m_state, *m_workspaceStore);
    }
    // Bars, cursor and status start from the initial tool.
    setTool(m_state, m_options, m_state.tool);

    window.setUnsavedChangesQuery([this] { return hasUnsavedChanges(m_state); });
}

EditorController::~EditorController()
{
    // The window outlives the controller: leave it nothing that points back
    // here.
    m_window.setUnsavedChangesQuery({});
    m_state.listener = nullptr;
    // The screens hold references to the state and the tool options, which
    // die with the controller: they go first.
    delete m_screens;
    m_screens = nullptr;
}

DocumentView* EditorController::documentView() const
{
    return m_editor->documentView();
}

void EditorController::newDoc()
{
    m_state.closeMenus();
    newDocumentDialog()->present();
}

NewDocumentDialog* EditorController::newDocumentDialog()
{
    if (!m_newDocDialog)
        m_newDocDialog = new NewDocumentDialog(m_state, &m_window);
    return m_newDocDialog;
}

void EditorController::togglePanel(const QString& id)
{
    m_editor->panelColumn()->togglePanel(id);
}

void EditorController::togglePanelVisible(const QString& panelId)
{
    m_state.closeMenus();
    m_editor->panelColumn()->togglePanelVisible(panelId);
}

void EditorController::toggleWorkspaceMenu()
{
    m_editor->workspaceMenu()->toggle(m_editor->workspaceButton());
}

void EditorController::loadWorkspace(const QString& name)
{
    vl::loadWorkspace(m_state, *m_editor, name);
}

void EditorController::saveWorkspace()
{
    vl::saveWorkspace(m_state, *m_editor, workspaceStore());
    if (m_editor->workspaceMenu()->isVisible())
        m_editor->workspaceMenu()->rebuild();
}

void EditorController::resetWorkspace()
{
    vl::resetWorkspace(m_state, *m_editor);
    if (m_editor->workspaceMenu()->isVisible())
        m_editor->workspaceMenu()->rebuild();
}

void EditorController::deleteWorkspace(const QString& name)
{
    vl::deleteWorkspace(m_state, name, workspaceStore());
    // The row's own click is still being delivered: rebuild after it.
    QMetaObject::invokeMethod(m_editor->workspaceMenu(), &WorkspaceMenu::rebuild, Qt::QueuedConnection);
}

void EditorController::pickColor(const QString& which)
{
    m_editor->pickColor(which);
}

KeyValueStore* EditorController::workspaceStore()
{
    if (!m_workspaceStore)
        m_workspaceStore = std::make_unique<KeyValueStore>(KeyValueStore::defaultPath());
    return m_workspaceStore.get();
}

void EditorController::setWorkspaceStore(std::unique_ptr<KeyValueStore> store)
{
    m_workspaceStore = std::move(store);
    if (m_workspaceStore)
        loadSavedWorkspaces(m_state, *m_workspaceStore);
}

void EditorController::showCurrentScreen()
{
    m_screens->setCurrentWidget(m_state.screen == Screen::Editor ? static_cast<QWidget*>(m_editor) : m_welcome);
}

void EditorController::redrawRequested()
{
    // Qt folds repeated update() calls into one paint per frame.
    documentView()->update();
    Q_EMIT redrawScheduled();
}

void EditorController::canvasSizeChanged()
{
    m_editor->showDocumentSize(m_state.docW, m_state.docH);
    m_editor->showRulers();
    documentView()->update();
}

void EditorController::viewTransformChanged()
{
    m_editor->showZoom(m_state.zoom);
    m_editor->navigator()->updateViewport();
    if (m_state.showRulers)
        m_editor->showRulers();
    documentView()->update();
}

void EditorController::layersChanged()
{
    m_editor->layersPanel()->rebuild();
    Q_EMIT layersPanelNeedsRebuild();
}

void EditorController::historyChanged()
{
    m_editor->historyPanel()->rebuild();
    Q_EMIT historyPanelNeedsRebuild();
}

void EditorController::layerEffectsChanged()
{
    m_editor->layerEffectsPanel()->refresh();
    Q_EMIT layerEffectsPanelNeedsRefresh();
}

void EditorController::multiSelectModeChanged()
{
    m_editor->layersPanel()->showMultiSelectMode();
}

void EditorController::tabsChanged()
{
    Q_EMIT tabStripNeedsRedraw();
}

void EditorController::screenChanged()
{
    showCurrentScreen();
    // Keys go to the document, not to whichever top-bar button is first.
    if (m_state.screen == Screen::Editor)
        documentView()->setFocus(Qt::OtherFocusReason);
}

void EditorController::closeMenus()
{
    if (m_editor)
        m_editor->workspaceMenu()->close();
    Q_EMIT menusClosing();
}

void EditorController::fitRequested()
{
    documentView()->fitToView();
}

void EditorController::stepRecorded()
{
    Q_EMIT historyStepRecorded();
}

void EditorController::toolChanged()
{
    m_editor->showActiveTool();
    documentView()->update();
}

void EditorController::cursorChanged()
{
    documentView()->setCursor(cursorForName(m_state.cursor));
}

void EditorController::guidesChanged()
{
    documentView()->update();
}

void EditorController::rulersChanged()
{
    m_editor->showRulers();
}

void EditorController::statusChanged()
{
    m_editor->showStatus();
}

void EditorController::brushOutlineChanged()
{
    documentView()->update();
}

void EditorController::colorsChanged()
{
    m_editor->showColors();
}

} // namespace vl
