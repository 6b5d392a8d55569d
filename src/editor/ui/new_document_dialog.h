// The New Document dialog: size presets that fill the fields, width and
// height (1..8000), the background, Cancel and Create. One dialog lives per
// window, so the fields keep their last values between openings.
#pragma once

#include <QDialog>
#include <vector>

class QComboBox;
class QPushButton;
class QSpinBox;

namespace vl {

struct EditorState;
struct NewDocumentFields;

class NewDocumentDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewDocumentDialog(EditorState& state, QWidget* parent = nullptr);

    QSpinBox* widthField() const { return m_width; }
    QSpinBox* heightField() const { return m_height; }
    QComboBox* backgroundField() const { return m_background; }
    const std::vector<QPushButton*>& presetButtons() const { return m_presets; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The fields as typed; an emptied size field stays empty (the document
    // code then falls back to its default size).
    NewDocumentFields fields() const;

    // Shows the dialog (window-modal, without blocking) with the width field
    // focused.
    void present();

private:
    void create();

    EditorState& m_state;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QComboBox* m_background = nullptr;
    std::vector<QPushButton*> m_presets;
    QPushButton* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace vl
