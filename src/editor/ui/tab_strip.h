// The project tab strip under the editor's top bar: one tab per parked or
// open project (a dot, the name or "Untitled", a close button "×"), the
// active one underlined in the accent colour, and "+" for a new tab. Clicks
// go straight to the tab operations; the strip is rebuilt when the tab list
// changes.
#pragma once

#include <QWidget>
#include <vector>

class QHBoxLayout;
class QToolButton;

namespace vl {

struct EditorState;
class ToolOptions;

class TabStrip : public QWidget {
    Q_OBJECT
public:
    TabStrip(EditorState& state, ToolOptions& options, QWidget* parent = nullptr);

    // Makes the tabs again from state.projects (VL.renderTabs).
    void rebuild();

    int tabCount() const { return int(m_tabs.size()); }
    QWidget* tab(int index) const;
    QToolButton* closeButton(int index) const;
    QToolButton* newTabButton() const { return m_add; }

    // A double-click's question: "Rename tab:" with the current name; a
    // trimmed, non-empty answer renames tab `index`.
    void renameTabAt(int index);

private:
    EditorState& m_state;
    ToolOptions& m_options;
    QHBoxLayout* m_layout = nullptr;
    QToolButton* m_add = nullptr;
    std::vector<QWidget*> m_tabs;
};

} // namespace vl
