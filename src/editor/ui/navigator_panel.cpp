// Navigator thumbnail, viewport outline and click-to-pan.
#include "editor/ui/navigator_panel.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/tools/viewport.h"
#include "editor/ui/checkerboard.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// The ground of the thumbnail area outside the document, and of the whole panel before the first
// render.
const QColor kAreaFill(0x22, 0x22, 0x22);

} // namespace

NavigatorMapping navigatorMapping(int docW, int docH)
{
    // A zero or negative side gives scale 0, which each caller below treats as "nothing to show".
    if (docW <= 0 || docH <= 0)
        return {};
    // Fits the document into 240 x 150 while keeping its aspect, then centres it: for 1200 x 600,
    // s = min(0.2, 0.25) = 0.2, the image is 240 x 120 and the offset is (0, 15).
    const double s = std::min(double(kNavigatorWidth) / docW, double(kNavigatorHeight) / docH);
    return {s, QPointF((kNavigatorWidth - docW * s) / 2, (kNavigatorHeight - docH * s) / 2)};
}

QRectF navigatorViewportRect(const EditorState& state)
{
    const NavigatorMapping m = navigatorMapping(state.docW, state.docH);
    if (m.scale <= 0 || state.viewSize.isEmpty())
        return {};
    // The view's top-left and bottom-right corners are taken back to document coordinates, then
    // mapped into the thumbnail with the same scale and offset.
    const QPointF a = screenToDoc(state, QPointF(0, 0));
    const QPointF b = screenToDoc(state, QPointF(state.viewSize.width(), state.viewSize.height()));
    double left = m.offset.x() + a.x() * m.scale;
    double top = m.offset.y() + a.y() * m.scale;
    double right = m.offset.x() + b.x() * m.scale;
    double bottom = m.offset.y() + b.y() * m.scale;
    // Left and top are held at the area's edge and the size at no more than the area, so a view
    // wider than the document does not spill past the thumbnail; a negative size becomes 0 and the
    // rect is empty.
    left = std::max(0.0, left);
    top = std::max(0.0, top);
    const double w = std::min(double(kNavigatorWidth), right - left);
    const double h = std::min(double(kNavigatorHeight), bottom - top);
    return QRectF(left, top, std::max(0.0, w), std::max(0.0, h));
}

void navigateTo(EditorState& state, QPointF at)
{
    const NavigatorMapping m = navigatorMapping(state.docW, state.docH);
    if (m.scale <= 0)
        return;
    // The inverse of the mapping: with the 1200 x 600 example, thumbnail point (120, 75) gives
    // ((120 - 0) / 0.2, (75 - 15) / 0.2) = (600, 300), the document centre, so both pans become 0.
    const QPointF doc = (at - m.offset) / m.scale;
    // The view centres the document and adds the pan, so the point lands in
    // the middle when the pan cancels its distance from the document centre.
    state.panX = (state.docW / 2.0 - doc.x()) * state.zoom;
    state.panY = (state.docH / 2.0 - doc.y()) * state.zoom;
    updateTransform(state);
}

NavigatorPanel::NavigatorPanel(EditorState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("navigator"));
    setAccessibleName(tr("Navigator"));
    // A fixed size makes widget coordinates the same as thumbnail pixels, and the mouse handlers
    // rely on that.
    setFixedSize(kNavigatorWidth, kNavigatorHeight);
    setCursor(Qt::PointingHandCursor);
}

bool NavigatorPanel::isShowing() const
{
    // isVisible is false while the widget or any ancestor is hidden, so a collapsed panel counts
    // as not showing.
    return isVisible();
}

void NavigatorPanel::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Renders only if an update was skipped while the panel was hidden.
    if (m_stale)
        updateNavigator();
}

void NavigatorPanel::updateNavigator()
{
    // Rendering the stack costs; a hidden or collapsed navigator catches up
    // when it shows again. During drags and strokes it takes the same fast
    // path as the view.
    if (!isShowing()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    // A fresh image on each render, so nothing is left over from an earlier document size.
    m_thumb = QImage(kNavigatorWidth, kNavigatorHeight, QImage::Format_ARGB32_Premultiplied);
    m_thumb.fill(kAreaFill);
    const NavigatorMapping m = navigatorMapping(m_state.docW, m_state.docH);
    if (m.scale > 0 && !m_state.layers.empty()) {
        // Rounded up and at least 1 px, so even a very thin document gets a pixel; 1200 x 600 at
        // 0.2 gives 240 x 120.
        const int w = std::max(1, int(std::ceil(m_state.docW * m.scale)));
        const int h = std::max(1, int(std::ceil(m_state.docH * m.scale)));
        QImage doc(w, h, QImage::Format_ARGB32_Premultiplied);
        doc.fill(Qt::transparent);
        {
            // The inner block destroys the context before `doc` is drawn onto the thumbnail.
            Context2D ctx(doc);
            // The layers are drawn scaled by s with the document's top-left at the image origin;
            // the centring offset is applied only when the image is pasted below.
            ctx.setTransform(m.scale, 0, 0, m.scale, 0, 0);
            ctx.setImageSmoothingEnabled(true);
            ctx.setImageSmoothingQuality(QStringLiteral("high"));
            drawLayers(m_state, ctx, m_state.interacting, m.scale);
        }
        // Transparent parts show the checkerboard, not the panel's ground.
        QPainter p(&m_thumb);
        paintTransparencyChecker(p, QRectF(m.offset, QSizeF(doc.size())));
        p.drawImage(QPointF(m.offset.x(), m.offset.y()), doc);
    }
    // Only schedules a repaint; the viewport outline is drawn over the stored image in paintEvent.
    update();
}

void NavigatorPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The image is null until the first render while shown.
    if (m_thumb.isNull())
        p.fillRect(rect(), kAreaFill);
    else
        p.drawImage(0, 0, m_thumb);
    // Without layers there is no outline, and the mouse handlers do not pan either.
    if (m_state.layers.empty())
        return;
    const QRectF r = navigatorViewportRect(m_state);
    if (r.isEmpty())
        return;
    // A dark rim under a light line keeps the outline visible on any image.
    const QRectF inset = r.adjusted(1, 1, -1, -1);
    p.setBrush(Qt::NoBrush);
    // The wide dark pen is drawn first and the thin light pen over it, both on a rect inset by one
    // pixel so the rim stays inside the widget at the area's edges.
    p.setPen(QPen(QColor(0, 0, 0, 150), 3));
    p.drawRect(inset);
    p.setPen(QPen(QColor(0x8f, 0xa8, 0xff), 1.5));
    p.drawRect(inset);
}

void NavigatorPanel::mousePressEvent(QMouseEvent* e)
{
    // Only the left button pans, and only when there is a document.
    if (e->button() == Qt::LeftButton && !m_state.layers.empty())
        navigateTo(m_state, e->position());
}

void NavigatorPanel::mouseMoveEvent(QMouseEvent* e)
{
    // buttons() reports the buttons held during the move, so a drag with the left button keeps
    // centring the view on the point under the pointer.
    if ((e->buttons() & Qt::LeftButton) && !m_state.layers.empty())
        navigateTo(m_state, e->position());
}

} // namespace vl
