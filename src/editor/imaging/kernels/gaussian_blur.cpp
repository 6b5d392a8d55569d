// The three-box Gaussian approximation on premultiplied ARGB32 surfaces.
//
// Both directions run the same kernel on lines laid out as [position][lane]:
// the vertical pass takes strips of a few columns straight from the image (a
// lane is one byte of one pixel of the strip, so a position is a slice of an
// image row), the horizontal pass gathers a few rows side by side into that
// layout. The lane loops are long and independent, so they vectorise, and
// memory is walked row by row.
//
// The three boxes run fused in one sweep: each stage keeps a running sum and
// hands its output to the next through a ring as long as that stage's box,
// so a line is read and written once per direction and the working set
// stays in the first-level cache whatever the image size. Window sums are
// exact integers, so the cost does not depend on the radius. Between the
// stages values keep 8 extra fractional bits (16-bit fixed point) so the
// rounding happens once, at the end.
#include "editor/imaging/kernels/gaussian_blur.h"

#include "editor/imaging/kernels/parallel_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <vector>

namespace vl {

namespace {

// Largest box: 16-bit values times the window size must stay within int32
// (the running sums).
// A deviation of about 4360 px reaches it; anything larger blurs like it.
constexpr int kMaxBoxSize = 8191;

// Lanes per line: the bytes of the rows gathered side by side for the
// horizontal pass (16 rows of ARGB32), and of a strip's slice of each row for
// the vertical one (two cache lines). Wider gains nothing measurable;
// narrower loses on loop overhead.
constexpr int kGroupLanes = 64;
constexpr int kStripLanes = 128;

// Extents of the three boxes: box k sums the input over [x - left[k], x + right[k]].
struct BoxPlan {
    int left[3] = {0, 0, 0};
    int right[3] = {0, 0, 0};
    int reach = 0; // total extent per side (the same on both sides)
};

BoxPlan planFor(int d)
{
    BoxPlan p;
    const int h = d / 2;
    if (d % 2 == 1) {
        for (int k = 0; k < 3; ++k)
            p.left[k] = p.right[k] = h;
    } else {
        // Two boxes of size d straddling the pixel's left and right edges, then
        // one centred box of size d + 1, so the whole blur stays centred.
        p.left[0] = h;     p.right[0] = h - 1;
        p.left[1] = h - 1; p.right[1] = h;
        p.left[2] = h;     p.right[2] = h;
    }
    p.reach = p.left[0] + p.left[1] + p.left[2];
    return p;
}

// One step of a stage over all lanes: add the value entering the window,
// write the scaled window sum, take out the value leaving it. Values and sums
// are never negative, so truncating after +0.5 rounds.
template <typename In, typename Out>
[[gnu::always_inline]] inline void stageStep(const In* enter, const In* leave, int32_t* sums, Out* out,
                                             float scale, int lanes)
{
    for (int l = 0; l < lanes; ++l) {
        const int32_t s = sums[l] + enter[l];
        out[l] = Out(int32_t(float(s) * scale + 0.5f));
        sums[l] = s - leave[l];
    }
}

// Per-worker buffers, reused across lines of the same lane count.
struct LineScratch {
    int lanes = 0;
    std::vector<uint8_t> zero;          // a position beyond the line
    std::vector<uint8_t> discard;       // where outputs before the line's start go
    std::vector<uint16_t> ring1, ring2; // the last box-size outputs of stages 1 and 2
    std::vector<int32_t> sums;          // three running sums per lane
    std::vector<uint8_t> gathered;      // horizontal pass: the rows of a group side by side

    void prepare(int laneCount)
    {
        lanes = laneCount;
        zero.assign(size_t(lanes), 0);
        discard.resize(size_t(lanes));
        sums.resize(size_t(3) * size_t(lanes));
    }
};

// Blurs n positions of `lanes` bytes, position i at line + i * stride, in
// place. Positions beyond the line count as transparent.
//
// Iteration i feeds input i to stage 1, whose window then ends at i, so it
// yields position i - right[0]; stages 2 and 3 follow the same way, and the
// final output is position i - reach. That position last served as input
// (leaving stage 1's window) at iteration position + box0 - 1, and
// box0 - 1 <= reach, so writing in place is safe: when the two are equal,
// stage 1 reads it earlier in the same iteration.
[[gnu::target_clones("avx2", "default")]] void blurLine(uint8_t* line, std::ptrdiff_t stride, int n,
                                                         const BoxPlan& plan, LineScratch& s)
{
    const int lanes = s.lanes;
    const int box0 = plan.left[0] + plan.right[0] + 1;
    const int box1 = plan.left[1] + plan.right[1] + 1;
    const int box2 = plan.left[2] + plan.right[2] + 1;
    const float scale0 = 256.0f / float(box0); // 8-bit in, 8.8 fixed point out
    const float scale1 = 1.0f / float(box1);
    const float scale2 = 1.0f / (256.0f * float(box2)); // back to 8 bits
    // Outputs of stages 1 and 2 from before the sweep began are sums of
    // transparent pixels: the rings and sums start out zero.
    s.ring1.assign(size_t(box1) * size_t(lanes), 0);
    s.ring2.assign(size_t(box2) * size_t(lanes), 0);
    std::fill(s.sums.begin(), s.sums.end(), 0);
    int32_t* sums0 = s.sums.data();
    int32_t* sums1 = sums0 + lanes;
    int32_t* sums2 = sums1 + lanes;
    const uint8_t* zero = s.zero.data();
    auto at = [&](int i) { return line + std::ptrdiff_t(i) * stride; };

    int slot1 = 0, slot2 = 0; // where the next output of stage 1 / 2 goes
    for (int i = 0; i < n + plan.reach; ++i) {
        const int leaving = i - box0 + 1;
        const uint8_t* enter0 = i < n ? at(i) : zero;
        const uint8_t* leave0 = leaving >= 0 && leaving < n ? at(leaving) : zero;
        // A new output replaces the ring's oldest entry, which already left
        // the next stage's window; the entry after it is the next to leave.
        uint16_t* out1 = s.ring1.data() + std::ptrdiff_t(slot1) * lanes;
        slot1 = slot1 + 1 == box1 ? 0 : slot1 + 1;
        stageStep(enter0, leave0, sums0, out1, scale0, lanes);

        uint16_t* out2 = s.ring2.data() + std::ptrdiff_t(slot2) * lanes;
        slot2 = slot2 + 1 == box2 ? 0 : slot2 + 1;
        stageStep(out1, s.ring1.data() + std::ptrdiff_t(slot1) * lanes, sums1, out2, scale1, lanes);

        const int t = i - plan.reach;
        uint8_t* out3 = t >= 0 ? at(t) : s.discard.data();
        stageStep(out2, s.ring2.data() + std::ptrdiff_t(slot2) * lanes, sums2, out3, scale2, lanes);
    }
}

// Lower bound of units per parallel band: small images are not worth a thread.
int minUnitsPerTask(int unitPixels)
{
    constexpr int kMinPixelsPerTask = 1 << 16;
    return std::max(1, kMinPixelsPerTask / std::max(1, unitPixels));
}

// Copies n pixels of `bpp` bytes from every `from`-th byte to every `to`-th
// byte; sizes known at compile time copy without a library call per pixel.
void copyPixels(const uint8_t* src, std::ptrdiff_t from, uint8_t* dst, std::ptrdiff_t to, int n, int bpp)
{
    const auto copy = [&](auto size) {
        for (int x = 0; x < n; ++x, src += from, dst += to)
            std::memcpy(dst, src, size);
    };
    if (bpp == 1)
        copy(std::integral_constant<size_t, 1>());
    else if (bpp == 4)
        copy(std::integral_constant<size_t, 4>());
    else
        copy(size_t(bpp));
}

void blurHorizontal(QImage& image, int bytesPerPixel, const BoxPlan& plan)
{
    const int bpp = bytesPerPixel;
    const int groupRows = kGroupLanes / bpp;
    const int w = image.width();
    const int h = image.height();
    const std::ptrdiff_t bpl = image.bytesPerLine();
    uchar* bits = image.bits();
    const int groups = (h + groupRows - 1) / groupRows;

    parallelRows(groups, minUnitsPerTask(w * groupRows), [&](int g0, int g1) {
        LineScratch s;
        for (int g = g0; g < g1; ++g) {
            const int y0 = g * groupRows;
            const int rows = std::min(groupRows, h - y0);
            const int lanes = rows * bpp;
            if (s.lanes != lanes) {
                s.prepare(lanes);
                s.gathered.resize(size_t(w) * size_t(lanes));
            }
            // Position x holds pixel x of each row of the group.
            for (int r = 0; r < rows; ++r)
                copyPixels(bits + (y0 + r) * bpl, bpp, s.gathered.data() + r * bpp, lanes, w, bpp);
            blurLine(s.gathered.data(), lanes, w, plan, s);
            for (int r = 0; r < rows; ++r)
                copyPixels(s.gathered.data() + r * bpp, lanes, bits + (y0 + r) * bpl, bpp, w, bpp);
        }
    });
}

void blurVertical(QImage& image, int bytesPerPixel, const BoxPlan& plan)
{
    const int bpp = bytesPerPixel;
    const int stripColumns = kStripLanes / bpp;
    const int w = image.width();
    const int h = image.height();
    const std::ptrdiff_t bpl = image.bytesPerLine();
    uchar* bits = image.bits();
    const int strips = (w + stripColumns - 1) / stripColumns;

    parallelRows(strips, minUnitsPerTask(h * stripColumns), [&](int s0, int s1) {
        LineScratch s;
        for (int strip = s0; strip < s1; ++strip) {
            const int x0 = strip * stripColumns;
            const int lanes = std::min(stripColumns, w - x0) * bpp;
            if (s.lanes != lanes)
                s.prepare(lanes);
            // A strip's positions are slices of image rows: blur it where it lies.
            blurLine(bits + x0 * bpp, bpl, h, plan, s);
        }
    });
}

} // namespace

int gaussianBoxSize(double sigma)
{
    if (!(sigma > 0))
        return 0;
    const double d = std::floor(sigma * 3.0 * std::sqrt(2.0 * std::numbers::pi) / 4.0 + 0.5);
    // A box of size 1 is the identity: deviations below about 0.8 px do nothing.
    if (d < 2)
        return 0;
    return d >= kMaxBoxSize ? kMaxBoxSize : int(d);
}

int gaussianReach(double sigma)
{
    const int d = gaussianBoxSize(sigma);
    return d == 0 ? 0 : planFor(d).reach;
}

void gaussianBlur(QImage& image, double sigmaX, double sigmaY)
{
    if (image.isNull())
        return;
    const int dx = gaussianBoxSize(sigmaX);
    const int dy = gaussianBoxSize(sigmaY);
    if (dx == 0 && dy == 0)
        return;
    const bool oneChannel = image.format() == QImage::Format_Alpha8 || image.format() == QImage::Format_Grayscale8;
    if (!oneChannel && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int bpp = oneChannel ? 1 : 4;
    if (dx > 0)
        blurHorizontal(image, bpp, planFor(dx));
    if (dy > 0)
        blurVertical(image, bpp, planFor(dy));
}

} // namespace vl
