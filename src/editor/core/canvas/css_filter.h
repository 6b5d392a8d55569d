// The context's `filter`: a CSS filter list ("brightness(1.200) contrast(1.400)",
// "blur(4px)", "none") parsed once and applied to premultiplied images per the
// W3C Filter Effects functions, in sRGB.
#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QString>
#include <optional>
#include <vector>

namespace vl {

struct FilterFunction {
    enum class Kind { Brightness, Contrast, Saturate, Grayscale, Sepia, Invert, HueRotate, Opacity, Blur, DropShadow };
    Kind kind = Kind::Brightness;
    double amount = 1.0;      // factor, angle in degrees (hue-rotate), or deviation in px (blur)
    double dx = 0, dy = 0;    // drop-shadow offset
    double deviation = 0;     // drop-shadow blur deviation in px
    QColor color = Qt::black; // drop-shadow colour
};

struct FilterChain {
    std::vector<FilterFunction> functions; // empty = "none"
    bool isNone() const { return functions.empty(); }
};

// Parses a filter string. "none" (or an empty string) gives an empty chain; a
// string that is not a valid filter list gives nothing (a canvas then keeps its
// previous filter).
std::optional<FilterChain> parseFilter(const QString& text);

// How far the chain can move content beyond the input's bounds on each side.
QMargins filterOutset(const FilterChain& chain);

// Applies the chain in place to a premultiplied ARGB32 image that the caller
// already padded by filterOutset(). Pixels beyond the image count as transparent.
void applyFilter(QImage& image, const FilterChain& chain);

} // namespace vl
