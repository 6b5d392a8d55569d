// Synthetic test images for vl_bench, made in memory and identical for every
// engine: RGBA colour ramps with a tiling of opaque, half-transparent ramp
// and fully transparent cells, so no engine can take an all-opaque shortcut.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace vl::bench {

inline constexpr int kWidth = 4000;
inline constexpr int kHeight = 3000;
inline constexpr int kLayerCount = 10;
inline constexpr double kImageBytes = double(kWidth) * kHeight * 4;

// Non-premultiplied R, G, B, A bytes, w * h * 4 of them. `seed` varies the
// colours and the cell tiling; `opaque` makes every pixel opaque (a base).
std::vector<uint8_t> makeRgba(int w, int h, int seed, bool opaque);

// An opaque photo-like picture: broad smooth colour fields with fine
// per-pixel grain, so floods of similar colour stop at soft, ragged edges.
std::vector<uint8_t> makePhotoRgba(int w, int h);

// The same content as a premultiplied ARGB32 image (what the canvas draws).
QImage toPremultiplied(const std::vector<uint8_t>& rgba, int w, int h);

// makeRgba(kWidth, kHeight, seed, opaque) premultiplied, made on first use and
// kept for the rest of the run: the canvas and libvips rows read the same
// layers (about 48 MB each), so they are not rebuilt for every benchmark.
const QImage& sharedPremultiplied(int seed, bool opaque);

} // namespace vl::bench
