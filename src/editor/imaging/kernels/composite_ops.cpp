// Composite operator names and the compositeRow() dispatcher, which sends
// opaque source-over without a clip to its exact integer kernel and the
// rest to the vector float one.
#include "editor/imaging/kernels/composite_ops.h"

#include "editor/imaging/kernels/composite_ops_internal.h"

#include <array>

namespace vl {

namespace {

constexpr std::array<const char*, kCompositeOpCount> kNames = {
    "source-over",
    "source-in",
    "source-out",
    "source-atop",
    "destination-over",
    "destination-in",
    "destination-out",
    "destination-atop",
    "lighter",
    "copy",
    "xor",
    "multiply",
    "screen",
    "overlay",
    "darken",
    "lighten",
    "color-dodge",
    "color-burn",
    "hard-light",
    "soft-light",
    "difference",
    "exclusion",
    "hue",
    "saturation",
    "color",
    "luminosity",
};

} // namespace

std::optional<CompositeOp> compositeOpFromName(std::string_view name)
{
    for (int i = 0; i < kCompositeOpCount; ++i)
        if (name == kNames[size_t(i)])
            return CompositeOp(i);
    return std::nullopt;
}

const char* compositeOpName(CompositeOp op)
{
    const auto i = size_t(op);
    return i < kNames.size() ? kNames[i] : "source-over";
}

bool compositeOpClearsOutsideSource(CompositeOp op)
{
    switch (op) {
    case CompositeOp::SourceIn:
    case CompositeOp::SourceOut:
    case CompositeOp::DestinationIn:
    case CompositeOp::DestinationAtop:
    case CompositeOp::Copy:
        return true;
    default:
        return false;
    }
}

void compositeRow(CompositeOp op, uint32_t* dst, const uint32_t* src, const uint8_t* coverage, int n, float alpha)
{
    if (!dst || n <= 0)
        return;
    // NaN counts as 0, like any other alpha that is not above 0.
    alpha = alpha > 0 ? (alpha < 1 ? alpha : 1) : 0;
    if (alpha == 0)
        src = nullptr;
    // Every other operator leaves the destination alone under a
    // transparent source.
    if (!src && !compositeOpClearsOutsideSource(op))
        return;
    // Opaque source-over has an exact integer kernel; everything else,
    // source-over at partial alpha included, the vector float one.
    if (op == CompositeOp::SourceOver && !coverage && alpha == 1) {
        detail::sourceOverRowOpaque(dst, src, n);
        return;
    }
    detail::compositeRowFloat(op, dst, src, coverage, n, alpha);
}

} // namespace vl
