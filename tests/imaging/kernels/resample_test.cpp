// The Lanczos resampler and the quarter-turn kernel against direct
// computations: a plain double-precision filter for the resampler, point
// mapping through QTransform for the turns.
#include "support/test_support.h"

#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/quarter_turns.h"
#include "editor/imaging/kernels/resample.h"

#include <QTransform>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// Premultiplied noise with every alpha level, colour never above alpha.
QImage noise(int w, int h, unsigned seed)
{
    // A fixed seed gives the same image every run; alpha is drawn from 0..255 and each colour from
    // 0..a, so a = 0 yields colour 0 without drawing.
    std::mt19937 rng(seed);
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = int(rng() % 256);
            auto c = [&] { return a ? int(rng() % unsigned(a + 1)) : 0; };
            reinterpret_cast<QRgb*>(img.scanLine(y))[x] = qRgba(c(), c(), c(), a);
        }
    return img;
}

double lanczos3(double x)
{
    // Arguments within 1e-12 of zero return 1, which avoids 0 / 0 at the centre tap.
    auto sinc = [](double v) { return std::abs(v) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * v) / (std::numbers::pi * v); };
    return std::abs(x) < 3 ? sinc(x) * sinc(x / 3) : 0;
}

// The filter written out in doubles: per axis, output i gathers the source
// pixels whose centres lie within 3 / min(scale, 1) of its centre, clamped
// to the edge, normalised; the 2D result is the product of both axes.
std::vector<std::vector<double>> axisWeights(int src, int dst)
{
    // fs widens the kernel when shrinking: at scale 0.5 it is 0.5 and the support becomes 6 source
    // pixels on each side, while enlarging keeps fs at 1.
    const double scale = double(dst) / src, fs = std::min(scale, 1.0);
    std::vector<std::vector<double>> out(size_t(dst), std::vector<double>(size_t(src), 0));
    for (int i = 0; i < dst; ++i) {
        // This is the output centre in source coordinates; from 64 down to 32, output 0 centres at
        // source 1.
        const double c = (i + 0.5) / scale;
        double sum = 0;
        // The loop runs one index past the support on each side, where lanczos3 gives 0. Taps past
        // the image edge are clamped onto pixel 0 or src - 1, so the edge pixels take their
        // weight.
        for (int j = int(std::floor(c - 3 / fs)) - 1; j <= int(std::ceil(c + 3 / fs)) + 1; ++j) {
            const double w = lanczos3((j + 0.5 - c) * fs);
            out[size_t(i)][size_t(std::clamp(j, 0, src - 1))] += w;
            sum += w;
        }
        // Dividing by the sum of all taps, clamped ones included, makes each output's weights sum
        // to one.
        for (double& w : out[size_t(i)])
            w /= sum;
    }
    return out;
}

QImage referenceResample(const QImage& src, int w, int h)
{
    // The filter is separable: source (sx, sy) contributes to output (x, y) with weight wy[y][sy]
    // * wx[x][sx].
    const auto wx = axisWeights(src.width(), w), wy = axisWeights(src.height(), h);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < src.height(); ++sy) {
                const double a = wy[size_t(y)][size_t(sy)];
                if (a == 0)
                    continue;
                for (int sx = 0; sx < src.width(); ++sx) {
                    const double b = wx[size_t(x)][size_t(sx)];
                    if (b == 0)
                        continue;
                    const QRgb p = reinterpret_cast<const QRgb*>(src.constScanLine(sy))[sx];
                    acc[0] += a * b * qRed(p);
                    acc[1] += a * b * qGreen(p);
                    acc[2] += a * b * qBlue(p);
                    acc[3] += a * b * qAlpha(p);
                }
            }
            // Channels are rounded and clamped to 0..255, then colour is capped at alpha so the
            // result stays premultiplied.
            auto ch = [](double v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
            const int al = ch(acc[3]);
            reinterpret_cast<QRgb*>(out.scanLine(y))[x] =
                qRgba(std::min(ch(acc[0]), al), std::min(ch(acc[1]), al), std::min(ch(acc[2]), al), al);
        }
    return out;
}

struct ResizeCase {
    const char* name;
    int srcW, srcH, dstW, dstH;
};

TEST(Resample, MatchesTheFilterComputedInDoublesAcrossScales)
{
    const ResizeCase cases[] = {
        {"half", 64, 48, 32, 24},           {"third, odd sizes", 61, 37, 20, 12},
        {"enlarge 2.5x", 12, 10, 30, 25},   {"mixed axes", 40, 9, 13, 27},
        {"one pixel wide", 1, 20, 1, 7},    {"to one pixel", 15, 15, 1, 1},
        {"tiny source, odd taps", 3, 5, 8, 2}, {"identity", 17, 11, 17, 11},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The seed comes from the sizes, so each case gets a different but fixed noise image.
        const QImage src = noise(c.srcW, c.srcH, unsigned(c.srcW * 131 + c.dstH));
        const QImage got = vl::resampleLanczos(src, c.dstW, c.dstH);
        ASSERT_EQ(got.size(), QSize(c.dstW, c.dstH));
        const QImage want = referenceResample(src, c.dstW, c.dstH);
        // Fixed point: 14-bit weights, 6 fraction bits between the passes.
        EXPECT_LE(vltest::maxDiff(got, want), 2);
        // A mean below 0.5 needs most channels to match exactly or within one.
        EXPECT_LT(vltest::meanDiff(got, want), 0.5);
    }
}

TEST(Resample, StaysPremultipliedAndKeepsFlatAreasExact)
{
    // Hard edges make the lobes overshoot; no channel may pass its alpha.
    QImage src(80, 60, QImage::Format_ARGB32_Premultiplied);
    // The source is transparent except rows 20..39, which are opaque white on the left half and
    // blue 200 at alpha 200 on the right.
    src.fill(Qt::transparent);
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 80; ++x)
            reinterpret_cast<QRgb*>(src.scanLine(y))[x] = x < 40 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 200, 200);
    const QImage got = vl::resampleLanczos(src, 37, 29);
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb p = reinterpret_cast<const QRgb*>(got.constScanLine(y))[x];
            ASSERT_LE(qRed(p), qAlpha(p));
            ASSERT_LE(qGreen(p), qAlpha(p));
            ASSERT_LE(qBlue(p), qAlpha(p));
        }
    // Far from the edges the flat colours come out unchanged.
    EXPECT_EQ(vltest::storedPixel(got, 2, 14), (vltest::Rgba{255, 255, 255, 255}));
    // This pixel centres near source (74.6, 30.0), inside the right half and ten rows from either
    // band edge, further than the 6.2-pixel support.
    EXPECT_EQ(vltest::storedPixel(got, 34, 14), (vltest::Rgba{0, 0, 200, 200}));
    // This pixel centres near source row 3.1, which lies entirely within transparent rows.
    EXPECT_EQ(vltest::storedPixel(got, 18, 1), (vltest::Rgba{0, 0, 0, 0}));
}

TEST(Resample, ThreadedBandsEqualOneBand)
{
    const QImage src = noise(300, 260, 7);
    // The single-band result is the reference; the threaded one must match it exactly, so
    // splitting into bands must not change any value.
    vl::setForceSingleThread(true);
    const QImage single = vl::resampleLanczos(src, 149, 97);
    vl::setForceSingleThread(false);
    const QImage threaded = vl::resampleLanczos(src, 149, 97);
    EXPECT_EQ(vltest::maxDiff(single, threaded), 0);
}

TEST(Resample, BadSizesGiveNothing)
{
    const QImage src = noise(4, 4, 1);
    // A zero or negative target size, or a null source, returns a null image.
    EXPECT_TRUE(vl::resampleLanczos(src, 0, 3).isNull());
    EXPECT_TRUE(vl::resampleLanczos(src, 3, -1).isNull());
    EXPECT_TRUE(vl::resampleLanczos(QImage(), 3, 3).isNull());
}

TEST(Resample, TapWeightsSumToOne)
{
    // The pairs cover shrinking, enlarging, identity and 2 to 1.
    for (auto [src, dst] : {std::pair{100, 33}, {7, 19}, {5, 5}, {2, 1}}) {
        const vl::ResampleTaps t = vl::lanczosTaps(src, dst);
        for (int i = 0; i < dst; ++i) {
            int sum = 0;
            for (int k = 0; k < t.taps; ++k)
                sum += t.weights[size_t(i * t.taps + k)];
            // 16384 is one in the 14-bit weights. Each output's integer weights must sum to it
            // exactly, and start through start + taps must stay inside the source.
            EXPECT_EQ(sum, 16384);
            EXPECT_GE(t.start[size_t(i)], 0);
            EXPECT_LE(t.start[size_t(i)] + t.taps, src);
        }
    }
}

// The eight exact maps: every destination pixel centre, mapped back through
// the inverse of the continuous map, lands on the source pixel it copies.
TEST(QuarterTurns, EveryPixelGoesWhereTheMapSendsItsCentre)
{
    struct Turn {
        int turns;
        bool mirror;
        QTransform linear; // (x, y) -> (m11 x + m21 y, m12 x + m22 y)
    };
    // Entry (0, 1, -1, 0) sends (x, y) to (-y, x). Turns -1 and 5 reuse the maps for 3 and 1.
    const Turn cases[] = {
        {0, false, QTransform(1, 0, 0, 1, 0, 0)},  {1, false, QTransform(0, 1, -1, 0, 0, 0)},
        {2, false, QTransform(-1, 0, 0, -1, 0, 0)}, {3, false, QTransform(0, -1, 1, 0, 0, 0)},
        {0, true, QTransform(-1, 0, 0, 1, 0, 0)},  {1, true, QTransform(0, -1, -1, 0, 0, 0)},
        {2, true, QTransform(1, 0, 0, -1, 0, 0)},  {3, true, QTransform(0, 1, 1, 0, 0, 0)},
        {-1, false, QTransform(0, -1, 1, 0, 0, 0)}, {5, false, QTransform(0, 1, -1, 0, 0, 0)},
    };
    for (QSize size : {QSize(7, 3), QSize(1, 5), QSize(130, 70), QSize(1, 1)}) {
        const QImage src = noise(size.width(), size.height(), 3);
        for (const Turn& t : cases) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " turns " << t.turns
                                            << " mirror " << t.mirror);
            const QImage got = vl::turnSurface(src, t.turns, t.mirror);
            // The bounding box of the mapped source rectangle gives the expected output size, with
            // width and height swapped on odd turns.
            const QRectF box = t.linear.mapRect(QRectF(QPointF(0, 0), QSizeF(size)));
            ASSERT_EQ(got.size(), box.size().toSize());
            // QTransform applies the left factor first, so this is the linear map followed by a
            // shift of the box to the origin.
            const QTransform map = t.linear * QTransform::fromTranslate(-box.left(), -box.top());
            for (int v = 0; v < size.height(); ++v)
                for (int u = 0; u < size.width(); ++u) {
                    // A pixel centre maps to the centre of a destination pixel, so floor picks
                    // that pixel without rounding trouble.
                    const QPointF p = map.map(QPointF(u + 0.5, v + 0.5));
                    const int x = int(std::floor(p.x())), y = int(std::floor(p.y()));
                    ASSERT_EQ(got.pixel(x, y), src.pixel(u, v)) << u << "," << v;
                }
        }
    }
}

TEST(QuarterTurns, MirrorsMatchQImage)
{
    const QImage src = noise(67, 41, 9);
    // QImage::mirrored takes (horizontal, vertical), in the same order as mirrorSurface here.
    EXPECT_EQ(vl::mirrorSurface(src, true, false), src.mirrored(true, false));
    EXPECT_EQ(vl::mirrorSurface(src, false, true), src.mirrored(false, true));
    EXPECT_EQ(vl::mirrorSurface(src, true, true), src.mirrored(true, true));
    EXPECT_EQ(vl::mirrorSurface(src, false, false), src);
}

} // namespace
