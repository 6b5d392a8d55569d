// Curves, Levels and Gradient Map dialogs.
#include "editor/ui/tone_dialogs.h"

#include "editor/ui/dialog_parts.h"

#include "editor/core/color_hex.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace vl {

namespace {

// Set on each tone dialog itself; the checked rule is what marks the selected curve channel
// button.
const char* const kToneDialogStyle =
    "QDialog { background: #1e1e24; color: #ddd; }"
    "QLabel { color: #ccc; }"
    "QPushButton { background: #2c2c34; color: #eee; border: 1px solid #3a3a44; border-radius: 4px; padding: 4px 10px; }"
    "QPushButton:checked { background: #4a6cf7; border-color: #4a6cf7; }";

} // namespace

// Apply is the default button, so Enter accepts. The connections go to QDialog::accept and reject,
// which are virtual, so LivePreviewDialog's overrides run.
QDialogButtonBox* previewButtons(QDialog* d)
{
    auto* box = new QDialogButtonBox(d);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* apply = box->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    apply->setObjectName(QStringLiteral("apply"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    apply->setAccessibleName(QStringLiteral("Apply"));
    apply->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

namespace {

// Opaque QColor of an Rgb, for colour dialogs, gradients and swatches.
QColor qcolor(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

} // namespace

// --- the live-preview cycle ----------------------------------------------------------

LivePreviewDialog::LivePreviewDialog(EditorState& state, const char* objectName, const QString& title, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(title);
    setAccessibleName(title);
    // Modal, but the present methods show it with open(), so they return at once instead of
    // blocking.
    setModal(true);
    setStyleSheet(QString::fromLatin1(kToneDialogStyle));
}

LivePreviewDialog::~LivePreviewDialog() = default;

// Puts back the pixels of any earlier preview before starting a new one, so reopening never keeps
// a half-previewed layer.
bool LivePreviewDialog::begin(const QRect& region)
{
    if (m_preview)
        m_preview->restore();
    m_preview.reset();
    m_applying = false;
    // Without an active layer no preview is made, and false tells present not to open the dialog.
    if (!m_state.activeLayer())
        return false;
    m_preview = std::make_unique<LivePreview>(m_state, region);
    return m_preview->isValid();
}

// Ignored once Apply is pressed, so the value being settled is not replaced, and ignored when
// begin failed.
void LivePreviewDialog::preview(PixelOperation op)
{
    if (m_preview && !m_applying)
        m_preview->request(std::move(op));
}

void LivePreviewDialog::accept()
{
    // With no preview there is nothing to keep or record; the dialog just closes.
    if (!m_preview) {
        QDialog::accept();
        return;
    }
    // A second Apply while the first waits for the preview to settle does nothing.
    if (m_applying)
        return;
    m_applying = true;
    // The step is recorded once the latest value is on the layer.
    m_preview->whenSettled([this] {
        // The step is recorded only if the preview still holds a layer when it settles; the dialog
        // closes either way.
        const bool layerKept = m_preview && m_preview->layer();
        // The preview is released before compositing and pushing history, so the recorded step
        // sees the layer as kept.
        m_preview.reset();
        m_applying = false;
        if (layerKept) {
            composite(m_state);
            pushHistory(m_state, m_stepLabel);
            applied();
        }
        QDialog::accept();
    });
}

// Cancel, Escape and closing all put the saved pixels back before closing.
void LivePreviewDialog::reject()
{
    if (m_preview)
        m_preview->restore();
    m_preview.reset();
    m_applying = false;
    QDialog::reject();
}

// --- curve editor -----------------------------------------------------------------

CurveEditor::CurveEditor(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("curves-canvas"));
    setAccessibleName(QStringLiteral("Curve editor"));
    // At 256 x 256 one widget pixel is one curve unit, so sx and sy below are 1.
    setFixedSize(256, 256);
    setMouseTracking(false);
}

void CurveEditor::setCurve(CurvePoints* points, CurveChannel channel)
{
    m_points = points;
    m_channel = channel;
    m_dragging = -1;
    update();
}

QPoint CurveEditor::toCurve(const QPointF& pos) const
{
    // Curve y grows upward, so it is flipped: widget point (64, 192) gives curve (64, 63). No
    // clamping here; the mouse handlers clamp to 0..255.
    const double sx = width() / 256.0, sy = height() / 256.0;
    return QPoint(int(std::lround(pos.x() / sx)), int(std::lround(255 - pos.y() / sy)));
}

void CurveEditor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0x1a, 0x1a, 0x1e));
    const double sx = width() / 256.0, sy = height() / 256.0;
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 0.5));
    // Grid lines at each quarter of the range.
    for (int v : {64, 128, 192}) {
        p.drawLine(QPointF(v * sx, 0), QPointF(v * sx, height()));
        p.drawLine(QPointF(0, v * sy), QPointF(width(), v * sy));
    }
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    // The identity diagonal, bottom-left to top-right, as a reference for the curve.
    p.drawLine(QPointF(0, height()), QPointF(width(), 0));
    if (!m_points)
        return;
    static const QColor colours[kCurveChannels] = {QColor(0xff, 0xff, 0xff), QColor(0xff, 0x66, 0x66),
                                                   QColor(0x66, 0xff, 0x66), QColor(0x66, 0x66, 0xff)};
    // Indexed by channel, so the table order must match CurveChannel: master white, then red,
    // green, blue.
    const QColor colour = colours[int(m_channel)];
    // The full 256-entry table is rebuilt from the points on every paint and drawn as one path.
    const ChannelTable table = buildCurveTable(*m_points);
    QPainterPath path;
    for (int i = 0; i < 256; ++i) {
        const QPointF pt(i * sx, (255 - table[size_t(i)]) * sy);
        i == 0 ? path.moveTo(pt) : path.lineTo(pt);
    }
    p.setPen(QPen(colour, 2));
    p.drawPath(path);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(colour);
    for (const CurvePoint& pt : *m_points)
        p.drawEllipse(QPointF(pt.x * sx, (255 - pt.y) * sy), 5, 5);
}

void CurveEditor::mousePressEvent(QMouseEvent* e)
{
    // A press grabs the nearest point, or adds a new clamped point and drags that. The change is
    // emitted at once, so a bare click already previews.
    if (!m_points || e->button() != Qt::LeftButton)
        return;
    const QPoint c = toCurve(e->position());
    m_dragging = curvePointNear(*m_points, c.x(), c.y());
    if (m_dragging < 0) {
        m_points->push_back({std::clamp(c.x(), 0, 255), std::clamp(c.y(), 0, 255)});
        m_dragging = int(m_points->size()) - 1;
    }
    update();
    Q_EMIT curveChanged();
}

void CurveEditor::mouseMoveEvent(QMouseEvent* e)
{
    // The index is checked against the size because points can be removed while a drag index is
    // still held.
    if (!m_points || m_dragging < 0 || m_dragging >= int(m_points->size()))
        return;
    const QPoint c = toCurve(e->position());
    (*m_points)[size_t(m_dragging)] = {std::clamp(c.x(), 0, 255), std::clamp(c.y(), 0, 255)};
    update();
    Q_EMIT curveChanged();
}

void CurveEditor::mouseReleaseEvent(QMouseEvent*)
{
    // Ending the drag keeps the point where it is; only a later press can move it again.
    m_dragging = -1;
}

void CurveEditor::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!m_points)
        return;
    const QPoint c = toCurve(e->position());
    // Returns -1 when no point qualifies, and then nothing is removed.
    const int i = curvePointNear(*m_points, c.x(), c.y(), true);
    if (i < 0)
        return;
    m_points->erase(m_points->begin() + i);
    m_dragging = -1;
    update();
    Q_EMIT curveChanged();
}

// --- curves -----------------------------------------------------------------------

CurvesDialog::CurvesDialog(EditorState& state, QWidget* parent)
    : LivePreviewDialog(state, "curves-dialog", QStringLiteral("Curves"), parent)
{
    // The label of the history step Apply records.
    m_stepLabel = QStringLiteral("Curves");
    auto* layout = new QVBoxLayout(this);
    auto* channels = new QHBoxLayout;
    // Three parallel tables indexed by channel number: button text, object name and spoken name.
    const char* labels[kCurveChannels] = {"RGB", "R", "G", "B"};
    const char* names[kCurveChannels] = {"curves-ch-rgb", "curves-ch-r", "curves-ch-g", "curves-ch-b"};
    const char* spoken[kCurveChannels] = {"Master curve", "Red curve", "Green curve", "Blue curve"};
    for (int i = 0; i < kCurveChannels; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(labels[i]), this);
        b->setObjectName(QString::fromLatin1(names[i]));
        b->setAccessibleName(QString::fromLatin1(spoken[i]));
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, i] { setChannel(CurveChannel(i)); });
        channels->addWidget(b);
        m_channelButtons[size_t(i)] = b;
    }
    layout->addLayout(channels);
    m_editor = new CurveEditor(this);
    layout->addWidget(m_editor, 0, Qt::AlignHCenter);
    // Every edit in the curve editor previews at once.
    connect(m_editor, &CurveEditor::curveChanged, this, &CurvesDialog::applyLive);
    auto* hint = new QLabel(QStringLiteral("Drag to add or move points; double-click a point to remove it."), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(previewButtons(this));
}

bool CurvesDialog::present()
{
    m_state.closeMenus();
    // The region is the document area. When begin fails, false is returned and the dialog stays
    // closed.
    if (!begin(documentRegion(m_state)))
        return false;
    // The curves are reset only after the pixels are saved; nothing is previewed until the first
    // edit.
    m_curves = CurvesSettings();
    setChannel(CurveChannel::Rgb);
    open();
    return true;
}

void CurvesDialog::setChannel(CurveChannel channel)
{
    m_channel = channel;
    // The buttons are checkable but not grouped, so exclusivity is kept here by checking exactly
    // the chosen one.
    for (int i = 0; i < kCurveChannels; ++i)
        m_channelButtons[size_t(i)]->setChecked(i == int(channel));
    // The editor edits the chosen channel's points inside m_curves in place, so the dialog must
    // outlive any use of the editor.
    m_editor->setCurve(&m_curves[channel], channel);
}

void CurvesDialog::applyLive()
{
    // The tables are built on the interface thread and captured by value, so the worker never
    // reads m_curves while the user changes it.
    const auto tables = curvesTables(m_curves);
    preview([tables](PixelBlock& block, WorkControl&) { applyTables(block, tables); });
}

// --- levels -----------------------------------------------------------------------

LevelsDialog::LevelsDialog(EditorState& state, QWidget* parent)
    : LivePreviewDialog(state, "levels-dialog", QStringLiteral("Levels"), parent)
{
    m_stepLabel = QStringLiteral("Levels");
    auto* layout = new QVBoxLayout(this);
    m_histogram = new QLabel(this);
    m_histogram->setObjectName(QStringLiteral("levels-histogram"));
    m_histogram->setAccessibleName(QStringLiteral("Luminance histogram"));
    // One pixel column per luminance level, 0 to 255.
    m_histogram->setFixedSize(256, 80);
    layout->addWidget(m_histogram, 0, Qt::AlignHCenter);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const auto integer = [](int v) { return QString::number(v); };
    sliderRow(form, QStringLiteral("Input Black"), "levels-in-black", 0, 255, 0, integer);
    // Midtone slider values 10..300 are shown and used as value / 100, i.e. 0.10 to 3.00, with
    // 1.00 at the default 100.
    sliderRow(form, QStringLiteral("Midtone"), "levels-mid", 10, 300, 100,
                   [](int v) { return QString::number(v / 100.0, 'f', 2); })
        ->setSingleStep(5);
    sliderRow(form, QStringLiteral("Input White"), "levels-in-white", 0, 255, 255, integer);
    sliderRow(form, QStringLiteral("Output Black"), "levels-out-black", 0, 255, 0, integer);
    sliderRow(form, QStringLiteral("Output White"), "levels-out-white", 0, 255, 255, integer);
    // Every slider among the dialog's children previews on each change.
    for (QSlider* s : findChildren<QSlider*>())
        connect(s, &QSlider::valueChanged, this, &LevelsDialog::applyLive);
    layout->addWidget(previewButtons(this));
}

QSlider* LevelsDialog::slider(const char* objectName) const
{
    // Sliders are found by object name, so the names passed to sliderRow must match those used
    // here.
    return findChild<QSlider*>(QString::fromLatin1(objectName));
}

QLabel* LevelsDialog::valueLabel(const char* objectName) const
{
    // The readout label is named after its slider plus "-value".
    return findChild<QLabel*>(QString::fromLatin1(objectName) + QStringLiteral("-value"));
}

LevelsSettings LevelsDialog::settings() const
{
    // Same order as the constructor rows; the midtone is divided by 100 here, as it is when shown.
    return {slider("levels-in-black")->value(), slider("levels-mid")->value() / 100.0, slider("levels-in-white")->value(),
            slider("levels-out-black")->value(), slider("levels-out-white")->value()};
}

bool LevelsDialog::present()
{
    m_state.closeMenus();
    // The sliders go back to their defaults before the pixels are kept, so
    // resetting them previews nothing.
    const struct {
        const char* name;
        int value;
    } defaults[] = {{"levels-in-black", 0}, {"levels-mid", 100}, {"levels-in-white", 255},
                    {"levels-out-black", 0}, {"levels-out-white", 255}};
    for (const auto& d : defaults) {
        // Signals are blocked so the reset neither previews nor updates the readout, which is why
        // the label text is set by hand; the midtone reads "1.00".
        QSignalBlocker block(slider(d.name));
        slider(d.name)->setValue(d.value);
        valueLabel(d.name)->setText(d.value == 100 && QLatin1String(d.name) == QLatin1String("levels-mid")
                                        ? QStringLiteral("1.00")
                                        : QString::number(d.value));
    }
    // The pixels are saved only after the reset, so the reset never reaches the layer.
    if (!begin(documentRegion(m_state)))
        return false;
    // The histogram covers the active layer's canvas over the same document region the preview
    // uses.
    const Histogram h = lumaHistogram(m_state.activeLayer()->canvas, documentRegion(m_state));
    QImage img(256, 80, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0x1a, 0x1a, 0x1e));
    {
        QPainter p(&img);
        // The tallest bin is at least 1, so an empty histogram divides safely and draws nothing.
        const uint32_t top = std::max(1u, *std::max_element(h.begin(), h.end()));
        for (int i = 0; i < 256; ++i) {
            // Bars scale so the tallest reaches 75 of the 80 px; a bin with half the largest count
            // is 37.5 px tall.
            const double bar = double(h[size_t(i)]) / top * 75;
            p.fillRect(QRectF(i, 80 - bar, 1, bar), QColor(200, 200, 200, 128));
        }
    }
    m_histogram->setPixmap(QPixmap::fromImage(img));
    open();
    return true;
}

void LevelsDialog::applyLive()
{
    const ChannelTable t = levelsTable(settings());
    // Levels is one luminance table applied to all three colour channels.
    preview([t](PixelBlock& block, WorkControl&) { applyTables(block, {t, t, t}); });
}

// --- gradient map -----------------------------------------------------------------

GradientMapSettings GradientMapDialog::s_settings;

// The stops and opacity live in the static s_settings, so every instance shares them and they
// survive from one opening to the next.
GradientMapDialog::GradientMapDialog(EditorState& state, QWidget* parent)
    : LivePreviewDialog(state, "gradmap-dialog", QStringLiteral("Gradient Map"), parent)
{
    m_stepLabel = QStringLiteral("Gradient Map");
    auto* layout = new QVBoxLayout(this);
    m_bar = new QLabel(this);
    m_bar->setObjectName(QStringLiteral("gradmap-preview"));
    m_bar->setAccessibleName(QStringLiteral("Gradient preview"));
    m_bar->setFixedSize(280, 24);
    layout->addWidget(m_bar, 0, Qt::AlignHCenter);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const char* names[3] = {"Dark", "Mid", "Light"};
    const char* ids[3] = {"gradmap-dark", "gradmap-mid", "gradmap-light"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(ids[i]));
        b->setAccessibleName(QString::fromLatin1(names[i]));
        b->setFixedSize(60, 24);
        auto* label = new QLabel(QString::fromLatin1(names[i]), this);
        label->setBuddy(b);
        form->addRow(label, b);
        connect(b, &QPushButton::clicked, this, [this, i] {
            // Maps the button index to its stop: 0 dark, 1 mid, 2 light.
            Rgb* target[3] = {&s_settings.dark, &s_settings.mid, &s_settings.light};
            const QColor c = QColorDialog::getColor(qcolor(*target[i]), this, QStringLiteral("Choose a colour"));
            // A cancelled colour dialog returns an invalid colour and leaves the stop unchanged.
            if (!c.isValid())
                return;
            *target[i] = Rgb{c.red(), c.green(), c.blue()};
            refresh();
            applyLive();
        });
        m_colors[size_t(i)] = b;
    }
    // Opacity runs 1..100 and starts at the stored value.
    m_opacity = sliderRow(form, QStringLiteral("Opacity"), "gradmap-opacity", 1, 100, s_settings.opacity,
                               [](int v) { return QString::number(v) + QStringLiteral("%"); });
    connect(m_opacity, &QSlider::valueChanged, this, [this](int v) {
        // The shared settings are updated before previewing, so the value is kept for the next
        // opening.
        s_settings.opacity = v;
        applyLive();
    });
    auto* presets = new QHBoxLayout;
    auto* presetsLabel = new QLabel(QStringLiteral("Presets"), this);
    presets->addWidget(presetsLabel);
    for (const GradientMapPreset& p : gradientMapPresets()) {
        auto* b = new QPushButton(QString::fromUtf8(p.label), this);
        // Object names come from the lowercased preset label, e.g. "gradmap-preset-" followed by
        // it.
        b->setObjectName(QStringLiteral("gradmap-preset-") + QString::fromUtf8(p.label).toLower());
        b->setAccessibleName(QStringLiteral("Preset ") + QString::fromUtf8(p.label));
        connect(b, &QPushButton::clicked, this, [this, p] {
            setColors(*parseColor(QString::fromLatin1(p.dark)), *parseColor(QString::fromLatin1(p.mid)),
                      *parseColor(QString::fromLatin1(p.light)));
        });
        presets->addWidget(b);
    }
    layout->addLayout(presets);
    layout->addWidget(previewButtons(this));
}

bool GradientMapDialog::present()
{
    m_state.closeMenus();
    if (!m_state.activeLayer())
        return false;
    const Layer* layer = m_state.activeLayer();
    // Unlike Curves and Levels, the saved region is the whole active layer, not the document
    // region.
    if (!begin(QRect(0, 0, layer->width(), layer->height())))
        return false;
    {
        // Syncing the slider to the stored opacity must not preview, so its signals are blocked.
        QSignalBlocker block(m_opacity);
        m_opacity->setValue(s_settings.opacity);
    }
    refresh();
    open();
    return true;
}

void GradientMapDialog::setColors(Rgb dark, Rgb mid, Rgb light)
{
    s_settings.dark = dark;
    s_settings.mid = mid;
    s_settings.light = light;
    // Previews first, then repaints the swatches and the gradient bar.
    applyLive();
    refresh();
}

void GradientMapDialog::setOpacity(int opacity)
{
    // Goes through the slider so its handler stores the value and previews, just as a drag would.
    m_opacity->setValue(opacity);
}

void GradientMapDialog::refresh()
{
    const Rgb* c[3] = {&s_settings.dark, &s_settings.mid, &s_settings.light};
    for (int i = 0; i < 3; ++i) {
        // Each swatch shows its stop as a background colour and its hex value as a tooltip.
        m_colors[size_t(i)]->setStyleSheet(QStringLiteral("background: %1;").arg(rgbToHex(c[i]->r, c[i]->g, c[i]->b)));
        m_colors[size_t(i)]->setToolTip(rgbToHex(c[i]->r, c[i]->g, c[i]->b));
    }
    // The image starts uninitialised; the gradient fill covers every pixel before it is shown.
    QImage bar(280, 24, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&bar);
    // Three stops across the 280 px bar: dark at the left, mid at 140 px, light at the right.
    QLinearGradient g(0, 0, 280, 0);
    g.setColorAt(0, qcolor(s_settings.dark));
    g.setColorAt(0.5, qcolor(s_settings.mid));
    g.setColorAt(1, qcolor(s_settings.light));
    p.fillRect(bar.rect(), g);
    // The painter is ended before the image becomes a pixmap.
    p.end();
    m_bar->setPixmap(QPixmap::fromImage(bar));
}

void GradientMapDialog::applyLive()
{
    // Colour and preset clicks can arrive without a preview, for example when present failed; then
    // nothing runs.
    if (!livePreview())
        return;
    // A snapshot of the settings is captured so the worker never reads s_settings while it is
    // changing.
    const GradientMapSettings s = s_settings;
    preview([s](PixelBlock& block, WorkControl&) { applyGradientMap(block, s); });
}

void GradientMapDialog::applied()
{
    // Runs only after the step has been recorded.
    m_state.toast(QStringLiteral("Gradient map applied"));
}

} // namespace vl
