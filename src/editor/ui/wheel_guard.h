// Value controls inside scrolling panels (sliders, number boxes, drop-downs)
// take the mouse wheel only while they have the keyboard focus: a wheel turn
// over them otherwise scrolls the panel, so scrolling never edits a layer.
#pragma once

#include <QObject>

namespace vl {

class WheelGuard : public QObject {
public:
    explicit WheelGuard(QObject* parent = nullptr) : QObject(parent) {}
    // Watches every widget of the application from now on.
    static void install();
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vl
