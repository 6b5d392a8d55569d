// The selection's dialogs: Feather Selection, Refine Selection Edge and
// Color Range (which stays open beside the canvas so a click on the
// document can pick its colour).
#pragma once

#include "editor/core/color_hex.h"
#include "editor/imaging/kernels/pixel_ops.h"
#include "editor/selection/selection_ops.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace vl {

struct EditorState;

class FeatherDialog : public QDialog {
    Q_OBJECT
public:
    FeatherDialog(EditorState& state, QWidget* parent = nullptr);
    QSpinBox* radiusBox() const { return m_radius; }
    // OK: doFeather with the box's value, then close.
    void accept() override;

private:
    EditorState& m_state;
    QSpinBox* m_radius = nullptr;
};

class RefineEdgeDialog : public QDialog {
    Q_OBJECT
public:
    RefineEdgeDialog(EditorState& state, QWidget* parent = nullptr);
    QSlider* slider(const QString& objectName) const;
    QLabel* valueLabel(const QString& objectName) const;
    QComboBox* outputBox() const { return m_output; }
    RefineEdgeSettings settings() const;
    // Back to the defaults (each opening starts from them).
    void reset();
    // Apply: applyRefineEdge with the controls' values, then close.
    void accept() override;

private:
    EditorState& m_state;
    QSlider* m_smooth = nullptr;
    QSlider* m_feather = nullptr;
    QSlider* m_contract = nullptr;
    QSlider* m_edge = nullptr;
    QComboBox* m_output = nullptr;
};

class ColorRangeDialog : public QDialog {
    Q_OBJECT
public:
    ColorRangeDialog(EditorState& state, QWidget* parent = nullptr);

    // showColorRange: forgets the target and shows the dialog.
    void present();
    // The canvas pick: the target colour; the preview follows.
    void setTarget(Rgb color);
    std::optional<Rgb> target() const { return m_target; }
    QSlider* fuzzinessSlider() const { return m_fuzziness; }
    QLabel* preview() const { return m_preview; }
    // _updateColorRangePreview.
    void updatePreview();
    // OK: applyColorRange, then close.
    void accept() override;

Q_SIGNALS:
    void closedWithoutPick();

private:
    EditorState& m_state;
    QSlider* m_fuzziness = nullptr;
    QLabel* m_fuzzinessValue = nullptr;
    QLabel* m_preview = nullptr;
    std::optional<Rgb> m_target;
    PixelBlock m_composite; // the document as it was when the colour was picked
};

} // namespace vl
