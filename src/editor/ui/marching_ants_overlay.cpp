// The marching ants' timer and overlay painter; see marching_ants_overlay.h.
#include "editor/ui/marching_ants_overlay.h"

#include "editor/core/editor_state.h"
#include "editor/selection/marching_ants.h"
#include "editor/ui/document_view.h"

#include <QPainter>

namespace vl {

MarchingAntsOverlay::MarchingAntsOverlay(EditorState& state, DocumentView& view, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_view(view)
{
    m_timer.setInterval(kAntsIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MarchingAntsOverlay::tick);
    m_painter = m_view.addOverlayPainter(OverlayLevel::Overlay, [this](QPainter& p) {
        if (!m_state.selection)
            return;
        // The ants are drawn in screen pixels, whatever the zoom.
        p.resetTransform();
        paintAnts(p, *m_state.selection, m_view.documentToView(), m_offset);
    });
}

MarchingAntsOverlay::~MarchingAntsOverlay()
{
    m_view.removeOverlayPainter(m_painter);
}

QRegion MarchingAntsOverlay::band() const
{
    if (!m_state.selection)
        return {};
    return antsRegion(*m_state.selection, m_view.documentToView(), m_view.rect());
}

void MarchingAntsOverlay::selectionChanged()
{
    const QRegion now = band();
    m_view.repaintOverlayBand(m_drawn.united(now));
    m_drawn = now;
    if (!m_state.selection) {
        m_timer.stop();
        return;
    }
    if (!m_timer.isActive())
        m_timer.start();
}

void MarchingAntsOverlay::tick()
{
    if (!m_state.selection) {
        m_timer.stop();
        m_view.repaintOverlayBand(m_drawn);
        m_drawn = QRegion();
        return;
    }
    m_offset = (m_offset + 1) % kAntsPeriod;
    // The view may have moved since the last tick: the old band is wiped too.
    const QRegion now = band();
    m_view.repaintOverlayBand(now == m_drawn ? now : m_drawn.united(now));
    m_drawn = now;
}

} // namespace vl
