// The "Create New Project" dialog of the welcome screen: a name, preset
// chips that fill the size, width and height (up to the document limit),
// Cancel and Create.
// Every opening starts again from "Untitled" at 1920 × 1080.
#pragma once

#include "editor/core/size_limits.h"

#include <QDialog>
#include <vector>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vl {

struct ProjectPreset {
    QString label;
    int w;
    int h;
};
// The chips in their order; the first is chosen at each opening.
const std::vector<ProjectPreset>& projectPresets();

inline constexpr int kMaxProjectFieldSide = kMaxDocSide;

// What Create reads from the fields as typed: a trimmed name or "Untitled";
// sides that do not read as integers take 1920 and 1080.
struct NewProjectValues {
    QString name;
    int width = 1920;
    int height = 1080;
};
NewProjectValues readNewProjectFields(const QString& name, const QString& width, const QString& height);

class NewProjectDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewProjectDialog(QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QSpinBox* widthField() const { return m_width; }
    QSpinBox* heightField() const { return m_height; }
    const std::vector<QPushButton*>& presetButtons() const { return m_presets; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Resets the fields and shows the dialog window-modal without blocking,
    // with the name selected.
    void present();

Q_SIGNALS:
    // Create with sides above 0: the dialog has closed.
    void createRequested(int width, int height, const QString& name);

private:
    void create();
    void choosePreset(int index);

    QLineEdit* m_name = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QButtonGroup* m_chips = nullptr;
    std::vector<QPushButton*> m_presets;
    QPushButton* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace vl
