// The toast area: one short message at a time, replaced by the next, hidden
// 2500 ms after the last call.
#pragma once

#include <QLabel>
#include <QTimer>

namespace vl {

class ToastLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int kVisibleMs = 2500;
    explicit ToastLabel(QWidget* parent);
    void showMessage(const QString& message);

protected:
    void resizeToParent();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer m_hideTimer;
};

} // namespace vl
