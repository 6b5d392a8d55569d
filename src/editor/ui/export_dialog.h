// The Export Image dialog: format, quality (hidden for PNG), scale, file
// name and the output size, then Cancel or Export. One dialog lives per
// window: everything but the file name keeps its value between openings.
#pragma once

#include "editor/io/raster_export.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace vl {

struct EditorState;

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportDialog(EditorState& state, QWidget* parent = nullptr);

    QComboBox* formatField() const { return m_format; }
    QSlider* qualityField() const { return m_quality; }
    QLabel* qualityValue() const { return m_qualityValue; }
    QComboBox* scaleField() const { return m_scale; }
    QLineEdit* nameField() const { return m_name; }
    QLabel* outputText() const { return m_output; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Whether the quality row shows (JPEG and WebP).
    bool qualityShown() const;

    // The settings as the fields hold them.
    ExportSettings settings() const;

    // VL.showExport: the file name from the active tab, the output size of
    // the current document, then shows the dialog window-modal without
    // blocking.
    void present();

private:
    void showQualityRow();
    void showOutput();
    void runExport();

    EditorState& m_state;
    QComboBox* m_format = nullptr;
    QSlider* m_quality = nullptr;
    QLabel* m_qualityValue = nullptr;
    QWidget* m_qualityRow = nullptr;
    QLabel* m_qualityLabel = nullptr;
    QComboBox* m_scale = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_output = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace vl
