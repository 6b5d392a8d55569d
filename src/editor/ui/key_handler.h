// The editor window's one key handler: an application event filter that
// sees every key meant for the main window. Outside text fields, drop-downs
// and spin boxes, and only while the editor shows, it pans with Space from
// anywhere, runs the Ctrl table's commands through the registry, selects
// tools by their letters, swaps colours with X and sizes the painting tools
// with [ and ]. Ctrl+K (the palette) and F10 (the menus) come first.
#pragma once

#include "editor/core/command_registry.h"

#include <QObject>
#include <optional>

class QKeyEvent;
class QWidget;

namespace vl {

class EditorController;

struct KeyCommand {
    QString id;
    CommandArgs args;
};

// The command of `key` pressed with Ctrl (and Shift when `shift`); nothing
// for a key the table does not have. Tab switching and the palette are the
// handler's own.
std::optional<KeyCommand> ctrlKeyCommand(int key, bool shift);
// The size after "[" (`up` false) or "]" (`up` true): 15 % of the size
// rounded, at least 1, within 1..1000.
int bracketSize(int size, bool up);
// The focus rule: keys typed into these stay theirs.
bool keepsKeys(const QWidget* focus);

class KeyHandler : public QObject {
    Q_OBJECT
public:
    explicit KeyHandler(EditorController& controller);
    ~KeyHandler() override;

    // Acts on one key press or release; true when it was the editor's.
    // `receiver` is the widget the key is delivered to.
    bool handleKey(QKeyEvent& event, const QWidget* receiver);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool forEditor(const QObject* receiver) const;
    void endPan();

    EditorController& m_controller;
    bool m_spaceHeld = false;
};

} // namespace vl
