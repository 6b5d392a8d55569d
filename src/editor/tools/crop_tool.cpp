// The crop tool; see crop_tool.h.
#include "editor/tools/crop_tool.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_queries.h"
#include "editor/tools/layer_geometry.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/viewport.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <cmath>

namespace vl {

namespace {

// Option-bar control names: the ratio control is read and written as a choice, the size control as
// read-only text showing the box size.
const QString kRatioControl = QStringLiteral("opt-crop-ratio");
const QString kSizeControl = QStringLiteral("opt-crop-size");
// Smallest side, in document units, that an edge or corner drag (other than "br", "new" and
// "move") leaves between the dragged edge and the opposite one.
constexpr double kMinHandleSide = 10;

bool finitePoint(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Rebuilds the box from the corners that rect() reports, so the drag start is stored in that
// rectangle's orientation whichever way the box was dragged out.
CropBox normalised(const CropBox& b)
{
    const QRectF r = b.rect();
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// Absolute values keep a box dragged up or left positive; x1 = 10.4 and x2 = 110.6 give a width of
// 100.2, shown as 100.
QString sizeText(const CropBox& b)
{
    return QString::number(std::lround(std::abs(b.x2 - b.x1))) + QStringLiteral(" × ")
        + QString::number(std::lround(std::abs(b.y2 - b.y1)));
}


// The w x h window of a layer's surface (and mask) starting at document
// point (x, y).
void cutLayer(Layer& layer, int x, int y, int w, int h)
{
    // Each surface is redrawn onto a fresh transparent w x h surface at its layer offset minus the
    // crop origin. A layer at x = 20 cropped from x = 50 is drawn at -30, so its column 30 becomes
    // column 0. The layer's own x and y are left for the caller to set.
    auto window = [&](const QImage& image) {
        QImage out = transparentSurface(w, h);
        Context2D c(out);
        c.drawImage(image, layer.x - x, layer.y - y);
        return out;
    };
    layer.canvas = window(layer.canvas);
    // The mask is cut the same way, so it stays pixel-aligned with the canvas.
    if (layer.mask)
        layer.mask = window(*layer.mask);
}

// The box is public so that pendingCrop, applyCrop and cancelCrop can read and clear it. While a
// press is being dragged, m_handle names what is dragged.
class CropTool : public Tool {
public:
    // Removing the option listener here stops its callback, which captures this, from running
    // after the tool is destroyed.
    ~CropTool() override { detach(); }
    QString id() const override { return QStringLiteral("crop"); }

    void activate(ToolContext& ctx) override
    {
        EditorState& s = ctx.state;
        m_state = &s;
        // The starting box is inset by 5 % of the shorter document side. On a 1000 x 600 document
        // the inset is 30, giving (30, 30, 970, 570).
        const double inset = std::round(0.05 * std::min(s.docW, s.docH));
        box = CropBox{inset, inset, s.docW - inset, s.docH - inset};
        ratio.reset();
        // The listener is added only when the options passed in are the state's own option bar.
        if (&ctx.options == s.toolOptions) {
            m_options = &ctx.options;
            // Setting "Free" leaves no ratio, which matches the ratio just reset. The listener
            // then finds the parsed text equal to the current ratio and does not call setRatio.
            m_options->setChoice(kRatioControl, QStringLiteral("Free"));
            m_listener = m_options->addChangeListener([this](const QString& name) {
                if (name == kRatioControl && m_state && m_options) {
                    const QString text = m_options->choice(kRatioControl);
                    // The comparison ends the loop where setRatio writes the choice back and fires
                    // this listener again.
                    if (parseCropRatio(text) != ratio)
                        setRatio(text);
                }
            });
        }
        updateLabel();
        s.notify().interactionChanged(QRectF());
    }
    void deactivate(ToolContext&) override { detach(); }

    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        m_state = &ctx.state;
        if (!finitePoint(event.doc))
            return PressResult::Done;
        // The hit tolerance is 10 view pixels converted to document units; at zoom 2 it is 5. A
        // zoom of zero or below counts as 1.
        const double zoom = ctx.state.zoom > 0 ? ctx.state.zoom : 1;
        // With no box, every press starts a new one.
        m_handle = box ? cropHitTest(*box, event.doc, 10 / zoom) : QStringLiteral("new");
        m_start = box ? normalised(*box) : CropBox{};
        m_press = event.doc;
        if (m_handle == u"new")
            box = CropBox{event.doc.x(), event.doc.y(), event.doc.x(), event.doc.y()};
        return PressResult::Drag;
    }
    void drag(ToolContext& ctx, const ToolEvent& event) override
    {
        if (m_handle.isEmpty() || !box || !finitePoint(event.doc))
            return;
        // A new box grows from the press point, not from m_start, which holds the box that was
        // there before.
        const CropBox start = m_handle == u"new" ? CropBox{m_press.x(), m_press.y(), m_press.x(), m_press.y()} : m_start;
        box = dragCropBox(start, m_handle, m_press, event.doc, ctx.state.docW, ctx.state.docH, ratio);
        updateLabel();
        ctx.state.notify().interactionChanged(QRectF());
    }
    // Clearing the handle makes later drags do nothing until the next press; the box stays
    // pending.
    void release(ToolContext&, const ToolEvent&) override { m_handle.clear(); }
    void cancel(ToolContext&) override { m_handle.clear(); }
    void hover(ToolContext& ctx, const ToolEvent& event) override
    {
        if (!box || !finitePoint(event.doc))
            return;
        const double zoom = ctx.state.zoom > 0 ? ctx.state.zoom : 1;
        const QString h = cropHitTest(*box, event.doc, 10 / zoom);
        setCursor(ctx.state, h == u"new" ? QStringLiteral("crosshair") : handleCursor(h));
    }
    // Enter applies the crop and Escape drops it. Both return true so the key goes no further.
    bool key(ToolContext& ctx, int key, Qt::KeyboardModifiers) override
    {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            applyCrop(ctx.state);
            return true;
        }
        if (key == Qt::Key_Escape) {
            cancelCrop(ctx.state);
            return true;
        }
        return false;
    }
    void paintOverlay(QPainter& p, const QTransform& docToView) override
    {
        if (box && m_state)
            paintCropOverlay(p, *box, m_state->docW, m_state->docH, docToView);
    }

    // Text that does not parse, such as "Free", clears the ratio and leaves the box as it is. A
    // valid ratio refits the box at once. The control is written only when it differs, so the
    // listener it fires sees a ratio equal to this one.
    void setRatio(const QString& text)
    {
        ratio = parseCropRatio(text);
        if (ratio && box && m_state)
            box = fitCropRatio(*box, *ratio, m_state->docW, m_state->docH);
        if (m_options && m_options->choice(kRatioControl) != text)
            m_options->setChoice(kRatioControl, text);
        updateLabel();
        if (m_state)
            m_state->notify().interactionChanged(QRectF());
    }

    // Empty when no crop is pending, that is before a press without a box or after apply or
    // cancel.
    std::optional<CropBox> box;
    // Width-to-height proportion applied during drags; empty means free.
    std::optional<QSizeF> ratio;

private:
    void updateLabel()
    {
        if (m_options)
            m_options->setText(kSizeControl, box ? sizeText(*box) : QString());
    }
    void detach()
    {
        if (m_options && m_listener)
            m_options->removeChangeListener(m_listener);
        m_listener = 0;
        m_options = nullptr;
    }

    // m_start is the normalised box at the press, and m_press is the press point in document
    // coordinates.
    EditorState* m_state = nullptr;
    ToolOptions* m_options = nullptr;
    int m_listener = 0;
    QString m_handle;
    CropBox m_start;
    QPointF m_press;
};

// Null unless "crop" is the current tool. The cast also guards against an active tool of another
// type.
CropTool* cropTool(EditorState& state)
{
    return state.tool == u"crop" ? dynamic_cast<CropTool*>(activeTool(state)) : nullptr;
}

} // namespace

// "16:9" gives 16 x 9. "Free", "1:2:3", "0:1", "a:b" and infinite parts give no ratio.
std::optional<QSizeF> parseCropRatio(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okA = false, okB = false;
    const double a = parts[0].toDouble(&okA), b = parts[1].toDouble(&okB);
    if (!okA || !okB || !(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b))
        return std::nullopt;
    return QSizeF(a, b);
}

// Handles are tested before the body, so a point near a corner picks that handle rather than
// "move". `hit` is half the side of each handle's square. Outside the box the result is "new".
QString cropHitTest(const CropBox& box, QPointF doc, double hit)
{
    const QRectF r = box.rect();
    for (const auto& [name, pos] : rectHandles(r))
        if (std::abs(doc.x() - pos.x()) < hit && std::abs(doc.y() - pos.y()) < hit)
            return name;
    return r.contains(doc) ? QStringLiteral("move") : QStringLiteral("new");
}

CropBox dragCropBox(const CropBox& s, const QString& handle, QPointF pressDoc, QPointF doc, int docW, int docH,
                    std::optional<QSizeF> ratio)
{
    const double dx = doc.x() - pressDoc.x(), dy = doc.y() - pressDoc.y();
    const double W = docW, H = docH;
    CropBox b = s;
    // The box moves by the pointer delta. When an edge meets a document side, the opposite edge is
    // reset from the start size so the box keeps its size. With s = (10, 10, 110, 60) and dx =
    // -30, x1 clamps to 0 and x2 becomes 100.
    if (handle == u"move") {
        const double sw = s.x2 - s.x1, sh = s.y2 - s.y1;
        b.x1 = std::max(0.0, s.x1 + dx);
        b.y1 = std::max(0.0, s.y1 + dy);
        b.x2 = std::min(W, s.x2 + dx);
        b.y2 = std::min(H, s.y2 + dy);
        if (b.x1 == 0)
            b.x2 = sw;
        if (b.y1 == 0)
            b.y2 = sh;
        if (b.x2 == W)
            b.x1 = W - sw;
        if (b.y2 == H)
            b.y1 = H - sh;
        return b;
    }
    if (handle == u"new") {
        // The press corner stays put and the other corner follows the pointer inside the document,
        // so x2 may end up left of x1.
        b.x2 = std::clamp(doc.x(), 0.0, W);
        b.y2 = std::clamp(doc.y(), 0.0, H);
    } else if (handle == u"br") {
        b.x2 = std::clamp(s.x2 + dx, 0.0, W);
        b.y2 = std::clamp(s.y2 + dy, 0.0, H);
    } else {
        // "bl" counts as left and bottom and "tr" as right and top. "br" is handled above and
        // clamps only to the document. With s.x1 = 100, s.x2 = 200 and dx = 150, the left edge
        // stops at 190.
        const bool left = handle == u"tl" || handle == u"bl" || handle == u"l";
        const bool right = handle == u"tr" || handle == u"r";
        const bool top = handle == u"tl" || handle == u"tr" || handle == u"t";
        const bool bottom = handle == u"bl" || handle == u"b";
        if (left)
            b.x1 = std::max(0.0, std::min(s.x2 - kMinHandleSide, s.x1 + dx));
        if (right)
            b.x2 = std::min(W, std::max(s.x1 + kMinHandleSide, s.x2 + dx));
        if (top)
            b.y1 = std::max(0.0, std::min(s.y2 - kMinHandleSide, s.y1 + dy));
        if (bottom)
            b.y2 = std::min(H, std::max(s.y1 + kMinHandleSide, s.y2 + dy));
    }
    // The side that is too long for the ratio shrinks. At 16:9, a 320 x 100 box (3.2 > 1.78) keeps
    // its height and narrows to 177.8. Left and top handles keep the opposite edge fixed; the
    // other cases extend from x1 or y1 in the box's current direction.
    if (ratio && ratio->height() > 0) {
        const double r = ratio->width() / ratio->height();
        double w = std::abs(b.x2 - b.x1), hc = std::abs(b.y2 - b.y1);
        if (hc > 0 && w / hc > r)
            w = hc * r;
        else
            hc = w / r;
        const double sx = b.x2 < b.x1 ? -1 : 1, sy = b.y2 < b.y1 ? -1 : 1;
        if (handle == u"tl" || handle == u"l" || handle == u"bl")
            b.x1 = b.x2 - w;
        else
            b.x2 = b.x1 + sx * w;
        if (handle == u"tl" || handle == u"t" || handle == u"tr")
            b.y1 = b.y2 - hc;
        else
            b.y2 = b.y1 + sy * hc;
    }
    return b;
}

// Returns the largest box of the ratio centred in the current one, then clamped to the document.
// For (0, 0, 400, 300) at 1:1 the width drops to 300, giving (50, 0, 350, 300). A non-positive
// ratio or box height returns the box unchanged.
CropBox fitCropRatio(const CropBox& box, QSizeF ratio, int docW, int docH)
{
    const QRectF r = box.rect();
    const double a = ratio.width(), b = ratio.height();
    if (!(a > 0) || !(b > 0) || r.height() <= 0)
        return box;
    double cw = r.width(), ch = r.height();
    if (cw / ch > a / b)
        cw = ch * a / b;
    else
        ch = cw * b / a;
    const QPointF c = r.center();
    CropBox out{c.x() - cw / 2, c.y() - ch / 2, c.x() + cw / 2, c.y() + ch / 2};
    out.x1 = std::max(0.0, out.x1);
    out.y1 = std::max(0.0, out.y1);
    out.x2 = std::min(double(docW), out.x2);
    out.y2 = std::min(double(docH), out.y2);
    return out;
}

bool cropToBox(EditorState& state, const QRectF& rect)
{
    const QRectF r = rect.normalized();
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height()))
        return false;
    // Edges are rounded to whole pixels. (10.4, 20.6) with size 99.5 x 50.2 gives x = 10, y = 21,
    // w = 100, h = 50.
    const int x = int(std::lround(r.x())), y = int(std::lround(r.y()));
    const int w = int(std::lround(r.width())), h = int(std::lround(r.height()));
    if (w < 2 || h < 2 || w > kMaxDocSide || h > kMaxDocSide || state.layers.empty())
        return false;
    // Effects are baked into pixels first, because the cut works only on pixels.
    for (Layer& layer : state.layers)
        bakeLayerFx(layer);
    // Cropping from the background layer, or with a single layer, crops the whole document.
    // Otherwise only the active layer is cut and placed at (x, y), so its kept pixels stay where
    // they were.
    const bool document = isBackgroundLayer(state, state.activeLayerIdx) || state.layers.size() == 1;
    if (document) {
        for (Layer& layer : state.layers) {
            // Groups have no surface to cut.
            if (layer.isGroup)
                continue;
            cutLayer(layer, x, y, w, h);
            layer.x = 0;
            layer.y = 0;
        }
        state.docW = w;
        state.docH = h;
        // The selection moves by the crop origin so it stays over the same pixels.
        shiftSelection(state, QPointF(-x, -y));
        updateCanvasSize(state);
    } else if (Layer* layer = state.activeLayer()) {
        cutLayer(*layer, x, y, w, h);
        layer->x = x;
        layer->y = y;
    }
    state.notify().layerEffectsChanged();
    composite(state);
    zoomFit(state);
    pushHistory(state, document ? QStringLiteral("Crop Document") : QStringLiteral("Crop Layer"));
    return true;
}

std::optional<CropBox> pendingCrop(EditorState& state)
{
    CropTool* tool = cropTool(state);
    // The box of the active crop tool, or nothing when crop is not the current tool.
    return tool ? tool->box : std::nullopt;
}

void setCropRatio(EditorState& state, const QString& text)
{
    // "free" in any letter case becomes the control's "Free". Without an active crop tool only the
    // control is set, and activate resets it to "Free".
    const QString choice = text.compare(QLatin1String("free"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Free") : text;
    if (CropTool* tool = cropTool(state))
        tool->setRatio(choice);
    else if (state.toolOptions)
        state.toolOptions->setChoice(kRatioControl, choice);
}

void applyCrop(EditorState& state)
{
    state.closeMenus();
    CropTool* tool = cropTool(state);
    if (!tool || !tool->box)
        return;
    const QRectF r = tool->box->rect();
    // The box and ratio are cleared before cropping, whether or not cropToBox succeeds, so the
    // overlay stops drawing them and the move tool follows.
    tool->box.reset();
    tool->ratio.reset();
    cropToBox(state, r);
    state.notify().interactionChanged(QRectF());
    selectTool(state, QStringLiteral("move"));
}

void cancelCrop(EditorState& state)
{
    if (CropTool* tool = cropTool(state)) {
        tool->box.reset();
        state.notify().interactionChanged(QRectF());
    }
    if (state.tool == u"crop")
        selectTool(state, QStringLiteral("move"));
}

// Everything is drawn in view coordinates. Nothing is drawn when the box maps to less than one
// view pixel on either side.
void paintCropOverlay(QPainter& p, const CropBox& cb, int docW, int docH, const QTransform& docToView)
{
    const QRectF doc = docToView.mapRect(QRectF(0, 0, docW, docH));
    const QRectF r = docToView.mapRect(cb.rect());
    if (r.width() < 1 || r.height() < 1)
        return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 128));
    QPainterPath outside;
    outside.addRect(doc);
    outside.addRect(r);
    // Odd-even fill of the document and box rectangles darkens only what lies outside the box, at
    // half alpha.
    outside.setFillRule(Qt::OddEvenFill);
    p.drawPath(outside);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 77), 0.5));
    // Rule-of-thirds guides at 1/3 and 2/3 of each side.
    for (int i = 1; i <= 2; ++i) {
        const double x = r.x() + r.width() * i / 3, y = r.y() + r.height() * i / 3;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);

    // Corner marks 12 long and 2 thick just outside the corners, edge bars 16 x 2.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const double L = 12, T = 2;
    // Corner marks sit around a rectangle one pixel outside the outline. The edge bars below are
    // centred on each edge's midpoint and straddle the outline.
    const QRectF o = r.adjusted(-1, -1, 1, 1);
    p.drawRect(QRectF(o.left() - T, o.top() - T, L, T));
    p.drawRect(QRectF(o.left() - T, o.top() - T, T, L));
    p.drawRect(QRectF(o.right() - L + T, o.top() - T, L, T));
    p.drawRect(QRectF(o.right(), o.top() - T, T, L));
    p.drawRect(QRectF(o.left() - T, o.bottom(), L, T));
    p.drawRect(QRectF(o.left() - T, o.bottom() - L + T, T, L));
    p.drawRect(QRectF(o.right() - L + T, o.bottom(), L, T));
    p.drawRect(QRectF(o.right(), o.bottom() - L + T, T, L));
    const QPointF c = r.center();
    p.drawRect(QRectF(c.x() - 8, r.top() - 1, 16, 2));
    p.drawRect(QRectF(c.x() - 8, r.bottom() - 1, 16, 2));
    p.drawRect(QRectF(r.left() - 1, c.y() - 8, 2, 16));
    p.drawRect(QRectF(r.right() - 1, c.y() - 8, 2, 16));

    // The label appears only on boxes larger than 60 x 40 view pixels. It shows the document size,
    // not the on-screen size, in a dark tag 6 pixels above the bottom edge, padded 6 pixels on
    // each side of the text.
    if (r.width() > 60 && r.height() > 40) {
        const QRectF d = cb.rect();
        const QString label =
            QString::number(std::lround(d.width())) + QStringLiteral("×") + QString::number(std::lround(d.height()));
        QFont font(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(11);
        const double tw = QFontMetricsF(font).horizontalAdvance(label);
        const QRectF tag(c.x() - tw / 2 - 6, r.bottom() - 24, tw + 12, 18);
        p.setBrush(QColor(0, 0, 0, 179));
        p.drawRect(tag);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(tag, Qt::AlignCenter, label);
    }
    p.restore();
}

std::unique_ptr<Tool> makeCropTool() { return std::make_unique<CropTool>(); }

} // namespace vl
