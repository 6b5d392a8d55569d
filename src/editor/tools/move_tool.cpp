// The move tool; see move_tool.h.
#include "editor/tools/move_tool.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_ops.h"
#include "editor/core/layer_queries.h"
#include "editor/tools/guides.h"
#include "editor/tools/layer_geometry.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/viewport.h"
#include "editor/text/text_editing.h"

#include <QElapsedTimer>

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <numbers>

namespace vl {

namespace {

// Turns pointer presses, drags and releases into moves, resizes, rotations and corner distorts of
// layers, and paints the handle overlay; Ctrl here means Control or Meta. press picks the mode: a
// text double tap, a handle of the active layer, or the layer body, possibly after picking another
// layer under the pointer, and it records the starting state in m_start or m_origins. drag
// recomputes from that recorded start on each event. release pushes one history step only when
// something changed, and cancel restores the recorded start. m_state is kept because paintOverlay
// receives no context of its own.
bool ctrlHeld(const ToolEvent& e) { return e.modifiers & (Qt::ControlModifier | Qt::MetaModifier); }
bool shiftHeld(const ToolEvent& e) { return e.modifiers & Qt::ShiftModifier; }

// press, drag and hover all check this before using event.doc, so NaN or infinite positions never
// reach hit tests or geometry.
bool pointFinite(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

// Milliseconds on a steady clock, for telling taps apart.
const QElapsedTimer& tapClock()
{
    // Started once, on first use, so every time passed to textDoubleTap is measured from that same
    // moment.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

class MoveTool : public Tool {
public:
    QString id() const override { return QStringLiteral("move"); }

    PressResult press(ToolContext& ctx, const ToolEvent& event) override
    {
        EditorState& state = ctx.state;
        // Kept so paintOverlay, which gets no context, can reach the state.
        m_state = &state;
        // Reset first, so every early return below leaves the tool with no drag in progress.
        m_mode = Mode::None;
        // A second tap on the same text layer within the double-tap time
        // opens its text for editing instead of moving it.
        if (pointFinite(event.doc) && textDoubleTap(state, ctx.options, m_textTaps, event.doc, tapClock().elapsed()))
            return PressResult::Done;
        Layer* active = state.activeLayer();
        if (!active || !pointFinite(event.doc))
            return PressResult::Done;
        // Read before any re-pick: it guards the handles of the layer active at press time, and
        // the body path checks again after picking.
        const bool background = isBackgroundLayer(state, state.activeLayerIdx);

        // Handles of the active layer.
        if (state.showHandles && hasHandles(*active)) {
            const QString handle = hitHandle(state, *active, event.doc);
            // An empty string means no handle was hit; the background layer's handles respond only
            // while Shift is held.
            if (!handle.isEmpty() && (!background || shiftHeld(event))) {
                if (active->locked) {
                    state.toast(QStringLiteral("Layer is locked"));
                    return PressResult::Done;
                }
                // Snapshot of the layer before any change: drag works from it and cancel restores
                // from it.
                m_start = captureHandleStart(*active, event.doc);
                m_handle = handle;
                m_layerId = active->id();
                m_changed = false;
                // Ctrl on a resize handle starts a four-corner distort from the quad as currently
                // displayed; otherwise the rotate handle rotates and every other handle resizes.
                if (ctrlHeld(event) && isResizeHandle(handle)) {
                    m_mode = Mode::Distort;
                    m_corners = displayedQuad(m_start);
                } else {
                    m_mode = handle == u"rotate" ? Mode::Rotate : Mode::Resize;
                }
                setCursor(state, handleCursor(handle));
                return PressResult::Drag;
            }
        }

        // Inside the active layer's unscaled surface?
        const QRectF surface(active->x, active->y, active->width(), active->height());
        const bool inside = surface.contains(event.doc);
        int picked = -1;
        // Outside the surface, or with Ctrl held, the layer under the pointer is looked up
        // instead, so Ctrl can reach a layer other than the active one.
        if (!inside || ctrlHeld(event)) {
            picked = findLayerAtPoint(state, event.doc.x(), event.doc.y());
            // Picking the layer that is already active changes nothing; any other hit becomes the
            // only selected layer and the panels are told.
            if (picked >= 0 && picked != state.activeLayerIdx) {
                selectOnlyLayer(state, picked);
                state.notify().layersChanged();
                state.notify().layerEffectsChanged();
                if (ctrlHeld(event))
                    state.toast(QStringLiteral("Selected: ") + state.layers[size_t(picked)].name);
            }
            // A press on empty canvas hides the handles and ends there; a press inside the surface
            // with no layer found still moves the active layer.
            if (picked < 0 && !inside) {
                state.showHandles = false;
                state.notify().interactionChanged(QRectF());
                return PressResult::Done;
            }
        }
        // Any press that reaches a layer shows the handles again.
        if (!state.showHandles) {
            state.showHandles = true;
            state.notify().interactionChanged(QRectF());
        }
        // Re-read because selectOnlyLayer may have changed the active layer; the background and
        // lock checks apply to the new one.
        active = state.activeLayer();
        if (isBackgroundLayer(state, state.activeLayerIdx) && !shiftHeld(event)) {
            state.toast(QStringLiteral("Hold Shift to move the background layer"));
            return PressResult::Done;
        }
        if (active->locked) {
            state.toast(QStringLiteral("Layer is locked"));
            return PressResult::Done;
        }
        m_mode = Mode::Body;
        m_pressScreen = event.screen;
        m_origins.clear();
        m_layerId = active->id();
        m_activeOrigin = QPointF(active->x, active->y);
        // With several layers selected, each one moves from its own origin; otherwise only the
        // active layer is stored. m_activeOrigin is kept apart for the selection shift on release.
        const std::vector<int> selected = selectedLayers(state);
        if (selected.size() > 1)
            for (int idx : selected)
                m_origins.push_back({state.layers[size_t(idx)].id(), QPointF(state.layers[size_t(idx)].x,
                                                                             state.layers[size_t(idx)].y)});
        else
            m_origins.push_back({active->id(), m_activeOrigin});
        setCursor(state, QStringLiteral("grabbing"));
        return PressResult::Drag;
    }

    void drag(ToolContext& ctx, const ToolEvent& event) override
    {
        EditorState& state = ctx.state;
        if (m_mode == Mode::None || !pointFinite(event.doc))
            return;
        if (m_mode == Mode::Body) {
            // Body moves use the screen delta divided by zoom, with a zero or negative zoom
            // counted as 1; for example, 30 screen pixels at zoom 2 move each layer 15 document
            // pixels from its origin.
            const double zoom = state.zoom > 0 ? state.zoom : 1;
            const QPointF delta = (event.screen - m_pressScreen) / zoom;
            for (const Origin& o : m_origins)
                if (Layer* l = layerById(state, o.id)) {
                    // Snapping applies to each layer's own new position, with "v" for x and "h"
                    // for y.
                    l->x = snapValue(state, o.pos.x() + delta.x(), QStringLiteral("v"));
                    l->y = snapValue(state, o.pos.y() + delta.y(), QStringLiteral("h"));
                }
            composite(state);
            return;
        }
        Layer* layer = layerById(state, m_layerId);
        if (!layer)
            return;
        // Handle modes measure the delta in document coordinates from the press point and pass the
        // start snapshot, so each event is computed afresh from the start.
        const QPointF delta = event.doc - m_start.press;
        switch (m_mode) {
        case Mode::Distort:
            m_corners = distortCorners(m_start, m_handle, delta);
            renderDistort(*layer, m_start, m_corners);
            break;
        case Mode::Rotate: {
            // The centre of the start rectangle. The angle is the pointer's bearing from it minus
            // the press point's bearing; a press due right of the centre dragged to due below
            // gives pi/2, since y grows downward.
            const QPointF c(m_start.lx + m_start.lw / 2.0, m_start.ly + m_start.lh / 2.0);
            const double angle = std::atan2(event.doc.y() - c.y(), event.doc.x() - c.x())
                - std::atan2(m_start.press.y() - c.y(), m_start.press.x() - c.x());
            rotateByHandle(*layer, m_start, angle);
            break;
        }
        case Mode::Resize: {
            // Shift flips the uniform option rather than forcing it on; only corner handles scale
            // uniformly, and edge handles always stretch.
            bool uniform = ctx.options.checked(QStringLiteral("opt-move-uniform"));
            if (shiftHeld(event))
                uniform = !uniform;
            if (isCornerHandle(m_handle) && uniform)
                scaleByCorner(*layer, m_start, m_handle, delta);
            else
                stretchByHandle(*layer, m_start, m_handle, delta);
            break;
        }
        default:
            break;
        }
        // Set after any handle drag that found its layer, even when the result happens to match
        // the start.
        m_changed = true;
        composite(state);
    }

    void release(ToolContext& ctx, const ToolEvent&) override
    {
        EditorState& state = ctx.state;
        setCursor(state, QStringLiteral("move"));
        // Cleared before the work below, so any later event sees no drag.
        const Mode mode = m_mode;
        m_mode = Mode::None;
        if (mode == Mode::Body) {
            // Compares each layer's final position with its origin; layers that no longer exist
            // are skipped.
            bool moved = false;
            for (const Origin& o : m_origins)
                if (const Layer* l = layerById(state, o.id))
                    moved = moved || l->x != o.pos.x() || l->y != o.pos.y();
            if (const Layer* l = layerById(state, m_layerId)) {
                const QPointF shift = QPointF(l->x, l->y) - m_activeOrigin;
                // The selection follows only the active layer's shift, and only when that layer
                // moved more than half a pixel on an axis.
                if (state.selection && (std::abs(shift.x()) > 0.5 || std::abs(shift.y()) > 0.5))
                    shiftSelection(state, shift);
            }
            m_origins.clear();
            // A click without movement adds no history step and no recomposite.
            if (moved) {
                composite(state);
                pushHistory(state, QStringLiteral("Move Layer"));
            }
        } else if (mode != Mode::None) {
            m_start = {};
            if (m_changed) {
                // The scale effect or the baked effects changed: the effects panel follows.
                state.notify().layerEffectsChanged();
                composite(state);
                pushHistory(state, mode == Mode::Distort ? QStringLiteral("Perspective Distort")
                                   : mode == Mode::Rotate ? QStringLiteral("Rotate Layer")
                                                          : QStringLiteral("Resize Layer"));
            }
        }
        // Asks for an overlay repaint on every release, whatever the mode.
        state.notify().interactionChanged(QRectF());
    }

    void cancel(ToolContext& ctx) override
    {
        EditorState& state = ctx.state;
        // The system took the pointer: put the layers back as they were.
        if (m_mode == Mode::Body) {
            for (const Origin& o : m_origins)
                if (Layer* l = layerById(state, o.id)) {
                    l->x = o.pos.x();
                    l->y = o.pos.y();
                }
        } else if (m_mode != Mode::None) {
            // Handle drags restore the pixels, mask, position, scale and rotation from the
            // snapshot; cancel pushes no history step.
            if (Layer* l = layerById(state, m_layerId)) {
                l->canvas = m_start.pixels;
                l->mask = m_start.mask;
                l->x = m_start.lx;
                l->y = m_start.ly;
                l->fx.scale = m_start.origScale;
                l->fx.rotate = m_start.origRotate;
            }
        }
        m_mode = Mode::None;
        m_origins.clear();
        m_start = {};
        setCursor(state, QStringLiteral("move"));
        composite(state);
    }

    void hover(ToolContext& ctx, const ToolEvent& event) override
    {
        EditorState& state = ctx.state;
        m_state = &state;
        const Layer* active = state.activeLayer();
        QString handle;
        if (active && state.showHandles && hasHandles(*active) && pointFinite(event.doc))
            handle = hitHandle(state, *active, event.doc);
        setCursor(state, handle.isEmpty() ? QStringLiteral("move") : handleCursor(handle));
    }

    void activate(ToolContext& ctx) override { m_state = &ctx.state; }

    void paintOverlay(QPainter& painter, const QTransform& docToView) override
    {
        // There is nothing to draw until activate, press or hover has supplied a state.
        if (!m_state)
            return;
        // No bounds are drawn during a body drag.
        if (m_mode == Mode::Body)
            return;
        if (m_mode == Mode::Distort) {
            paintDistortQuad(painter, docToView);
            return;
        }
        paintLayerBounds(painter, *m_state, docToView);
    }

private:
    enum class Mode { None, Body, Resize, Rotate, Distort };
    struct Origin {
        uint64_t id;
        QPointF pos;
    };

    // Layers are found by id on each call rather than by a stored index; a layer that no longer
    // exists gives null.
    static Layer* layerById(EditorState& state, uint64_t id)
    {
        for (Layer& l : state.layers)
            if (l.id() == id)
                return &l;
        return nullptr;
    }

    // Draws m_corners mapped into the view, with a 10 x 10 screen-pixel square on each corner.
    void paintDistortQuad(QPainter& p, const QTransform& docToView) const
    {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPolygonF quad;
        for (const QPointF& c : m_corners)
            quad << docToView.map(c);
        p.setPen(QPen(kAccentColor, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(quad);
        p.setBrush(Qt::white);
        for (const QPointF& c : quad)
            p.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
        p.restore();
    }

    EditorState* m_state = nullptr;
    Mode m_mode = Mode::None;
    TextTapMemory m_textTaps; // the last tap on a text layer, for the double tap
    QString m_handle;
    HandleDragStart m_start;
    Quad m_corners{};
    uint64_t m_layerId = 0;
    bool m_changed = false;
    QPointF m_pressScreen;
    QPointF m_activeOrigin;
    std::vector<Origin> m_origins;
};

} // namespace

void paintLayerBounds(QPainter& p, const EditorState& state, const QTransform& docToView)
{
    const Layer* layer = state.activeLayer();
    // Draws only while the move tool is current and the handles are shown and allowed for this
    // layer.
    if (!layer || state.tool != u"move" || !state.showHandles || !hasHandles(*layer))
        return;
    const QRectF box = visibleBox(*layer);
    // The first four handles are treated as the corners, in the order tl, tr, bl, br that starts
    // uses; their squares are 10 screen pixels, and the others are 8.
    const std::vector<LayerHandle> handles = layerHandles(*layer, state.docW, state.docH);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kAccentColor, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(docToView.map(QPolygonF(box)));

    // Rotation hints at the corners, clockwise on screen as the canvas draws arcs.
    const double starts[] = {0.5, 1.0, 0.0, 1.5}; // x pi, for tl, tr, bl, br
    p.setPen(QPen(QColor(79, 70, 229, 102), 1));
    for (int i = 0; i < 4; ++i) {
        const QPointF c = docToView.map(handles[size_t(i)].pos);
        const QRectF r(c.x() - 12, c.y() - 12, 24, 24);
        // Qt arcs take sixteenths of a degree, with positive angles counterclockwise, so negating
        // gives the clockwise sweep: for tl, the arc starts at -1440 (90 degrees clockwise) and
        // spans 72 degrees.
        p.drawArc(r, int(std::lround(-starts[i] * 180 * 16)), int(std::lround(-0.4 * 180 * 16)));
    }
    p.setPen(QPen(kAccentColor, 1.5));
    p.setBrush(Qt::white);
    for (size_t i = 0; i < handles.size(); ++i) {
        const double hs = i < 4 ? 5 : 4;
        const QPointF c = docToView.map(handles[i].pos);
        p.drawRect(QRectF(c.x() - hs, c.y() - hs, 2 * hs, 2 * hs));
    }

    // Size label under the box, kept inside the document.
    const double zoom = state.zoom > 0 ? state.zoom : 1;
    // The box size rounded to whole pixels, for example 1920×1080.
    const QString label = QString::number(std::lround(box.width())) + QStringLiteral("×")
        + QString::number(std::lround(box.height()));
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    // Screen pixel size: 11 / zoom document pixels, but never less than 10 document pixels, times
    // zoom. At zoom 0.5 this gives 11 px; at zoom 2 it gives max(10, 5.5) × 2 = 20 px.
    font.setPixelSize(std::max(1, int(std::lround(std::max(10.0, 11.0 / zoom) * zoom))));
    const QFontMetricsF fm(font);
    const double textW = fm.horizontalAdvance(label);
    // The label centre stays 2 document pixels inside the side edges. Its top sits 6 screen pixels
    // below the box, at least 20 screen pixels from the document top, and the bottom limit of 6
    // screen pixels above the document edge wins when the two conflict.
    const double cx = std::clamp(box.center().x(), 2.0, std::max(2.0, state.docW - 2.0));
    const double topDoc = std::min(state.docH - 6 / zoom, std::max(20 / zoom, box.bottom() + 6 / zoom));
    const QPointF top = docToView.map(QPointF(cx, topDoc));
    const QRectF tag(top.x() - (textW + 8) / 2, top.y(), textW + 8, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(79, 70, 229, 217));
    p.drawRect(tag);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(tag, Qt::AlignCenter, label);
    p.restore();
}

std::unique_ptr<Tool> makeMoveTool() { return std::make_unique<MoveTool>(); }

} // namespace vl
