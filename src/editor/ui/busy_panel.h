// Work running in the background (a large file being opened): what it is,
// a moving bar, and Cancel. Floats at the top of its parent, over the
// screens, while any such work runs.
#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vl {

class BusyPanel : public QFrame {
    Q_OBJECT
public:
    explicit BusyPanel(QWidget* parent);
    // Shows the panel with `what`.
    void showWork(const QString& what);
    QPushButton* cancelButton() const { return m_cancel; }
    QString text() const;

Q_SIGNALS:
    void cancelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace vl
