// The Channels panel's thumbnails: the composite's top-left area (at most
// 200 x 150 document pixels, at document resolution) sampled to 28 x 20 per
// colour channel, shown as grey.
#pragma once

#include "editor/imaging/kernels/pixel_ops.h"

#include <QImage>
#include <array>

namespace vl {

struct EditorState;

inline constexpr int kChannelThumbW = 28;
inline constexpr int kChannelThumbH = 20;
inline constexpr int kChannelAreaW = 200;
inline constexpr int kChannelAreaH = 150;

// The area the thumbnails sample.
PixelBlock channelThumbArea(EditorState& state);
// Red, green and blue thumbnails of `area`: thumbnail pixel (tx, ty) shows
// area pixel (floor(tx / 28 x width), floor(ty / 20 x height)) of that
// channel as opaque grey. Null images for an empty area.
std::array<QImage, 3> channelThumbnails(const PixelBlock& area);

} // namespace vl
