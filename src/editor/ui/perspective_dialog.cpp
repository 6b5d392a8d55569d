// The perspective dialog; see perspective_dialog.h.
#include "editor/ui/perspective_dialog.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/command_registry.h"
#include "editor/core/editor_state.h"
#include "editor/ui/checkerboard.h"
#include "editor/ui/dialog_parts.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/main_window.h"
#include "editor/ui/shell_command.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace vl {

namespace {

// One slider of the dialog: object name, caption, range, default value and the unit shown after
// the number.
struct SliderSpec {
    const char* name;
    const char* label;
    int min, max, value;
    const char* suffix;
};

// Six sliders; resetSliders returns each to its default, such as 800 for perspective within 100 to
// 2000.
const SliderSpec kSliders[] = {
    {"t3d-rx", "Rotate X (Tilt)", -60, 60, 0, "°"},   {"t3d-ry", "Rotate Y (Turn)", -60, 60, 0, "°"},
    {"t3d-rz", "Rotate Z (Spin)", -180, 180, 0, "°"}, {"t3d-persp", "Perspective", 100, 2000, 800, "px"},
    {"t3d-sx", "Skew X", -45, 45, 0, "°"},            {"t3d-sy", "Skew Y", -45, 45, 0, "°"},
};

QPushButton* namedButton(const QString& text, const char* objectName, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAccessibleName(text);
    return b;
}

} // namespace

// Every slider change redraws the preview. Apply is the default button and routes through the
// accept override.
PerspectiveDialog::PerspectiveDialog(EditorState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setUpDialog(this, "perspective-dialog", QStringLiteral("Perspective / 3D Transform"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (const SliderSpec& s : kSliders) {
        QSlider* slider = sliderRow(form, QString::fromUtf8(s.label), s.name, s.min, s.max, s.value,
                                    QString::fromUtf8(s.suffix));
        connect(slider, &QSlider::valueChanged, this, [this] { updatePreview(); });
    }
    layout->addLayout(form);
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("t3d-preview"));
    m_preview->setAccessibleName(QStringLiteral("Preview"));
    m_preview->setFixedSize(kPreviewW, kPreviewH);
    layout->addWidget(m_preview, 0, Qt::AlignHCenter);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("t3d-message"));
    m_message->setAccessibleName(QStringLiteral("Message"));
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message);
    auto* row = new QHBoxLayout;
    QPushButton* cancel = namedButton(QStringLiteral("Cancel"), "t3d-cancel", this);
    QPushButton* reset = namedButton(QStringLiteral("Reset"), "t3d-reset", this);
    m_apply = namedButton(QStringLiteral("Apply"), "t3d-apply", this);
    m_apply->setDefault(true);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(reset);
    row->addWidget(m_apply);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, &PerspectiveDialog::resetSliders);
    connect(m_apply, &QPushButton::clicked, this, &QDialog::accept);
}

// parameters and resetSliders look sliders up by these names, so each name in kSliders must match
// a slider built in the constructor.
QSlider* PerspectiveDialog::slider(const char* objectName) const
{
    return findChild<QSlider*>(QString::fromLatin1(objectName));
}

Perspective3D PerspectiveDialog::parameters() const
{
    Perspective3D p;
    p.rx = slider("t3d-rx")->value();
    p.ry = slider("t3d-ry")->value();
    p.rz = slider("t3d-rz")->value();
    p.persp = slider("t3d-persp")->value();
    p.skewX = slider("t3d-sx")->value();
    p.skewY = slider("t3d-sy")->value();
    return p;
}

// Without an active layer the dialog does not open. The layer's canvas is copied, so the layer is
// untouched until Apply.
void PerspectiveDialog::present()
{
    m_state.closeMenus();
    const Layer* layer = m_state.activeLayer();
    if (!layer)
        return;
    m_backup = layer->canvas;
    // The preview never shows more than its own size; reduce once.
    const double fit = std::min({1.0, 2.0 * kPreviewW / std::max(1, m_backup.width()),
                                 2.0 * kPreviewH / std::max(1, m_backup.height())});
    if (fit < 1) {
        m_thumb = transparentSurface(std::max(1, int(std::lround(m_backup.width() * fit))),
                                     std::max(1, int(std::lround(m_backup.height() * fit))));
        Context2D c(m_thumb);
        c.setImageSmoothingQuality(QStringLiteral("high"));
        c.drawImage(m_backup, 0, 0, m_thumb.width(), m_thumb.height());
    } else {
        m_thumb = m_backup;
    }
    // Each opening starts from the defaults. open() shows the dialog modal to its window without
    // blocking.
    resetSliders();
    open();
}

// Signals are blocked so six value changes don't redraw six times. The value label, when one
// exists, is therefore set here directly, and the preview is drawn once at the end.
void PerspectiveDialog::resetSliders()
{
    for (const SliderSpec& s : kSliders) {
        QSlider* sl = slider(s.name);
        const QSignalBlocker block(sl);
        sl->setValue(s.value);
        if (auto* shown = findChild<QLabel*>(QString::fromLatin1(s.name) + QStringLiteral("-value")))
            shown->setText(QString::number(s.value) + QString::fromUtf8(s.suffix));
    }
    updatePreview();
}

// Validity is judged on the full-size canvas while the picture is drawn from the thumbnail with
// the full size as geometry. A refused setting disables Apply and shows the refusal, except when
// no canvas was copied.
void PerspectiveDialog::updatePreview()
{
    const Perspective3D p = parameters();
    QString refusal;
    const bool ok = !m_backup.isNull() && perspectiveCorners(m_backup.width(), m_backup.height(), p, &refusal);
    m_previewImage = perspectivePreview(m_thumb, QSizeF(m_backup.size()), p, QSize(kPreviewW, kPreviewH));
    QPixmap shown(kPreviewW, kPreviewH);
    {
        QPainter painter(&shown);
        paintTransparencyChecker(painter, shown.rect(), 8);
        painter.drawImage(0, 0, m_previewImage);
    }
    m_preview->setPixmap(shown);
    m_apply->setEnabled(ok);
    m_message->setText(ok ? QString() : refusal);
    m_message->setVisible(!ok && !m_backup.isNull());
}

// The dialog closes only when apply3DTransform succeeds; otherwise it stays open with the copies
// kept.
void PerspectiveDialog::accept()
{
    if (!m_backup.isNull() && apply3DTransform(m_state, parameters())) {
        m_backup = QImage();
        m_thumb = QImage();
        QDialog::accept();
    }
}

void PerspectiveDialog::reject()
{
    // The layer was never changed: dropping the copy is all.
    m_backup = QImage();
    m_thumb = QImage();
    QDialog::reject();
}

// The command reuses a dialog found on the main window under "perspective-dialog", creating one
// parented to the window only the first time.
void PerspectiveDialog::registerCommands()
{
    CommandRegistry::instance().add(shellCommand(
        "show3DTransform", "Perspective / 3D Transform…", "Image", "⊞",
        [](EditorController& c, EditorState& s, const CommandArgs&) {
            auto* dialog = c.window().findChild<PerspectiveDialog*>(QStringLiteral("perspective-dialog"));
            if (!dialog)
                dialog = new PerspectiveDialog(s, &c.window());
            dialog->present();
        }));
}

} // namespace vl
