// The Feather, Refine Edge and Color Range dialogs.
#include "editor/ui/selection_dialogs.h"

#include "editor/core/editor_state.h"
#include "editor/ui/dialog_parts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vl {


// --- Feather ---------------------------------------------------------------------

FeatherDialog::FeatherDialog(EditorState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setUpDialog(this, "feather-dialog", QStringLiteral("Feather Selection"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_radius = new QSpinBox(this);
    m_radius->setObjectName(QStringLiteral("feather-radius"));
    m_radius->setAccessibleName(QStringLiteral("Radius"));
    // Radius runs from 1 to 100 px and starts at 5 on construction; nothing here puts it back on a
    // later opening.
    m_radius->setRange(1, 100);
    m_radius->setValue(5);
    m_radius->setSuffix(QStringLiteral(" px"));
    auto* label = new QLabel(QStringLiteral("Radius"), this);
    label->setBuddy(m_radius);
    form->addRow(label, m_radius);
    layout->addLayout(form);
    layout->addWidget(buttons(this, QStringLiteral("OK")));
}

void FeatherDialog::accept()
{
    // doFeather receives the radius as text, such as "5", and the dialog closes once it returns.
    doFeather(m_state, QString::number(m_radius->value()));
    QDialog::accept();
}

// --- Refine Edge ------------------------------------------------------------------

RefineEdgeDialog::RefineEdgeDialog(EditorState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setUpDialog(this, "refine-edge-dialog", QStringLiteral("Refine Selection Edge"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const QString px = QStringLiteral("px");
    // The start values here (2, 1, 0, 0, and index 0 below) are the same ones reset() restores;
    // change both together.
    m_smooth = sliderRow(form, QStringLiteral("Smooth"), "refine-smooth", 0, 20, 2, QString());
    m_feather = sliderRow(form, QStringLiteral("Feather"), "refine-feather", 0, 50, 1, px);
    m_contract = sliderRow(form, QStringLiteral("Contract/Expand"), "refine-contract", -20, 20, 0, px);
    m_edge = sliderRow(form, QStringLiteral("Edge Detection"), "refine-edge", 0, 20, 0, px);
    m_output = new QComboBox(this);
    m_output->setObjectName(QStringLiteral("refine-output"));
    m_output->setAccessibleName(QStringLiteral("Output"));
    // Item order is the index that settings() casts to RefineOutput, so reordering these changes
    // which output is applied.
    m_output->addItems({QStringLiteral("Selection"), QStringLiteral("Layer Mask"), QStringLiteral("New Layer")});
    auto* outLabel = new QLabel(QStringLiteral("Output"), this);
    outLabel->setBuddy(m_output);
    form->addRow(outLabel, m_output);
    layout->addLayout(form);
    layout->addWidget(buttons(this, QStringLiteral("Apply")));
}

QSlider* RefineEdgeDialog::slider(const QString& objectName) const
{
    return findChild<QSlider*>(objectName);
}

QLabel* RefineEdgeDialog::valueLabel(const QString& objectName) const
{
    // Value labels are found by the slider's object name plus "-value", such as
    // "refine-smooth-value"; a missing one gives nullptr.
    return findChild<QLabel*>(objectName + QStringLiteral("-value"));
}

RefineEdgeSettings RefineEdgeDialog::settings() const
{
    RefineEdgeSettings s;
    s.smooth = m_smooth->value();
    s.feather = m_feather->value();
    s.contractExpand = m_contract->value();
    s.edgeDetection = m_edge->value();
    // Keeps the cast within the three outputs: an empty combo's index of -1 becomes 0.
    s.output = RefineOutput(std::clamp(m_output->currentIndex(), 0, 2));
    return s;
}

void RefineEdgeDialog::reset()
{
    m_smooth->setValue(2);
    m_feather->setValue(1);
    m_contract->setValue(0);
    m_edge->setValue(0);
    m_output->setCurrentIndex(0);
}

void RefineEdgeDialog::accept()
{
    // Settings are read at the moment Apply is pressed, then the dialog closes.
    applyRefineEdge(m_state, settings());
    QDialog::accept();
}

// --- Color Range ------------------------------------------------------------------

ColorRangeDialog::ColorRangeDialog(EditorState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setUpDialog(this, "color-range-dialog", QStringLiteral("Color Range"));
    // The canvas stays usable: the pick is a click on the document.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Click on the canvas to select a color, then adjust fuzziness."), this);
    text->setObjectName(QStringLiteral("color-range-text"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout;
    m_fuzziness = sliderRow(form, QStringLiteral("Fuzziness"), "color-range-fuzziness", 1, 200, 40, QString());
    layout->addLayout(form);
    connect(m_fuzziness, &QSlider::valueChanged, this, &ColorRangeDialog::updatePreview);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("color-range-preview"));
    m_preview->setAccessibleName(QStringLiteral("Preview"));
    m_preview->setFixedWidth(kColorRangePreviewWidth);
    m_preview->setMinimumHeight(40);
    m_preview->setStyleSheet(QStringLiteral("background: #000000;"));
    layout->addWidget(m_preview, 0, Qt::AlignHCenter);
    layout->addWidget(buttons(this, QStringLiteral("OK")));
}

void ColorRangeDialog::present()
{
    // Drops any earlier pick and snapshot, so a new opening never reuses them.
    m_target.reset();
    m_composite = PixelBlock();
    m_preview->clear();
    if (m_state.docW > 0)
        m_preview->setFixedHeight(std::max(1, int(std::lround(m_state.docH * double(kColorRangePreviewWidth) / m_state.docW))));
    show();
    raise();
}

void ColorRangeDialog::setTarget(Rgb color)
{
    m_target = color;
    // The composite is captured at the pick, so later edits do not change the preview until the
    // next pick.
    m_composite = documentComposite(m_state);
    updatePreview();
}

void ColorRangeDialog::updatePreview()
{
    // Slider moves before a pick, or with an empty document, draw nothing.
    if (!m_target || m_composite.isEmpty())
        return;
    const QImage preview = colorRangePreview(m_composite, *m_target, m_fuzziness->value());
    // Once rendered, the label's height follows the preview image rather than the estimate made in
    // present().
    m_preview->setFixedHeight(preview.height());
    m_preview->setPixmap(QPixmap::fromImage(preview));
}

void ColorRangeDialog::accept()
{
    // m_target is passed as it stands, so it is empty when OK is pressed without a pick.
    applyColorRange(m_state, m_target, m_fuzziness->value());
    QDialog::accept();
}

} // namespace vl
