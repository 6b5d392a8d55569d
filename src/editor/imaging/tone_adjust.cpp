// Curves, levels, auto enhance, gradient map and the histograms.
#include "editor/imaging/tone_adjust.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/imaging/kernels/rgb_pass.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace vl {

// --- curves -----------------------------------------------------------------------

ChannelTable buildCurveTable(const CurvePoints& points)
{
    // Each of the 256 entries is filled by one of the two paths below, so the table never keeps a
    // default value.
    ChannelTable table{};
    // An untouched curve changes nothing: with the S-shaped segments its two
    // initial points alone would darken the shadows and lift the lights.
    const CurvePoints initial = CurvesSettings::identity();
    // The two identity points are accepted in either order, so a curve holding only them in
    // reverse is still treated as unchanged.
    const bool untouched = points.size() == 2
        && ((points[0] == initial[0] && points[1] == initial[1]) || (points[0] == initial[1] && points[1] == initial[0]));
    if (points.empty() || untouched) {
        for (int i = 0; i < 256; ++i)
            table[size_t(i)] = uint8_t(i);
        return table;
    }
    // Sorting by x is stable, so points sharing an x keep their input order and the first of them
    // becomes the left end of the segment search.
    CurvePoints sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(), [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    for (int i = 0; i < 256; ++i) {
        CurvePoint p0 = sorted.front(), p1 = sorted.back();
        // The first segment whose x range contains i wins, so a value lying exactly on an inner
        // point takes the segment to its left.
        for (size_t k = 0; k + 1 < sorted.size(); ++k)
            if (sorted[k].x <= i && i <= sorted[k + 1].x) {
                p0 = sorted[k];
                p1 = sorted[k + 1];
                break;
            }
        // Two points with the same x give a flat step at the left point's y instead of dividing by
        // zero.
        if (p0.x == p1.x) {
            table[size_t(i)] = uint8_t(std::clamp(p0.y, 0, 255));
            continue;
        }
        const double t = double(i - p0.x) / (p1.x - p0.x);
        // Smoothstep easing: for points (64,0) and (192,255) at i = 96, t = 0.25, s = 0.15625 and
        // the value is about 39.8 before clamp.
        const double s = t * t * (3 - 2 * t);
        table[size_t(i)] = uint8_t(clamp(p0.y + (p1.y - p0.y) * s));
    }
    return table;
}

std::array<ChannelTable, 3> curvesTables(const CurvesSettings& curves)
{
    // The composite curve is applied first and each channel's own curve is then looked up on its
    // result, so out[c][i] = own[master[i]].
    const ChannelTable master = buildCurveTable(curves[CurveChannel::Rgb]);
    std::array<ChannelTable, 3> out{};
    for (int c = 0; c < 3; ++c) {
        // Channel c reads the point list one past it, because the list before the three colour
        // lists holds the composite curve.
        const ChannelTable own = buildCurveTable(curves.points[size_t(c + 1)]);
        for (int i = 0; i < 256; ++i)
            out[size_t(c)][size_t(i)] = own[master[size_t(i)]];
    }
    return out;
}

std::optional<CurvePoints> parseCurvePoints(const QString& text)
{
    CurvePoints points;
    // Pairs are split on whitespace or semicolons, so "0,0; 128,140 255,255" gives three points,
    // but "0, 0" breaks into two pieces and fails.
    for (const QString& pair : text.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(u',');
        // Any malformed or out-of-range pair rejects the whole text rather than being dropped.
        if (xy.size() != 2)
            return std::nullopt;
        bool okX = false, okY = false;
        const int x = xy[0].trimmed().toInt(&okX), y = xy[1].trimmed().toInt(&okY);
        if (!okX || !okY || x < 0 || x > 255 || y < 0 || y > 255)
            return std::nullopt;
        points.push_back({x, y});
    }
    // A curve needs at least two points; an empty string also ends here.
    if (points.size() < 2)
        return std::nullopt;
    return points;
}

QString curvePointsText(const CurvePoints& points)
{
    // Writes space-separated "x,y" pairs, the form parseCurvePoints reads back.
    QStringList parts;
    for (const CurvePoint& p : points)
        parts << QStringLiteral("%1,%2").arg(p.x).arg(p.y);
    return parts.join(u' ');
}

int curvePointNear(const CurvePoints& points, int x, int y, bool keepEnds)
{
    // left is the first point with the smallest x (strict <); right is the last point with the
    // largest x (>=); both stay -1 for an empty list.
    int left = -1, right = -1;
    for (int i = 0; i < int(points.size()); ++i) {
        if (left < 0 || points[size_t(i)].x < points[size_t(left)].x)
            left = i;
        if (right < 0 || points[size_t(i)].x >= points[size_t(right)].x)
            right = i;
    }
    // Returns the first point in list order within 12 units, not the closest one; with keepEnds
    // the two end points are never picked.
    for (int i = 0; i < int(points.size()); ++i) {
        if (keepEnds && (i == left || i == right))
            continue;
        const double d = std::hypot(points[size_t(i)].x - x, points[size_t(i)].y - y);
        if (d < 12)
            return i;
    }
    return -1;
}

// --- levels -----------------------------------------------------------------------

ChannelTable levelsTable(const LevelsSettings& l)
{
    ChannelTable table{};
    // A white point at or below the black point gives a range of 1 instead of zero or a negative
    // divisor.
    const double range = std::max(1, l.inWhite - l.inBlack);
    // A non-positive midtone falls back to 1, which leaves the curve linear.
    const double mid = l.midtone > 0 ? l.midtone : 1;
    for (int v = 0; v < 256; ++v) {
        double t = std::min(1.0, std::max(0.0, (v - l.inBlack) / range));
        // The midtone acts as gamma: with midtone 2, t = 0.25 becomes 0.5.
        t = std::pow(t, 1 / mid);
        table[size_t(v)] = uint8_t(clamp(l.outBlack + t * (l.outWhite - l.outBlack)));
    }
    return table;
}

// --- applying ---------------------------------------------------------------------

void applyTables(QImage& surface, const QRect& region, const std::array<ChannelTable, 3>& tables)
{
    applyChannelTables(surface, region, tables[0].data(), tables[1].data(), tables[2].data());
}

void applyTables(PixelBlock& block, const std::array<ChannelTable, 3>& tables)
{
    applyChannelTables(block, tables[0].data(), tables[1].data(), tables[2].data());
}

QRect documentRegion(const EditorState& state)
{
    // Negative document sizes give an empty region.
    return QRect(0, 0, std::max(0, state.docW), std::max(0, state.docH));
}

// --- auto enhance -----------------------------------------------------------------

bool autoEnhanceSurface(QImage& surface)
{
    PixelBlock block = readPixels(surface, 0, 0, surface.width(), surface.height());
    // The first pass gathers per-channel minimum and maximum and mean luma; the second changes
    // pixels, so every pixel is judged by the same statistics.
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    double lumaSum = 0;
    size_t counted = 0;
    const size_t n = size_t(block.width) * size_t(block.height);
    uint8_t* d = block.data.data();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = d + i * 4;
        // Nearly transparent pixels (alpha below 10) neither count towards the statistics nor
        // change.
        if (p[3] < 10)
            continue;
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], int(p[c]));
            hi[c] = std::max(hi[c], int(p[c]));
        }
        lumaSum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        ++counted;
    }
    if (counted == 0)
        return false;
    // Moves 30% of the way from the mean luma towards 128: a mean of 78 gives a shift of +15 on
    // every channel.
    const double shift = (128 - lumaSum / double(counted)) * 0.3;
    double range[3];
    for (int c = 0; c < 3; ++c)
        range[c] = std::max(1, hi[c] - lo[c]);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* p = d + i * 4;
        if (p[3] < 10)
            continue;
        int v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = clamp((p[c] - lo[c]) / range[c] * 255 + shift);
        const double gray = 0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2];
        for (int c = 0; c < 3; ++c)
            p[c] = uint8_t(clamp(gray + (v[c] - gray) * 1.15));
    }
    writePixels(surface, block, 0, 0);
    return true;
}

void autoEnhance(EditorState& state)
{
    Layer* layer = state.activeLayer();
    if (!layer)
        return;
    // Working on a copy leaves the layer untouched, and adds no history entry, when there is
    // nothing to enhance.
    QImage work = layer->canvas;
    if (!autoEnhanceSurface(work))
        return;
    layer->canvas = std::move(work);
    // Recompositing before pushing history means the recorded state matches what is shown.
    composite(state);
    pushHistory(state, QStringLiteral("Auto Enhance"));
    state.toast(QStringLiteral("Auto enhancement applied"));
}

// --- gradient map -----------------------------------------------------------------

const std::vector<GradientMapPreset>& gradientMapPresets()
{
    // Built once on first call and shared by every caller.
    static const std::vector<GradientMapPreset> presets = {
        {"B&W", "#000", "#444", "#FFF"},
        {"Warm", "#1a0533", "#c0392b", "#f39c12"},
        {"Cool", "#0c1445", "#2980b9", "#ecf0f1"},
        {"Cyberpunk", "#1a1a2e", "#16213e", "#e94560"},
        {"Sepia", "#2d1b00", "#8B4513", "#FFD700"},
    };
    return presets;
}

std::optional<Rgb> parseColor(const QString& text)
{
    QString hex = text.trimmed();
    if (hex.startsWith(u'#'))
        hex.remove(0, 1);
    // Three-digit shorthand doubles each digit: "f0a" becomes "ff00aa", giving (255, 0, 170).
    if (hex.size() == 3)
        hex = QString(hex[0]) + hex[0] + hex[1] + hex[1] + hex[2] + hex[2];
    if (hex.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint v = hex.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return Rgb{int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
}

namespace {

struct GradientMapPixel {
    double o;
    double c1[3], c2[3], c3[3];
    // Opacity is clamped to 0..100 and kept as a 0..1 mix factor.
    explicit GradientMapPixel(const GradientMapSettings& s)
        : o(std::clamp(s.opacity, 0, 100) / 100.0)
        , c1{double(s.dark.r), double(s.dark.g), double(s.dark.b)}
        , c2{double(s.mid.r), double(s.mid.g), double(s.mid.b)}
        , c3{double(s.light.r), double(s.light.g), double(s.light.b)}
    {
    }
    void operator()(uint8_t& r, uint8_t& g, uint8_t& b) const
    {
        const double l = (0.299 * r + 0.587 * g + 0.114 * b) / 255;
        uint8_t* ch[3] = {&r, &g, &b};
        for (int c = 0; c < 3; ++c) {
            // Luma below one half blends dark towards mid, above it mid towards light: luma 0.25
            // lands halfway between dark and mid; the result is then mixed with the original by
            // opacity.
            const double mapped = l < 0.5 ? c1[c] + (c2[c] - c1[c]) * 2 * l : c2[c] + (c3[c] - c2[c]) * (l - 0.5) * 2;
            *ch[c] = store8(*ch[c] * (1 - o) + mapped * o);
        }
    }
};

} // namespace

void applyGradientMap(QImage& surface, const GradientMapSettings& s)
{
    mapRgbInPlace(surface, surface.rect(), GradientMapPixel(s));
}

void applyGradientMap(PixelBlock& block, const GradientMapSettings& s)
{
    mapRgbBlock(block, GradientMapPixel(s));
}

// --- histograms -------------------------------------------------------------------

namespace {

inline int luma(int r, int g, int b)
{
    return clamp(0.299 * r + 0.587 * g + 0.114 * b);
}

} // namespace

Histogram lumaHistogram(const PixelBlock& block)
{
    Histogram h{};
    // Negative block sizes count as zero pixels, so the histogram stays empty.
    const size_t n = size_t(std::max(0, block.width)) * size_t(std::max(0, block.height));
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = block.data.data() + i * 4;
        ++h[size_t(luma(p[0], p[1], p[2]))];
    }
    return h;
}

Histogram lumaHistogram(const QImage& surface, const QRect& region)
{
    return lumaHistogram(readPixels(surface, region.x(), region.y(), region.width(), region.height()));
}

uint32_t ViewHistogram::highest() const
{
    // Starting at 1 keeps the result usable as a divisor even when every bin is zero.
    uint32_t top = 1;
    for (const Histogram& h : counts)
        top = std::max(top, *std::max_element(h.begin(), h.end()));
    return top;
}

ViewHistogram sampleHistogram(const QImage& sample)
{
    ViewHistogram out;
    const QImage img = sample.format() == QImage::Format_ARGB32_Premultiplied
        ? sample
        : sample.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = img.width();
    // Every fourth pixel in row-major order, counted across row ends.
    const size_t total = size_t(w) * size_t(img.height());
    // Sampling continues across row ends, so when the width is not a multiple of four the sampled
    // columns shift from row to row; a zero width gives zero total and no division.
    for (size_t i = 0; i < total; i += 4) {
        const uint32_t p = reinterpret_cast<const uint32_t*>(img.constScanLine(int(i / size_t(w))))[i % size_t(w)];
        uint8_t rgba[4];
        // Colour bins use unpremultiplied values, so a half-transparent pixel counts at its full
        // colour; bins 0 to 2 hold red, green and blue and bin 3 luma.
        unpremultiplyPixel(p, rgba);
        ++out.counts[0][rgba[0]];
        ++out.counts[1][rgba[1]];
        ++out.counts[2][rgba[2]];
        ++out.counts[3][size_t(luma(rgba[0], rgba[1], rgba[2]))];
    }
    return out;
}

QSize histogramSampleSize(int docW, int docH)
{
    // Each axis is clamped on its own, so the aspect is not kept: 1000 by 200 gives 400 by 200.
    return QSize(std::clamp(docW, 1, 400), std::clamp(docH, 1, 300));
}

ViewHistogram documentHistogram(EditorState& state)
{
    const QSize size = histogramSampleSize(state.docW, state.docH);
    QImage sample(size, QImage::Format_ARGB32_Premultiplied);
    // Areas no layer covers stay transparent black and count in the zero bins.
    sample.fill(0);
    if (!state.layers.empty() && state.docW > 0 && state.docH > 0) {
        // Separate scales fit the whole document into the sample.
        const double sx = double(size.width()) / state.docW, sy = double(size.height()) / state.docH;
        Context2D ctx(sample);
        // Averaged levels, kept between draws and refreshed where a stroke
        // changed them, rather than resampling every layer whole each time.
        ctx.setImageSmoothingQuality(QStringLiteral("medium"));
        ctx.setTransform(sx, 0, 0, sy, 0, 0);
        drawLayers(state, ctx, true, std::max(sx, sy));
    }
    return sampleHistogram(sample);
}

} // namespace vl
