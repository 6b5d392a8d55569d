// The File menu's items and their shortcut texts.
#include "editor/ui/file_menu.h"

namespace vl {

namespace {

// One File menu entry: its label, its shortcut text and a member pointer to the FileMenu signal it
// emits.
struct FileItem {
    const char* label; // UTF-8
    const char* keys;  // portable key sequence, "" for none
    void (FileMenu::*signal)();
    bool separatorBefore;
};

// Array order is menu order. separatorBefore puts a line above the entry, grouping opening,
// project saving and exports.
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
    : MenuButton(scope, QStringLiteral("File"), QStringLiteral("file"))
{
    // Each action captures its signal pointer by value and emits that signal on this menu.
    for (const FileItem& def : kItems)
        addItem(QString::fromUtf8(def.label), QString::fromLatin1(def.keys),
                [this, signal = def.signal] { Q_EMIT(this->*signal)(); }, def.separatorBefore);
}

} // namespace vl
