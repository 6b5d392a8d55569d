// The tone and colour adjustments: curves, levels, auto enhance and the
// gradient map, their tables, and the histograms the levels dialog and the
// Histogram panel draw. Every adjustment changes R, G and B only.
#pragma once

#include "editor/core/color_hex.h"
#include "editor/imaging/kernels/pixel_ops.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vl {

struct EditorState;

// --- curves -----------------------------------------------------------------------

struct CurvePoint {
    int x = 0; // curve units 0..255
    int y = 0;
    bool operator==(const CurvePoint&) const = default;
};
using CurvePoints = std::vector<CurvePoint>;
using ChannelTable = std::array<uint8_t, 256>;

enum class CurveChannel { Rgb, Red, Green, Blue };
inline constexpr int kCurveChannels = 4;

// The points of the four curves, in the order they were made; each starts
// as (0, 0), (255, 255).
struct CurvesSettings {
    std::array<CurvePoints, kCurveChannels> points{identity(), identity(), identity(), identity()};
    static CurvePoints identity() { return {{0, 0}, {255, 255}}; }
    CurvePoints& operator[](CurveChannel c) { return points[size_t(c)]; }
    const CurvePoints& operator[](CurveChannel c) const { return points[size_t(c)]; }
};

// The 256-entry table of one curve: between neighbouring points (sorted by
// x, ties in stored order) a smoothstep ease; outside the outermost points
// the outermost pair's polynomial continues. An empty list and an untouched
// curve (just the initial (0, 0) and (255, 255)) are the identity.
ChannelTable buildCurveTable(const CurvePoints& points);
// What each channel goes through: its own curve after the master curve.
std::array<ChannelTable, 3> curvesTables(const CurvesSettings& curves);

// "x,y x,y ..." with integers 0..255, at least two points; nothing when the
// text is not that.
std::optional<CurvePoints> parseCurvePoints(const QString& text);
QString curvePointsText(const CurvePoints& points);

// Curve editing in curve units: the first point of the list (stored order)
// within 12 units of (x, y), or -1. With `keepEnds` the leftmost and
// rightmost points do not count (a double-click never removes them).
int curvePointNear(const CurvePoints& points, int x, int y, bool keepEnds = false);

// --- levels -----------------------------------------------------------------------

struct LevelsSettings {
    int inBlack = 0;
    double midtone = 1;
    int inWhite = 255;
    int outBlack = 0;
    int outWhite = 255;
    bool operator==(const LevelsSettings&) const = default;
};
ChannelTable levelsTable(const LevelsSettings& levels);

// --- applying to a layer ----------------------------------------------------------

// The same table for the three channels or one each, over `region` of the
// surface (clipped to it).
void applyTables(QImage& surface, const QRect& region, const std::array<ChannelTable, 3>& tables);
void applyTables(PixelBlock& block, const std::array<ChannelTable, 3>& tables);
// The region curves and levels work on: (0, 0, docW, docH) of the surface.
QRect documentRegion(const EditorState& state);

// --- auto enhance -----------------------------------------------------------------

// Stretches each channel of the pixels with alpha >= 10, pulls the brightness
// toward mid-grey and boosts saturation by 1.15. False (nothing changed)
// when no pixel has alpha 10 or more.
bool autoEnhanceSurface(QImage& surface);
// On the active layer, with the step "Auto Enhance" and its toast; nothing
// without an active layer or a qualifying pixel.
void autoEnhance(EditorState& state);

// --- gradient map -----------------------------------------------------------------

struct GradientMapSettings {
    Rgb dark{0x00, 0x00, 0x22};
    Rgb mid{0x88, 0x44, 0x00};
    Rgb light{0xff, 0xdd, 0x88};
    int opacity = 100; // 1..100
};
struct GradientMapPreset {
    const char* label;
    const char* dark;
    const char* mid;
    const char* light;
};
const std::vector<GradientMapPreset>& gradientMapPresets();
// "#rgb" and "#rrggbb" (either case, "#" optional); nothing otherwise.
std::optional<Rgb> parseColor(const QString& text);
void applyGradientMap(QImage& surface, const GradientMapSettings& settings);
void applyGradientMap(PixelBlock& block, const GradientMapSettings& settings);

// --- histograms -------------------------------------------------------------------

using Histogram = std::array<uint32_t, 256>;

// round(0.299R + 0.587G + 0.114B) of every pixel of a block, alpha ignored.
Histogram lumaHistogram(const PixelBlock& block);
// The same over `region` of a surface, read as a block would read it.
Histogram lumaHistogram(const QImage& surface, const QRect& region);

// The live panel's four histograms (red, green, blue, luma) of every fourth
// pixel, row-major, of a sample of the document.
struct ViewHistogram {
    std::array<Histogram, 4> counts{};
    uint32_t highest() const; // the largest count of the four, at least 1
};
ViewHistogram sampleHistogram(const QImage& sample);
// The sample's size: min(docW, 400) x min(docH, 300).
QSize histogramSampleSize(int docW, int docH);
// The document drawn into that sample (the aspect ratio not kept), then
// counted.
ViewHistogram documentHistogram(EditorState& state);

} // namespace vl
