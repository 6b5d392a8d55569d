// Context2D: the Canvas 2D drawing context of a raster surface (a premultiplied
// ARGB32 QImage). Every drawing operation follows the canvas drawing model:
// the shape, image or text is rendered into a source image in device space,
// filtered, its shadow composited, then the source composited onto the
// surface with globalAlpha, the composite operation and the clip.
#pragma once

#include "editor/core/canvas/canvas_path.h"
#include "editor/core/canvas/canvas_style.h"
#include "editor/core/canvas/canvas_text.h"
#include "editor/core/canvas/css_filter.h"
#include "editor/imaging/kernels/composite_ops.h"
#include "editor/imaging/kernels/pixel_ops.h"

#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace vl {

struct ClipMask;

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class SmoothingQuality { Low, Medium, High };

class Context2D {
public:
    // Draws on `target`, which must outlive the context; it is converted to
    // Format_ARGB32_Premultiplied if it is in another format.
    explicit Context2D(QImage& target);
    ~Context2D();
    Context2D(const Context2D&) = delete;
    Context2D& operator=(const Context2D&) = delete;

    QImage& target() { return m_target; }
    int width() const { return m_target.width(); }
    int height() const { return m_target.height(); }

    // --- state --------------------------------------------------------------
    void save();
    void restore(); // without a matching save: nothing
    // Clears the surface, the path, the state stack and the state.
    void reset();

    // --- transforms (non-finite arguments leave the transform unchanged) ------
    void scale(double x, double y);
    void rotate(double radians);
    void translate(double x, double y);
    void transform(double a, double b, double c, double d, double e, double f);
    void setTransform(double a, double b, double c, double d, double e, double f);
    void setTransform(const QTransform& t);
    void resetTransform();
    QTransform getTransform() const;

    // --- compositing ----------------------------------------------------------
    void setGlobalAlpha(double alpha); // outside 0..1 or NaN: ignored
    double globalAlpha() const;
    void setGlobalCompositeOperation(const QString& name); // unknown: ignored
    QString globalCompositeOperation() const;
    CompositeOp compositeOperation() const;
    void setFilter(const QString& filter); // invalid: ignored; "none" clears
    QString filter() const;

    // --- fill and stroke styles (invalid colours and null styles are ignored) --
    void setFillStyle(const QString& cssColor);
    void setFillStyle(const QColor& color);
    void setFillStyle(const CanvasGradient& gradient);
    void setFillStyle(const CanvasPattern& pattern);
    void setStrokeStyle(const QString& cssColor);
    void setStrokeStyle(const QColor& color);
    void setStrokeStyle(const CanvasGradient& gradient);
    void setStrokeStyle(const CanvasPattern& pattern);
    const CanvasStyle& fillStyle() const;
    const CanvasStyle& strokeStyle() const;

    static CanvasGradient createLinearGradient(double x0, double y0, double x1, double y1);
    static CanvasGradient createRadialGradient(double x0, double y0, double r0, double x1, double y1, double r1);
    static CanvasGradient createConicGradient(double startAngle, double x, double y);
    static CanvasPattern createPattern(const QImage& image, const QString& repetition);

    // --- shadows (offsets and blur in device pixels, whatever the transform) --
    void setShadowColor(const QString& cssColor);
    QColor shadowColor() const;
    void setShadowBlur(double blur); // negative or non-finite: ignored
    double shadowBlur() const;
    void setShadowOffsetX(double x);
    void setShadowOffsetY(double y);
    double shadowOffsetX() const;
    double shadowOffsetY() const;

    // --- lines ------------------------------------------------------------------
    void setLineWidth(double width); // must be finite and > 0
    double lineWidth() const;
    void setLineCap(const QString& cap); // butt | round | square
    QString lineCap() const;
    void setLineJoin(const QString& join); // miter | round | bevel
    QString lineJoin() const;
    void setMiterLimit(double limit);
    double miterLimit() const;
    void setLineDash(const std::vector<double>& segments); // odd lists doubled; negative or non-finite: ignored
    std::vector<double> getLineDash() const;
    void setLineDashOffset(double offset);
    double lineDashOffset() const;

    // --- the current path (points are mapped by the transform current when added)
    void beginPath();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void quadraticCurveTo(double cpx, double cpy, double x, double y);
    void bezierCurveTo(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y);
    void arc(double x, double y, double radius, double startAngle, double endAngle, bool anticlockwise = false);
    void arcTo(double x1, double y1, double x2, double y2, double radius);
    void ellipse(double x, double y, double radiusX, double radiusY, double rotation,
                 double startAngle, double endAngle, bool anticlockwise = false);
    void rect(double x, double y, double w, double h);
    void roundRect(double x, double y, double w, double h, const std::vector<double>& radii);
    void closePath();
    const CanvasPath& currentPath() const { return m_path; }

    // Fill rules are "nonzero" or "evenodd"; anything else ignores the call.
    void fill(const QString& fillRule = QStringLiteral("nonzero"));
    void stroke();
    void clip(const QString& fillRule = QStringLiteral("nonzero"));
    bool isPointInPath(double x, double y, const QString& fillRule = QStringLiteral("nonzero")) const;
    bool isPointInStroke(double x, double y) const;
    // The same with a free-standing path in user space (a Path2D).
    void fill(const CanvasPath& path, const QString& fillRule = QStringLiteral("nonzero"));
    void stroke(const CanvasPath& path);
    void clip(const CanvasPath& path, const QString& fillRule = QStringLiteral("nonzero"));
    bool isPointInPath(const CanvasPath& path, double x, double y,
                       const QString& fillRule = QStringLiteral("nonzero")) const;

    // --- rectangles -----------------------------------------------------------
    void fillRect(double x, double y, double w, double h);
    void strokeRect(double x, double y, double w, double h);
    // Makes the rectangle transparent within the clip; no shadow, alpha or operator.
    void clearRect(double x, double y, double w, double h);

    // --- images -------------------------------------------------------------
    void drawImage(const QImage& image, double dx, double dy);
    void drawImage(const QImage& image, double dx, double dy, double dw, double dh);
    void drawImage(const QImage& image, double sx, double sy, double sw, double sh,
                   double dx, double dy, double dw, double dh);
    void setImageSmoothingEnabled(bool enabled);
    bool imageSmoothingEnabled() const;
    void setImageSmoothingQuality(const QString& quality); // low | medium | high
    QString imageSmoothingQuality() const;

    // --- pixel data (device pixels; no transform, clip, alpha or operator) ------
    PixelBlock createImageData(int w, int h) const;
    PixelBlock getImageData(int x, int y, int w, int h) const;
    void putImageData(const PixelBlock& block, int dx, int dy);
    void putImageData(const PixelBlock& block, int dx, int dy, int dirtyX, int dirtyY, int dirtyW, int dirtyH);

    // --- text ---------------------------------------------------------------
    void setFont(const QString& shorthand); // invalid: ignored
    QString font() const;
    const CanvasFont& canvasFont() const;
    void setTextAlign(const QString& align);
    QString textAlign() const;
    void setTextBaseline(const QString& baseline);
    QString textBaseline() const;
    void setLetterSpacing(const QString& spacing); // a CSS length ("2px", "0.1em"); invalid: ignored
    QString letterSpacing() const;
    void fillText(const QString& text, double x, double y, std::optional<double> maxWidth = std::nullopt);
    void strokeText(const QString& text, double x, double y, std::optional<double> maxWidth = std::nullopt);
    TextMetrics measureText(const QString& text) const;

    // Turns the shortcuts that skip the general drawing model on or off
    // (they are on by default); tests compare both ways.
    void setFastPathsEnabled(bool enabled) { m_fastPaths = enabled; }

private:
    struct State;
    // Paints an operation's shape into a source image whose painter already
    // maps device space (translated to the image's origin, antialiased). May
    // run on several threads at once for different bands.
    using PaintFn = std::function<void(QPainter&, QImage&)>;
    struct DrawParams {
        CompositeOp op;
        float alpha;
        bool shadow;
        const FilterChain* filter; // null: none
    };

    State& state();
    const State& state() const;
    void ensureFormat();
    CanvasPath& userPath(); // the current path, mapping points by the current transform
    DrawParams stateParams() const;
    bool shadowsDrawn() const;
    static std::optional<Qt::FillRule> fillRuleFromName(const QString& name);

    // The drawing model for one operation that touches at most `deviceBounds`.
    void drawOperation(const QRectF& deviceBounds, const PaintFn& paint, const DrawParams& params);
    // Composites a premultiplied source whose pixel (0, 0) sits at device
    // `origin` and which is valid over the device rectangle `area`.
    void compositeSource(const QImage& source, QPoint origin, const QRect& area, const DrawParams& params);
    struct Target; // the surface's rows and the clip, shared read-only by band threads
    static void compositeRows(const Target& target, const QImage* source, QPoint origin, const QRect& area,
                              const QRect& region, int y0, int y1, const DrawParams& params);
    void drawShadow(const QImage& source, QPoint origin, const DrawParams& params);
    QRect clipRect() const;
    QRect reachableRect(const DrawParams& params) const;

    void fillDevicePath(const QPainterPath& devicePath, const CanvasStyle& style);
    // Qt's antialiased source-over fill of a plain colour straight onto the surface.
    void fillColumns(const QPainterPath& devicePath, const QColor& color, float alpha);
    // The outline of the stroke of a device-space path, with one flag a
    // subpath telling whether it is closed.
    QPainterPath strokeOutline(const QPainterPath& devicePath, const std::vector<bool>& closed) const;
    void drawImageRect(const QImage& image, QRectF source, QRectF dest);
    bool drawImageDirect(const QImage& image, const QRectF& source, const QRectF& dest);
    void drawText(const QString& text, double x, double y, std::optional<double> maxWidth, bool stroke);

    QImage& m_target;
    std::vector<State> m_stack; // back() is the current state
    CanvasPath m_path;
    bool m_fastPaths = true;
    // Views of the surface's columns for fillColumns, kept while the
    // surface's pixels stay where they are: a view keeps its paint engine.
    std::vector<QImage> m_columnViews;
    const uchar* m_columnViewsOf = nullptr;
};

} // namespace vl
