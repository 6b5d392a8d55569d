// The colour picker's widgets and the colour dialog.
#include "editor/ui/color_panel.h"

#include "editor/core/color_hex.h"
#include "editor/core/color_models.h"
#include "editor/core/colors.h"
#include "editor/core/editor_state.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vl {

namespace {

// Maps a pointer coordinate to 0..1 over a widget extent, clamped so that drags past an edge stick
// at the end. A zero or negative extent gives 0 instead of dividing by it. For example, x = 150 on
// a 120-pixel width gives 1.
double fraction(double v, double extent)
{
    return extent > 0 ? std::clamp(v / extent, 0.0, 1.0) : 0.0;
}

// Hue, saturation and brightness are all 0..1 fractions here, as the strip and the square use
// them.
QColor hsbColor(double h, double s, double b)
{
    const Rgb c = hsbToRgb(h, s, b);
    return QColor(c.r, c.g, c.b);
}

// A wide translucent dark ring under a thin white one keeps the marker visible on both the light
// and the dark parts of the gradients.
void paintCursorRing(QPainter& p, QPointF at)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 160), 3));
    p.drawEllipse(at, 5, 5);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawEllipse(at, 5, 5);
}

} // namespace

ColorChooser systemColorChooser()
{
    // QColorDialog::getColor returns an invalid colour when cancelled. That becomes nullopt, so
    // callers can tell "no choice" from black.
    return [](const QColor& initial, const QString& title, QWidget* parent) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(initial, parent, title);
        if (!c.isValid())
            return std::nullopt;
        return c;
    };
}

// Any `which` other than "bg" edits the foreground. Because the chooser is passed in, one other
// than systemColorChooser can answer without a dialog. nullopt leaves both colours untouched;
// otherwise only red, green and blue are kept, so alpha is dropped.
void pickColor(EditorState& state, const QString& which, const ColorChooser& chooser, QWidget* parent)
{
    const bool bg = which == QStringLiteral("bg");
    const Rgb now = hexToRgb(bg ? state.bgColor : state.fgColor);
    const auto chosen = chooser(QColor(now.r, now.g, now.b),
                                bg ? QObject::tr("Background color") : QObject::tr("Foreground color"), parent);
    if (!chosen)
        return;
    const QString hex = rgbToHex(chosen->red(), chosen->green(), chosen->blue());
    if (bg)
        setBgColor(state, hex);
    else
        setFgColor(state, hex);
}

SatBrightSquare::SatBrightSquare(EditorState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("cp-sb"));
    setAccessibleName(tr("Saturation and brightness"));
    // Gives up some height in a short window before the panels below it
    // have to scroll out of view.
    setMinimumHeight(88);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCursor(Qt::CrossCursor);
}

void SatBrightSquare::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = rect();
    // White to the pure hue across, then transparent to black downwards.
    QLinearGradient across(r.topLeft(), r.topRight());
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, hsbColor(m_state.hue, 1, 1));
    p.fillRect(r, across);
    QLinearGradient down(r.topLeft(), r.bottomLeft());
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, Qt::black);
    p.fillRect(r, down);
    // The ring sits at sat·width and (1 − bright)·height, with full brightness at the top. For
    // example, sat 0.5 and bright 0.75 on a 200 × 100 square give (100, 25).
    paintCursorRing(p, QPointF(m_state.sat * r.width(), (1 - m_state.bright) * r.height()));
}

void SatBrightSquare::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pick(e->position());
}

void SatBrightSquare::mouseMoveEvent(QMouseEvent* e)
{
    // A move checks buttons(), the held buttons, because button() names only the button that
    // changed and is NoButton during a move.
    if (e->buttons() & Qt::LeftButton)
        pick(e->position());
}

void SatBrightSquare::pick(QPointF pos)
{
    // Y grows downwards, so brightness is inverted: the top edge gives 1 and the bottom 0. The
    // stored hue is passed on unchanged, so picking a grey never loses it.
    const double s = fraction(pos.x(), width());
    const double b = 1 - fraction(pos.y(), height());
    setFgColorFromHsb(m_state, m_state.hue, s, b);
}

HueStrip::HueStrip(EditorState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("cp-hue"));
    setAccessibleName(tr("Hue"));
    setFixedHeight(14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
}

void HueStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF r = rect();
    QLinearGradient g(r.topLeft(), r.topRight());
    // Seven stops at 0, 1/6, … 1 run the strip through the whole hue circle, ending on the hue it
    // started with.
    for (int i = 0; i <= 6; ++i)
        g.setColorAt(i / 6.0, hsbColor(i / 6.0, 1, 1));
    p.fillRect(r, g);
    // The marker line sits at hue·width, drawn dark under white like the square's ring.
    const double x = m_state.hue * r.width();
    p.setPen(QPen(QColor(0, 0, 0, 160), 3));
    p.drawLine(QPointF(x, 0), QPointF(x, r.height()));
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(x, 0), QPointF(x, r.height()));
}

void HueStrip::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pick(e->position());
}

void HueStrip::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton)
        pick(e->position());
}

void HueStrip::pick(QPointF pos)
{
    // Only the hue changes; saturation and brightness are kept, so the ring in the square stays
    // where it was.
    setFgColorFromHsb(m_state, fraction(pos.x(), width()), m_state.sat, m_state.bright);
}

ColorPanel::ColorPanel(EditorState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("color-panel"));
    m_square = new SatBrightSquare(state, this);
    m_hue = new HueStrip(state, this);

    // The swatch opens no dialog itself. It emits pickRequested("fg") and leaves the choosing to
    // whatever is connected.
    m_swatch = new QToolButton(this);
    m_swatch->setObjectName(QStringLiteral("cp-swatch"));
    m_swatch->setToolTip(tr("Foreground color"));
    m_swatch->setAccessibleName(tr("Foreground color"));
    m_swatch->setFixedSize(40, 40);
    m_swatch->setCursor(Qt::PointingHandCursor);
    m_hex = new QLineEdit(this);
    m_hex->setObjectName(QStringLiteral("cp-hex"));
    // Seven characters leaves room for a pasted '#' before six digits; parseHexField decides what
    // is accepted.
    m_hex->setMaxLength(7);
    auto* hexLabel = new QLabel(tr("&Hex #"), this);
    hexLabel->setBuddy(m_hex);

    auto* swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(8);
    swatchRow->addWidget(m_swatch);
    swatchRow->addWidget(hexLabel);
    swatchRow->addWidget(m_hex, 1);

    auto* sliders = new QGridLayout;
    sliders->setHorizontalSpacing(6);
    sliders->setVerticalSpacing(2);
    const char* names[3] = {"r", "g", "b"};
    const QString labels[3] = {tr("&R"), tr("&G"), tr("&B")};
    for (int i = 0; i < 3; ++i) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QStringLiteral("cp-") + QLatin1String(names[i]));
        slider->setRange(0, 255);
        auto* label = new QLabel(labels[i], this);
        label->setBuddy(slider);
        auto* number = new QLabel(this);
        number->setObjectName(QStringLiteral("cp-") + QLatin1String(names[i]) + QStringLiteral("-val"));
        number->setMinimumWidth(26);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        sliders->addWidget(label, i, 0);
        sliders->addWidget(slider, i, 1);
        sliders->addWidget(number, i, 2);
        m_sliders[i] = slider;
        m_numbers[i] = number;
        connect(slider, &QSlider::valueChanged, this, &ColorPanel::sliderMoved);
    }
    m_cmyk = new QLabel(this);
    m_cmyk->setObjectName(QStringLiteral("cp-cmyk"));
    m_cmyk->setAccessibleName(tr("CMYK"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 10);
    layout->setSpacing(6);
    layout->addWidget(m_square);
    layout->addWidget(m_hue);
    layout->addLayout(swatchRow);
    layout->addLayout(sliders);
    layout->addWidget(m_cmyk);

    connect(m_swatch, &QToolButton::clicked, this, [this] { Q_EMIT pickRequested(QStringLiteral("fg")); });
    connect(m_hex, &QLineEdit::editingFinished, this, &ColorPanel::hexEdited);
    refresh();
}

void ColorPanel::refresh()
{
    // m_refreshing blocks sliderMoved. Each setValue below emits valueChanged, which would
    // otherwise write a colour back mid-update, such as a new red with the old green and blue.
    m_refreshing = true;
    const Rgb c = hexToRgb(m_state.fgColor);
    m_swatch->setStyleSheet(QStringLiteral("QToolButton#cp-swatch { background: %1; border: 1px solid #5a5a66;"
                                           " border-radius: 4px; }")
                                .arg(m_state.fgColor));
    // Text being typed in the focused field is left alone; the field is rewritten only when it is
    // unfocused or unedited. mid(1) drops the leading '#', which the label already shows.
    if (!m_hex->hasFocus() || !m_hex->isModified())
        m_hex->setText(m_state.fgColor.mid(1));
    const int values[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        m_sliders[i]->setValue(values[i]);
        m_numbers[i]->setText(QString::number(values[i]));
    }
    // The CMYK line is derived from the same RGB value each time, never stored.
    m_cmyk->setText(cmykText(rgbToCmyk(c)));
    m_square->update();
    m_hue->update();
    m_refreshing = false;
}

void ColorPanel::hexEdited()
{
    const auto hex = parseHexField(m_hex->text());
    // Clearing the flag first lets the next refresh rewrite the field even though it still has
    // focus.
    m_hex->setModified(false);
    // A parsed value equal to the current colour is treated like unparsable text: setFgColor is
    // not called.
    if (hex && *hex != m_state.fgColor)
        setFgColor(m_state, *hex);
    else
        refresh(); // ignored text: show the colour in effect again
}

void ColorPanel::sliderMoved()
{
    if (m_refreshing)
        return;
    // All three sliders are read because only one moved. The colour is written as hex through
    // setFgColor, like every other edit in this panel.
    setFgColor(m_state, rgbToHex(m_sliders[0]->value(), m_sliders[1]->value(), m_sliders[2]->value()));
}

} // namespace vl
