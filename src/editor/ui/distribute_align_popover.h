// The "Distribute & Align" pop-over of the move tool's option bar: the
// primary axis, the cross-axis alignment and the spacing mode, and an Apply
// button that lines the selected layers up.
#pragma once

#include "editor/core/layer_arrange.h"

#include <QFrame>

class QButtonGroup;
class QPushButton;

namespace vl {

struct EditorState;

class DistributeAlignPopover : public QFrame {
    Q_OBJECT
public:
    explicit DistributeAlignPopover(EditorState& state, QWidget* parent = nullptr);

    // Opens below `anchor` (or at the parent's top-left without one), or
    // closes when open.
    void toggle(QWidget* anchor);
    DistributeAlignOptions options() const;
    QPushButton* applyButton() const { return m_apply; }
    QButtonGroup* axisGroup() const { return m_axis; }
    QButtonGroup* crossGroup() const { return m_cross; }
    QButtonGroup* spacingGroup() const { return m_spacing; }

    // Runs the operation with the chosen options; closes when it recorded a
    // step (a refusal leaves the pop-over open with its toast).
    void apply();

private:
    EditorState& m_state;
    QButtonGroup* m_axis = nullptr;
    QButtonGroup* m_cross = nullptr;
    QButtonGroup* m_spacing = nullptr;
    QPushButton* m_apply = nullptr;
};

} // namespace vl
