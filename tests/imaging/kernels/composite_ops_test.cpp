// Composite operators: names, the double reference against hand-worked
// values, and every row kernel against the reference.
#include "editor/imaging/kernels/composite_ops.h"
#include "editor/imaging/kernels/composite_ops_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vl {
namespace {

using Op = CompositeOp;

// Each name must map to its operator and back, and the set of operators seen must be as large as
// kCompositeOpCount. This proves the 26 entries are distinct and cover every operator. Matching is
// exact: case, trailing spaces and unlisted names all fail.
TEST(CompositeOpNames, EveryCanvasNameMapsToItsOperator)
{
    const std::pair<const char*, Op> named[] = {
        { "source-over", Op::SourceOver },
        { "source-in", Op::SourceIn },
        { "source-out", Op::SourceOut },
        { "source-atop", Op::SourceAtop },
        { "destination-over", Op::DestinationOver },
        { "destination-in", Op::DestinationIn },
        { "destination-out", Op::DestinationOut },
        { "destination-atop", Op::DestinationAtop },
        { "lighter", Op::Lighter },
        { "copy", Op::Copy },
        { "xor", Op::Xor },
        { "multiply", Op::Multiply },
        { "screen", Op::Screen },
        { "overlay", Op::Overlay },
        { "darken", Op::Darken },
        { "lighten", Op::Lighten },
        { "color-dodge", Op::ColorDodge },
        { "color-burn", Op::ColorBurn },
        { "hard-light", Op::HardLight },
        { "soft-light", Op::SoftLight },
        { "difference", Op::Difference },
        { "exclusion", Op::Exclusion },
        { "hue", Op::Hue },
        { "saturation", Op::Saturation },
        { "color", Op::Color },
        { "luminosity", Op::Luminosity },
    };
    std::set<Op> seen;
    for (const auto& [name, op] : named) {
        EXPECT_EQ(compositeOpFromName(name), op) << name;
        EXPECT_STREQ(compositeOpName(op), name);
        seen.insert(op);
    }
    EXPECT_EQ(int(seen.size()), kCompositeOpCount);
    for (const char* bad : { "", "normal", "Source-Over", "source-over ", "plus-lighter", "colour", "darker" })
        EXPECT_FALSE(compositeOpFromName(bad).has_value()) << bad;
}

TEST(CompositeOpNames, OnlyFiveOperatorsActOutsideTheSource)
{
    // For each of these five, a transparent source yields a transparent result whatever the
    // destination. They therefore alter destination pixels the source does not cover. Every
    // operator index is checked against the set.
    const std::set<Op> clearing = { Op::SourceIn, Op::SourceOut, Op::DestinationIn, Op::DestinationAtop, Op::Copy };
    for (int i = 0; i < kCompositeOpCount; ++i)
        EXPECT_EQ(compositeOpClearsOutsideSource(Op(i)), clearing.count(Op(i)) == 1) << compositeOpName(Op(i));
}

// Turns straight colour and alpha into premultiplied values, e.g. grey(0.5, 0.5) = {0.25, 0.25,
// 0.25, 0.5}.
PremulF grey(double c, double a)
{
    return { c * a, c * a, c * a, a };
}
PremulF colour(double r, double g, double b, double a)
{
    return { r * a, g * a, b * a, a };
}

struct RefCase {
    Op op;
    PremulF src, dst, expected;
};

TEST(CompositeReference, MatchesHandWorkedValues)
{
    // Translucent red 0.8 at alpha 0.5 over translucent blue at alpha 0.8.
    const PremulF s { 0.4, 0, 0, 0.5 };
    const PremulF d { 0, 0, 0.8, 0.8 };
    // Worked from s and d. Source-over gives 0.4 + 0 * 0.5 red and 0.8 * 0.5 blue, with alpha 0.5
    // + 0.8 * 0.5 = 0.9. Source-in scales s by 0.8, giving red 0.32 and alpha 0.4. Lighter sums
    // and clamps at 1. The translucent multiply gives 0.25 * 0.2 + 0.4 * 0.5 + 0.5 * 0.8 * 0.25 =
    // 0.35 at alpha 0.9.
    const RefCase cases[] = {
        { Op::SourceOver, s, d, { 0.4, 0, 0.4, 0.9 } },
        { Op::SourceIn, s, d, { 0.32, 0, 0, 0.4 } },
        { Op::SourceOut, s, d, { 0.08, 0, 0, 0.1 } },
        { Op::SourceAtop, s, d, { 0.32, 0, 0.4, 0.8 } },
        { Op::DestinationOver, s, d, { 0.08, 0, 0.8, 0.9 } },
        { Op::DestinationIn, s, d, { 0, 0, 0.4, 0.4 } },
        { Op::DestinationOut, s, d, { 0, 0, 0.4, 0.4 } },
        { Op::DestinationAtop, s, d, { 0.08, 0, 0.4, 0.5 } },
        { Op::Copy, s, d, s },
        { Op::Xor, s, d, { 0.08, 0, 0.4, 0.5 } },
        { Op::Lighter, s, d, { 0.4, 0, 0.8, 1 } },
        { Op::Lighter, { 0.7, 0.7, 0.7, 0.7 }, { 0.6, 0.1, 0.6, 0.6 }, { 1, 0.8, 1, 1 } },
        // Opaque separable blends: the result is B(Cb, Cs).
        { Op::Multiply, grey(0.5, 1), grey(0.8, 1), grey(0.4, 1) },
        { Op::Screen, grey(0.5, 1), grey(0.5, 1), grey(0.75, 1) },
        { Op::Overlay, grey(0.5, 1), grey(0.25, 1), grey(0.25, 1) },
        { Op::Overlay, grey(0.5, 1), grey(0.75, 1), grey(0.75, 1) },
        { Op::Overlay, grey(0.2, 1), grey(0.4, 1), grey(0.16, 1) },
        { Op::Darken, colour(0.2, 0.9, 0.5, 1), colour(0.6, 0.3, 0.5, 1), colour(0.2, 0.3, 0.5, 1) },
        { Op::Lighten, colour(0.2, 0.9, 0.5, 1), colour(0.6, 0.3, 0.5, 1), colour(0.6, 0.9, 0.5, 1) },
        { Op::ColorDodge, colour(0.5, 1, 0.5, 1), colour(0.25, 0.1, 0.75, 1), colour(0.5, 1, 1, 1) },
        { Op::ColorDodge, grey(1, 1), grey(0, 1), grey(0, 1) },
        { Op::ColorBurn, colour(0.5, 0, 0.5, 1), colour(0.75, 0.5, 0.25, 1), colour(0.5, 0, 0, 1) },
        { Op::ColorBurn, grey(0, 1), grey(1, 1), grey(1, 1) },
        { Op::HardLight, colour(0.25, 0.75, 0.5, 1), grey(0.5, 1), colour(0.25, 0.75, 0.5, 1) },
        { Op::SoftLight, colour(0.75, 1, 0.25, 1), colour(0.25, 0.64, 0.5, 1), colour(0.375, 0.8, 0.375, 1) },
        { Op::Difference, colour(0.7, 0.2, 0, 1), colour(0.2, 0.7, 1, 1), colour(0.5, 0.5, 1, 1) },
        { Op::Exclusion, colour(0.5, 1, 0, 1), colour(0.5, 0.3, 0.3, 1), colour(0.5, 0.7, 0.3, 1) },
        // Non-separable blends, worked through SetLum / ClipColor / SetSat.
        { Op::Luminosity, grey(0.5, 1), colour(1, 0, 0, 1), colour(1, 2.0 / 7, 2.0 / 7, 1) },
        { Op::Color, colour(1, 0, 0, 1), grey(0.5, 1), colour(1, 2.0 / 7, 2.0 / 7, 1) },
        { Op::Hue, colour(0, 1, 0, 1), colour(0.5, 0.25, 0.25, 1), colour(0.1775, 0.4275, 0.1775, 1) },
        { Op::Saturation, colour(1, 0, 0, 1), colour(0.2, 0.4, 0.6, 1), colour(0, 0.446913580, 0.893827160, 1) },
        { Op::Saturation, colour(1, 0, 0, 1), grey(0.5, 1), grey(0.5, 1) },
        // Translucent blend: cs(1 - ab) + cb(1 - as) + as ab B, alpha as source-over.
        { Op::Multiply, grey(0.5, 0.5), grey(0.5, 0.8), grey(0.35 / 0.9, 0.9) },
        // A transparent side leaves the other as it was.
        { Op::Difference, grey(0.3, 0), colour(0.1, 0.2, 0.3, 0.6), colour(0.1, 0.2, 0.3, 0.6) },
        { Op::Hue, colour(0.1, 0.2, 0.3, 0.6), grey(0, 0), colour(0.1, 0.2, 0.3, 0.6) },
    };
    for (const RefCase& c : cases) {
        const PremulF o = compositeReference(c.op, c.src, c.dst);
        const std::string what = compositeOpName(c.op);
        EXPECT_NEAR(o.r, c.expected.r, 1e-7) << what;
        EXPECT_NEAR(o.g, c.expected.g, 1e-7) << what;
        EXPECT_NEAR(o.b, c.expected.b, 1e-7) << what;
        EXPECT_NEAR(o.a, c.expected.a, 1e-7) << what;
    }
}

uint32_t pack(int r, int g, int b, int a)
{
    // Packs alpha, red, green, blue from high byte to low, the layout every row kernel here reads
    // and writes.
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// Valid premultiplied pixels weighted toward the cases kernels get wrong:
// alpha 0 and 255, colour equal to alpha, colour 0, and plain noise.
uint32_t randomPixel(std::mt19937& rng)
{
    // One kind in eight is fully transparent and two in eight are opaque. The rest take any alpha
    // 0..255.
    const int kind = int(rng() % 8);
    int a;
    switch (kind) {
    case 0:
        return 0;
    case 1:
    case 2:
        a = 255;
        break;
    default:
        a = int(rng() % 256);
        break;
    }
    // Each colour channel is zero one time in five, equal to alpha one time in five, and otherwise
    // uniform in 0..a. It never exceeds alpha.
    auto ch = [&] {
        switch (rng() % 5) {
        case 0:
            return 0;
        case 1:
            return a;
        default:
            return a == 0 ? 0 : int(rng() % unsigned(a + 1));
        }
    };
    const int r = ch(), g = ch(), b = ch();
    return pack(r, g, b, a);
}

// Largest absolute difference over all four 8-bit channels, alpha included.
int channelDiff(uint32_t x, uint32_t y)
{
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((x >> shift) & 0xff) - int((y >> shift) & 0xff)));
    return worst;
}

bool validPremultiplied(uint32_t v)
{
    const uint32_t a = v >> 24;
    // Premultiplied pixels are valid only when no colour channel exceeds alpha.
    return ((v >> 16) & 0xff) <= a && ((v >> 8) & 0xff) <= a && (v & 0xff) <= a;
}

// Parallel arrays: index i of src, dst and coverage describe the same pixel.
struct Rows {
    std::vector<uint32_t> src, dst;
    std::vector<uint8_t> coverage;
};

// 4099 pairs: not a multiple of four, so vector loops run their tails.
Rows randomRows(unsigned seed, int n = 4099)
{
    std::mt19937 rng(seed);
    Rows r;
    for (int i = 0; i < n; ++i) {
        r.src.push_back(randomPixel(rng));
        r.dst.push_back(randomPixel(rng));
        // Coverage is 0 a quarter of the time and 255 a quarter of the time. Otherwise it is a
        // random byte.
        const unsigned k = rng() % 4;
        r.coverage.push_back(k == 0 ? 0 : k == 1 ? 255 : uint8_t(rng()));
    }
    // Runs of four transparent and four opaque sources, for the skip and copy paths.
    for (int i = 0; i < 8; ++i)
        r.src[size_t(i)] = i < 4 ? 0 : pack(10, 20, 30, 255);
    return r;
}

using RowFn = void (*)(CompositeOp, uint32_t*, const uint32_t*, const uint8_t*, int, float);

// Runs `kernel` and the per-pixel double reference on the same rows and
// returns the worst channel difference; every output must be valid.
int compareWithReference(RowFn kernel, Op op, const Rows& rows, float alpha, bool withCoverage, bool nullSource)
{
    // Both runs start from the same copy of the destination. Whatever the kernel does with a null
    // source or null coverage, the reference gets the same pointers.
    std::vector<uint32_t> got = rows.dst, want = rows.dst;
    const uint32_t* src = nullSource ? nullptr : rows.src.data();
    const uint8_t* cov = withCoverage ? rows.coverage.data() : nullptr;
    const int n = int(rows.dst.size());
    kernel(op, got.data(), src, cov, n, alpha);
    detail::compositeRowReference(op, want.data(), src, cov, n, alpha);
    int worst = 0, reported = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(validPremultiplied(got[size_t(i)])) << compositeOpName(op) << " pixel " << i;
        const int diff = channelDiff(got[size_t(i)], want[size_t(i)]);
        // A difference of one level is tolerated. Only the first three larger ones per call are
        // spelled out, to keep failure output short.
        if (diff > 1 && ++reported <= 3)
            ADD_FAILURE() << compositeOpName(op) << " alpha " << alpha << " cov " << withCoverage << " pixel " << i
                          << std::hex << ": src " << rows.src[size_t(i)] << " dst " << rows.dst[size_t(i)] << " got "
                          << got[size_t(i)] << " want " << want[size_t(i)];
        worst = std::max(worst, diff);
    }
    return worst;
}

// Covers every operator at four alphas, with and without coverage, through both compositeRow and
// the float kernel. It then adds one null-source run per operator at alpha 1.
TEST(CompositeRow, EveryOperatorMatchesTheReferenceWithinOneLevel)
{
    const Rows rows = randomRows(1234);
    for (int i = 0; i < kCompositeOpCount; ++i) {
        const Op op = Op(i);
        for (float alpha : { 1.0f, 0.5f, 0.3f, 0.0f }) {
            for (bool cov : { false, true }) {
                EXPECT_LE(compareWithReference(&compositeRow, op, rows, alpha, cov, false), 1);
                EXPECT_LE(compareWithReference(&detail::compositeRowFloat, op, rows, alpha, cov, false), 1);
            }
        }
        EXPECT_LE(compareWithReference(&compositeRow, op, rows, 1.0f, false, true), 1);
    }
}

// The wide (AVX2) kernel, where this processor runs it, gives the baseline
// kernel's pixels exactly: the same arithmetic lane for lane, tails included.
TEST(CompositeRow, WideKernelMatchesTheBaselineExactly)
{
    const Rows rows = randomRows(77);
    const int n = int(rows.dst.size());
    // Only operators whose enum value is below Hue are compared. Here the two float kernels must
    // agree exactly, not within a level.
    for (int i = 0; i < int(Op::Hue); ++i) {
        const Op op = Op(i);
        for (float alpha : { 1.0f, 0.45f }) {
            for (bool cov : { false, true }) {
                for (bool nullSource : { false, true }) {
                    std::vector<uint32_t> wide = rows.dst, base = rows.dst;
                    const uint32_t* src = nullSource ? nullptr : rows.src.data();
                    const uint8_t* c = cov ? rows.coverage.data() : nullptr;
                    detail::compositeRowFloat(op, wide.data(), src, c, n, alpha);
                    detail::compositeRowFloatBaseline(op, base.data(), src, c, n, alpha);
                    EXPECT_EQ(wide, base) << compositeOpName(op) << " alpha " << alpha << " cov " << cov;
                }
            }
        }
    }
}

// Opaque-alpha source-over without coverage must give identical bytes from compositeRow, the
// opaque scalar path and the reference.
TEST(CompositeRow, OpaqueSourceOverIsExact)
{
    const Rows rows = randomRows(99);
    std::vector<uint32_t> vec = rows.dst, scalar = rows.dst, ref = rows.dst;
    const int n = int(rows.dst.size());
    compositeRow(Op::SourceOver, vec.data(), rows.src.data(), nullptr, n, 1.0f);
    detail::sourceOverRowOpaqueScalar(scalar.data(), rows.src.data(), n);
    detail::compositeRowReference(Op::SourceOver, ref.data(), rows.src.data(), nullptr, n, 1.0f);
    EXPECT_EQ(vec, scalar);
    EXPECT_EQ(vec, ref);
}

TEST(CompositeRow, TableOfEdgeCases)
{
    struct Case {
        Op op;
        uint32_t src, dst;
        float alpha;
        uint8_t coverage;
        uint32_t expected;
    };
    const uint32_t halfRed = pack(128, 0, 0, 128);
    const uint32_t blue = pack(0, 0, 255, 255);
    // halfRed over blue keeps red 128 and leaves 255 * 127/255 = 127 blue, so alpha is 255. At
    // alpha 0.4, blue becomes 102 and halfRed keeps 128 * 0.6 = 76.8, which rounds to 77; alpha is
    // 102 + 77 = 179. For destination-in with coverage 128, the empty result is mixed with 127/255
    // of the original blue, giving 127.
    const Case cases[] = {
        { Op::SourceOver, halfRed, blue, 1, 255, pack(128, 0, 127, 255) },
        { Op::SourceOver, halfRed, 0, 1, 255, halfRed },
        { Op::SourceOver, 0, blue, 1, 255, blue },
        { Op::SourceOver, blue, halfRed, 0.4f, 255, pack(77, 0, 102, 179) },
        { Op::SourceOver, blue, halfRed, 1, 0, halfRed },
        { Op::SourceOver, blue, 0, 1, 51, pack(0, 0, 51, 51) },
        { Op::Copy, 0, blue, 1, 255, 0 },
        { Op::Copy, blue, halfRed, 0.4f, 255, pack(0, 0, 102, 102) },
        { Op::DestinationIn, halfRed, blue, 1, 255, pack(0, 0, 128, 128) },
        { Op::DestinationIn, 0, blue, 1, 128, pack(0, 0, 127, 127) },
        { Op::SourceIn, blue, halfRed, 1, 255, pack(0, 0, 128, 128) },
        { Op::Multiply, pack(128, 128, 128, 255), blue, 1, 255, pack(0, 0, 128, 255) },
        { Op::Screen, pack(128, 128, 128, 255), blue, 1, 255, pack(128, 128, 255, 255) },
        { Op::Multiply, blue, 0, 0.4f, 255, pack(0, 0, 102, 102) },
        { Op::Luminosity, 0, blue, 1, 255, blue },
    };
    for (const Case& c : cases) {
        uint32_t d = c.dst;
        const uint8_t cov = c.coverage;
        // Full coverage is passed as a null coverage pointer. Each case composites one pixel.
        compositeRow(c.op, &d, &c.src, cov == 255 ? nullptr : &cov, 1, c.alpha);
        EXPECT_EQ(d, c.expected) << compositeOpName(c.op) << std::hex << " got " << d << " want " << c.expected;
    }
}

// Alpha 7.5 must act exactly as 1. NaN must give the same pixels as running with no source at
// alpha 1.
TEST(CompositeRow, AlphaOutsideZeroToOneIsLimited)
{
    const Rows rows = randomRows(5, 64);
    for (Op op : { Op::SourceOver, Op::Copy, Op::Multiply }) {
        std::vector<uint32_t> big = rows.dst, one = rows.dst, nan = rows.dst, zero = rows.dst;
        compositeRow(op, big.data(), rows.src.data(), nullptr, 64, 7.5f);
        compositeRow(op, one.data(), rows.src.data(), nullptr, 64, 1.0f);
        compositeRow(op, nan.data(), rows.src.data(), nullptr, 64, std::numeric_limits<float>::quiet_NaN());
        compositeRow(op, zero.data(), nullptr, nullptr, 64, 1.0f);
        EXPECT_EQ(big, one) << compositeOpName(op);
        EXPECT_EQ(nan, zero) << compositeOpName(op);
    }
}

} // namespace
} // namespace vl
