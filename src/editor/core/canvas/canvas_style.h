// Fill and stroke styles of the 2D context: a colour, a gradient (linear,
// two-circle radial, conic) or an image pattern. Gradients and patterns are
// handles to shared data, as on a canvas: adding a stop or changing a
// pattern's transform after assigning it affects later drawing.
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QTransform>
#include <memory>
#include <vector>

class QPainter;

namespace vl {

class CanvasGradient {
public:
    enum class Kind { Linear, Radial, Conic };

    CanvasGradient() = default; // a null gradient; assigning it as a style is ignored

    static CanvasGradient linear(double x0, double y0, double x1, double y1);
    // From circle (x0, y0, r0) at offset 0 to circle (x1, y1, r1) at offset 1.
    static CanvasGradient radial(double x0, double y0, double r0, double x1, double y1, double r1);
    // Offset 0 at `startAngle` (radians, clockwise from +x), growing clockwise.
    static CanvasGradient conic(double startAngle, double x, double y);

    bool isNull() const { return !m_data; }
    Kind kind() const;

    // False (and no change) for an offset outside 0..1 or an invalid colour.
    bool addColorStop(double offset, const QString& color);
    bool addColorStop(double offset, const QColor& color);

    // The brush that paints this gradient for user space mapped to the
    // painter's space by `userToDevice`. Qt::NoBrush when the gradient paints
    // nothing (no stops, or a degenerate geometry).
    QBrush brush(const QTransform& userToDevice) const;

private:
    struct Data {
        Kind kind = Kind::Linear;
        double p[6] = {};                           // geometry, in creation order
        std::vector<std::pair<double, QColor>> stops; // in offset order, equal offsets by insertion
    };
    std::shared_ptr<Data> m_data;
};

class CanvasPattern {
public:
    enum class Repetition { Repeat, RepeatX, RepeatY, NoRepeat };

    CanvasPattern() = default; // a null pattern; assigning it as a style is ignored

    // Repetition "repeat" (or ""), "repeat-x", "repeat-y" or "no-repeat";
    // anything else, or an empty image, gives a null pattern.
    static CanvasPattern create(const QImage& image, const QString& repetition);

    bool isNull() const { return !m_data; }
    Repetition repetition() const;
    const QImage& image() const;
    void setTransform(const QTransform& transform);
    QTransform transform() const;

private:
    struct Data {
        QImage image; // premultiplied ARGB32
        Repetition repetition = Repetition::Repeat;
        QTransform transform;
    };
    std::shared_ptr<Data> m_data;
};

struct CanvasStyle {
    enum class Kind { Color, Gradient, Pattern };
    Kind kind = Kind::Color;
    QColor color = Qt::black;
    CanvasGradient gradient;
    CanvasPattern pattern;

    bool isSolidColor() const { return kind == Kind::Color; }
};

// Fills `path` (in the painter's device space) with `style` onto `image`,
// which the painter paints on. The style lives in user space, mapped to the
// painter's device space by `userToDevice`. `smooth` selects bilinear pattern
// sampling. The painter's composition mode must be source-over.
void fillPathWithStyle(QPainter& painter, QImage& image, const QPainterPath& path,
                       const CanvasStyle& style, const QTransform& userToDevice, bool smooth);

} // namespace vl
