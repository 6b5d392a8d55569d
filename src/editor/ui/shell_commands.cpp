// The shell's commands: the ones that open its dialogs, menus, panels and
// the palette. They join the one registry when the first controller starts
// and run through the controller of the state they are given.
#include "editor/core/command_registry.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/layer_ops.h"
#include "editor/core/workspaces.h"
#include "editor/ui/distribute_align_popover.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/image_size_dialogs.h"
#include "editor/ui/filter_dialog.h"
#include "editor/ui/option_bar.h"
#include "editor/ui/perspective_dialog.h"
#include "editor/ui/selection_ui.h"
#include "editor/ui/shell_command.h"
#include "editor/ui/tone_ui.h"

namespace vl {

namespace {

// A document counts as open when the state holds at least one layer.
bool hasDocument(const EditorState& s)
{
    return !s.layers.empty();
}

} // namespace

// Wraps makeCommand for commands that need the GUI. enabled and run both look up the controller
// from the state each time, so nothing is bound to one controller.
Command shellCommand(const char* id, const char* label, const char* category, const char* icon, ShellRun run,
                     bool needsDocument, const char* shortcut)
{
    Command c = makeCommand(id, label, category, icon, shortcut);
    // Marking the command non-headless keeps it out of the headless command line.
    c.headless = false;
    c.enabled = [needsDocument](const EditorState& s) {
        // Evaluated against the state each time. Example: with needsDocument true and no layers,
        // this gives false even though a controller exists.
        return EditorController::forState(s) && (!needsDocument || hasDocument(s));
    };
    // run is moved into the closure. If no controller exists for the state when the command runs,
    // it does nothing.
    c.run = [run = std::move(run)](EditorState& s, const CommandArgs& a) {
        if (EditorController* controller = EditorController::forState(s))
            run(*controller, s, a);
    };
    return c;
}

namespace {

// The panels the Show items can toggle: the column's panels.
QStringList togglablePanels()
{
    QStringList ids;
    // The choices are the ids of every entry in panelTable, in table order.
    for (const PanelInfo& info : panelTable())
        ids << info.id;
    return ids;
}

} // namespace

void EditorController::registerShellCommands()
{
    CommandRegistry& r = CommandRegistry::instance();
    r.add(shellCommand("newDoc", "New", "File", "📄", [](EditorController& c, EditorState&, const CommandArgs&) {
        c.newDoc();
    }, false, "Ctrl+N"));
    r.add(shellCommand("showExport", "Export Image…", "File", "⬇", [](EditorController& c, EditorState&, const CommandArgs&) {
        c.showExport();
    }, true, "Ctrl+Shift+S"));
    r.add(shellCommand("backToLanding", "Back to Home", "File", "🏠", [](EditorController&, EditorState& s, const CommandArgs&) {
        backToLanding(s);
    }, false));
    r.add(shellCommand("toggleWorkspaceMenu", "Workspace Presets…", "View", "🗂",
                       [](EditorController& c, EditorState&, const CommandArgs&) { c.toggleWorkspaceMenu(); }, false));
    // The panel id is read from the "panel" argument. This passes false for needsDocument, so
    // panels can be toggled with no document open.
    Command panel = shellCommand("togglePanelVisible", "Show Panel", "View", "👁",
                                 [](EditorController& c, EditorState&, const CommandArgs& a) {
                                     c.togglePanelVisible(a.at(QStringLiteral("panel")).toString());
                                 }, false);
    // Declaring "panel" as a Choice over the column's panel ids tells callers which values are
    // valid.
    CommandParam which;
    which.name = QStringLiteral("panel");
    which.type = CommandParam::Type::Choice;
    which.choices = togglablePanels();
    panel.params.push_back(which);
    r.add(panel);
    r.add(shellCommand("_renameActiveLayer", "Rename Layer", "Layer", "✎",
                       [](EditorController&, EditorState& s, const CommandArgs&) { renameActiveLayer(s); }));
    r.add(shellCommand("openPalette", "Command Palette", "View", "⌘",
                       [](EditorController& c, EditorState&, const CommandArgs&) { c.togglePalette(); }, false,
                       "Ctrl+K"));
    r.add(shellCommand("distributeAlignPopup", "Distribute & Align…", "Layer", "⊞",
                       [](EditorController& c, EditorState&, const CommandArgs&) {
                           // The popover is anchored to the option bar's child widget whose object
                           // name is "opt-distribute-align".
                           QWidget* anchor = c.editorScreen()->optionBar()->findChild<QWidget*>(
                               QStringLiteral("opt-distribute-align"));
                           c.distributeAlignPopover()->toggle(anchor);
                       }));
    // The feature areas register their own shell commands after the general ones above.
    SelectionUi::registerCommands();
    ToneUi::registerCommands();
    registerImageSizeCommands();
    FilterDialog::registerCommands();
    PerspectiveDialog::registerCommands();
}

} // namespace vl
