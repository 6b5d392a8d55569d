// Channel thumbnails; see channels.h.
#include "editor/selection/channels.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"

#include <algorithm>
#include <cmath>

namespace vl {

PixelBlock channelThumbArea(EditorState& state)
{
    // The area is clamped to the document, so a 120 x 80 document yields a 120 x 80 block. The
    // block is read at document resolution and never downscaled here.
    return readMainArea(state, 0, 0, std::min(state.docW, kChannelAreaW), std::min(state.docH, kChannelAreaH));
}

std::array<QImage, 3> channelThumbnails(const PixelBlock& area)
{
    std::array<QImage, 3> out;
    if (area.isEmpty())
        return out;
    for (int c = 0; c < 3; ++c) {
        QImage thumb(kChannelThumbW, kChannelThumbH, QImage::Format_RGB32);
        for (int ty = 0; ty < kChannelThumbH; ++ty) {
            auto* row = reinterpret_cast<QRgb*>(thumb.scanLine(ty));
            // Rows are picked by nearest sampling: with a 150-row area, ty = 19 maps to floor(19 /
            // 20 x 150) = 142. The min keeps the index within the last row.
            const int ay = std::min(area.height - 1, int(std::floor(double(ty) / kChannelThumbH * area.height)));
            for (int tx = 0; tx < kChannelThumbW; ++tx) {
                const int ax = std::min(area.width - 1, int(std::floor(double(tx) / kChannelThumbW * area.width)));
                // `c` indexes the pixel's components in PixelBlock's order; each value is copied
                // to all three grey channels.
                const int v = area.at(ax, ay)[c];
                row[tx] = qRgb(v, v, v);
            }
        }
        out[size_t(c)] = std::move(thumb);
    }
    return out;
}

} // namespace vl
