// Parts the editor's small dialogs share: their style sheet, naming, the
// OK/Cancel row and labelled slider rows.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QSlider;

namespace vl {

extern const char* const kDialogStyle;

// Object name, title, accessible name and the dialog style.
void setUpDialog(QDialog* d, const char* objectName, const QString& title);
// OK/Apply and Cancel, named for assistive technology.
QDialogButtonBox* buttons(QDialog* d, const QString& okText);
// A labelled slider row: "Name" on the left, the slider, and its value
// (followed by `suffix`) on the right, updated while the slider moves.
// The value label is named "<objectName>-value".
QSlider* sliderRow(QFormLayout* form, const QString& name, const char* objectName, int min, int max, int value,
                   const QString& suffix);
// The same with the value text made by `text`.
QSlider* sliderRow(QFormLayout* form, const QString& name, const char* objectName, int min, int max, int value,
                   const std::function<QString(int)>& text);

} // namespace vl
