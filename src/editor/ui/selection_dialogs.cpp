// The Feather, Refine Edge and Color Range dialogs.
#include "editor/ui/selection_dialogs.h"

#include "editor/core/editor_state.h"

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

namespace {

const char* kDialogStyle =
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
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("dialog-cancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

// A labelled slider row: "Name" on the left, the slider, and its value
// (followed by `suffix`) on the right, updated while the slider moves.
QSlider* sliderRow(QFormLayout* form, const QString& name, const char* objectName, int min, int max, int value,
                   const QString& suffix)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setObjectName(QString::fromLatin1(objectName));
    slider->setAccessibleName(name);
    slider->setRange(min, max);
    slider->setValue(value);
    slider->setMinimumWidth(180);
    auto* shown = new QLabel(row);
    shown->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("-value"));
    shown->setMinimumWidth(44);
    auto follow = [shown, suffix](int v) { shown->setText(QString::number(v) + suffix); };
    follow(value);
    QObject::connect(slider, &QSlider::valueChanged, shown, follow);
    h->addWidget(slider, 1);
    h->addWidget(shown);
    auto* label = new QLabel(name);
    label->setBuddy(slider);
    form->addRow(label, row);
    return slider;
}

} // namespace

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
    m_smooth = sliderRow(form, QStringLiteral("Smooth"), "refine-smooth", 0, 20, 2, QString());
    m_feather = sliderRow(form, QStringLiteral("Feather"), "refine-feather", 0, 50, 1, px);
    m_contract = sliderRow(form, QStringLiteral("Contract/Expand"), "refine-contract", -20, 20, 0, px);
    m_edge = sliderRow(form, QStringLiteral("Edge Detection"), "refine-edge", 0, 20, 0, px);
    m_output = new QComboBox(this);
    m_output->setObjectName(QStringLiteral("refine-output"));
    m_output->setAccessibleName(QStringLiteral("Output"));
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
    return findChild<QLabel*>(objectName + QStringLiteral("-value"));
}

RefineEdgeSettings RefineEdgeDialog::settings() const
{
    RefineEdgeSettings s;
    s.smooth = m_smooth->value();
    s.feather = m_feather->value();
    s.contractExpand = m_contract->value();
    s.edgeDetection = m_edge->value();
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
    m_composite = documentComposite(m_state);
    updatePreview();
}

void ColorRangeDialog::updatePreview()
{
    if (!m_target || m_composite.isEmpty())
        return;
    const QImage preview = colorRangePreview(m_composite, *m_target, m_fuzziness->value());
    m_preview->setFixedHeight(preview.height());
    m_preview->setPixmap(QPixmap::fromImage(preview));
}

void ColorRangeDialog::accept()
{
    applyColorRange(m_state, m_target, m_fuzziness->value());
    QDialog::accept();
}

} // namespace vl
