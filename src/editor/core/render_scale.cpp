// The view's render scale: 2 after every document resize, then 2, 3 or 4
// following the zoom, changed 100 ms after the zoom settles so that a zoom
// gesture does not resize the view's surfaces on every step.
#include "editor/core/compositor.h"

#include <QTimer>
#include <cmath>

namespace vl {

namespace {

constexpr int kRenderScaleDelayMs = 100;

void cancelPendingScale(EditorState& state)
{
    if (state.renderScaleTimer)
        state.renderScaleTimer->stop();
    state.pendingRenderScale = 0;
}

} // namespace

double idealRenderScale(double zoom)
{
    if (!std::isfinite(zoom))
        return 2;
    return std::max(2.0, std::min(4.0, std::ceil(zoom)));
}

double currentRenderScale(const EditorState& state)
{
    return state.renderScale.value_or(1.0);
}

void updateCanvasSize(EditorState& state)
{
    cancelPendingScale(state);
    state.renderScale = 2.0;
    state.notify().canvasSizeChanged();
    updateTransform(state);
}

void updateTransform(EditorState& state)
{
    state.notify().viewTransformChanged();
    const double ideal = idealRenderScale(state.zoom);
    if (ideal == currentRenderScale(state)) {
        // A change still pending from an earlier zoom no longer fits.
        cancelPendingScale(state);
        return;
    }
    if (!state.renderScaleTimer) {
        state.renderScaleTimer = std::make_shared<QTimer>();
        state.renderScaleTimer->setSingleShot(true);
        EditorState* s = &state;
        QObject::connect(state.renderScaleTimer.get(), &QTimer::timeout, [s] {
            s->renderScale = s->pendingRenderScale;
            s->pendingRenderScale = 0;
            s->notify().canvasSizeChanged();
            compositeNow(*s);
        });
    }
    state.pendingRenderScale = ideal;
    state.renderScaleTimer->start(kRenderScaleDelayMs);
}

} // namespace vl
