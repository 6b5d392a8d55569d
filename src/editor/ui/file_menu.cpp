// The File menu's items, their shortcut texts and the editor screen's
// shortcut actions.
#include "editor/ui/file_menu.h"

#include "editor/ui/tool_bar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

namespace vl {

namespace {

struct FileItem {
    const char* label; // UTF-8
    const char* keys;  // portable key sequence, "" for none
    void (FileMenu::*signal)();
    bool separatorBefore;
};

const FileItem kItems[] = {
    {"Open Image\u2026", "Ctrl+O", &FileMenu::openImageRequested, false},
    {"Place Image as Layer\u2026", "Ctrl+Shift+O", &FileMenu::placeImageRequested, false},
    {"Save Project", "Ctrl+S", &FileMenu::saveProjectRequested, true},
    {"Open Project (.vlp)\u2026", "", &FileMenu::openProjectRequested, false},
    {"Export Image\u2026", "Ctrl+Shift+S", &FileMenu::exportImageRequested, true},
    {"Quick Export (PNG)", "Ctrl+Shift+E", &FileMenu::quickExportRequested, false},
    {"Export Layer as PNG\u2026", "", &FileMenu::exportLayerRequested, true},
};

} // namespace

FileMenu::FileMenu(QWidget* scope)
    : QObject(scope)
{
    m_button = new QToolButton(scope);
    m_button->setText(QStringLiteral("File"));
    m_button->setObjectName(QStringLiteral("menu-file"));
    m_button->setAccessibleName(QStringLiteral("File"));
    m_button->setToolTip(QStringLiteral("File menu"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setPopupMode(QToolButton::InstantPopup);
    // No drop-down arrow: it reads as a menu title, like the others to come.
    m_button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));

    m_menu = new QMenu(m_button);
    m_menu->setObjectName(QStringLiteral("menu-file-items"));
    m_menu->setStyleSheet(QStringLiteral(
        "QMenu { background: #1f1f26; color: #e0e0e8; border: 1px solid #34343e; padding: 4px; }"
        "QMenu::item { padding: 5px 22px 5px 14px; border-radius: 4px; }"
        "QMenu::item:selected { background: #2e2e3a; }"
        "QMenu::separator { height: 1px; background: #2a2a32; margin: 4px 6px; }"));
    m_button->setMenu(m_menu);

    for (const FileItem& def : kItems) {
        const QString label = QString::fromUtf8(def.label);
        const QKeySequence keys(QString::fromLatin1(def.keys));
        if (def.separatorBefore)
            m_menu->addSeparator();

        // The menu's item shows the shortcut; a click on it always runs.
        QAction* item = m_menu->addAction(label);
        item->setShortcut(keys);
        item->setShortcutContext(Qt::WidgetShortcut);
        connect(item, &QAction::triggered, this, [this, signal = def.signal] { Q_EMIT(this->*signal)(); });
        m_items.push_back(item);

        // The key press is the editor screen's, and a text field keeps its
        // keys.
        if (keys.isEmpty())
            continue;
        auto* shortcut = new QAction(label, scope);
        shortcut->setShortcut(keys);
        shortcut->setShortcutContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        scope->addAction(shortcut);
        connect(shortcut, &QAction::triggered, this, [this, signal = def.signal] {
            if (isTextEntry(QApplication::focusWidget()))
                return;
            Q_EMIT(this->*signal)();
        });
        m_shortcuts.push_back(shortcut);
    }
}

QAction* FileMenu::item(const QString& label) const
{
    for (QAction* a : m_items)
        if (a->text() == label)
            return a;
    return nullptr;
}

QAction* FileMenu::shortcutAction(const QString& label) const
{
    for (QAction* a : m_shortcuts)
        if (a->text() == label)
            return a;
    return nullptr;
}

} // namespace vl
