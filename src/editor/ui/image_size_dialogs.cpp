// The Image Size and Canvas Size dialogs.
#include "editor/ui/image_size_dialogs.h"

#include "editor/core/command_registry.h"
#include "editor/core/editor_state.h"
#include "editor/core/image_transforms.h"
#include "editor/ui/dialog_parts.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/main_window.h"
#include "editor/ui/shell_command.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vl {

namespace {

// The fields suggest 1..8000 but take any size up to this; the operation
// names the real limits when a size is past them.
constexpr int kFieldMax = 999999;

// Adds a captioned pixel spin box to the form; the range starts at 0, which accept refuses, and
// the 1 to 8000 in the tooltip is only advice.
QSpinBox* sizeField(QWidget* parent, QFormLayout* form, const QString& label, const char* objectName)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setAccessibleName(label);
    box->setRange(0, kFieldMax);
    box->setSuffix(QStringLiteral(" px"));
    box->setToolTip(QStringLiteral("1 to 8000 px"));
    auto* caption = new QLabel(label, parent);
    caption->setBuddy(box);
    form->addRow(caption, box);
    return box;
}

// id becomes the button's object name suffix and the value passed to canvasSize, arrow is the
// button text, and name goes into the accessible name and tooltip.
struct AnchorInfo {
    const char* id;
    const char* arrow;
    const char* name;
};
// Row-major order: entry i sits at grid row i / 3, column i % 3, so "mr" (index 5) is row 1,
// column 2.
constexpr AnchorInfo kAnchors[] = {
    {"tl", "↖", "top left"},    {"tc", "↑", "top centre"},    {"tr", "↗", "top right"},
    {"ml", "←", "middle left"}, {"mc", "◉", "centre"},        {"mr", "→", "middle right"},
    {"bl", "↙", "bottom left"}, {"bc", "↓", "bottom centre"}, {"br", "↘", "bottom right"},
};

} // namespace

// --- Image Size ---------------------------------------------------------------------

ImageSizeDialog::ImageSizeDialog(EditorState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setUpDialog(this, "image-size-dialog", QStringLiteral("Image Size"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_width = sizeField(this, form, QStringLiteral("Width"), "resize-w");
    m_height = sizeField(this, form, QStringLiteral("Height"), "resize-h");
    m_lock = new QCheckBox(QStringLiteral("Lock ratio"), this);
    m_lock->setObjectName(QStringLiteral("resize-lock"));
    m_lock->setAccessibleName(QStringLiteral("Lock ratio"));
    m_lock->setChecked(true);
    form->addRow(QString(), m_lock);
    m_quality = new QComboBox(this);
    m_quality->setObjectName(QStringLiteral("resize-quality"));
    m_quality->setAccessibleName(QStringLiteral("Resampling"));
    // The item data, "high" or "low", is what accept hands to resampleQualityFromName.
    m_quality->addItem(QStringLiteral("High quality (Lanczos)"), QStringLiteral("high"));
    m_quality->addItem(QStringLiteral("Fast (bilinear)"), QStringLiteral("low"));
    auto* qualityLabel = new QLabel(QStringLiteral("Resampling"), this);
    qualityLabel->setBuddy(m_quality);
    form->addRow(qualityLabel, m_quality);
    layout->addLayout(form);
    layout->addWidget(buttons(this, QStringLiteral("Resize")));
    // Width drives Height while the ratio is locked; Height drives nothing.
    connect(m_width, &QSpinBox::valueChanged, this, [this](int w) {
        // Height rounds half up from the document's ratio: for an 800 x 600 document, width 401
        // gives 300.75 + 0.5, floored to 301; the docW check avoids dividing by zero.
        if (m_lock->isChecked() && m_state.docW > 0)
            m_height->setValue(int(std::floor(double(w) * m_state.docH / m_state.docW + 0.5)));
    });
}

void ImageSizeDialog::present()
{
    m_state.closeMenus();
    // Blocks the width signal so that loading the document's width does not run the ratio lambda;
    // height is then set directly.
    const QSignalBlocker block(m_width);
    m_width->setValue(m_state.docW);
    m_height->setValue(m_state.docH);
    // open() returns at once, so focus and select-all follow it and typing replaces the width.
    open();
    m_width->setFocus();
    m_width->selectAll();
}

void ImageSizeDialog::accept()
{
    const int w = m_width->value(), h = m_height->value();
    // A zero size returns without closing, leaving the dialog open for correction.
    if (w <= 0 || h <= 0)
        return;
    // The dialog closes only when resizeImage reports success; otherwise it stays open.
    if (resizeImage(m_state, w, h, resampleQualityFromName(m_quality->currentData().toString())))
        QDialog::accept();
}

// --- Canvas Size --------------------------------------------------------------------

CanvasSizeDialog::CanvasSizeDialog(EditorState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setUpDialog(this, "canvas-size-dialog", QStringLiteral("Canvas Size"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_current = new QLabel(this);
    m_current->setObjectName(QStringLiteral("canvas-current"));
    auto* currentCaption = new QLabel(QStringLiteral("Current"), this);
    currentCaption->setBuddy(m_current);
    m_current->setAccessibleName(QStringLiteral("Current"));
    form->addRow(currentCaption, m_current);
    m_width = sizeField(this, form, QStringLiteral("New Width"), "canvas-w");
    m_height = sizeField(this, form, QStringLiteral("New Height"), "canvas-h");
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    // Nine checkable buttons, one per anchor; the id is captured by value so each click highlights
    // its own anchor.
    for (int i = 0; i < 9; ++i) {
        auto* b = new QToolButton(this);
        const QString id = QString::fromLatin1(kAnchors[i].id);
        b->setObjectName(QStringLiteral("anchor-") + id);
        b->setText(QString::fromUtf8(kAnchors[i].arrow));
        b->setAccessibleName(QStringLiteral("Anchor ") + QString::fromLatin1(kAnchors[i].name));
        b->setToolTip(b->accessibleName());
        b->setCheckable(true);
        b->setFixedSize(30, 30);
        connect(b, &QToolButton::clicked, this, [this, id] { highlightAnchor(id); });
        grid->addWidget(b, i / 3, i % 3);
    }
    auto* anchorCaption = new QLabel(QStringLiteral("Anchor"), this);
    // anchorButton finds buttons by object name, so it only works here because the loop above has
    // already created them.
    anchorCaption->setBuddy(anchorButton(QStringLiteral("mc")));
    form->addRow(anchorCaption, grid);
    layout->addLayout(form);
    layout->addWidget(buttons(this, QStringLiteral("Apply")));
    highlightAnchor(QStringLiteral("mc"));
}

QToolButton* CanvasSizeDialog::anchorButton(const QString& anchor) const
{
    // Searches this dialog's children by the "anchor-" object name and returns null for an id with
    // no button.
    return findChild<QToolButton*>(QStringLiteral("anchor-") + anchor);
}

void CanvasSizeDialog::highlightAnchor(const QString& anchor)
{
    // An id outside canvasAnchors() is ignored and the current anchor stays.
    if (!canvasAnchors().contains(anchor))
        return;
    m_anchor = anchor;
    for (const QString& id : canvasAnchors())
        if (QToolButton* b = anchorButton(id)) {
            // Clicking a checkable button toggles it, so this pass rechecks the chosen one and
            // unchecks the others, leaving exactly one checked.
            b->setChecked(id == anchor);
            b->setStyleSheet(id == anchor ? QStringLiteral("background: #4F46E5; color: white;") : QString());
        }
}

void CanvasSizeDialog::present()
{
    m_state.closeMenus();
    // Shows the size as, for example, "800 × 600".
    m_current->setText(QStringLiteral("%1 × %2").arg(m_state.docW).arg(m_state.docH));
    m_width->setValue(m_state.docW);
    m_height->setValue(m_state.docH);
    // Each opening starts again from the centre anchor.
    highlightAnchor(QStringLiteral("mc"));
    open();
    m_width->setFocus();
    m_width->selectAll();
}

void CanvasSizeDialog::accept()
{
    const int w = m_width->value(), h = m_height->value();
    if (w <= 0 || h <= 0)
        return;
    // The dialog closes only when canvasSize succeeds with the chosen anchor.
    if (canvasSize(m_state, w, h, m_anchor))
        QDialog::accept();
}

// --- the command --------------------------------------------------------------------

void registerImageSizeCommands()
{
    // Reuses a dialog of the wanted type already among the window's children and creates it only
    // the first time, parented to the window, so later openings keep its lock and quality
    // settings; any id other than "resize" opens Canvas Size.
    Command c = shellCommand("showModal", "Image Dialog", "Image", "🖼",
                             [](EditorController& controller, EditorState& s, const CommandArgs& a) {
                                 QWidget* window = &controller.window();
                                 if (a.at(QStringLiteral("id")).toString() == QLatin1String("resize")) {
                                     auto* d = window->findChild<ImageSizeDialog*>();
                                     if (!d)
                                         d = new ImageSizeDialog(s, window);
                                     d->present();
                                 } else {
                                     auto* d = window->findChild<CanvasSizeDialog*>();
                                     if (!d)
                                         d = new CanvasSizeDialog(s, window);
                                     d->present();
                                 }
                             });
    // The id parameter offers two choices, "resize" and "canvas-size".
    c.params = {choiceParam("id", {QStringLiteral("resize"), QStringLiteral("canvas-size")})};
    CommandRegistry::instance().add(c);
}

} // namespace vl
