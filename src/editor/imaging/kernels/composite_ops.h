// Canvas composite operations: the Porter-Duff operators and the W3C
// Compositing and Blending Level 1 blend modes, over premultiplied ARGB32 rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vl {

enum class CompositeOp : uint8_t {
    SourceOver, SourceIn, SourceOut, SourceAtop,
    DestinationOver, DestinationIn, DestinationOut, DestinationAtop,
    Lighter, Copy, Xor,
    Multiply, Screen, Overlay, Darken, Lighten, ColorDodge, ColorBurn,
    HardLight, SoftLight, Difference, Exclusion,
    Hue, Saturation, Color, Luminosity,
};
inline constexpr int kCompositeOpCount = 26;

// Canvas names ("source-over", "color-dodge", ...). Unknown names give nothing.
std::optional<CompositeOp> compositeOpFromName(std::string_view name);
const char* compositeOpName(CompositeOp op);

// True for the operators under which a transparent source still changes the
// destination (source-in, source-out, destination-in, destination-atop, copy):
// they act on the whole clip region, not only where the source was drawn.
bool compositeOpClearsOutsideSource(CompositeOp op);

// Composites n source pixels onto n destination pixels, both premultiplied
// ARGB32 (QRgb layout). `alpha` (0..1) scales the source first (globalAlpha).
// `coverage`, when given, is a per-pixel 0..255 weight (a clip's coverage): the
// result is mixed with the untouched destination by it. `src` may be null for
// a fully transparent source.
void compositeRow(CompositeOp op, uint32_t* dst, const uint32_t* src,
                  const uint8_t* coverage, int n, float alpha);

// The same arithmetic on one pixel in floating point, for tests and as the
// reference the row kernels are checked against. Channels premultiplied, 0..1.
struct PremulF { double r, g, b, a; };
PremulF compositeReference(CompositeOp op, PremulF src, PremulF dst);

} // namespace vl
