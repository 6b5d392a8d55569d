// Gaussian blur: box sizes and reach, agreement with a true Gaussian computed
// by direct convolution, conservation of mass, and the no-op cases.
#include "editor/imaging/kernels/gaussian_blur.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

using vltest::Rgba;

// Separable convolution of the stored (premultiplied) channels in double,
// beyond the image transparent; `blur1d` maps one line to its blurred copy.
template <typename Blur1d>
QImage separableReference(const QImage& src, Blur1d blur1d)
{
    const int w = src.width(), h = src.height();
    std::vector<double> img(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba p = vltest::storedPixel(src, x, y);
            for (int c = 0; c < 4; ++c)
                img[(size_t(y) * w + x) * 4 + c] = p[c];
        }
    auto run = [&](int n, int lines, auto index) {
        std::vector<double> line(static_cast<size_t>(n));
        for (int l = 0; l < lines; ++l)
            for (int c = 0; c < 4; ++c) {
                for (int i = 0; i < n; ++i)
                    line[size_t(i)] = img[index(l, i) * 4 + c];
                line = blur1d(line);
                for (int i = 0; i < n; ++i)
                    img[index(l, i) * 4 + c] = line[size_t(i)];
            }
    };
    run(w, h, [w](int y, int x) { return size_t(y) * w + x; });
    run(h, w, [w](int x, int y) { return size_t(y) * w + x; });

    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double* p = &img[(size_t(y) * w + x) * 4];
            auto v = [](double d) { return unsigned(std::lround(std::clamp(d, 0.0, 255.0))); };
            reinterpret_cast<uint32_t*>(out.scanLine(y))[x] = (v(p[3]) << 24) | (v(p[0]) << 16) | (v(p[1]) << 8) | v(p[2]);
        }
    return out;
}

// Mean of line[i - left .. i + right], zero beyond the line.
std::vector<double> boxMean(const std::vector<double>& line, int left, int right)
{
    const int n = int(line.size());
    std::vector<double> out(line.size(), 0.0);
    for (int i = 0; i < n; ++i) {
        for (int j = i - left; j <= i + right; ++j)
            if (j >= 0 && j < n)
                out[size_t(i)] += line[size_t(j)];
        out[size_t(i)] /= left + right + 1;
    }
    return out;
}

// The three boxes as the W3C Filter Effects text words them.
QImage threeBoxReference(const QImage& src, double sigma)
{
    const int d = int(std::floor(sigma * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
    const int pad = 3 * d;
    return separableReference(src, [&](const std::vector<double>& line) {
        std::vector<double> v(size_t(pad), 0.0);
        v.insert(v.end(), line.begin(), line.end());
        v.resize(v.size() + size_t(pad), 0.0);
        if (d % 2 == 1) {
            for (int k = 0; k < 3; ++k)
                v = boxMean(v, d / 2, d / 2);
        } else {
            v = boxMean(v, d / 2, d / 2 - 1); // centred between the pixel and its left neighbour
            v = boxMean(v, d / 2 - 1, d / 2); // ... and its right neighbour
            v = boxMean(v, d / 2, d / 2);     // size d + 1, centred
        }
        return std::vector<double>(v.begin() + pad, v.begin() + pad + int(line.size()));
    });
}

// A true Gaussian cut at 4 deviations.
QImage gaussianReference(const QImage& src, double sigma)
{
    const int radius = int(std::ceil(4 * sigma));
    std::vector<double> kernel(size_t(2 * radius + 1));
    double total = 0;
    for (int k = -radius; k <= radius; ++k)
        total += kernel[size_t(k + radius)] = std::exp(-k * k / (2 * sigma * sigma));
    return separableReference(src, [&](const std::vector<double>& line) {
        const int n = int(line.size());
        std::vector<double> out(line.size(), 0.0);
        for (int i = 0; i < n; ++i)
            for (int k = -radius; k <= radius; ++k)
                if (i + k >= 0 && i + k < n)
                    out[size_t(i)] += line[size_t(i + k)] * kernel[size_t(k + radius)] / total;
        return out;
    });
}

QImage transparent(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Random translucent premultiplied content inside `inner`, transparent around it.
QImage noise(int w, int h, QRect inner, unsigned seed)
{
    QImage img = transparent(w, h);
    std::mt19937 rng(seed);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const unsigned a = rng() % 256;
            auto c = [&] { return a == 0 ? 0u : unsigned(rng() % (a + 1)); };
            reinterpret_cast<uint32_t*>(img.scanLine(y))[x] = (a << 24) | (c() << 16) | (c() << 8) | c();
        }
    return img;
}

double alphaMass(const QImage& img)
{
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += vltest::storedPixel(img, x, y)[3];
    return sum;
}

TEST(GaussianBlur, BoxSizeAndReach)
{
    struct Case { double sigma; int box; int reach; };
    // d = floor(sigma * 3 * sqrt(2 pi) / 4 + 0.5); odd d reaches 3 (d - 1) / 2, even d 3 d / 2 - 1.
    const Case cases[] = {{0, 0, 0}, {-2, 0, 0}, {std::nan(""), 0, 0}, {0.5, 0, 0}, {0.8, 2, 2},
                          {1, 2, 2}, {2, 4, 5}, {3.5, 7, 9}, {5, 9, 12}, {10, 19, 27}};
    for (const Case& c : cases) {
        EXPECT_EQ(vl::gaussianBoxSize(c.sigma), c.box) << c.sigma;
        EXPECT_EQ(vl::gaussianReach(c.sigma), c.reach) << c.sigma;
    }
}

TEST(GaussianBlur, SpreadsALineNoFurtherThanItsReach)
{
    for (double sigma : {1.0, 2.0, 3.5, 6.0}) {
        const int reach = vl::gaussianReach(sigma);
        const int size = 2 * reach + 9, mid = size / 2;
        for (bool vertical : {true, false}) {
            QImage img = transparent(size, size);
            QPainter(&img).fillRect(vertical ? QRect(mid, 0, 1, size) : QRect(0, mid, size, 1), Qt::white);
            vl::gaussianBlur(img, sigma);
            int lo = size, hi = -1;
            for (int i = 0; i < size; ++i) {
                const int a = vltest::storedPixel(img, vertical ? i : mid, vertical ? mid : i)[3];
                if (a > 0)
                    lo = std::min(lo, i), hi = std::max(hi, i);
            }
            EXPECT_GE(lo, mid - reach) << sigma;
            EXPECT_LE(hi, mid + reach) << sigma;
            // The farthest taps weigh 1/d^3 and may round away on 8 bits.
            EXPECT_LE(lo, mid - reach + std::max(1, reach / 4)) << sigma;
            EXPECT_EQ(hi - mid, mid - lo) << sigma;
        }
    }
}

// A vertical and a horizontal line (each direction on its own), step edges and
// a translucent block, noise, and a surface smaller than the blur's reach.
std::vector<std::pair<QString, QImage>> blurSamples()
{
    QImage vline = transparent(61, 23), hline = transparent(23, 61), edges = transparent(53, 47);
    QPainter(&vline).fillRect(30, 0, 1, 23, Qt::white);
    QPainter(&hline).fillRect(0, 30, 23, 1, QColor(255, 128, 0));
    {
        QPainter p(&edges);
        p.fillRect(0, 0, 26, 47, QColor(0, 200, 100));
        p.fillRect(26, 30, 27, 17, QColor(40, 40, 240, 128));
    }
    return {{"vline", vline}, {"hline", hline}, {"edges", edges},
            {"noise", noise(45, 38, QRect(8, 6, 30, 25), 7)}, {"tiny", noise(7, 3, QRect(0, 0, 7, 3), 3)}};
}

TEST(GaussianBlur, FollowsTheThreeBoxDefinition)
{
    // Odd (7, 9, 19) and even (2, 4, 8) box sizes.
    for (double sigma : {1.0, 2.0, 3.5, 4.0, 5.0, 10.0}) {
        for (const auto& [name, src] : blurSamples()) {
            QImage actual = src;
            vl::gaussianBlur(actual, sigma);
            const QImage expected = threeBoxReference(src, sigma);
            const int worst = vltest::maxDiff(actual, expected);
            EXPECT_LE(worst, 1) << name.toStdString() << " sigma " << sigma;
            if (worst > 1)
                vltest::saveForInspection(QStringLiteral("box-%1-%2").arg(name).arg(sigma), actual, expected);
        }
    }
}

TEST(GaussianBlur, ApproximatesATrueGaussian)
{
    // The box size is whole pixels, so the effective deviation is off by up to
    // a quarter of a box: a few levels at most, under one on average.
    for (double sigma : {1.5, 2.0, 3.5, 8.0}) {
        for (const auto& [name, src] : blurSamples()) {
            if (name == QLatin1String("tiny"))
                continue; // all border: says nothing about the shape
            QImage actual = src;
            vl::gaussianBlur(actual, sigma);
            const QImage expected = gaussianReference(src, sigma);
            EXPECT_LE(vltest::maxDiff(actual, expected), 10) << name.toStdString() << " sigma " << sigma;
            EXPECT_LT(vltest::meanDiff(actual, expected), 1.5) << name.toStdString() << " sigma " << sigma;
        }
    }
}

TEST(GaussianBlur, ConservesMassAndStaysPremultiplied)
{
    const double sigma = 5;
    const int pad = vl::gaussianReach(sigma);
    QImage img = noise(40 + 2 * pad, 30 + 2 * pad, QRect(pad, pad, 40, 30), 11);
    const double before = alphaMass(img);
    vl::gaussianBlur(img, sigma);
    EXPECT_NEAR(alphaMass(img), before, before * 0.002);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const Rgba p = vltest::storedPixel(img, x, y);
            ASSERT_TRUE(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3]) << x << "," << y;
        }
}

TEST(GaussianBlur, ConstantImageStaysConstantAwayFromTheBorder)
{
    for (double sigma : {2.0, 3.5}) {
        QImage img = vltest::solid(50, 40, {200, 100, 50, 255});
        vl::gaussianBlur(img, sigma);
        const int r = vl::gaussianReach(sigma);
        for (int y = r; y < 40 - r; ++y)
            for (int x = r; x < 50 - r; ++x)
                ASSERT_EQ(vltest::pixel(img, x, y), (Rgba{200, 100, 50, 255})) << x << "," << y;
        // The border fades towards the transparent outside.
        EXPECT_LT(vltest::storedPixel(img, 0, 0)[3], 255);
    }
}

TEST(GaussianBlur, ExtremeDeviationsAndSingleAxes)
{
    const QImage src = noise(20, 20, QRect(0, 0, 20, 20), 5);
    for (double sigma : {0.0, 0.5, 0.79}) {
        QImage img = src;
        vl::gaussianBlur(img, sigma);
        EXPECT_EQ(img, src) << sigma;
    }
    // A huge deviation spreads a small image to nothing, without overflow.
    QImage wide = vltest::solid(10, 6, {255, 255, 255, 255});
    vl::gaussianBlur(wide, 1e9);
    EXPECT_EQ(vltest::storedPixel(wide, 5, 3), (Rgba{0, 0, 0, 0}));
    EXPECT_GT(vl::gaussianReach(1e9), 10000);

    // Deviation only along x leaves a horizontal line one pixel tall.
    QImage line = transparent(30, 9);
    QPainter(&line).fillRect(0, 4, 30, 1, Qt::white);
    vl::gaussianBlur(line, 3, 0);
    for (int y = 0; y < 9; ++y)
        EXPECT_EQ(vltest::storedPixel(line, 15, y)[3], y == 4 ? 255 : 0) << y;
}

TEST(GaussianBlur, OneChannelImagesBlurLikeTheAlphaChannel)
{
    const QImage src = noise(70, 45, QRect(10, 8, 50, 30), 13);
    QImage argb = src;
    QImage alpha = src.convertToFormat(QImage::Format_Alpha8);
    vl::gaussianBlur(argb, 3.5, 2);
    vl::gaussianBlur(alpha, 3.5, 2);
    ASSERT_EQ(alpha.format(), QImage::Format_Alpha8);
    EXPECT_EQ(alpha, argb.convertToFormat(QImage::Format_Alpha8));
}

TEST(GaussianBlur, ThreadedMatchesSingleThreaded)
{
    // Large enough to be split into bands in both directions.
    const QImage src = noise(700, 600, QRect(50, 40, 600, 500), 9);
    QImage threaded = src;
    vl::gaussianBlur(threaded, 6, 2.5);
    vl::setForceSingleThread(true);
    QImage single = src;
    vl::gaussianBlur(single, 6, 2.5);
    vl::setForceSingleThread(false);
    EXPECT_EQ(threaded, single);
}

} // namespace
