// Before-images per document and the compare switch.
#include "editor/imaging/before_after.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/project_tabs.h"

#include <algorithm>

namespace vl {

void saveBeforeSnapshot(EditorState& state)
{
    const QString id = activeProjectId(state);
    // A picture opened as one plain layer is its own before-image: shared,
    // not drawn (the layer copies its pixels when it is first changed).
    QImage picture;
    if (const Layer* sole = soleLayerShownAsIs(state)) {
        picture = sole->canvas;
    } else {
        picture = QImage(std::max(1, state.docW), std::max(1, state.docH), QImage::Format_ARGB32_Premultiplied);
        picture.fill(0);
        Context2D ctx(picture);
        drawLayers(state, ctx, false, 1.0);
    }
    for (auto it = state.beforeImages.begin(); it != state.beforeImages.end();) {
        const bool open = std::find(state.tabProjectIds.begin(), state.tabProjectIds.end(), it->first)
            != state.tabProjectIds.end();
        it = open ? std::next(it) : state.beforeImages.erase(it);
    }
    state.beforeImages[id] = std::move(picture);
}

const QImage* beforeSnapshot(EditorState& state)
{
    const auto it = state.beforeImages.find(activeProjectId(state));
    return it == state.beforeImages.end() ? nullptr : &it->second;
}

bool showBefore(EditorState& state)
{
    state.closeMenus();
    if (!beforeSnapshot(state)) {
        state.toast(QStringLiteral("No original to compare — open an image first"));
        return false;
    }
    state.showingBefore = true;
    return true;
}

void showAfter(EditorState& state)
{
    if (!state.showingBefore)
        return;
    state.showingBefore = false;
    compositeNow(state);
}

} // namespace vl
