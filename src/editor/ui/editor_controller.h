// The editor controller: owns the one EditorState and the tool options,
// listens to the state, and binds it to the main window's two screens, the
// document view, the tool and option bars, the History panel and the New
// Document dialog; the welcome screen's recent projects, the tab strip, the
// menu bar, the context menus, the key handler and the command palette, the
// export dialog, and the auto-save. The shell's own commands (dialogs,
// panels, the palette) join the command registry at start. Panels of later
// features follow the state through the controller's signals.
#pragma once

#include "editor/core/editor_listener.h"
#include "editor/core/recent_projects.h"
#include "editor/core/editor_state.h"
#include "editor/tools/tool_options.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <memory>

class QStackedWidget;

namespace vl {

class AutoSaver;
class BusyPanel;
class DocumentView;
class CommandMenu;
class CommandPalette;
class EditorMenuBar;
class EditorScreen;
class ExportDialog;
class KeyHandler;
class KeyValueStore;
class MainWindow;
class NewDocumentDialog;
class WelcomeScreen;
class DistributeAlignPopover;
class SelectionUi;

class EditorController : public QObject, public EditorListener {
    Q_OBJECT
public:
    // Installs the screens as the window's content, gives the state the
    // window's platform, and answers the window's unsaved-changes question.
    // The window must outlive the controller.
    // With `editorAfterFirstPaint` the editor screen, its menus, palette and
    // keys are built right after the window has painted its first frame
    // (the welcome screen), or earlier the moment anything needs them: the
    // window shows sooner.
    explicit EditorController(MainWindow& window, bool editorAfterFirstPaint = false);
    ~EditorController() override;

    EditorState& state() { return m_state; }
    // The option bar's values, which the tools read.
    ToolOptions& toolOptions() { return m_options; }
    MainWindow& window() { return m_window; }
    QStackedWidget* screens() const { return m_screens; }
    WelcomeScreen* welcomeScreen() const { return m_welcome; }
    EditorScreen* editorScreen() const { return const_cast<EditorController*>(this)->editor(); }
    // Whether the editor screen has been built yet.
    bool editorBuilt() const { return m_editor != nullptr; }
    DocumentView* documentView() const;

    // VL.newDoc: closes menus and shows the New Document dialog (one per
    // window, so it remembers the last values).
    void newDoc();
    NewDocumentDialog* newDocumentDialog();
    // An option bar button's command: a registry command with its
    // arguments ("alignLayers mode=left", "distributeAlignPopup").
    void runCommand(const QString& command);
    DistributeAlignPopover* distributeAlignPopover() const { return editorScreen() ? m_distributeAlign : nullptr; }
    // Marching ants, Channels panel and the selection dialogs.
    SelectionUi* selectionUi() const { return editorScreen() ? m_selectionUi : nullptr; }

    // The controller whose state this is (the shell's commands run through
    // it), or null for a state without a window.
    static EditorController* forState(const EditorState& state);

    // Menus, keys and the palette.
    EditorMenuBar* menuBar() const { return editorScreen() ? m_menuBar : nullptr; }
    CommandMenu* canvasMenu() const { return editorScreen() ? m_canvasMenu : nullptr; }
    // The layer row menu for row `idx` (already the active, only selected
    // layer), at `globalPos`, kept inside the window.
    CommandMenu* showLayerMenu(int idx, const QPoint& globalPos);
    CommandMenu* layerMenu() const { return editorScreen() ? m_layerMenu : nullptr; }
    CommandPalette* palette() const { return editorScreen() ? m_palette : nullptr; }
    void togglePalette();
    KeyHandler* keyHandler() const { return editorScreen() ? m_keys : nullptr; }

    // Panels and workspaces (the menus and the command palette call these).
    void togglePanel(const QString& id);
    void togglePanelVisible(const QString& panelId);
    void toggleWorkspaceMenu();
    void loadWorkspace(const QString& name);
    void saveWorkspace();
    void resetWorkspace();
    void deleteWorkspace(const QString& name);
    void pickColor(const QString& which);
    // Where workspaces persist: the default settings file, opened on first
    // write. Tests hand in a store of their own (or none).
    // The same settings store keeps the recent-projects list.
    KeyValueStore* workspaceStore();
    void setWorkspaceStore(std::unique_ptr<KeyValueStore> store);

    // Projects and files.
    // VL.showExport: closes menus and opens the export dialog (one per
    // window, so it keeps its settings).
    void showExport();
    ExportDialog* exportDialog();
    // VL.saveProject, reusing the encodings the auto-save keeps.
    void saveProject();
    // The auto-save (made on first use, with the settings store and the
    // project database).
    AutoSaver& autoSaver();
    // Background work (a large file opening): how many run, the panel that
    // shows them, and cancelling them (their results are dropped).
    int backgroundJobs() const { return m_backgroundJobs; }
    BusyPanel* busyPanel() const { return m_busy; }
    void cancelBackgroundWork();
    // An auto-save is due after a recorded step or an undo.
    void noteStepForAutoSave();
    // The project database file: ProjectDatabase::defaultPath() at start.
    QString projectDatabasePath() const { return m_dbPath; }
    // The recent list as the settings store holds it (empty without one).
    std::vector<RecentProject> recentProjects();
    // wsRenderGrid: the welcome screen's grid from the stored list.
    void refreshRecentGrid();
    // The welcome screen's entry points and card actions.
    void createProject(int width, int height, const QString& name);
    void openRecent(int index);
    void renameRecent(int index);
    void duplicateRecent(int index);
    void deleteRecent(int index);
    // The composite at thumbnail size (at most 240 px a side), drawn on the
    // interface thread for the auto-save.
    QImage thumbnailImage();

    // EditorListener
    void redrawRequested() override;
    void canvasSizeChanged() override;
    void viewTransformChanged() override;
    void layersChanged() override;
    void historyChanged() override;
    void layerEffectsChanged() override;
    void multiSelectModeChanged() override;
    void tabsChanged() override;
    void screenChanged() override;
    void closeMenus() override;
    void fitRequested() override;
    void stepRecorded() override;
    void historyRestored() override;
    void leavingDocument() override;
    void toolChanged() override;
    void cursorChanged() override;
    void guidesChanged() override;
    void rulersChanged() override;
    void statusChanged() override;
    void brushOutlineChanged() override;
    void interactionChanged(const QRectF& docArea) override;
    void colorsChanged() override;
    void selectionChanged() override;
    void savedSelectionsChanged() override;

Q_SIGNALS:
    // Hooks for the panels and menus that come later.
    void layersPanelNeedsRebuild();
    void historyPanelNeedsRebuild();
    void layerEffectsPanelNeedsRefresh();
    void tabStripNeedsRedraw();
    void menusClosing();
    void redrawScheduled();
    void historyStepRecorded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The editor screen, built first when it is not yet.
    EditorScreen* editor();
    // Builds the editor screen and everything wired to it.
    void buildEditor();
    void showCurrentScreen();
    // The settings store when it exists, without creating the file.
    KeyValueStore* existingSettingsStore();
    // Finishes the auto-saver's work and drops it (it keeps a pointer to the
    // settings store).
    void releaseAutoSaver();
    // While the welcome screen shows, saves that finish late still reach
    // the grid.
    void watchAutoSave();
    // The shell's commands in the registry (idempotent).
    static void registerShellCommands();

    MainWindow& m_window;
    EditorState m_state;
    ToolOptions m_options;
    QStackedWidget* m_screens = nullptr;
    WelcomeScreen* m_welcome = nullptr;
    EditorScreen* m_editor = nullptr;
    QPointer<NewDocumentDialog> m_newDocDialog;
    DistributeAlignPopover* m_distributeAlign = nullptr;
    SelectionUi* m_selectionUi = nullptr;
    EditorMenuBar* m_menuBar = nullptr;
    CommandMenu* m_canvasMenu = nullptr;
    CommandMenu* m_layerMenu = nullptr;
    CommandPalette* m_palette = nullptr;
    KeyHandler* m_keys = nullptr;
    int m_commandListener = 0;
    std::unique_ptr<KeyValueStore> m_workspaceStore;
    QString m_dbPath;
    QPointer<ExportDialog> m_exportDialog;
    // After the settings store: it goes first.
    std::unique_ptr<AutoSaver> m_autoSaver;
    bool m_autoSaveWanted = false; // a step waits for the saver to be made
    // Runs the state's background work (decoding a large picture); one
    // worker.
    QThreadPool m_background;
    QThreadPool m_diskWork; // files made before the interface thread opens them
    int m_backgroundJobs = 0;       // started, their completion not yet back
    int m_backgroundGeneration = 0; // moved on by a cancel
    BusyPanel* m_busy = nullptr;
    QTimer m_saveWatch;
    int m_savesSeen = 0;
    int m_idleWatchTicks = 0;
};

} // namespace vl
