// The document view: the canvas area with its checkerboard, the document's
// shadow, the composite of the visible part of the document at screen
// resolution, and the overlay levels later features paint on. Its pointer,
// tablet, wheel and Space input drives the viewport (document_view_input.cpp).
//
// Only the visible part of the document is ever rendered, at zoom x device
// pixel ratio: the view never holds a surface of the whole document at its
// render scale (an 8000 x 8000 document at 400 % would need gigabytes).
#pragma once

#include "editor/core/compositor.h"

#include <QImage>
#include <QRegion>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vl {

struct EditorState;
class ToolOptions;
struct ToolEvent;

// The view's stacked layers above the composite, bottom to top.
enum class OverlayLevel { Overlay, Interaction, Guide, Transform };

class DocumentView : public QWidget {
    Q_OBJECT
public:
    // Paints in document coordinates: the painter carries the view transform
    // (zoom and pan) and is clipped to the widget.
    using OverlayPainter = std::function<void(QPainter&)>;

    static constexpr int kCheckerSquare = 10;
    static constexpr int kShadowRadius = 40;

    explicit DocumentView(EditorState& state, QWidget* parent = nullptr);

    // Adds a painter at `level`; painters of one level run in the order they
    // were added. Returns an id for removal.
    int addOverlayPainter(OverlayLevel level, OverlayPainter painter);
    void removeOverlayPainter(int id);

    // The document's top-left corner in widget coordinates: centred, then
    // moved by panX/panY screen pixels.
    QPointF documentOrigin() const;
    // Document coordinates to widget coordinates, and back.
    QTransform documentToView() const;
    QPointF viewToDocument(const QPointF& viewPoint) const;
    QRectF documentRectInView() const;

    // The composite must be drawn again (composite() was called): repaints
    // the view.
    void requestComposite();
    // Only the tools' previews changed within `docArea` (document
    // coordinates; null: anywhere): that part of the view is repainted, over
    // the composite as last drawn.
    void updateInteraction(const QRectF& docArea);

    // Zoom so the whole document shows with a margin, never above 100 %,
    // centred (pan 0). Deferred until the view has a size.
    void fitToView();

    // With options set, pointer, tablet, wheel and Space events drive the
    // active tool, the zoom and the pan; without, the view only displays.
    void setToolOptions(ToolOptions* options) { m_options = options; }

    // The device-pixel size of the last rendered composite (the visible part
    // of the document), for tests and diagnostics.
    QSize lastRenderSize() const { return m_lastRenderSize; }
    // How many frames redrew only a region of the composite, for tests.
    int regionFrameCount() const { return m_regionFrames; }

    // Repaints `band` (widget pixels) for an overlay that changed there
    // alone (the marching ants), over the composite as last drawn.
    void repaintOverlayBand(const QRegion& band);
    // The band last asked for, for tests and diagnostics.
    QRegion lastOverlayBand() const { return m_lastBand; }

    // The channel view: "red", "green", "blue" or "alpha" shows that
    // channel of the composite as grey until the document is next redrawn;
    // "rgb" redraws it normally. Sets state.activeChannel. onEnded runs
    // when a redraw ends a channel view.
    void showChannel(const QString& channel);
    void setChannelViewEndedHandler(std::function<void()> onEnded) { m_channelEnded = std::move(onEnded); }
    // How many frames showed the composite as last drawn, for tests.
    int reusedFrameCount() const { return m_reusedFrames; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintCheckerboard(QPainter& p, const QRect& area);
    void paintShadow(QPainter& p, const QRectF& doc);
    void paintComposite(QPainter& p, const QRectF& doc, const std::optional<QRectF>& region);
    void paintOverlays(QPainter& p);
    void applyFit();
    ToolEvent toolEvent(const QMouseEvent& event) const;

    EditorState& m_state;
    StackPrefixCache m_stackCache; // layers below the stroked one, between frames
    ToolOptions* m_options = nullptr;
    int m_wheelRemainder = 0; // eighths of a degree not yet turned into notches
    struct Painter {
        OverlayLevel level;
        OverlayPainter paint;
    };
    std::map<int, Painter> m_painters;
    int m_nextPainterId = 1;
    bool m_fitPending = false;
    QSize m_lastRenderSize;
    QImage m_render; // reused between frames while its size holds
    // What m_render was drawn for: a frame with the same framing and only
    // in-place layer changes may redraw just the rows a region request names.
    struct Framing {
        QRect visible;
        QTransform docToDevice;
        QSize document;
        double dpr = 0;
        double renderScale = 0;
        bool smoothing = true;
        bool fast = false;
        uint64_t maskOverlayLayer = 0; // 0: no mask overlay
        bool operator==(const Framing&) const = default;
    };
    std::optional<Framing> m_lastFraming;
    std::vector<LayerSignature> m_lastSignatures;
    int m_regionFrames = 0;
    QRegion m_lastBand;
    bool m_channelPending = false; // the next paint shows the kept frame as a channel
    std::function<void()> m_channelEnded;
    int m_reusedFrames = 0;
    bool m_compositeWanted = true; // a composite() came since the last frame
    QImage m_checkerTile;
    // The shadow's four strips around the document (top, bottom, left,
    // right) with their places, for m_shadowDoc over m_shadowArea.
    std::vector<std::pair<QPoint, QImage>> m_shadow;
    QRectF m_shadowDoc;
    QRect m_shadowArea;
};

} // namespace vl
