// stackBlur against a direct windowed mean, plus its edge cases.
#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/imaging/kernels/pixel_ops.h"
#include "editor/imaging/kernels/stack_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace vl {
namespace {

// Every byte, alpha included, comes from a Mersenne Twister seeded by `seed`, so each case gets
// data that differs from the others but repeats exactly from run to run. The cast keeps only the
// low byte of each draw.
PixelBlock randomBlock(int w, int h, unsigned seed)
{
    PixelBlock b(w, h);
    std::mt19937 rng(seed);
    for (uint8_t& v : b.data)
        v = uint8_t(rng());
    return b;
}

// The blur written the slow way: each output is the mean of the 2r + 1
// clamped neighbours along one axis, rounded half to even.
PixelBlock naiveBlur(const PixelBlock& in, int radius)
{
    const int w = in.width, h = in.height;
    // The radius is cut to one less than the shorter side, the same cut the tests expect stackBlur
    // to make. For example, 7x5 with radius 40 gives r = 4 and div = 9.
    const int r = std::min(radius, std::min(w, h) - 1);
    const int div = 2 * r + 1;
    // `mid` receives the horizontal pass and `out` the vertical one. Both start as copies of `in`
    // so they already have its size.
    PixelBlock mid = in, out = in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum += in.at(std::clamp(x + i, 0, w - 1), y)[c];
                // Because div = 2r + 1 is odd, sum / div can never fall exactly on a half, so the
                // tie rule never decides a value here.
                mid.at(x, y)[c] = uint8_t(std::nearbyint(double(sum) / div));
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int i = -r; i <= r; ++i)
                    sum += mid.at(x, std::clamp(y + i, 0, h - 1))[c];
                out.at(x, y)[c] = uint8_t(std::nearbyint(double(sum) / div));
            }
    return out;
}

TEST(StackBlur, HandWorkedThreeByTwo)
{
    // R rows {0, 30, 60} and {90, 120, 150}; G has a single 1 in the corner.
    // The 2-pixel height limits the radius to 1.
    PixelBlock b(3, 2);
    const int red[6] = { 0, 30, 60, 90, 120, 150 };
    for (int i = 0; i < 6; ++i) {
        b.data[size_t(i) * 4 + 0] = uint8_t(red[i]);
        b.data[size_t(i) * 4 + 3] = 255;
    }
    b.data[1] = 1;
    // Radius 5 is cut to 1 by the height. Red by hand: the horizontal pass gives rows {10, 30, 50}
    // and {100, 120, 140}. The vertical pass then gives (10+10+100)/3 = 40 and (10+100+100)/3 = 70
    // in the first column. For green, the corner becomes round(2/3) = 1 and then round((1+1+0)/3)
    // = 1, while every other pixel rounds to 0.
    stackBlur(b, 5);
    const int wantRed[6] = { 40, 60, 80, 70, 90, 110 };
    const int wantGreen[6] = { 1, 0, 0, 0, 0, 0 };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(b.data[size_t(i) * 4 + 0], wantRed[i]) << i;
        EXPECT_EQ(b.data[size_t(i) * 4 + 1], wantGreen[i]) << i;
        EXPECT_EQ(b.data[size_t(i) * 4 + 2], 0) << i;
        EXPECT_EQ(b.data[size_t(i) * 4 + 3], 255) << i;
    }
}

TEST(StackBlur, MatchesWindowedMeanForManyShapes)
{
    struct Case {
        int w, h, radius;
    };
    // The set covers a radius far past both sides (40 on 7x5 is cut to 4), the smallest block that
    // can blur (2x2), and a larger 150x140 block.
    const Case cases[] = { { 7, 5, 1 }, { 7, 5, 2 }, { 7, 5, 4 }, { 7, 5, 40 }, { 5, 9, 3 }, { 2, 2, 1 }, { 33, 17, 6 },
        { 150, 140, 9 } };
    // The seed goes up for each case, so no two shapes share input data.
    unsigned seed = 1;
    for (const Case& c : cases) {
        const PixelBlock in = randomBlock(c.w, c.h, seed++);
        PixelBlock got = in;
        stackBlur(got, c.radius);
        // The whole byte vectors are compared, so a single channel off by one fails the case.
        EXPECT_EQ(got.data, naiveBlur(in, c.radius).data) << c.w << "x" << c.h << " r" << c.radius;
    }
}

TEST(StackBlur, ThreadedAndSingleThreadedAgree)
{
    const PixelBlock in = randomBlock(300, 260, 42);
    PixelBlock threaded = in, single = in;
    stackBlur(threaded, 12);
    // The switch is global and is turned back off straight after. The threaded result must be
    // taken before it is set, and later tests must not inherit it.
    setForceSingleThread(true);
    stackBlur(single, 12);
    setForceSingleThread(false);
    EXPECT_EQ(threaded.data, single.data);
}

TEST(StackBlur, RadiusIsCutToTheShorterSide)
{
    const PixelBlock in = randomBlock(3, 10, 9);
    PixelBlock wide = in, cut = in;
    // On a 3x10 block the cap is 3 - 1 = 2, so radius 50 and radius 2 must give the same bytes.
    stackBlur(wide, 50);
    stackBlur(cut, 2);
    EXPECT_EQ(wide.data, cut.data);
    // This guards against both calls being no-ops, which would make the equality above pass
    // trivially.
    EXPECT_NE(wide.data, in.data);
}

TEST(StackBlur, CasesThatChangeNothing)
{
    const PixelBlock in = randomBlock(6, 4, 3);
    for (int radius : { 0, -1, -100 }) {
        PixelBlock b = in;
        stackBlur(b, radius);
        EXPECT_EQ(b.data, in.data) << radius;
    }
    // A side of 1 pixel caps the radius at 0, so a single row or a single column comes back
    // untouched.
    const PixelBlock row = randomBlock(20, 1, 4);
    const PixelBlock column = randomBlock(1, 20, 5);
    PixelBlock r = row, c = column;
    stackBlur(r, 8);
    stackBlur(c, 8);
    EXPECT_EQ(r.data, row.data);
    EXPECT_EQ(c.data, column.data);

    PixelBlock flat(9, 7);
    for (size_t i = 0; i < flat.data.size(); i += 4) {
        flat.data[i] = 10;
        flat.data[i + 1] = 200;
        flat.data[i + 2] = 31;
        flat.data[i + 3] = 128;
    }
    // The mean of equal values is that value, so a flat block must survive every radius, including
    // one cut down from 100.
    for (int radius : { 1, 3, 100 }) {
        PixelBlock b = flat;
        stackBlur(b, radius);
        EXPECT_EQ(b.data, flat.data) << radius;
    }

    // A default-built block is empty, and blurring it must leave it empty.
    PixelBlock empty;
    stackBlur(empty, 3); // must not touch memory
    EXPECT_TRUE(empty.isEmpty());
}

} // namespace
} // namespace vl
