// The command palette (Ctrl+K): a search field over a list of every menu
// item, tool and quick command, ranked as the user types; recent commands
// first when the field is empty. Shown over the editor window, above a dark
// backdrop that closes it when clicked.
#pragma once

#include "editor/core/palette_search.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace vl {

struct EditorState;
class KeyValueStore;

class CommandPalette : public QWidget {
    Q_OBJECT
public:
    // `tools` lists the visible tool buttons' entries when the palette opens;
    // `store` gives the settings store for the recent list (may give null).
    CommandPalette(EditorState& state, std::function<std::vector<PaletteEntry>()> tools,
                   std::function<KeyValueStore*()> store, QWidget* window);

    // Rebuilds the list, clears the field, shows and focuses it.
    void open();
    void dismiss();
    void toggle();
    bool isOpen() const { return isVisible(); }

    QLineEdit* searchField() const { return m_search; }
    // The labels shown, in order, without group titles.
    QStringList shownLabels() const;
    // The group titles shown ("Recent", "Suggested").
    QStringList groupTitles() const;
    // The active entry's label; empty when nothing is shown.
    QString activeLabel() const;
    // "No commands found" while visible.
    QLabel* emptyLabel() const { return m_empty; }
    // Runs the active entry: recent list first, then the command on the next
    // event-loop turn.
    void runActive();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refill();
    void moveActive(int delta);
    void setActive(int row);
    void place();

    EditorState& m_state;
    std::function<std::vector<PaletteEntry>()> m_tools;
    std::function<KeyValueStore*()> m_store;
    std::vector<PaletteEntry> m_entries;
    QStringList m_recent;
    QWidget* m_box = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    // Per list row: the entry it runs, -1 for a group title.
    std::vector<int> m_rowEntries;
};

} // namespace vl
