// Parts the editor's small dialogs share: their style, the OK/Cancel row and
// labelled slider rows.
#include "editor/ui/dialog_parts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace vl {

// One sheet for every small dialog: dark background and fields, and the default button highlighted
// in blue.
const char* const kDialogStyle =
    "QDialog { background: #1b1b20; }"
    "QLabel { color: #c8c8d0; }"
    "QPushButton { background: #26262e; color: #e0e0e8; border: 1px solid #34343e; border-radius: 6px;"
    " padding: 5px 12px; }"
    "QPushButton:hover { background: #30303a; }"
    "QPushButton:focus { border-color: #6b8cff; }"
    "QPushButton:default { background: #3d5afe; border-color: #4d68ff; color: #ffffff; font-weight: 600; }"
    "QSpinBox, QComboBox { background: #111114; color: #e8e8f0; border: 1px solid #34343e; border-radius: 4px;"
    " padding: 3px 6px; }";

void setUpDialog(QDialog* d, const char* objectName, const QString& title)
{
    d->setObjectName(QString::fromLatin1(objectName));
    d->setWindowTitle(title);
    // The accessible name repeats the title, and the object name lets code and tests find the
    // dialog.
    d->setAccessibleName(title);
    d->setStyleSheet(QString::fromLatin1(kDialogStyle));
}

// OK/Apply and Cancel, named for assistive technology.
QDialogButtonBox* buttons(QDialog* d, const QString& okText)
{
    auto* box = new QDialogButtonBox(d);
    QPushButton* ok = box->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("dialog-ok"));
    ok->setAccessibleName(okText);
    // Making OK the default lets Enter accept the dialog.
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("dialog-cancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    // The button roles are wired to accept and reject, so exec() returns Accepted or Rejected.
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

QSlider* sliderRow(QFormLayout* form, const QString& name, const char* objectName, int min, int max, int value,
                   const std::function<QString(int)>& text)
{
    // The row and its label are parented to the form's widget, and addRow then places them in the
    // form.
    QWidget* parent = form->parentWidget();
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(QString::fromLatin1(objectName));
    slider->setAccessibleName(name);
    slider->setRange(min, max);
    slider->setValue(value);
    slider->setMinimumWidth(180);
    // The initial text comes from the starting value, before any valueChanged.
    auto* shown = new QLabel(text(value), row);
    // The value label is named after the slider plus "-value", so it can be found from the
    // slider's name.
    shown->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("-value"));
    shown->setMinimumWidth(44);
    // Connected first, so the value text is updated before any live
    // preview connected later.
    QObject::connect(slider, &QSlider::valueChanged, shown, [shown, text](int v) { shown->setText(text(v)); });
    h->addWidget(slider, 1);
    h->addWidget(shown);
    auto* label = new QLabel(name, parent);
    // The buddy makes the label's access key move focus to the slider.
    label->setBuddy(slider);
    form->addRow(label, row);
    return slider;
}

QSlider* sliderRow(QFormLayout* form, const QString& name, const char* objectName, int min, int max, int value,
                   const QString& suffix)
{
    // Formats the number followed by the suffix, e.g. 50 with "%" shows "50%".
    return sliderRow(form, name, objectName, min, max, value,
                     [suffix](int v) { return QString::number(v) + suffix; });
}

} // namespace vl
