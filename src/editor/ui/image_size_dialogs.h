// The Image Size and Canvas Size dialogs and the showModal command that
// opens them from the Image menu.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;

namespace vl {

struct EditorState;

// Width and Height (Width edits set Height while "Lock ratio" is ticked),
// the resampling quality and "Resize". A missing or zero size, or one the
// operation refuses, keeps the dialog open.
class ImageSizeDialog : public QDialog {
    Q_OBJECT
public:
    ImageSizeDialog(EditorState& state, QWidget* parent = nullptr);
    // Fills the fields with the document's size and shows the dialog; the
    // lock and quality keep their last state.
    void present();
    QSpinBox* widthBox() const { return m_width; }
    QSpinBox* heightBox() const { return m_height; }
    QCheckBox* lockBox() const { return m_lock; }
    QComboBox* qualityBox() const { return m_quality; }
    void accept() override;

private:
    EditorState& m_state;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QCheckBox* m_lock = nullptr;
    QComboBox* m_quality = nullptr;
};

// "Current" size, New Width and New Height, the nine anchor buttons and
// "Apply".
class CanvasSizeDialog : public QDialog {
    Q_OBJECT
public:
    CanvasSizeDialog(EditorState& state, QWidget* parent = nullptr);
    // Current size and fields from the document, anchor back to "mc".
    void present();
    QString anchor() const { return m_anchor; }
    // The button of an anchor id highlights and becomes the anchor.
    void highlightAnchor(const QString& anchor);
    QToolButton* anchorButton(const QString& anchor) const;
    QLabel* currentLabel() const { return m_current; }
    QSpinBox* widthBox() const { return m_width; }
    QSpinBox* heightBox() const { return m_height; }
    void accept() override;

private:
    EditorState& m_state;
    QLabel* m_current = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QString m_anchor = QStringLiteral("mc"); // _canvasAnchor
};

// Registers showModal with id "resize" or "canvas-size" (idempotent).
void registerImageSizeCommands();

} // namespace vl
