// Context2D compositing: every operator against the float reference through
// drawImage and fillRect, operators that clear outside the source, the clip,
// save/restore, and the fast paths against the general drawing model.
#include "editor/core/canvas/context2d.h"
#include "editor/imaging/kernels/parallel_rows.h"

#include "canvas_test_util.h"

#include <cmath>

using namespace vl;
using namespace vltest;

namespace {

// Each name is turned into an operator with compositeOpFromName and dereferenced without a check,
// so every entry must be a name the parser knows; the list holds all 26 operators the tests sweep.
const char* const kOps[] = {
    "source-over", "source-in", "source-out", "source-atop", "destination-over", "destination-in",
    "destination-out", "destination-atop", "lighter", "copy", "xor", "multiply", "screen", "overlay",
    "darken", "lighten", "color-dodge", "color-burn", "hard-light", "soft-light", "difference",
    "exclusion", "hue", "saturation", "color", "luminosity",
};

// Backdrops and sources: opaque, translucent, fully transparent (with colour
// that must not leak), and a mid grey.
const Rgba kBackdrops[4] = {{200, 100, 50, 255}, {30, 180, 220, 128}, {0, 0, 0, 0}, {128, 128, 128, 200}};
// Sources pair with backdrops by index. Case i draws kSources[i] over kBackdrops[i] at pixel (i %
// 2, i / 2). Source 2 has zero alpha but non-zero colour, which checks that a transparent source
// contributes nothing.
const Rgba kSources[4] = {{90, 200, 40, 255}, {250, 20, 120, 100}, {10, 10, 200, 0}, {60, 240, 250, 180}};

// Converts an 8-bit straight colour into premultiplied doubles in 0..1. It rounds through
// premultiplyPixel exactly as a stored pixel would, then scales all four channels by alpha, which
// models globalAlpha. For example, {90, 200, 40, 255} at alpha 0.5 gives red 90/255 * 0.5 ≈ 0.176.
PremulF premul(Rgba c, double alpha = 1)
{
    const uint32_t v = premultiplyPixel(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3]));
    return {qRed(v) / 255.0 * alpha, qGreen(v) / 255.0 * alpha, qBlue(v) / 255.0 * alpha, qAlpha(v) / 255.0 * alpha};
}

// Runs the float reference with the alpha-scaled source over the unscaled backdrop. It then
// quantises the result the way a stored byte is: clamp to 0..1, multiply by 255 and round to
// nearest.
Rgba expectedStored(CompositeOp op, Rgba src, Rgba dst, double alpha)
{
    const PremulF r = compositeReference(op, premul(src, alpha), premul(dst));
    auto q = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return {q(r.r), q(r.g), q(r.b), q(r.a)};
}

// Builds a 2x2 image from four colours. Index i goes to (i % 2, i / 2), so 0 is top-left, 1
// top-right, 2 bottom-left and 3 bottom-right, matching the lookups in the tests.
QImage quad(const Rgba (&c)[4])
{
    QImage img = blank(2, 2);
    for (int i = 0; i < 4; ++i)
        img.setPixelColor(i % 2, i / 2, QColor(c[i][0], c[i][1], c[i][2], c[i][3]));
    return img;
}

// Returns the largest absolute difference over the four channels. The tests allow 2 here to absorb
// rounding between the 8-bit pipeline and the double reference.
int worstChannel(Rgba a, Rgba b)
{
    int worst = 0;
    for (int i = 0; i < 4; ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

} // namespace

// Every operator, every backdrop/source pair, globalAlpha 1 and 0.5, through
// drawImage (direct and general path) and fillRect.
TEST(Context2DCompositing, OperatorsMatchReference)
{
    // The optional is dereferenced unchecked, which relies on kOps holding only known names.
    for (const char* name : kOps) {
        const CompositeOp op = *compositeOpFromName(name);
        for (double alpha : {1.0, 0.5}) {
            // true lets drawImage take its direct shortcut, and false forces the general drawing
            // model. Both must land within 2 of the same reference.
            for (bool fast : {true, false}) {
                // A fresh surface for each combination, since every draw changes the backdrop it
                // is compared against.
                QImage surface = quad(kBackdrops);
                Context2D ctx(surface);
                ctx.setFastPathsEnabled(fast);
                ctx.setGlobalCompositeOperation(QString::fromLatin1(name));
                ctx.setGlobalAlpha(alpha);
                ctx.drawImage(quad(kSources), 0, 0);
                for (int i = 0; i < 4; ++i) {
                    const Rgba want = expectedStored(op, kSources[i], kBackdrops[i], alpha);
                    const Rgba got = storedPixel(surface, i % 2, i / 2);
                    EXPECT_LE(worstChannel(got, want), 2)
                        << "drawImage " << name << " alpha " << alpha << (fast ? " direct" : " general") << " case " << i
                        << " got " << got[0] << "," << got[1] << "," << got[2] << "," << got[3] << " want " << want[0]
                        << "," << want[1] << "," << want[2] << "," << want[3];
                }
            }
            // The same cases through fillRect, one 1x1 surface per pair, with fast paths left at
            // their default.
            for (int i = 0; i < 4; ++i) {
                QImage surface = solid(1, 1, kBackdrops[i]);
                Context2D ctx(surface);
                ctx.setGlobalCompositeOperation(QString::fromLatin1(name));
                ctx.setGlobalAlpha(alpha);
                const Rgba s = kSources[i];
                ctx.setFillStyle(QColor(s[0], s[1], s[2], s[3]));
                ctx.fillRect(0, 0, 1, 1);
                const Rgba want = expectedStored(op, s, kBackdrops[i], alpha);
                EXPECT_LE(worstChannel(storedPixel(surface, 0, 0), want), 2)
                    << "fillRect " << name << " alpha " << alpha << " case " << i;
            }
        }
    }
}

// Unknown operator names are ignored, and so are alphas above 1 or NaN. The getter keeps returning
// the last accepted value, here "multiply" and 0.25.
TEST(Context2DCompositing, UnknownOperatorKeepsPrevious)
{
    QImage surface = blank(1, 1);
    Context2D ctx(surface);
    ctx.setGlobalCompositeOperation(QStringLiteral("multiply"));
    ctx.setGlobalCompositeOperation(QStringLiteral("plus-darker"));
    ctx.setGlobalCompositeOperation(QStringLiteral("Multiply-ish"));
    EXPECT_EQ(ctx.globalCompositeOperation(), QStringLiteral("multiply"));
    ctx.setGlobalAlpha(0.25);
    ctx.setGlobalAlpha(1.5);
    ctx.setGlobalAlpha(std::nan(""));
    EXPECT_DOUBLE_EQ(ctx.globalAlpha(), 0.25);
}

// Operators under which a transparent source still changes the destination
// clear everything outside the drawn shape (within the clip); the others
// leave it alone.
TEST(Context2DCompositing, ClearingOperatorsActOutsideTheSource)
{
    const Rgba backdrop{40, 90, 160, 255};
    for (const char* name : kOps) {
        const CompositeOp op = *compositeOpFromName(name);
        // Form 0 fills a rectangle and form 1 draws an opaque red image. Both cover pixels 1..2 in
        // each direction, so pixel (0, 3) lies outside the shape either way.
        for (int form = 0; form < 2; ++form) {
            QImage surface = solid(4, 4, backdrop);
            Context2D ctx(surface);
            ctx.setGlobalCompositeOperation(QString::fromLatin1(name));
            ctx.setFillStyle(QStringLiteral("#ff0000"));
            if (form == 0)
                ctx.fillRect(1, 1, 2, 2);
            else
                ctx.drawImage(solid(2, 2, {255, 0, 0, 255}), 1, 1);
            const Rgba outside = storedPixel(surface, 0, 3);
            // The untouched case is compared with a 1x1 solid of the same colour, so the
            // premultiplied rounding of the stored pixel matches exactly.
            if (compositeOpClearsOutsideSource(op))
                EXPECT_EQ(outside, (Rgba{0, 0, 0, 0})) << name << " form " << form;
            else
                EXPECT_EQ(outside, storedPixel(solid(1, 1, backdrop), 0, 0)) << name << " form " << form;
        }
    }
    // Within a clip, only the clip region is cleared.
    QImage surface = solid(4, 4, backdrop);
    // Clip to columns 0..1 and draw a single pixel at (0, 0) with "copy". Pixel (1, 3) is inside
    // the clip but outside the shape, so it clears. Pixel (3, 3) is outside the clip and keeps its
    // alpha. Pixel (0, 0) gets the default fill style, which the check expects to be opaque.
    Context2D ctx(surface);
    ctx.rect(0, 0, 2, 4);
    ctx.clip();
    ctx.setGlobalCompositeOperation(QStringLiteral("copy"));
    ctx.fillRect(0, 0, 1, 1);
    EXPECT_EQ(alphaAt(surface, 1, 3), 0);
    EXPECT_EQ(alphaAt(surface, 3, 3), 255);
    EXPECT_EQ(alphaAt(surface, 0, 0), 255);
}

TEST(Context2DCompositing, ClipRestrictsAndRestores)
{
    QImage surface = blank(10, 10);
    Context2D ctx(surface);
    ctx.setFillStyle(QStringLiteral("blue"));
    // save() comes before clip() so that the later restore() drops the clip again.
    ctx.save();
    ctx.beginPath();
    ctx.rect(2, 2, 3, 3);
    ctx.clip();
    ctx.fillRect(0, 0, 10, 10);
    EXPECT_EQ(inkBounds(surface), QRect(2, 2, 3, 3));
    // A second clip intersects the first.
    ctx.beginPath();
    // This clip spans x 4..13. Intersected with the first clip (2..4), only column 4 of rows 2..4
    // remains, so (4, 3) turns red while (3, 3) stays blue.
    ctx.rect(4, 0, 10, 10);
    ctx.clip();
    ctx.setFillStyle(QStringLiteral("red"));
    ctx.fillRect(0, 0, 10, 10);
    EXPECT_EQ(pixel(surface, 4, 3), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(surface, 3, 3), (Rgba{0, 0, 255, 255}));
    ctx.restore();
    // After restore() there is no clip, so a fill in the corner (8..9) far outside the old clip
    // must land.
    ctx.fillRect(8, 8, 2, 2);
    EXPECT_EQ(alphaAt(surface, 9, 9), 255);

    // A half-pixel clip edge gives half coverage.
    QImage soft = blank(4, 1);
    Context2D c2(soft);
    // The clip covers pixel 0 fully, half of pixel 1 (x 1..1.5) and none of pixel 2. The expected
    // 128 is 0.5 * 255 for the opaque default fill.
    c2.rect(0, 0, 1.5, 1);
    c2.clip();
    c2.setGlobalCompositeOperation(QStringLiteral("multiply")); // not the QPainter shortcut
    c2.fillRect(0, 0, 4, 1);
    EXPECT_EQ(alphaAt(soft, 0, 0), 255);
    EXPECT_NEAR(alphaAt(soft, 1, 0), 128, 2);
    EXPECT_EQ(alphaAt(soft, 2, 0), 0);

    // restore() without save() changes nothing.
    ctx.restore();
    ctx.restore();
    EXPECT_EQ(ctx.getTransform(), QTransform());
}

// The shortcuts agree with the general model: drawImage at integer offsets
// straight from the source rows (large enough to run in parallel bands), and
// solid source-over fills through QPainter on the surface.
TEST(Context2DCompositing, FastPathsMatchGeneralModel)
{
    // The alpha (x * y) % 256 reaches 0 along the first row and column, so the layer mixes
    // transparent, translucent and opaque pixels.
    QImage layer(300, 260, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            layer.setPixelColor(x, y, QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256, (x * y) % 256));
    // The backdrop is larger than the drawn area and its alpha stays between 100 and 255.
    QImage backdrop(320, 300, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < backdrop.height(); ++y)
        for (int x = 0; x < backdrop.width(); ++x)
            backdrop.setPixelColor(x, y, QColor((y * 3) % 256, (x * 11) % 256, 128, 100 + (x % 156)));

    for (const char* name : {"source-over", "multiply", "color-dodge", "luminosity", "copy", "destination-in"})
    for (bool clipped : {false, true}) {
        // Mode 0 uses fast paths in parallel bands, mode 1 is the general model as reference, and
        // mode 2 uses fast paths on one thread.
        QImage results[3];
        for (int mode = 0; mode < 3; ++mode) {
            results[mode] = backdrop.copy();
            Context2D ctx(results[mode]);
            ctx.setFastPathsEnabled(mode != 1);
            // The single-thread switch is global state. It is reset after the loop so that later
            // tests run with threads again.
            setForceSingleThread(mode == 2);
            if (clipped) {
                // The end angle 7 exceeds 2π, giving a full circle; the radius 120.5 leaves
                // fractional coverage along the clip edge.
                ctx.arc(160, 150, 120.5, 0, 7);
                ctx.clip();
            }
            ctx.setGlobalCompositeOperation(QString::fromLatin1(name));
            ctx.setGlobalAlpha(0.7);
            // The translation (5, -3) plus the destination (12, 30) gives the integer offset (17,
            // 27). Source and destination are both 250x200, so nothing is scaled and the direct
            // path stays eligible.
            ctx.translate(5, -3);
            ctx.drawImage(layer, 20, 40, 250, 200, 12, 30, 250, 200);
        }
        setForceSingleThread(false);
        // Tolerance 0: the shortcut must match the general model byte for byte, on either thread
        // setting.
        expectClose(results[0], results[1], 0, name);
        expectClose(results[2], results[1], 0, name);
    }

    // The surface drawn onto itself, overlapping.
    QImage self = backdrop.copy(), selfRef = backdrop.copy();
    {
        // a keeps its default fast paths and b is forced onto the general model. Each draws its
        // own surface onto itself, shifted 10 pixels so source and destination rows overlap.
        Context2D a(self), b(selfRef);
        b.setFastPathsEnabled(false);
        a.drawImage(self, 10, 10);
        b.drawImage(selfRef, 10, 10);
    }
    expectClose(self, selfRef, 0, "self-draw");

    // Solid source-over fills at two global alphas, fast against general. One path combines a
    // circle and a half-pixel rectangle; clearRect is tried at an integer and a half-pixel x.
    for (double alpha : {1.0, 0.4}) {
        QImage fast = backdrop.copy(), general = backdrop.copy();
        for (QImage* img : {&fast, &general}) {
            Context2D ctx(*img);
            ctx.setFastPathsEnabled(img == &fast);
            ctx.setGlobalAlpha(alpha);
            ctx.setFillStyle(QStringLiteral("rgba(200, 60, 10, 0.8)"));
            ctx.beginPath();
            ctx.arc(150, 140, 90.3, 0, 6.3);
            ctx.rect(10.5, 10.25, 40, 30);
            ctx.fill();
            ctx.clearRect(100, 100, 20, 20);
            ctx.clearRect(200.5, 100, 20, 20);
        }
        // Up to 2 per channel is allowed here, unlike the exact matches for drawImage.
        expectClose(fast, general, 2, "solid-fill");
    }
}

// clearRect must zero pixels whatever the global alpha, operator or shadow settings are.
TEST(Context2DCompositing, ClearRectIgnoresAlphaShadowAndOperator)
{
    QImage surface = solid(6, 6, {10, 200, 30, 255});
    Context2D ctx(surface);
    ctx.setGlobalAlpha(0.3);
    ctx.setGlobalCompositeOperation(QStringLiteral("lighter"));
    ctx.setShadowColor(QStringLiteral("black"));
    ctx.setShadowOffsetX(2);
    ctx.translate(1, 1);
    // Under translate(1, 1) this clears pixels 1..2 in each direction. (3, 1) is where a shadow
    // offset by 2 would fall, and (0, 0) lies outside the cleared area.
    ctx.clearRect(0, 0, 2, 2);
    EXPECT_EQ(alphaAt(surface, 1, 1), 0);
    EXPECT_EQ(alphaAt(surface, 2, 2), 0);
    EXPECT_EQ(alphaAt(surface, 3, 1), 255); // no shadow of the clearing
    EXPECT_EQ(alphaAt(surface, 0, 0), 255);
}

// The general model renders in bands, several at once; the result must not
// depend on how the rows were split.
TEST(Context2DCompositing, BandsAndThreadsAgree)
{
    QImage tile = blank(3, 3);
    tile.setPixelColor(1, 1, Qt::magenta);
    QImage results[2];
    // Pass 0 runs with threads allowed and pass 1 is forced single-threaded; the same drawing must
    // give identical bytes.
    for (int single = 0; single < 2; ++single) {
        setForceSingleThread(single == 1);
        results[single] = solid(300, 300, {90, 90, 90, 255});
        Context2D ctx(results[single]);
        ctx.setGlobalCompositeOperation(QStringLiteral("multiply"));
        // Gradient, pattern, rotated drawImage and text together cover fill kinds that reach the
        // general banded model.
        CanvasGradient g = Context2D::createRadialGradient(150, 150, 10, 160, 140, 140);
        g.addColorStop(0, QStringLiteral("yellow"));
        g.addColorStop(1, QStringLiteral("rgba(0, 0, 255, 0.5)"));
        ctx.setFillStyle(g);
        ctx.arc(150, 150, 140, 0, 7);
        ctx.fill();
        ctx.setFillStyle(Context2D::createPattern(tile, QStringLiteral("repeat-x")));
        ctx.fillRect(0, 100, 300, 150);
        ctx.setGlobalCompositeOperation(QStringLiteral("screen"));
        ctx.translate(150, 150);
        ctx.rotate(0.3);
        // The source is a snapshot of the surface taken after the fills, drawn back under
        // rotation, so it cannot use the integer-offset shortcut.
        ctx.drawImage(results[single].copy(0, 0, 200, 200), -100, -100);
        ctx.setFont(QStringLiteral("bold 50px sans-serif"));
        ctx.setFillStyle(QStringLiteral("orange"));
        ctx.fillText(QStringLiteral("Bands"), -80, 20);
    }
    // Restores the global threading switch before comparing, so that a failure does not leak it
    // into other tests.
    setForceSingleThread(false);
    expectClose(results[0], results[1], 0, "bands");
}
