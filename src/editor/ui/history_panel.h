// The History panel: one row per recorded step, oldest at the top, the
// current step highlighted and the redo branch dimmed; a click restores.
#pragma once

#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace vl {

struct EditorState;

class HistoryPanel : public QWidget {
    Q_OBJECT
public:
    // Opacity of the entries after the current one (the redo branch).
    static constexpr double kRedoOpacity = 0.35;

    explicit HistoryPanel(EditorState& state, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QLabel* headLabel() const { return m_head; }

    // renderHistoryPanel: rows from the state's history, then scrolls to the
    // end. Call after every change of the history or its index.
    void rebuild();

private:
    void rowClicked(QListWidgetItem* item);

    EditorState& m_state;
    QLabel* m_head = nullptr;
    QListWidget* m_list = nullptr;
    bool m_rebuilding = false;
};

} // namespace vl
