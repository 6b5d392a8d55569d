// The pool of scratch surfaces that drawing passes borrow and return, so a
// redraw does not allocate a fresh surface for every transformed layer.
#include "editor/core/compositor.h"

namespace vl {

QImage getTempCanvas(EditorState& state, int w, int h)
{
    w = std::max(w, 1);
    h = std::max(h, 1);
    auto& pool = state.tempPool;
    if (pool.empty()) {
        QImage fresh(w, h, QImage::Format_ARGB32_Premultiplied);
        fresh.fill(0);
        return fresh;
    }
    // A surface of the same size is reused as it is; otherwise the most
    // recently returned one is taken and resized.
    auto it = std::find_if(pool.begin(), pool.end(), [w, h](const QImage& s) {
        return s.width() == w && s.height() == h && s.format() == QImage::Format_ARGB32_Premultiplied;
    });
    if (it == pool.end())
        it = pool.end() - 1;
    QImage surface = std::move(*it);
    pool.erase(it);
    if (surface.width() != w || surface.height() != h || surface.format() != QImage::Format_ARGB32_Premultiplied)
        surface = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    surface.fill(0);
    return surface;
}

void releaseTempCanvas(EditorState& state, QImage surface)
{
    if (surface.isNull() || state.tempPool.size() >= kTempPoolLimit)
        return;
    state.tempPool.push_back(std::move(surface));
}

} // namespace vl
