// The Color panel: a saturation/brightness square over the current hue, a hue
// strip, the large foreground swatch (opens the system colour dialog), the hex
// field, R/G/B sliders with their numbers and the CMYK readout. Every control
// writes the foreground colour through the colour operations; refresh() shows
// the state's colours again.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;

namespace vl {

struct EditorState;

// The system colour dialog, replaceable for tests: the chosen colour, or
// nothing when cancelled.
using ColorChooser = std::function<std::optional<QColor>(const QColor& initial, const QString& title, QWidget* parent)>;
ColorChooser systemColorChooser();

// pickColor: opens the chooser preset to the foreground ("fg") or background
// ("bg") colour; the chosen colour becomes that colour.
void pickColor(EditorState& state, const QString& which, const ColorChooser& chooser, QWidget* parent);

// A square showing saturation left to right and brightness bottom to top for
// the state's hue; dragging sets both.
class SatBrightSquare : public QWidget {
    Q_OBJECT
public:
    explicit SatBrightSquare(EditorState& state, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {240, 150}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void pick(QPointF pos);
    EditorState& m_state;
};

// The hue strip: 0..1 left to right; dragging sets the hue.
class HueStrip : public QWidget {
    Q_OBJECT
public:
    explicit HueStrip(EditorState& state, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {240, 14}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void pick(QPointF pos);
    EditorState& m_state;
};

class ColorPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColorPanel(EditorState& state, QWidget* parent = nullptr);

    // Shows the state's foreground: swatch, hex (without "#"), sliders and
    // numbers, cursors, CMYK. The hex field keeps what is being typed in it.
    void refresh();

    SatBrightSquare* square() const { return m_square; }
    HueStrip* hueStrip() const { return m_hue; }
    QToolButton* swatch() const { return m_swatch; }
    QLineEdit* hexField() const { return m_hex; }
    QSlider* slider(int channel) const { return m_sliders[channel]; }
    QLabel* sliderNumber(int channel) const { return m_numbers[channel]; }
    QLabel* cmykLabel() const { return m_cmyk; }

Q_SIGNALS:
    // The large swatch was clicked: pickColor("fg").
    void pickRequested(const QString& which);

private:
    void hexEdited();
    void sliderMoved();

    EditorState& m_state;
    SatBrightSquare* m_square = nullptr;
    HueStrip* m_hue = nullptr;
    QToolButton* m_swatch = nullptr;
    QLineEdit* m_hex = nullptr;
    QSlider* m_sliders[3] = {};
    QLabel* m_numbers[3] = {};
    QLabel* m_cmyk = nullptr;
    bool m_refreshing = false;
};

} // namespace vl
