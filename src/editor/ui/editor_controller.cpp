// Wiring between the editor state and the widgets of the shell.
#include "editor/ui/editor_controller.h"

#include "editor/core/autosave.h"
#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/history.h"
#include "editor/core/layer_arrange.h"
#include "editor/core/kv_store.h"
#include "editor/core/project_db.h"
#include "editor/core/workspaces.h"
#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/io/project_file.h"
#include "editor/io/raster_export.h"
#include "editor/io/raster_import.h"
#include "editor/tools/tool_table.h"
#include "editor/tools/viewport.h"
#include "editor/ui/busy_panel.h"
#include "editor/ui/checkerboard.h"
#include "editor/ui/command_menu.h"
#include "editor/ui/command_palette.h"
#include "editor/ui/distribute_align_popover.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/export_dialog.h"
#include "editor/ui/history_panel.h"
#include "editor/ui/key_handler.h"
#include "editor/ui/layer_effects_panel.h"
#include "editor/ui/layers_panel.h"
#include "editor/ui/main_window.h"
#include "editor/ui/option_bar.h"
#include "editor/ui/navigator_panel.h"
#include "editor/ui/new_document_dialog.h"
#include "editor/ui/panel_column.h"
#include "editor/ui/qt_platform.h"
#include "editor/ui/selection_ui.h"
#include "editor/ui/tone_ui.h"
#include "editor/ui/tab_strip.h"
#include "editor/ui/text_editor_widget.h"
#include "editor/ui/tool_bar.h"
#include "editor/ui/view_cursor.h"
#include "editor/ui/welcome_screen.h"
#include "editor/ui/wheel_guard.h"
#include "editor/ui/workspace_menu.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <map>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace vl {

namespace {

// How long the welcome screen keeps looking for a late auto-save once none
// is scheduled: the worker may still be writing a large document.
constexpr int kSaveWatchIntervalMs = 250;
constexpr int kSaveWatchIdleTicks = 40;
// How long after the first recorded step the auto-saver is made.
constexpr int kAutoSaverStartDelayMs = 100;

std::map<const EditorState*, EditorController*>& controllers()
{
    static std::map<const EditorState*, EditorController*> map;
    return map;
}

} // namespace

EditorController::EditorController(MainWindow& window, bool editorAfterFirstPaint)
    : m_window(window)
    , m_dbPath(ProjectDatabase::defaultPath())
{
    m_state.platform = &window.platform();
    m_state.listener = this;
    m_background.setMaxThreadCount(1);
    m_diskWork.setMaxThreadCount(1);
    m_state.backgroundRunner = [this](const QString& what, std::function<EditorState::BackgroundCompletion()> work) {
        ++m_backgroundJobs;
        if (m_busy)
            m_busy->showWork(what);
        m_background.start([this, work = std::move(work), generation = m_backgroundGeneration] {
            runAsBackgroundThread(false); // the user waits for this one
            EditorState::BackgroundCompletion done = work();
            // Dropped when the controller is gone by then, or when the
            // user cancelled meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, done = std::move(done), generation] {
                    if (--m_backgroundJobs == 0 && m_busy)
                        m_busy->hide();
                    if (generation == m_backgroundGeneration)
                        done(m_state);
                },
                Qt::QueuedConnection);
        });
    };
    m_state.toolOptions = &m_options;
    controllers()[&m_state] = this;
    registerShellCommands();

    WheelGuard::install();
    m_screens = new QStackedWidget;
    m_screens->setObjectName(QStringLiteral("screens"));
    m_welcome = new WelcomeScreen(window.config().productName, window.config().version, window.platform(), m_screens);
    m_screens->addWidget(m_welcome);
    m_commandListener = m_options.addCommandListener([this](const QString& command) { runCommand(command); });
    window.setContent(m_screens);
    m_busy = new BusyPanel(m_screens);
    connect(m_busy, &BusyPanel::cancelRequested, this, &EditorController::cancelBackgroundWork);
    connect(m_welcome, &WelcomeScreen::createProjectRequested, this, &EditorController::createProject);
    connect(m_welcome, &WelcomeScreen::newDocumentRequested, this, &EditorController::newDoc);
    connect(m_welcome, &WelcomeScreen::openImageRequested, this, [this] { openFile(m_state); });
    connect(m_welcome, &WelcomeScreen::imageDropped, this,
            [this](const ChosenFile& file) { openImageOnWelcome(m_state, file); });
    connect(m_welcome, &WelcomeScreen::openRecentRequested, this, &EditorController::openRecent);
    connect(m_welcome, &WelcomeScreen::renameRecentRequested, this, &EditorController::renameRecent);
    connect(m_welcome, &WelcomeScreen::duplicateRecentRequested, this, &EditorController::duplicateRecent);
    connect(m_welcome, &WelcomeScreen::deleteRecentRequested, this, &EditorController::deleteRecent);
    m_saveWatch.setInterval(kSaveWatchIntervalMs);
    connect(&m_saveWatch, &QTimer::timeout, this, [this] {
        if (m_state.screen != Screen::Welcome || !m_autoSaver) {
            m_saveWatch.stop();
            return;
        }
        const int written = m_autoSaver->savesWritten();
        if (written != m_savesSeen) {
            m_savesSeen = written;
            // The worker posts a save's recent-list entry before counting it.
            QCoreApplication::sendPostedEvents(m_autoSaver.get(), QEvent::MetaCall);
            refreshRecentGrid();
            m_idleWatchTicks = 0;
        } else if (!m_autoSaver->isScheduled() && ++m_idleWatchTicks > kSaveWatchIdleTicks) {
            m_saveWatch.stop();
        }
    });
    // Saved workspaces from an earlier session; a missing file is not
    // created just to find it empty.
    const QString storePath = KeyValueStore::defaultPath();
    if (QFileInfo::exists(storePath)) {
        m_workspaceStore = std::make_unique<KeyValueStore>(storePath);
        loadSavedWorkspaces(m_state, *m_workspaceStore);
    }
    refreshRecentGrid();
    window.setUnsavedChangesQuery([this] { return hasUnsavedChanges(m_state); });
    if (editorAfterFirstPaint)
        window.installEventFilter(this);
    else
        buildEditor();
    showCurrentScreen();
}

bool EditorController::eventFilter(QObject* watched, QEvent* event)
{
    // The first frame is on screen: the editor is built next, before any
    // input the user gives it.
    if (watched == &m_window && event->type() == QEvent::Paint) {
        m_window.removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { editor(); });
    }
    return QObject::eventFilter(watched, event);
}

EditorScreen* EditorController::editor()
{
    if (!m_editor)
        buildEditor();
    return m_editor;
}

void EditorController::buildEditor()
{
    if (m_editor)
        return;
    m_window.removeEventFilter(this);
    m_editor = new EditorScreen(m_state, m_options, m_screens);
    m_screens->addWidget(m_editor);
    m_distributeAlign = new DistributeAlignPopover(m_state, m_editor);
    m_selectionUi = new SelectionUi(*this);
    new ToneUi(*this);
    new TextUi(*this);
    m_editor->showDocumentSize(m_state.docW, m_state.docH);
    m_editor->showZoom(m_state.zoom);

    connect(m_editor, &EditorScreen::newRequested, this, &EditorController::newDoc);
    connect(m_editor, &EditorScreen::homeRequested, this, [this] { backToLanding(m_state); });
    ToolBar* tools = m_editor->toolBar();
    connect(tools, &ToolBar::toolRequested, this, [this](const QString& id) { setTool(m_state, m_options, id); });
    connect(tools, &ToolBar::undoRequested, this, [this] { CommandRegistry::instance().run(m_state, QStringLiteral("undo")); });
    connect(tools, &ToolBar::redoRequested, this, [this] { CommandRegistry::instance().run(m_state, QStringLiteral("redo")); });
    WorkspaceMenu* workspaces = m_editor->workspaceMenu();
    connect(m_editor, &EditorScreen::workspaceMenuRequested, this, &EditorController::toggleWorkspaceMenu);
    connect(workspaces, &WorkspaceMenu::loadRequested, this, &EditorController::loadWorkspace);
    connect(workspaces, &WorkspaceMenu::saveRequested, this, &EditorController::saveWorkspace);
    connect(workspaces, &WorkspaceMenu::resetRequested, this, &EditorController::resetWorkspace);
    connect(workspaces, &WorkspaceMenu::deleteRequested, this, &EditorController::deleteWorkspace);

    // The menu bar follows the brand.
    QHBoxLayout* topBar = m_editor->topBarLayout();
    m_menuBar = new EditorMenuBar(m_state, m_editor);
    topBar->insertWidget(std::max(0, topBar->indexOf(m_editor->homeButton())), m_menuBar);

    // The context menus of the document view and of a layer row.
    m_canvasMenu = new CommandMenu(m_state, canvasContextMenu(), &m_window);
    m_canvasMenu->setObjectName(QStringLiteral("canvas-context-menu"));
    documentView()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(documentView(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_canvasMenu->popup(documentView()->mapToGlobal(at)); });
    m_layerMenu = new CommandMenu(m_state, layerContextMenu(), &m_window);
    m_layerMenu->setObjectName(QStringLiteral("layer-context-menu"));
    connect(m_editor->layersPanel(), &LayersPanel::contextMenuRequested, this, &EditorController::showLayerMenu);
    connect(m_editor->layersPanel(), &LayersPanel::exportLayerRequested, this,
            [this] { CommandRegistry::instance().run(m_state, QStringLiteral("exportLayer")); });

    m_palette = new CommandPalette(
        m_state,
        [this] {
            std::vector<PaletteEntry> tools;
            for (const ToolInfo& info : toolTable())
                if (QToolButton* b = m_editor->toolBar()->toolButton(info.id); b && !b->isHidden())
                    tools.push_back(toolEntry(info.id, b->toolTip()));
            return tools;
        },
        [this] { return workspaceStore(); }, &m_window);
    m_keys = new KeyHandler(*this);
    // The bracket keys size the painting tools now.
    m_editor->setKeyHintShown(KeyHint::BrushSize, true);
    // Bars, cursor and status start from the initial tool.
    setTool(m_state, m_options, m_state.tool);
}

EditorController::~EditorController()
{
    // The window outlives the controller: leave it nothing that points back
    // here.
    m_window.setUnsavedChangesQuery({});
    m_options.removeCommandListener(m_commandListener);
    controllers().erase(&m_state);
    delete m_keys;
    m_keys = nullptr;
    // Quitting leaves the document: a save still waiting for its delay is
    // written now, with the rest, before the window goes (once the settings
    // store a worker may be creating is there).
    m_diskWork.waitForDone();
    if (m_autoSaver || m_autoSaveWanted)
        autoSaver().flush();
    m_state.backgroundRunner = nullptr;
    m_background.waitForDone();
    m_state.listener = nullptr;
    m_state.toolOptions = nullptr;
    releaseAutoSaver();
    // The screens hold references to the state and the tool options, which
    // die with the controller: they go first.
    // The selection's shell paints on the view and fills a panel.
    delete m_selectionUi;
    m_selectionUi = nullptr;
    delete m_screens;
    m_screens = nullptr;
}

DocumentView* EditorController::documentView() const
{
    return editorScreen()->documentView();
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
    editor()->panelColumn()->togglePanel(id);
}

void EditorController::togglePanelVisible(const QString& panelId)
{
    m_state.closeMenus();
    editor()->panelColumn()->togglePanelVisible(panelId);
}

void EditorController::toggleWorkspaceMenu()
{
    editor()->workspaceMenu()->toggle(editor()->workspaceButton());
}

void EditorController::loadWorkspace(const QString& name)
{
    vl::loadWorkspace(m_state, *editor(), name);
}

void EditorController::saveWorkspace()
{
    vl::saveWorkspace(m_state, *editor(), workspaceStore());
    if (editor()->workspaceMenu()->isVisible())
        editor()->workspaceMenu()->rebuild();
}

void EditorController::resetWorkspace()
{
    vl::resetWorkspace(m_state, *editor());
    if (editor()->workspaceMenu()->isVisible())
        editor()->workspaceMenu()->rebuild();
}

void EditorController::deleteWorkspace(const QString& name)
{
    vl::deleteWorkspace(m_state, name, workspaceStore());
    // The row's own click is still being delivered: rebuild after it.
    QMetaObject::invokeMethod(editor()->workspaceMenu(), &WorkspaceMenu::rebuild, Qt::QueuedConnection);
}

void EditorController::pickColor(const QString& which)
{
    editor()->pickColor(which);
}

KeyValueStore* EditorController::workspaceStore()
{
    if (!m_workspaceStore)
        m_workspaceStore = std::make_unique<KeyValueStore>(KeyValueStore::defaultPath());
    return m_workspaceStore.get();
}

void EditorController::setWorkspaceStore(std::unique_ptr<KeyValueStore> store)
{
    releaseAutoSaver();
    m_workspaceStore = std::move(store);
    if (m_workspaceStore)
        loadSavedWorkspaces(m_state, *m_workspaceStore);
    refreshRecentGrid();
}

KeyValueStore* EditorController::existingSettingsStore()
{
    if (!m_workspaceStore && QFileInfo::exists(KeyValueStore::defaultPath()))
        m_workspaceStore = std::make_unique<KeyValueStore>(KeyValueStore::defaultPath());
    return m_workspaceStore.get();
}

void EditorController::showExport()
{
    m_state.closeMenus();
    exportDialog()->present();
}

ExportDialog* EditorController::exportDialog()
{
    if (!m_exportDialog)
        m_exportDialog = new ExportDialog(m_state, &m_window);
    return m_exportDialog;
}

void EditorController::saveProject()
{
    vl::saveProject(m_state, &autoSaver().cache());
}

AutoSaver& EditorController::autoSaver()
{
    if (!m_autoSaver) {
        m_autoSaver = std::make_unique<AutoSaver>(m_state, workspaceStore(), m_dbPath);
        m_autoSaver->setThumbnailSource([this] { return thumbnailImage(); });
        m_savesSeen = 0;
        if (std::exchange(m_autoSaveWanted, false))
            m_autoSaver->stepRecorded();
    }
    return *m_autoSaver;
}

void EditorController::cancelBackgroundWork()
{
    // What is running finishes on its worker; its result is dropped.
    ++m_backgroundGeneration;
    m_busy->hide();
    m_state.toast(QStringLiteral("Cancelled"));
}

void EditorController::releaseAutoSaver()
{
    m_saveWatch.stop();
    m_autoSaveWanted = false;
    if (!m_autoSaver)
        return;
    m_autoSaver->waitForIdle();
    m_autoSaver.reset();
}

void EditorController::watchAutoSave()
{
    if (!m_autoSaver)
        return;
    m_idleWatchTicks = 0;
    m_saveWatch.start();
}

namespace {
constexpr qint64 kThumbnailHereMaxPixels = qint64(16) << 20;
} // namespace

QImage EditorController::thumbnailImage()
{
    if (m_state.docW <= 0 || m_state.docH <= 0 || m_state.layers.empty())
        return {};
    // A large document's card is drawn by the saver's worker from the
    // copied layers: the levels it shrinks would hold up the interface.
    if (qint64(m_state.docW) * m_state.docH > kThumbnailHereMaxPixels)
        return {};
    constexpr double kSide = 240;
    const double s = std::min({kSide / m_state.docW, kSide / m_state.docH, 1.0});
    QImage target(std::max(1, int(std::lround(m_state.docW * s))), std::max(1, int(std::lround(m_state.docH * s))),
                  QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    Context2D ctx(target);
    ctx.setImageSmoothingEnabled(true);
    ctx.setImageSmoothingQuality(QStringLiteral("high"));
    ctx.scale(s, s);
    drawLayers(m_state, ctx, false, s);
    // The card's JPEG has no alpha: transparency shows as the checkerboard.
    return onTransparencyChecker(target);
}

std::vector<RecentProject> EditorController::recentProjects()
{
    KeyValueStore* store = existingSettingsStore();
    return store ? getRecent(*store) : std::vector<RecentProject>{};
}

void EditorController::refreshRecentGrid()
{
    m_welcome->showRecent(recentProjects());
}

void EditorController::createProject(int width, int height, const QString& name)
{
    // The card comes with the first stored record, never before it: the new
    // project is saved at once, and the save adds it to the recent list.
    if (!vl::createProject(m_state, nullptr, width, height, name))
        return;
    autoSaver().saveNow();
    refreshRecentGrid();
    // The dialog that asked closes after this and hands focus back to the
    // welcome screen's button (or, with no window manager, to nothing); the
    // document's keys should work at once.
    QTimer::singleShot(0, documentView(), [view = documentView()] {
        view->window()->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
    });
}

void EditorController::openRecent(int index)
{
    if (KeyValueStore* store = existingSettingsStore())
        openRecentProject(m_state, *store, index, m_dbPath);
}

void EditorController::renameRecent(int index)
{
    KeyValueStore* store = existingSettingsStore();
    const std::vector<RecentProject> list = recentProjects();
    if (!store || index < 0 || index >= int(list.size()) || !m_state.platform)
        return;
    const std::optional<QString> answer =
        m_state.platform->prompt(QStringLiteral("Rename project:"), list[size_t(index)].name);
    if (answer && vl::renameRecent(*store, index, *answer))
        refreshRecentGrid();
}

void EditorController::duplicateRecent(int index)
{
    if (KeyValueStore* store = existingSettingsStore()) {
        vl::duplicateRecent(*store, index, m_dbPath);
        refreshRecentGrid();
    }
}

void EditorController::deleteRecent(int index)
{
    KeyValueStore* store = existingSettingsStore();
    const std::vector<RecentProject> list = recentProjects();
    if (!store || index < 0 || index >= int(list.size()) || !m_state.platform)
        return;
    if (!m_state.platform->confirm(QStringLiteral("Delete \"%1\"?").arg(list[size_t(index)].name)))
        return;
    vl::deleteRecent(*store, index, m_dbPath);
    // The rebuilt grid has no card selected.
    refreshRecentGrid();
}

void EditorController::showCurrentScreen()
{
    m_screens->setCurrentWidget(m_state.screen == Screen::Editor ? static_cast<QWidget*>(editor()) : m_welcome);
}

void EditorController::redrawRequested()
{
    // Qt folds repeated update() calls into one paint per frame.
    documentView()->requestComposite();
    Q_EMIT redrawScheduled();
}

void EditorController::canvasSizeChanged()
{
    editor()->showDocumentSize(m_state.docW, m_state.docH);
    editor()->showRulers();
    documentView()->update();
}

void EditorController::viewTransformChanged()
{
    editor()->showZoom(m_state.zoom);
    editor()->navigator()->updateViewport();
    if (m_state.showRulers)
        editor()->showRulers();
    documentView()->update();
}

void EditorController::layersChanged()
{
    editor()->layersPanel()->rebuild();
    Q_EMIT layersPanelNeedsRebuild();
}

void EditorController::historyChanged()
{
    editor()->historyPanel()->rebuild();
    Q_EMIT historyPanelNeedsRebuild();
}

void EditorController::layerEffectsChanged()
{
    editor()->layerEffectsPanel()->refresh();
    Q_EMIT layerEffectsPanelNeedsRefresh();
}

void EditorController::runCommand(const QString& command)
{
    QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const CommandRegistry& registry = CommandRegistry::instance();
    const Command* c = registry.find(words.takeFirst());
    if (!c)
        return;
    if (const std::optional<CommandArgs> args = CommandRegistry::parseArgs(*c, words, nullptr))
        registry.run(m_state, c->id, *args);
}

EditorController* EditorController::forState(const EditorState& state)
{
    const auto it = controllers().find(&state);
    return it == controllers().end() ? nullptr : it->second;
}

CommandMenu* EditorController::showLayerMenu(int idx, const QPoint& globalPos)
{
    m_state.closeMenus();
    editor();
    m_layerMenu->setArgs(QStringLiteral("exportLayer"), {{QStringLiteral("index"), idx}});
    m_layerMenu->popupInside(globalPos, &m_window);
    return m_layerMenu;
}

void EditorController::togglePalette()
{
    editor();
    m_palette->toggle();
}

void EditorController::multiSelectModeChanged()
{
    editor()->layersPanel()->showMultiSelectMode();
}

void EditorController::tabsChanged()
{
    editor()->tabStrip()->rebuild();
    Q_EMIT tabStripNeedsRedraw();
}

void EditorController::screenChanged()
{
    showCurrentScreen();
    // Keys go to the document, not to whichever top-bar button is first.
    if (m_state.screen == Screen::Editor) {
        documentView()->setFocus(Qt::OtherFocusReason);
    } else {
        refreshRecentGrid();
        watchAutoSave();
    }
}

void EditorController::closeMenus()
{
    if (m_editor)
        m_editor->workspaceMenu()->close();
    if (m_menuBar)
        m_menuBar->closeMenus();
    for (QMenu* m : {static_cast<QMenu*>(m_canvasMenu), static_cast<QMenu*>(m_layerMenu)})
        if (m && m->isVisible())
            m->hide();
    Q_EMIT menusClosing();
}

void EditorController::fitRequested()
{
    documentView()->fitToView();
}

void EditorController::leavingDocument()
{
    if (m_autoSaver || m_autoSaveWanted)
        autoSaver().flush();
}

void EditorController::noteStepForAutoSave()
{
    if (m_autoSaver) {
        m_autoSaver->stepRecorded();
        return;
    }
    // The saver (its thread, and the recent-projects store a first run
    // creates on disk) is made a moment after the first step that needs it,
    // not inside it: a large picture just opened paints its first frame
    // without waiting for the disk. Anything that needs it sooner (leaving
    // the document, quitting) makes it then, and the save is still due.
    if (std::exchange(m_autoSaveWanted, true))
        return;
    auto start = [this] {
        if (m_autoSaveWanted)
            autoSaver();
    };
    if (m_workspaceStore) {
        QTimer::singleShot(kAutoSaverStartDelayMs, this, start);
        return;
    }
    // A first run creates the store's file, which waits for the disk: that
    // is done on a worker, and the store opened here afterwards is only read.
    m_diskWork.start([this, path = KeyValueStore::defaultPath(), start] {
        { KeyValueStore created(path); }
        QMetaObject::invokeMethod(this, start, Qt::QueuedConnection);
    });
}

void EditorController::stepRecorded()
{
    noteStepForAutoSave();
    Q_EMIT historyStepRecorded();
}

void EditorController::historyRestored()
{
    noteStepForAutoSave();
}

void EditorController::toolChanged()
{
    editor()->showActiveTool();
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
    editor()->showRulers();
}

void EditorController::statusChanged()
{
    editor()->showStatus();
}

void EditorController::brushOutlineChanged()
{
    documentView()->update();
}

void EditorController::interactionChanged(const QRectF& docArea)
{
    documentView()->updateInteraction(docArea);
}

void EditorController::colorsChanged()
{
    editor()->showColors();
}

void EditorController::selectionChanged()
{
    if (m_selectionUi)
        m_selectionUi->selectionChanged();
}

void EditorController::savedSelectionsChanged()
{
    if (m_selectionUi)
        m_selectionUi->savedSelectionsChanged();
}

} // namespace vl
