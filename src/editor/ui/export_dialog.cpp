// The export dialog's fields and its Export.
#include "editor/ui/export_dialog.h"

#include "editor/core/editor_state.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace vl {

// Builds every field, wires the signals, then syncs the quality label and row visibility; the file
// name and output text stay empty until present() fills them.
ExportDialog::ExportDialog(EditorState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("export-dialog"));
    setWindowTitle(QStringLiteral("Export Image"));
    setAccessibleName(QStringLiteral("Export Image"));
    setStyleSheet(QStringLiteral(
        "QDialog#export-dialog { background: #1b1b20; }"
        "QLabel { color: #c8c8d0; }"
        "QLabel#export-output { color: #e8e8f0; font-weight: 600; }"
        "QPushButton { background: #26262e; color: #e0e0e8; border: 1px solid #34343e; border-radius: 6px;"
        " padding: 5px 14px; }"
        "QPushButton:hover { background: #30303a; }"
        "QPushButton:focus { border-color: #6b8cff; }"
        "QPushButton#export-run { background: #3d5afe; border-color: #4d68ff; color: #ffffff; font-weight: 600; }"
        "QLineEdit, QComboBox { background: #111114; color: #e8e8f0; border: 1px solid #34343e; border-radius: 4px;"
        " padding: 3px 6px; }"));

    // Each item carries its ExportFormat as int item data, which settings() and showQualityRow
    // cast back, so item order only affects display.
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("export-format"));
    m_format->setAccessibleName(QStringLiteral("Format"));
    m_format->addItem(QStringLiteral("PNG (Lossless)"), int(ExportFormat::Png));
    m_format->addItem(QStringLiteral("JPEG"), int(ExportFormat::Jpg));
    m_format->addItem(QStringLiteral("WebP"), int(ExportFormat::Webp));

    m_quality = new QSlider(Qt::Horizontal, this);
    m_quality->setObjectName(QStringLiteral("export-quality"));
    m_quality->setAccessibleName(QStringLiteral("Quality"));
    m_quality->setRange(1, 100);
    // Starts at the ExportSettings default, so an untouched slider exports the same quality as a
    // default-built settings value.
    m_quality->setValue(ExportSettings{}.quality);
    m_qualityValue = new QLabel(this);
    m_qualityValue->setObjectName(QStringLiteral("export-quality-value"));
    m_qualityValue->setMinimumWidth(40);
    // The slider and its percent label share one row widget, so showQualityRow can hide both with
    // one call.
    m_qualityRow = new QWidget(this);
    auto* qualityLayout = new QHBoxLayout(m_qualityRow);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    qualityLayout->addWidget(m_quality, 1);
    qualityLayout->addWidget(m_qualityValue);

    m_scale = new QComboBox(this);
    m_scale->setObjectName(QStringLiteral("export-scale"));
    m_scale->setAccessibleName(QStringLiteral("Scale"));
    m_scale->addItem(QStringLiteral("1\u00d7 (Original)"), 1.0);
    m_scale->addItem(QStringLiteral("2\u00d7"), 2.0);
    m_scale->addItem(QStringLiteral("3\u00d7"), 3.0);
    m_scale->addItem(QStringLiteral("4\u00d7"), 4.0);
    m_scale->addItem(QStringLiteral("0.5\u00d7 (Half)"), 0.5);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("export-name"));
    m_name->setAccessibleName(QStringLiteral("File name"));

    m_output = new QLabel(this);
    m_output->setObjectName(QStringLiteral("export-output"));
    m_output->setAccessibleName(QStringLiteral("Output"));
    m_output->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label is made the buddy of `field`, so its & mnemonic focuses the field even when the
    // form shows a wrapper row instead (the quality row). The label is returned so the quality
    // label can be hidden along with its row.
    auto addRow = [&](const QString& text, QWidget* field, QWidget* row = nullptr) {
        auto* label = new QLabel(text, this);
        label->setBuddy(field);
        form->addRow(label, row ? row : field);
        return label;
    };
    addRow(QStringLiteral("&Format"), m_format);
    m_qualityLabel = addRow(QStringLiteral("&Quality"), m_quality, m_qualityRow);
    addRow(QStringLiteral("&Scale"), m_scale);
    addRow(QStringLiteral("File &name"), m_name);
    addRow(QStringLiteral("Output"), m_output);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("export-cancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    // Cancel is not auto-default, so Enter in a field goes to Export, the default button.
    m_cancel->setAutoDefault(false);
    m_export = new QPushButton(QStringLiteral("Export"), this);
    m_export->setObjectName(QStringLiteral("export-run"));
    m_export->setAccessibleName(QStringLiteral("Export"));
    m_export->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_export);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(14);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    // Format changes toggle the quality row, quality changes update the percent text, and scale
    // changes recompute the output size.
    connect(m_format, &QComboBox::currentIndexChanged, this, &ExportDialog::showQualityRow);
    connect(m_quality, &QSlider::valueChanged, this,
            [this](int v) { m_qualityValue->setText(QStringLiteral("%1%").arg(v)); });
    connect(m_scale, &QComboBox::currentIndexChanged, this, &ExportDialog::showOutput);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_export, &QPushButton::clicked, this, &ExportDialog::runExport);
    // Set by hand once, because the setValue above ran before the valueChanged connection existed.
    m_qualityValue->setText(QStringLiteral("%1%").arg(m_quality->value()));
    // PNG is the first item and is current here, so the quality row starts hidden.
    showQualityRow();
}

bool ExportDialog::qualityShown() const
{
    // Uses isHidden rather than isVisible, so the answer is right even while the dialog itself is
    // not shown.
    return !m_qualityRow->isHidden();
}

ExportSettings ExportDialog::settings() const
{
    ExportSettings s;
    s.format = static_cast<ExportFormat>(m_format->currentData().toInt());
    s.quality = m_quality->value();
    s.scale = m_scale->currentData().toDouble();
    s.fileName = m_name->text();
    return s;
}

void ExportDialog::showQualityRow()
{
    // Every format other than PNG counts as lossy and shows the quality row.
    const bool lossy = static_cast<ExportFormat>(m_format->currentData().toInt()) != ExportFormat::Png;
    m_qualityRow->setVisible(lossy);
    m_qualityLabel->setVisible(lossy);
    // Resizes the dialog to fit the rows that now show.
    adjustSize();
}

void ExportDialog::showOutput()
{
    // Combines the document size held in EditorState with the chosen scale; this reruns on every
    // scale change and on each present().
    m_output->setText(exportOutputText(m_state.docW, m_state.docH, m_scale->currentData().toDouble()));
}

void ExportDialog::present()
{
    // Only the file name is reset on each opening; the other fields keep their previous values.
    m_name->setText(exportBaseName(m_state));
    showOutput();
    // Window-modal with show() rather than exec(), so present() returns at once.
    setWindowModality(Qt::WindowModal);
    show();
    raise();
    activateWindow();
    // Focus on Export lets Enter or Space confirm straight away.
    m_export->setFocus();
}

void ExportDialog::runExport()
{
    // A click that arrives while the dialog is not shown does nothing.
    if (!isVisible())
        return;
    // The settings are read before accept() hides the dialog, so doExport runs with the dialog
    // already closed.
    const ExportSettings s = settings();
    accept();
    doExport(m_state, s);
}

} // namespace vl
