// The editor window's key handler; see key_handler.h.
#include "editor/ui/key_handler.h"

#include "editor/core/editor_state.h"
#include "editor/tools/tool.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/tool_registry.h"
#include "editor/tools/tool_table.h"
#include "editor/tools/viewport.h"
#include "editor/ui/command_menu.h"
#include "editor/ui/command_palette.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/main_window.h"
#include "editor/ui/selection_ui.h"
#include "editor/ui/tool_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <cmath>

namespace vl {

namespace {

constexpr int kMaxBracketSize = 1000;

bool runCommand(EditorState& state, const KeyCommand& c)
{
    const Command* command = CommandRegistry::instance().find(c.id);
    if (!command || !command->run)
        return false;
    // A refusal (nothing to undo, no layer below) is no error from a key.
    CommandRegistry::instance().run(state, c.id, c.args);
    return true;
}

} // namespace

std::optional<KeyCommand> ctrlKeyCommand(int key, bool shift)
{
    struct Row {
        int key;
        const char* plain;
        const char* shifted; // null: as plain
    };
    static const Row rows[] = {
        {Qt::Key_Z, "undo", "redo"},           {Qt::Key_Y, "redo", nullptr},
        {Qt::Key_C, "ctxCopy", nullptr},       {Qt::Key_X, "ctxCut", nullptr},
        {Qt::Key_V, "ctxPaste", nullptr},      {Qt::Key_S, "saveProject", "showExport"},
        {Qt::Key_E, "mergeDown", "quickExport"}, {Qt::Key_O, "openFile", "placeImage"},
        {Qt::Key_N, "newDoc", "addLayer"},     {Qt::Key_A, "selectAll", nullptr},
        {Qt::Key_D, "clearSelection", nullptr}, {Qt::Key_J, "duplicateLayer", nullptr},
        {Qt::Key_T, "freeTransform", nullptr}, {Qt::Key_M, "showCurves", nullptr},
        {Qt::Key_L, "showLevels", nullptr},    {Qt::Key_Equal, "zoomIn", nullptr},
        {Qt::Key_Plus, "zoomIn", nullptr},     {Qt::Key_Minus, "zoomOut", nullptr},
        {Qt::Key_0, "zoomFit", nullptr},       {Qt::Key_1, "zoom100", nullptr},
        {Qt::Key_W, "closeTab", nullptr},      {Qt::Key_K, "openPalette", nullptr},
    };
    for (const Row& r : rows)
        if (r.key == key)
            return KeyCommand{QString::fromLatin1(shift && r.shifted ? r.shifted : r.plain), {}};
    return std::nullopt;
}

int bracketSize(int size, bool up)
{
    const int step = std::max(1, int(std::lround(0.15 * size)));
    return up ? std::min(kMaxBracketSize, size + step) : std::max(1, size - step);
}

bool keepsKeys(const QWidget* focus)
{
    return isTextEntry(focus) || qobject_cast<const QComboBox*>(focus);
}

KeyHandler::KeyHandler(EditorController& controller)
    : QObject(&controller)
    , m_controller(controller)
{
    qApp->installEventFilter(this);
}

KeyHandler::~KeyHandler()
{
    qApp->removeEventFilter(this);
}

bool KeyHandler::forEditor(const QObject* receiver) const
{
    // Keys of the main window only: menus, dialogs and other windows keep
    // theirs.
    if (!receiver || !receiver->isWidgetType())
        return false;
    const QWidget* w = static_cast<const QWidget*>(receiver);
    return w->window() == &m_controller.window() && !QApplication::activeModalWidget()
        && !QApplication::activePopupWidget();
}

bool KeyHandler::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (forEditor(watched))
            return handleKey(*static_cast<QKeyEvent*>(event), static_cast<const QWidget*>(watched));
        if (event->type() == QEvent::KeyRelease && m_spaceHeld
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space
            && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            endPan();
        break;
    case QEvent::ApplicationDeactivate:
        // A Space released in another program must not leave the view panning.
        endPan();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyHandler::endPan()
{
    if (!m_spaceHeld)
        return;
    m_spaceHeld = false;
    endSpacePan(m_controller.state(), m_controller.toolOptions());
}

bool KeyHandler::handleKey(QKeyEvent& event, const QWidget* receiver)
{
    EditorState& state = m_controller.state();
    if (state.screen != Screen::Editor)
        return false;
    const int key = event.key();
    const Qt::KeyboardModifiers mods = event.modifiers();
    const bool ctrl = mods & (Qt::ControlModifier | Qt::MetaModifier);
    const bool press = event.type() == QEvent::KeyPress;

    if (!press) {
        if (key == Qt::Key_Space && !event.isAutoRepeat() && m_spaceHeld) {
            endPan();
            return true;
        }
        // The before-image shows while backslash is held.
        if (key == Qt::Key_Backslash && !event.isAutoRepeat() && state.showingBefore)
            return runCommand(state, {QStringLiteral("showAfter"), {}});
        return false;
    }
    // The palette's toggle comes before everything, text fields included
    // (the palette's own search field is one).
    if (ctrl && key == Qt::Key_K) {
        m_controller.togglePalette();
        return true;
    }
    if (key == Qt::Key_F10 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        m_controller.menuBar()->openFirstMenu();
        return true;
    }
    // A field keeps its keys: the one they are delivered to, and the one
    // with the focus. They differ while the system has not made the window
    // active (a window manager that is slow, or none), when typed letters
    // still reach the field that Qt gave the focus.
    if (keepsKeys(receiver) || keepsKeys(QApplication::focusWidget()))
        return false;

    if (key == Qt::Key_Space && !ctrl) {
        if (!event.isAutoRepeat() && !m_spaceHeld) {
            m_spaceHeld = true;
            beginSpacePan(state);
        }
        return true;
    }

    if (ctrl) {
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            const int n = int(state.projects.size());
            if (n > 1) {
                const int step = key == Qt::Key_Backtab || (mods & Qt::ShiftModifier) ? -1 : 1;
                runCommand(state, {QStringLiteral("switchTab"),
                                   {{QStringLiteral("index"), (state.activeTabIdx + step + n) % n}}});
            }
            return true;
        }
        const std::optional<KeyCommand> c = ctrlKeyCommand(key, mods & Qt::ShiftModifier);
        return c && runCommand(state, *c);
    }
    if (mods & Qt::AltModifier)
        return false;
    if (key == Qt::Key_Backslash) {
        if (!event.isAutoRepeat())
            runCommand(state, {QStringLiteral("showBefore"), {}});
        return true;
    }

    // A pending box (crop, free transform) takes Enter and Escape first.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        if (Tool* tool = state.activeTool.get(); tool && !state.isDrawing) {
            ToolContext ctx{state, m_controller.toolOptions()};
            if (tool->key(ctx, key, mods))
                return true;
        }
    }
    if (key == Qt::Key_Escape) {
        // An unfinished lasso or a press in progress is the tool's to end.
        if (!state.lassoPoints.empty() || state.isDrawing || state.qsDrawing)
            return false;
        if (SelectionUi* selection = m_controller.selectionUi())
            selection->closeDialogs();
        return runCommand(state, {QStringLiteral("clearSelection"), {}});
    }
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && state.selection)
        return runCommand(state, {QStringLiteral("deleteSelection"), {}});

    if (key == Qt::Key_BracketLeft || key == Qt::Key_BracketRight) {
        const QString control = sizeControlFor(state.tool);
        // Liquify's size is its panel's, not the keys'.
        if (control.isEmpty() || state.tool == QLatin1String("liquify"))
            return false;
        ToolOptions& options = m_controller.toolOptions();
        // The number box holds sizes past the slider's end; the slider
        // follows within its own range.
        options.setNumberBox(control, bracketSize(options.numberBox(control), key == Qt::Key_BracketRight));
        if (state.brushOutlineVisible) {
            state.brushOutlineSize = options.value(control) * state.zoom;
            state.notify().brushOutlineChanged();
        }
        return true;
    }

    if (key < Qt::Key_A || key > Qt::Key_Z)
        return false;
    const QString text(QChar(u'a' + (key - Qt::Key_A)));
    if (text == QLatin1String("x"))
        return runCommand(state, {QStringLiteral("swapColors"), {}});
    for (const ToolInfo& info : toolTable())
        if (info.key == text && isToolRegistered(info.id))
            return runCommand(state, {QStringLiteral("setTool"), {{QStringLiteral("tool"), info.id}}});
    return false;
}

} // namespace vl
