// The New Document dialog's layout and its Create.
#include "editor/ui/new_document_dialog.h"

#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vl {

namespace {

// All size fields share range, suffix and look; the spin box holds typed sides within
// kMinDocSide..kMaxDocSide.
QSpinBox* sizeField(const QString& objectName, const QString& accessibleName, int value, QWidget* parent)
{
    auto* f = new QSpinBox(parent);
    f->setObjectName(objectName);
    f->setAccessibleName(accessibleName);
    f->setRange(kMinDocSide, kMaxDocSide);
    f->setValue(value);
    f->setSuffix(QStringLiteral(" px"));
    // Without keyboard tracking the value is committed when editing finishes rather than on each
    // keystroke.
    f->setKeyboardTracking(false);
    // No arrow buttons: sides are typed or filled in by a preset.
    f->setButtonSymbols(QAbstractSpinBox::NoButtons);
    f->setMinimumWidth(110);
    return f;
}

} // namespace

NewDocumentDialog::NewDocumentDialog(EditorState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("new-document-dialog"));
    setWindowTitle(QStringLiteral("New Document"));
    setAccessibleName(QStringLiteral("New Document"));
    setStyleSheet(QStringLiteral(
        "QDialog#new-document-dialog { background: #1b1b20; }"
        "QLabel { color: #c8c8d0; }"
        "QLabel#newdoc-section { color: #e8e8f0; font-weight: 600; font-size: 13px; }"
        "QPushButton { background: #26262e; color: #e0e0e8; border: 1px solid #34343e; border-radius: 6px;"
        " padding: 5px 10px; }"
        "QPushButton:hover { background: #30303a; }"
        "QPushButton:focus { border-color: #6b8cff; }"
        "QPushButton#newdoc-create { background: #3d5afe; border-color: #4d68ff; color: #ffffff; font-weight: 600; }"
        "QSpinBox, QComboBox { background: #111114; color: #e8e8f0; border: 1px solid #34343e; border-radius: 4px;"
        " padding: 3px 6px; }"));

    // From top to bottom: the preset grid, the "Custom Size" heading, the form, then Cancel and
    // Create pushed to the right.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);

    // Presets only fill the fields; nothing is made until Create.
    auto* presetGrid = new QGridLayout;
    presetGrid->setSpacing(6);
    const auto& presets = documentPresets();
    for (size_t i = 0; i < presets.size(); ++i) {
        const DocumentPreset& preset = presets[i];
        auto* b = new QPushButton(preset.label, this);
        b->setObjectName(QStringLiteral("newdoc-preset-%1").arg(i));
        b->setAccessibleName(preset.label);
        b->setToolTip(QStringLiteral("%1 \u00d7 %2 px").arg(preset.w).arg(preset.h));
        // Not auto-default, so Return pressed while a preset has focus still goes to Create, the
        // default button, and not to the preset.
        b->setAutoDefault(false);
        // Width and height are captured by value, so the lambda does not keep a reference into the
        // preset list.
        connect(b, &QPushButton::clicked, this, [this, w = preset.w, h = preset.h] {
            m_width->setValue(w);
            m_height->setValue(h);
        });
        // Three presets per row: index 4 lands at row 1, column 1.
        presetGrid->addWidget(b, int(i / 3), int(i % 3));
        m_presets.push_back(b);
    }
    layout->addLayout(presetGrid);

    auto* section = new QLabel(QStringLiteral("Custom Size"), this);
    section->setObjectName(QStringLiteral("newdoc-section"));
    layout->addWidget(section);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The starting size is 1920 x 1080; because the dialog is kept, later openings show whatever
    // was last left in the fields.
    m_width = sizeField(QStringLiteral("newdoc-width"), QStringLiteral("Width"), 1920, this);
    m_height = sizeField(QStringLiteral("newdoc-height"), QStringLiteral("Height"), 1080, this);
    m_background = new QComboBox(this);
    m_background->setObjectName(QStringLiteral("newdoc-background"));
    m_background->setAccessibleName(QStringLiteral("Background"));
    // Each item stores the enum's integer as its data, which fields() reads back; the text is for
    // display only.
    m_background->addItem(QStringLiteral("White"), int(NewDocBackground::White));
    m_background->addItem(QStringLiteral("Black"), int(NewDocBackground::Black));
    m_background->addItem(QStringLiteral("Transparent"), int(NewDocBackground::Transparent));
    auto addRow = [&](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, this);
        // The buddy lets the mnemonics in "&Width", "&Height" and "&Background" move focus to
        // their field.
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow(QStringLiteral("&Width"), m_width);
    addRow(QStringLiteral("&Height"), m_height);
    addRow(QStringLiteral("&Background"), m_background);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("newdoc-cancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    // Not auto-default, so Return pressed while Cancel has focus still reaches Create.
    m_cancel->setAutoDefault(false);
    m_create = new QPushButton(QStringLiteral("Create"), this);
    m_create->setObjectName(QStringLiteral("newdoc-create"));
    m_create->setAccessibleName(QStringLiteral("Create"));
    // Create is the default button that Return presses.
    m_create->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    layout->addLayout(buttons);

    // Cancel only rejects; the editor state is left untouched.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewDocumentDialog::create);
}

NewDocumentFields NewDocumentDialog::fields() const
{
    NewDocumentFields f;
    // cleanText drops the " px" suffix; the trimmed text is passed on as text, so the document
    // code chooses the fallback for an empty field.
    f.width = m_width->cleanText().trimmed();
    f.height = m_height->cleanText().trimmed();
    // Reads back the integer stored with the chosen item and casts it to the enum.
    f.background = static_cast<NewDocBackground>(m_background->currentData().toInt());
    return f;
}

void NewDocumentDialog::present()
{
    // WindowModal blocks input to the parent window only, and show() returns at once instead of
    // running a local loop as exec() would.
    setWindowModality(Qt::WindowModal);
    show();
    raise();
    activateWindow();
    // Focus plus a full selection on the width, so typing replaces the old value.
    m_width->setFocus();
    m_width->selectAll();
}

void NewDocumentDialog::create()
{
    // Read before the sequence runs: it may rebuild panels and take focus.
    const NewDocumentFields f = fields();
    // The dialog is closed before the document is created, so the new document is built with the
    // dialog already hidden.
    accept();
    createNewDoc(m_state, f);
}

} // namespace vl
