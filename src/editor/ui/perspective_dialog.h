// The "Perspective / 3D Transform" dialog: six sliders, a live preview of the
// active layer as a card in perspective, and Cancel, Reset and Apply. The
// layer itself changes only on Apply.
#pragma once

#include "editor/tools/perspective.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QSlider;

namespace vl {

struct EditorState;

class PerspectiveDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPreviewW = 240;
    static constexpr int kPreviewH = 180;

    explicit PerspectiveDialog(EditorState& state, QWidget* parent = nullptr);

    // show3DTransform: keeps a copy of the active layer, resets the sliders
    // and opens. Nothing without an active layer.
    void present();
    // reset3DTransform.
    void resetSliders();
    Perspective3D parameters() const;
    QSlider* slider(const char* objectName) const;
    QLabel* preview() const { return m_preview; }
    const QImage& previewImage() const { return m_previewImage; }
    QPushButton* applyButton() const { return m_apply; }

    // The commands that open the dialog (idempotent).
    static void registerCommands();

public Q_SLOTS:
    void accept() override; // apply3DTransform
    void reject() override; // cancel3DTransform

private:
    void updatePreview();

    EditorState& m_state;
    QLabel* m_preview = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_apply = nullptr;
    QImage m_backup;       // _3dBackup: the layer's pixels while open
    QImage m_thumb;        // the backup reduced for the preview
    QImage m_previewImage; // as last drawn
};

} // namespace vl
