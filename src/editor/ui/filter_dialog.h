// The filter dialog: the title and controls of one dialog filter, the
// document previewing each change live, Cancel and Apply. It stands over
// the window as a modal overlay: a click anywhere beside it cancels, as
// Escape does.
#pragma once

#include "editor/imaging/filters.h"

#include <QDialog>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vl {

struct EditorState;

class FilterDialog : public QDialog {
    Q_OBJECT
public:
    // Builds the controls of `session`'s filter at their defaults.
    FilterDialog(EditorState& state, std::unique_ptr<FilterSession> session, QWidget* parent);
    ~FilterDialog() override;

    // showFilter and the commands that reach it (idempotent).
    static void registerCommands();
    // Opens the dialog of filter `id` over `window` (closing one already
    // open, as its Cancel would); null when the filter cannot open (not a
    // dialog filter, empty region).
    static FilterDialog* showFilter(EditorState& state, const QString& id, QWidget* window);
    // The open filter dialog of `window`, if any.
    static FilterDialog* openDialog(QWidget* window);

    FilterSession& session() { return *m_session; }
    QLabel* valueLabel(const QString& controlId) const;
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* applyButton() const { return m_apply; }

    // Apply: keeps the preview once the latest value is on the layer.
    void accept() override;
    // Cancel, Escape, a click beside the dialog: the pixels as they were.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void followProgress();
    void finishApply();

    EditorState& m_state;
    std::unique_ptr<FilterSession> m_session;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_apply = nullptr;
    QTimer* m_progressTimer = nullptr;
    qint64 m_pendingSince = 0;
    bool m_applying = false;
};

} // namespace vl
