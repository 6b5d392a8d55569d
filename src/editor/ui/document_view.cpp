// Painting of the document view, in screen space: checkerboard, shadow, the
// visible part of the composite, the mask overlay, then the overlay levels.
#include "editor/ui/document_view.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/zero_surface.h"
#include "editor/tools/viewport.h"
#include "editor/ui/file_drops.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace vl {

namespace {

const QColor kGroundColor(0x11, 0x11, 0x14);
const QColor kSquareColor(0x16, 0x16, 0x19);
// A hairline just outside the document, so its edge shows where the
// document is transparent.
const QColor kEdgeColor(0x4a, 0x4a, 0x56);
constexpr double kShadowAlpha = 0.5;

// Share of a Gaussian centred on `x` that falls within [lo, hi]: one axis of
// a blurred rectangle, so a box shadow of any size is exact and separable.
double coverage(double x, double lo, double hi, double sigma)
{
    const double k = 1.0 / (sigma * std::sqrt(2.0));
    return 0.5 * (std::erfc((lo - x) * k) - std::erfc((hi - x) * k));
}

} // namespace

DocumentView::DocumentView(EditorState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("document-view"));
    setAccessibleName(QStringLiteral("Document"));
    // Every pixel is painted, so Qt needs not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 120);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    new FileDropTarget(state, this); // image files dropped here become layers
}

int DocumentView::addOverlayPainter(OverlayLevel level, OverlayPainter painter)
{
    const int id = m_nextPainterId++;
    m_painters.emplace(id, Painter{level, std::move(painter)});
    update();
    return id;
}

void DocumentView::removeOverlayPainter(int id)
{
    if (m_painters.erase(id))
        update();
}

// The geometry is the viewport's (which pointer dispatch uses too); the view
// keeps state.viewSize equal to its size on every resize.
QPointF DocumentView::documentOrigin() const
{
    return vl::documentOrigin(m_state);
}

QTransform DocumentView::documentToView() const
{
    return docToViewTransform(m_state);
}

QPointF DocumentView::viewToDocument(const QPointF& viewPoint) const
{
    if (!(m_state.zoom > 0))
        return {};
    return screenToDoc(m_state, viewPoint);
}

QRectF DocumentView::documentRectInView() const
{
    return vl::documentRectInView(m_state);
}

void DocumentView::fitToView()
{
    if (!isVisible() || width() <= 0 || height() <= 0) {
        m_fitPending = true;
        return;
    }
    applyFit();
}

void DocumentView::applyFit()
{
    m_fitPending = false;
    if (m_state.docW <= 0 || m_state.docH <= 0)
        return;
    setViewSize(m_state, QSizeF(size()));
    zoomFit(m_state);
    update();
}

void DocumentView::requestComposite()
{
    m_compositeWanted = true;
    update();
}

void DocumentView::updateInteraction(const QRectF& docArea)
{
    if (docArea.isNull()) {
        update();
        return;
    }
    // A pixel more for antialiasing and the pen's half width.
    update(documentToView().mapRect(docArea).toAlignedRect().adjusted(-2, -2, 2, 2));
}

void DocumentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The view is the canvas area the viewport maps through.
    setViewSize(m_state, QSizeF(size()));
    if (m_fitPending && isVisible() && width() > 0 && height() > 0)
        applyFit();
}

void DocumentView::paintEvent(QPaintEvent* event)
{
    // From here on a change asks for a new frame rather than joining this one.
    beginFrame(m_state);
    const std::optional<QRectF> region = takeRedrawRegion(m_state);
    QPainter p(this);
    paintCheckerboard(p, event->rect());
    if (m_state.docW <= 0 || m_state.docH <= 0 || !(m_state.zoom > 0)) {
        p.end();
        endFrame(m_state);
        return;
    }
    const QRectF doc = documentRectInView();
    paintShadow(p, doc);
    paintComposite(p, doc, region);
    // On the pixel centres just outside the document's whole pixels.
    const QRectF edge(QPointF(std::floor(doc.left()), std::floor(doc.top())),
                      QPointF(std::ceil(doc.right()), std::ceil(doc.bottom())));
    p.setPen(QPen(kEdgeColor, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(edge.adjusted(-0.5, -0.5, 0.5, 0.5));
    paintOverlays(p);
    p.end();
    endFrame(m_state);
}

void DocumentView::paintCheckerboard(QPainter& p, const QRect& area)
{
    // A 20 x 20 tile of two 10-pixel squares, at device resolution so the
    // squares stay crisp and 10 screen pixels whatever the zoom.
    const qreal dpr = devicePixelRatioF();
    if (m_checkerTile.isNull() || m_checkerTile.devicePixelRatio() != dpr) {
        const int side = int(std::lround(2 * kCheckerSquare * dpr));
        m_checkerTile = QImage(side, side, QImage::Format_RGB32);
        m_checkerTile.fill(kGroundColor);
        QPainter t(&m_checkerTile);
        const int half = side / 2;
        t.fillRect(0, 0, half, half, kSquareColor);
        t.fillRect(half, half, side - half, side - half, kSquareColor);
        t.end();
        m_checkerTile.setDevicePixelRatio(dpr);
    }
    p.fillRect(area, QBrush(m_checkerTile));
}

void DocumentView::paintShadow(QPainter& p, const QRectF& doc)
{
    // A CSS-style box shadow, 0 0 40px black at 50 %: a Gaussian blur with
    // sigma = radius / 2 of the document rectangle, left out under the
    // document itself. Built for the visible part only, at logical resolution
    // (it is soft anyway), and kept until the document moves.
    const QRect area = doc.adjusted(-kShadowRadius, -kShadowRadius, kShadowRadius, kShadowRadius)
                           .toAlignedRect()
                           .intersected(rect());
    if (area.isEmpty())
        return;
    if (m_shadow.empty() || m_shadowDoc != doc || m_shadowArea != area) {
        m_shadowDoc = doc;
        m_shadowArea = area;
        m_shadow.clear();
        const double sigma = kShadowRadius / 2.0;
        const int w = area.width(), h = area.height();
        std::vector<double> cx(static_cast<size_t>(w)), cy(static_cast<size_t>(h));
        for (int i = 0; i < w; ++i)
            cx[size_t(i)] = coverage(area.left() + i + 0.5, doc.left(), doc.right(), sigma);
        for (int j = 0; j < h; ++j)
            cy[size_t(j)] = coverage(area.top() + j + 0.5, doc.top(), doc.bottom(), sigma);
        // Pixels whose centre lies inside the document have no shadow: the
        // columns [x0, x1) of the rows [y0, y1). Only the strips around
        // them are made and drawn.
        auto inside = [](int from, int n, double lo, double hi) {
            int first = 0;
            while (first < n && from + first + 0.5 <= lo)
                ++first;
            int end = first;
            while (end < n && from + end + 0.5 < hi)
                ++end;
            return std::pair{first, end};
        };
        const auto [x0, x1] = inside(area.left(), w, doc.left(), doc.right());
        const auto [y0, y1] = inside(area.top(), h, doc.top(), doc.bottom());
        auto strip = [&](int left, int top, int right, int bottom) {
            if (right <= left || bottom <= top)
                return;
            QImage image(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
            for (int j = top; j < bottom; ++j) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(j - top));
                for (int i = left; i < right; ++i) {
                    const double a = std::clamp(kShadowAlpha * cx[size_t(i)] * cy[size_t(j)], 0.0, 1.0);
                    row[i - left] = qRgba(0, 0, 0, int(std::lround(a * 255)));
                }
            }
            m_shadow.emplace_back(area.topLeft() + QPoint(left, top), std::move(image));
        };
        strip(0, 0, w, y0);
        strip(0, y1, w, h);
        strip(0, y0, x0, y1);
        strip(x1, y0, w, y1);
    }
    for (const auto& [at, image] : m_shadow)
        p.drawImage(at, image);
}

void DocumentView::repaintOverlayBand(const QRegion& band)
{
    m_lastBand = band;
    if (!band.isEmpty())
        update(band);
}

namespace {

// Every pixel becomes the grey of one channel, opaque.
void showChannelAsGrey(QImage& image, const QString& channel)
{
    const int shift = channel == QLatin1String("red") ? 16 : channel == QLatin1String("green") ? 8
        : channel == QLatin1String("blue")            ? 0
                                                      : 24;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Colour channels are read unpremultiplied.
            const QRgb c = shift == 24 ? row[x] : qUnpremultiply(row[x]);
            const uint g = (c >> shift) & 0xff;
            row[x] = qRgba(int(g), int(g), int(g), 255);
        }
    }
}

} // namespace

void DocumentView::showChannel(const QString& channel)
{
    const bool grey = channel == QLatin1String("red") || channel == QLatin1String("green")
        || channel == QLatin1String("blue") || channel == QLatin1String("alpha");
    m_state.activeChannel = grey ? channel : QStringLiteral("rgb");
    if (!grey) {
        composite(m_state);
        return;
    }
    m_channelPending = true;
    update();
}

void DocumentView::paintComposite(QPainter& p, const QRectF& doc, const std::optional<QRectF>& region)
{
    // Render exactly the device pixels of the document that are on screen,
    // at zoom x device pixel ratio, so memory follows the view, not the
    // document.
    const qreal dpr = devicePixelRatioF();
    const QRectF docDevice(doc.topLeft() * dpr, doc.size() * dpr);
    const QRectF viewDevice(QPointF(0, 0), QSizeF(size()) * dpr);
    const QRect visible = docDevice.intersected(viewDevice).toAlignedRect().intersected(viewDevice.toAlignedRect());
    if (visible.isEmpty()) {
        m_lastRenderSize = QSize();
        m_lastFraming.reset();
        return;
    }

    const double scale = m_state.zoom * dpr;
    const bool fast = m_state.interacting;
    const Layer* active = m_state.activeLayer();
    const bool overlay = !fast && m_state.editingMask && active && active->mask;
    const Framing framing{visible,
                          QTransform(scale, 0, 0, scale, docDevice.left() - visible.left(),
                                     docDevice.top() - visible.top()),
                          QSize(m_state.docW, m_state.docH),
                          dpr,
                          currentRenderScale(m_state),
                          !m_state.pixelArtMode,
                          fast,
                          overlay ? active->id() : 0};
    auto setUp = [&](Context2D& ctx) {
        // The pencil's pixel-art mode shows hard pixel edges when zoomed in.
        ctx.setImageSmoothingEnabled(framing.smoothing);
        ctx.setImageSmoothingQuality(QStringLiteral("high"));
    };
    auto drawMaskOverlay = [&](Context2D& ctx) {
        if (overlay)
            ctx.drawImage(maskOverlayImage(*active->mask), active->x, active->y);
    };

    // A stroke's segment: with the framing as it was and nothing but
    // in-place pixel changes, only the rows it reaches are drawn again.
    // Nothing but the overlays changed: the last render still holds.
    // So does a stack that only gained or lost layers drawing nothing (a
    // new empty layer).
    const bool wanted = std::exchange(m_compositeWanted, false);
    std::vector<LayerSignature> now = layerSignatures(m_state);
    if (!wanted && !region && m_lastFraming == framing && m_render.size() == visible.size()
        && drawSamePicture(m_lastSignatures, now)) {
        m_lastSignatures = std::move(now);
        ++m_reusedFrames;
        if (std::exchange(m_channelPending, false))
            showChannelAsGrey(m_render, m_state.activeChannel);
        m_render.setDevicePixelRatio(dpr);
        p.save();
        p.setClipRect(doc);
        p.drawImage(QPointF(visible.topLeft()) / dpr, m_render);
        p.restore();
        return;
    }
    const bool regionOnly = region && m_lastFraming == framing && m_render.size() == visible.size()
        && changesStayInPlace(m_state, m_lastSignatures, fast);
    m_channelPending = false;
    if (m_state.activeChannel != QLatin1String("rgb")) {
        // A redraw of the document ends the channel view.
        m_state.activeChannel = QStringLiteral("rgb");
        if (m_channelEnded)
            QMetaObject::invokeMethod(this, [this] { if (m_channelEnded) m_channelEnded(); }, Qt::QueuedConnection);
    }
    if (regionOnly) {
        ++m_regionFrames;
        const QRect rows = regionRedrawRows(*region, framing.docToDevice, m_render.size());
        if (!rows.isEmpty()) {
            QImage band(rows.size(), QImage::Format_ARGB32_Premultiplied);
            band.fill(Qt::transparent);
            {
                Context2D ctx(band);
                setUp(ctx);
                drawLayersRegion(m_state, ctx, fast, scale, m_stackCache, framing.docToDevice, rows);
                drawMaskOverlay(ctx);
            }
            m_render.setDevicePixelRatio(1.0);
            const size_t bytes = size_t(rows.width()) * 4;
            for (int y = 0; y < rows.height(); ++y)
                std::memcpy(m_render.scanLine(rows.y() + y) + size_t(rows.x()) * 4, band.constScanLine(y), bytes);
        }
    } else {
        if (m_render.size() != visible.size())
            m_render = frameSurface(visible.width(), visible.height());
        m_render.setDevicePixelRatio(1.0);
        m_render.fill(Qt::transparent);
        Context2D ctx(m_render);
        ctx.setTransform(framing.docToDevice);
        setUp(ctx);
        drawLayers(m_state, ctx, fast, scale, m_stackCache);
        drawMaskOverlay(ctx);
    }
    m_lastFraming = framing;
    m_lastSignatures = layerSignatures(m_state);
    m_lastRenderSize = m_render.size();

    m_render.setDevicePixelRatio(dpr);
    p.save();
    p.setClipRect(doc);
    p.drawImage(QPointF(visible.topLeft()) / dpr, m_render);
    p.restore();
}

void DocumentView::paintOverlays(QPainter& p)
{
    if (m_painters.empty())
        return;
    for (OverlayLevel level : {OverlayLevel::Overlay, OverlayLevel::Interaction, OverlayLevel::Guide,
                               OverlayLevel::Transform}) {
        for (const auto& [id, painter] : m_painters) {
            if (painter.level != level)
                continue;
            p.save();
            p.setTransform(documentToView());
            painter.paint(p);
            p.restore();
        }
    }
}

} // namespace vl
