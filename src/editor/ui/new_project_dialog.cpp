// The New Project dialog's layout, its chips and its Create.
#include "editor/ui/new_project_dialog.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vl {

namespace {

// The spin box holds sides within 1..kMaxProjectFieldSide; no starting value is set here because
// present() fills both sides from the first chip.
QSpinBox* sideField(const QString& objectName, const QString& accessibleName, QWidget* parent)
{
    auto* f = new QSpinBox(parent);
    f->setObjectName(objectName);
    f->setAccessibleName(accessibleName);
    f->setRange(1, kMaxProjectFieldSide);
    f->setSuffix(QStringLiteral(" px"));
    f->setButtonSymbols(QAbstractSpinBox::NoButtons);
    f->setMinimumWidth(110);
    return f;
}

} // namespace

const std::vector<ProjectPreset>& projectPresets()
{
    // Built once on the first call and shared after that; the order is the chips' order, and index
    // 0, 1920 x 1080, is chosen at each opening.
    static const std::vector<ProjectPreset> presets{
        {QStringLiteral("1920\u00d71080"), 1920, 1080}, {QStringLiteral("1080\u00d71080"), 1080, 1080},
        {QStringLiteral("1080\u00d71920"), 1080, 1920}, {QStringLiteral("4K UHD"), 3840, 2160},
        {QStringLiteral("2K QHD"), 2560, 1440},         {QStringLiteral("Social Banner"), 1200, 630},
        {QStringLiteral("800\u00d7600"), 800, 600},     {QStringLiteral("500\u00d7500"), 500, 500},
    };
    return presets;
}

NewProjectValues readNewProjectFields(const QString& name, const QString& width, const QString& height)
{
    NewProjectValues v;
    // A name of only spaces also becomes "Untitled".
    v.name = name.trimmed();
    if (v.name.isEmpty())
        v.name = QStringLiteral("Untitled");
    bool ok = false;
    // toInt fails on text that is not an integer, such as "abc" or an empty string, and the
    // default side is used instead; "0" or "-5" parse and are returned as they are, and create()
    // then refuses them.
    const int w = width.trimmed().toInt(&ok);
    v.width = ok ? w : 1920;
    // `ok` is reused for the height, so each side falls back on its own.
    const int h = height.trimmed().toInt(&ok);
    v.height = ok ? h : 1080;
    return v;
}

NewProjectDialog::NewProjectDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("new-project-dialog"));
    setWindowTitle(QStringLiteral("Create New Project"));
    setAccessibleName(QStringLiteral("Create New Project"));
    setStyleSheet(QStringLiteral(
        "QDialog#new-project-dialog { background: #1b1b20; }"
        "QLabel { color: #c8c8d0; }"
        "QLabel#newproj-title { color: #f0f0f6; font-weight: 600; font-size: 15px; }"
        "QPushButton { background: #26262e; color: #e0e0e8; border: 1px solid #34343e; border-radius: 6px;"
        " padding: 5px 10px; }"
        "QPushButton:hover { background: #30303a; }"
        "QPushButton:focus { border-color: #6b8cff; }"
        "QPushButton:checked { background: #2a3566; border-color: #6b8cff; color: #ffffff; }"
        "QPushButton#newproj-create { background: #3d5afe; border-color: #4d68ff; color: #ffffff; font-weight: 600; }"
        "QLineEdit, QSpinBox { background: #111114; color: #e8e8f0; border: 1px solid #34343e; border-radius: 4px;"
        " padding: 3px 6px; }"));

    auto* title = new QLabel(QStringLiteral("Create New Project"), this);
    title->setObjectName(QStringLiteral("newproj-title"));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("newproj-name"));
    m_name->setAccessibleName(QStringLiteral("Name"));
    m_width = sideField(QStringLiteral("newproj-width"), QStringLiteral("Width"), this);
    m_height = sideField(QStringLiteral("newproj-height"), QStringLiteral("Height"), this);

    // Chips only fill the size; the highlighted one is the last chosen.
    auto* chipGrid = new QGridLayout;
    chipGrid->setSpacing(6);
    // An exclusive group: checking one chip unchecks the others, so at most one is highlighted.
    m_chips = new QButtonGroup(this);
    m_chips->setExclusive(true);
    const auto& presets = projectPresets();
    for (size_t i = 0; i < presets.size(); ++i) {
        const ProjectPreset& preset = presets[i];
        auto* b = new QPushButton(preset.label, this);
        b->setObjectName(QStringLiteral("newproj-preset-%1").arg(i));
        b->setAccessibleName(preset.label);
        b->setToolTip(QStringLiteral("%1 \u00d7 %2 px").arg(preset.w).arg(preset.h));
        // Checkable, so the chosen chip takes the :checked style.
        b->setCheckable(true);
        b->setAutoDefault(false);
        // The group id is the preset index, which idClicked passes straight to choosePreset.
        m_chips->addButton(b, int(i));
        // Four chips per row: the eight presets fill two rows, and index 5 lands at row 1, column
        // 1.
        chipGrid->addWidget(b, int(i / 4), int(i % 4));
        m_presets.push_back(b);
    }
    // idClicked fires on clicks, not on setChecked, so the setChecked inside choosePreset does not
    // call it again.
    connect(m_chips, &QButtonGroup::idClicked, this, &NewProjectDialog::choosePreset);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(6);
    // "Size" labels the width; the "×" between the fields labels the height.
    auto* times = new QLabel(QStringLiteral("\u00d7"), this);
    times->setBuddy(m_height);
    sizeRow->addWidget(m_width);
    sizeRow->addWidget(times);
    sizeRow->addWidget(m_height);
    sizeRow->addStretch(1);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* nameLabel = new QLabel(QStringLiteral("&Name"), this);
    nameLabel->setBuddy(m_name);
    auto* presetLabel = new QLabel(QStringLiteral("Preset"), this);
    auto* sizeLabel = new QLabel(QStringLiteral("&Size"), this);
    sizeLabel->setBuddy(m_width);
    form->addRow(nameLabel, m_name);
    form->addRow(presetLabel, chipGrid);
    form->addRow(sizeLabel, sizeRow);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("newproj-cancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setAutoDefault(false);
    m_create = new QPushButton(QStringLiteral("Create"), this);
    m_create->setObjectName(QStringLiteral("newproj-create"));
    m_create->setAccessibleName(QStringLiteral("Create"));
    m_create->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);

    // Built with the dialog as parent, this becomes the dialog's layout, and the nested layouts
    // added below are adopted by it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &NewProjectDialog::create);
    // Return in the name field also creates, with the same checks as the button.
    connect(m_name, &QLineEdit::returnPressed, this, &NewProjectDialog::create);
}

void NewProjectDialog::choosePreset(int index)
{
    const auto& presets = projectPresets();
    // An index outside the preset list is ignored.
    if (index < 0 || index >= int(presets.size()))
        return;
    // Checked here explicitly because present() calls this without a click; after a click the
    // group has already checked it.
    m_presets[size_t(index)]->setChecked(true);
    m_width->setValue(presets[size_t(index)].w);
    m_height->setValue(presets[size_t(index)].h);
}

void NewProjectDialog::present()
{
    // Each opening resets the name, and choosePreset(0) resets the size to 1920 x 1080.
    m_name->setText(QStringLiteral("Untitled"));
    choosePreset(0);
    // Only the parent window is blocked, and the call returns without waiting for the dialog to
    // close.
    setWindowModality(Qt::WindowModal);
    show();
    raise();
    activateWindow();
    m_name->setFocus();
    m_name->selectAll();
}

void NewProjectDialog::create()
{
    // Both the button and Return in the name field lead here; while the dialog is hidden nothing
    // happens.
    if (!isVisible())
        return;
    // cleanText drops the " px" suffix before the sides are parsed.
    const NewProjectValues v = readNewProjectFields(m_name->text(), m_width->cleanText(), m_height->cleanText());
    // A side of 0 or less keeps the dialog open and emits nothing.
    if (v.width <= 0 || v.height <= 0)
        return;
    // accept() runs before the signal, so receivers find the dialog already closed, as the header
    // states.
    accept();
    Q_EMIT createRequested(v.width, v.height, v.name);
}

} // namespace vl
