// A one-line label that never cuts its text without a sign: when the text is
// wider than the room it has, it ends in "…", and hovering it shows the
// whole text. text() stays the whole text.
#pragma once

#include <QLabel>
#include <QString>

namespace vl {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    // What shows at the current width.
    QString shownText() const;
    // The widest the label asks for (0: as wide as its text).
    void setPreferredMaximum(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_preferredMaximum = 0;
};

} // namespace vl
