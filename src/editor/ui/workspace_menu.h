// The workspace menu: the four built-in presets, a "Custom" section with one
// row per saved workspace (the active one marked, each with a "×" that deletes
// it), "+ Save Current Workspace" and "Reset to Default". It floats over the
// editor under the control that opened it and closes on a click anywhere else.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QStringList>

class QPushButton;
class QVBoxLayout;

namespace vl {

struct EditorState;

class WorkspaceMenu : public QFrame {
    Q_OBJECT
public:
    WorkspaceMenu(EditorState& state, QWidget* parent);

    // Opens under `opener` (closing it again when already open). Clicks on
    // the opener do not count as outside clicks.
    void toggle(QWidget* opener);
    void open(QWidget* opener);
    void close();
    // Rows from the state's built-ins and saved workspaces.
    void rebuild();

    QPushButton* builtInButton(const QString& name) const;
    QPushButton* customButton(const QString& name) const;
    QPushButton* deleteButton(const QString& name) const;
    QPushButton* saveButton() const { return m_save; }
    QPushButton* resetButton() const { return m_reset; }

Q_SIGNALS:
    void loadRequested(const QString& name);
    void deleteRequested(const QString& name);
    void saveRequested();
    void resetRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Presses inside stay inside: an ignored press would travel on to the
    // editor behind and count as a click outside.
    void mousePressEvent(QMouseEvent* event) override;

private:
    EditorState& m_state;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_rowsHost = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_reset = nullptr;
    QPointer<QWidget> m_opener;
};

} // namespace vl
