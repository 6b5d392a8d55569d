// Warps of a finished text surface: text on a circle, and the column warps
// (arc, arch, wave, flag, bulge, twist, inflate, squeeze, fisheye).
#include "editor/text/text_effects.h"

#include "editor/core/size_limits.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vl {

namespace {

// One column's vertical offset (yOff) and vertical scale (sY). The defaults leave the column
// unchanged.
struct Column {
    double yOff = 0;
    double sY = 1;
};

// t runs from 0 to just under 1 across the width, and d maps it to [-1, 1). `scaled` shifts the
// column up by half its growth so it stays centred. Example: bulge with a = 1 at t = 0.5 gives sY
// 1.5, and with totalH 100 gives yOff -25. An unknown warp name leaves the column unchanged.
Column columnShape(const QString& warp, double t, double a, double totalH, double size)
{
    const double d = 2 * (t - 0.5);
    Column c;
    const auto scaled = [&](double sY) {
        c.sY = sY;
        c.yOff = -totalH * (sY - 1) * 0.5;
    };
    if (warp == QLatin1String("arc"))
        c.yOff = std::sin(M_PI * t) * a * totalH * 0.5;
    else if (warp == QLatin1String("arch"))
        c.yOff = -std::sin(M_PI * t) * a * totalH * 0.4;
    else if (warp == QLatin1String("wave"))
        c.yOff = std::sin(4 * M_PI * t) * a * size * 0.8;
    else if (warp == QLatin1String("flag"))
        c.yOff = std::sin(2 * M_PI * t) * a * size * 0.8;
    else if (warp == QLatin1String("bulge"))
        scaled(1 + 0.5 * a * (1 - d * d));
    else if (warp == QLatin1String("twist"))
        c.yOff = (0.3 * a * std::sin(M_PI * t)) * totalH * t;
    else if (warp == QLatin1String("inflate"))
        scaled(1 + 0.6 * a * std::sqrt(std::max(0.0, 1 - d * d)));
    else if (warp == QLatin1String("squeeze"))
        scaled(1 - 0.4 * a * (1 - d * d));
    else if (warp == QLatin1String("fisheye"))
        scaled(1 + 0.5 * a * std::max(0.0, 1 - 2 * std::abs(d)));
    return c;
}

// Where source column c lands: `height` rows from row `top`.
struct Placement {
    int top = 0;
    int height = 0;
};

// The source's rows, read from any thread.
struct Rows {
    const uchar* bits;
    qsizetype bytesPerLine;
    int height;
    // y must be within [0, height).
    const QRgb* row(int y) const { return reinterpret_cast<const QRgb*>(bits + y * bytesPerLine); }
};

// Destination row y of source column c (full height) placed by `p`,
// resampled linearly like a smoothed drawImage.
QRgb columnSample(const Rows& src, int c, const Placement& p, int y)
{
    // A linear blend between the two nearest source rows, using pixel centres. Example: sh 100,
    // p.height 150 and y - p.top = 10 give sy 6.5, so rows 6 and 7 are mixed half and half.
    const int sh = src.height;
    if (p.height == sh) // unscaled: the rows as they are
        return src.row(y - p.top)[c];
    const double scale = double(sh) / p.height;
    const double sy = (y - p.top + 0.5) * scale - 0.5;
    const int r0 = std::clamp(int(std::floor(sy)), 0, sh - 1);
    const int r1 = std::min(r0 + 1, sh - 1);
    // When sy is negative, f is forced to 0, so the top edge repeats row 0 instead of blending
    // rows 0 and 1.
    const double f = std::clamp(sy - std::floor(sy), 0.0, 1.0) * (sy >= 0 ? 1 : 0);
    const QRgb p0 = src.row(r0)[c];
    const QRgb p1 = src.row(r1)[c];
    if (!(f > 0) || p0 == p1)
        return p0;
    const auto mix = [f](int a, int b) { return int(std::lround(a + (b - a) * f)); };
    return qRgba(mix(qRed(p0), qRed(p1)), mix(qGreen(p0), qGreen(p1)), mix(qBlue(p0), qBlue(p1)),
                 mix(qAlpha(p0), qAlpha(p1)));
}

QImage columnWarp(const QImage& src, const TextPainter& text)
{
    const TextOptions& o = text.options();
    const int totalW = src.width(), totalH = src.height();
    const double amount = std::abs(o.warpAmount);
    // The destination grows by ceil(1.5 × |amount|) rows, and yCenter moves every column down by
    // half of that. Example: amount 40 gives 60 extra rows and a shift of 30. The height is capped
    // at kMaxLayerSide.
    const int grow = int(std::ceil(amount * 1.5));
    QImage dest(totalW, std::min(kMaxLayerSide, totalH + grow), QImage::Format_ARGB32_Premultiplied);
    dest.fill(0);
    // If the destination cannot be allocated, the source is returned unchanged.
    if (dest.isNull() || totalH <= 0)
        return dest.isNull() ? src : dest;
    // a keeps the sign of warpAmount, so negative amounts bend the other way.
    const double a = o.warpAmount / 100;
    const double yCenter = std::ceil(amount * 0.75);
    // Runs of neighbouring columns placed alike.
    struct Run {
        int first = 0, end = 0;
        Placement place;
    };
    std::vector<Run> runs;
    // Neighbouring columns with the same top and height are merged into one run. This lets
    // unscaled runs be copied as row pieces.
    for (int c = 0; c < totalW; ++c) {
        const Column col = columnShape(o.warp, double(c) / totalW, a, totalH, o.size);
        const Placement p{int(std::lround(col.yOff + yCenter)), int(std::lround(totalH * col.sY))};
        if (!runs.empty() && runs.back().place.top == p.top && runs.back().place.height == p.height)
            runs.back().end = c + 1;
        else
            runs.push_back({c, c + 1, p});
    }
    // Row by row, so that both images are walked along their lines.
    uchar* bits = dest.bits();
    const qsizetype bpl = dest.bytesPerLine();
    const Rows rows{src.constBits(), src.bytesPerLine(), totalH};
    // Each task writes only its own destination rows and only reads the source. Rows outside a
    // run's placement stay transparent from the fill.
    parallelRows(dest.height(), rowsPerTask(totalW), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* out = reinterpret_cast<QRgb*>(bits + y * bpl);
            for (const Run& r : runs) {
                const Placement& p = r.place;
                if (p.height <= 0 || y < p.top || y >= p.top + p.height)
                    continue;
                if (p.height == totalH) { // unscaled: a piece of a source row
                    std::memcpy(out + r.first, rows.row(y - p.top) + r.first, size_t(r.end - r.first) * 4);
                    continue;
                }
                for (int c = r.first; c < r.end; ++c)
                    out[c] = columnSample(rows, c, p, y);
            }
        }
    });
    return dest;
}

QImage circleWarp(const TextPainter& text)
{
    const TextOptions& o = text.options();
    const TextLayout& l = text.layout();
    const double a = o.warpAmount / 100;
    // The radius makes the text's width span about 0.8π·|a| radians. Example: a = 1 gives roughly
    // 144°. A NaN result falls back to 200.
    double radius = l.maxW / (std::abs(a) * M_PI * 0.8);
    if (std::isnan(radius))
        radius = 200;
    // The square must stay within the layer limits; a larger circle is
    // drawn at the largest radius that fits.
    const double margin = 2 * o.size + 2 * l.effectPad;
    const double largest = std::max(80.0, (kMaxLayerSide - 1 - margin) / 2);
    // The radius is clamped between 80 and the largest value whose square of side 2r + margin fits
    // the layer limit.
    radius = std::clamp(radius, 80.0, largest);
    const int side = std::clamp(int(std::ceil(2 * radius + margin)), 1, kMaxLayerSide);
    QImage dest(side, side, QImage::Format_ARGB32_Premultiplied);
    dest.fill(0);
    if (dest.isNull())
        return dest;
    const double cx = side / 2.0, cy = side / 2.0;
    // With y pointing down, a rising angle turns clockwise from the top at -π/2. A positive amount
    // therefore runs the text over the top of the circle, and a negative one the other way round.
    const double dir = a > 0 ? 1 : -1;

    Context2D ctx(dest);
    ctx.setFont(l.font);
    ctx.setTextAlign(QStringLiteral("center"));
    ctx.setTextBaseline(QStringLiteral("middle"));
    const TextMeasurer measure(l.font);
    // All lines are joined with spaces into one run of characters around the circle.
    const QStringList chars = textCharacters(l.lines.join(QLatin1Char(' ')));
    std::vector<double> widths;
    double total = 0;
    for (const QString& c : chars) {
        // Each advance includes letterSpacing, so spacing also widens the arc.
        widths.push_back(measure.width(c) + o.letterSpacing);
        total += widths.back();
    }
    // The start is set back by half the total arc, so the text is centred on the top point.
    const double start = -M_PI / 2 - dir * 0.5 * total / radius;
    const auto pass = [&](const std::function<void(const QString&)>& draw) {
        double theta = start;
        for (size_t i = 0; i < chars.size(); ++i) {
            // Each character is placed at the middle of its own arc and rotated to lie along the
            // tangent. The save/restore pair keeps each transform from reaching the next
            // character.
            theta += dir * (widths[i] / 2) / radius;
            ctx.save();
            ctx.translate(cx + radius * std::cos(theta), cy + radius * std::sin(theta));
            ctx.rotate(theta + M_PI / 2);
            draw(chars[int(i)]);
            ctx.restore();
            theta += dir * (widths[i] / 2) / radius;
        }
    };
    ctx.setLineJoin(QStringLiteral("round"));
    // Only the outlines, widest first, and the plain fill colour are drawn here. The finished
    // surface with its stages is not used.
    for (const TextOutline& outline : text.drawOrderOutlines()) {
        ctx.setStrokeStyle(textColor(outline.color));
        ctx.setLineWidth(2 * outline.size);
        pass([&](const QString& c) { ctx.strokeText(c, 0, 0); });
    }
    // The fill falls back to white when no colour is set.
    ctx.setFillStyle(textColor(o.color, QStringLiteral("#ffffff")));
    pass([&](const QString& c) { ctx.fillText(c, 0, 0); });
    return dest;
}

} // namespace

QImage warpTextSurface(const QImage& finished, const TextPainter& text)
{
    const TextOptions& o = text.options();
    // An amount of 0 asks for no distortion at all.
    if (o.warp == QLatin1String("none") || o.warpAmount == 0)
        return finished;
    if (o.warp == QLatin1String("circle"))
        return circleWarp(text);
    return columnWarp(finished, text);
}

} // namespace vl
