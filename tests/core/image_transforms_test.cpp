// Image Size, Canvas Size, document and layer turns, mirrors and scale, on
// offset, scaled and masked layers. Expected pixels, offsets and masks come
// from mapping each source pixel's centre through the operation's map of
// document space (QTransform), not from the code under test.
#include "core/recording_listener.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/image_transforms.h"
#include "editor/core/layer_ops.h"
#include "editor/core/size_limits.h"

#include <QTransform>
#include "editor/selection/selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using vl::EditorState;
using vl::Layer;

// Every pixel different: red = x, green = y, blue = the layer's tag.
QImage pattern(int w, int h, int tag)
{
    // Alpha is opaque, so the premultiplied value stored is the straight colour and reads back
    // unchanged after any format conversion. Each (x, y) gets its own colour while both stay under
    // 256, which holds for every size used here, so a pixel landing in the wrong place is caught.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<QRgb*>(img.scanLine(y))[x] = qRgba(x, y, tag, 255);
    return img;
}

// A grey mask, opaque, whose level varies with the position.
QImage maskPattern(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The level wraps at 256, so it can repeat across a 60 x 40 mask; for example (10, 5)
            // gives 55 and (60, 0) would give 240.
            const int g = (x * 4 + y * 3) % 256;
            reinterpret_cast<QRgb*>(img.scanLine(y))[x] = qRgba(g, g, g, 255);
        }
    return img;
}

QRgb at(const QImage& img, int x, int y)
{
    // Positions outside the surface read as transparent, so a check may name a source pixel beyond
    // the old layer and still expect transparency there.
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return 0;
    // Comparing in one format means a command may hand back its result in a different format
    // without failing the pixel checks.
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(x, y);
}

class ImageTransformsTest : public ::testing::Test {
protected:
    // Three layers, top first, each harder to carry: a 13 x 7 logo at (9, 5) whose mask covers the
    // 60 x 40 document, a 10 x 6 layer shown at 150 % and turned 30 degrees, and a masked
    // background covering the document.
    ImageTransformsTest()
    {
        state.platform = &platform;
        state.listener = &listener;
        state.docW = 60;
        state.docH = 40;
        // Top first: an offset logo with a document-sized mask (as Add Layer
        // Mask makes it), a layer shown at 150 %, a masked background.
        Layer logo(QStringLiteral("Logo"), 13, 7);
        logo.canvas = pattern(13, 7, 50);
        logo.x = 9;
        logo.y = 5;
        logo.mask = maskPattern(60, 40);
        Layer scaled(QStringLiteral("Scaled"), 10, 6);
        scaled.canvas = pattern(10, 6, 100);
        scaled.x = 30;
        scaled.y = 20;
        scaled.fx.scale = 150;
        scaled.fx.rotate = 30;
        Layer background(QStringLiteral("Background"), 60, 40);
        background.canvas = pattern(60, 40, 200);
        background.mask = maskPattern(60, 40);
        state.layers.push_back(std::move(logo));
        state.layers.push_back(std::move(scaled));
        state.layers.push_back(std::move(background));
        // Layers 0 and 1 are selected; the layer commands below act on them alone, which is why
        // the expected maps leave index 2 as it was.
        vl::selectOnlyLayer(state, 0);
        vl::addToLayerSelection(state, 1);
        // Entry 0 is the state every case goes back to with restoreHistory before running.
        vl::pushHistory(state, QStringLiteral("Open"));
        // The reference layers the checks compare against, taken as they stood at entry 0.
        before = vl::rebuiltLayers(state.layers);
    }

    // The label of the newest entry names the step the command recorded.
    QString lastLabel() const { return state.history.back().label; }

    EditorState state;
    vltest::FakePlatform platform;
    vltest::RecordingListener listener;
    std::vector<Layer> before;
};

// Checks that `after` is `was` carried exactly through `map`: same number of
// pixels, each source pixel centre lands on a pixel centre of the new
// surface holding the same colour, and the mask value follows it (mask
// pixels beyond the old mask read as hidden).
void expectCarriedExactly(const Layer& was, const Layer& after, const QTransform& map)
{
    SCOPED_TRACE(was.name.toStdString());
    // Areas rather than sizes are compared, since a quarter turn swaps width and height.
    ASSERT_EQ(qint64(after.width()) * after.height(), qint64(was.width()) * was.height());
    ASSERT_EQ(after.mask.has_value(), was.mask.has_value());
    for (int v = 0; v < was.height(); ++v)
        for (int u = 0; u < was.width(); ++u) {
            // The source pixel's centre is taken through the document map, then made relative to
            // the new layer's own pixel centres. For a document turned 90° with H = 40, the
            // background's (0, 0) centre (0.5, 0.5) goes to (39.5, 0.5), which is pixel (39, 0) of
            // a layer at the origin.
            const QPointF p = map.map(QPointF(was.x + u + 0.5, was.y + v + 0.5)) - QPointF(after.x + 0.5, after.y + 0.5);
            const int x = int(std::lround(p.x())), y = int(std::lround(p.y()));
            // The centre must land on a whole pixel, so a new offset that is off by half a pixel
            // fails here rather than being rounded away.
            ASSERT_NEAR(p.x(), x, 1e-9);
            ASSERT_NEAR(p.y(), y, 1e-9);
            // at() reads 0 beyond the new surface, and every source pixel here is opaque, so a
            // pixel carried off the new canvas fails this check.
            ASSERT_EQ(at(after.canvas, x, y), at(was.canvas, u, v)) << "pixel " << u << "," << v;
            if (was.mask) {
                // The mask is read at the same layer position as the canvas, so it must move with
                // the pixels; for the logo only the part of its mask under the canvas is checked.
                ASSERT_EQ(at(*after.mask, x, y), at(*was.mask, u, v)) << "mask " << u << "," << v;
            }
        }
}

// run reports whether the command did anything; label and docSize are the history label and
// document size expected after it.
struct ExactCase {
    const char* name;
    std::function<bool(EditorState&)> run;
    QString label;
    QSize docSize;
    // The map of document space each layer goes through; identity for
    // layers the command leaves alone.
    std::function<QTransform(const Layer&, int index)> map;
};

// QTransform applies left to right, so this moves the layer's centre to the origin, applies the
// turn or mirror, then moves it back. The logo's centre is (15.5, 8.5); under a clockwise turn its
// pixel (0, 0), centred at (9.5, 5.5), goes to (18.5, 2.5), which is pixel (6, 0) of the new 7 x
// 13 layer at (12, 2).
QTransform aboutCentre(const Layer& l, const QTransform& linear)
{
    const double cx = l.x + l.width() / 2.0, cy = l.y + l.height() / 2.0;
    return QTransform::fromTranslate(-cx, -cy) * linear * QTransform::fromTranslate(cx, cy);
}

TEST_F(ImageTransformsTest, QuarterTurnsAndMirrorsCarryEveryPixelOffsetAndMask)
{
    // Kept as doubles for the translations that bring a turned or mirrored document back onto
    // positive coordinates.
    const double W = 60, H = 40;
    // cw takes (x, y) to (-y, x), a clockwise turn with y pointing down; ccw takes it to (y, -x)
    // and half to (-x, -y).
    const QTransform cw(0, 1, -1, 0, 0, 0), ccw(0, -1, 1, 0, 0, 0), half(-1, 0, 0, -1, 0, 0);
    const QTransform mirrorX(-1, 0, 0, 1, 0, 0), mirrorY(1, 0, 0, -1, 0, 0);
    // Only the two selected layers move, each about its own centre; the background keeps the
    // identity map.
    auto selectedOnly = [](QTransform linear) {
        return [linear](const Layer& l, int i) { return i < 2 ? aboutCentre(l, linear) : QTransform(); };
    };
    // A document turn of 90° is followed by a shift of H so the result starts at the origin,
    // giving (x, y) to (H - y, x) and a 40 x 60 document.
    const ExactCase cases[] = {
        {"rotate document 90", [](EditorState& s) { return vl::rotateCanvas(s, 90); }, "Rotate 90°", {40, 60},
         [&](const Layer&, int) { return cw * QTransform::fromTranslate(H, 0); }},
        {"rotate document -90", [](EditorState& s) { return vl::rotateCanvas(s, -90); }, "Rotate -90°", {40, 60},
         [&](const Layer&, int) { return ccw * QTransform::fromTranslate(0, W); }},
        {"rotate document 180", [](EditorState& s) { return vl::rotateCanvas(s, 180); }, "Rotate 180°", {60, 40},
         [&](const Layer&, int) { return half * QTransform::fromTranslate(W, H); }},
        {"flip document h", [](EditorState& s) { return vl::flipCanvas(s, QStringLiteral("h")); }, "Flip Horizontal",
         {60, 40}, [&](const Layer&, int) { return mirrorX * QTransform::fromTranslate(W, 0); }},
        {"flip document v", [](EditorState& s) { return vl::flipCanvas(s, QStringLiteral("v")); }, "Flip Vertical",
         {60, 40}, [&](const Layer&, int) { return mirrorY * QTransform::fromTranslate(0, H); }},
        {"rotate layers 90", [](EditorState& s) { return vl::rotateLayers(s, 90); }, "Rotate 2 layer(s) 90°",
         {60, 40}, selectedOnly(cw)},
        {"rotate layers -90", [](EditorState& s) { return vl::rotateLayers(s, -90); }, "Rotate 2 layer(s) -90°",
         {60, 40}, selectedOnly(ccw)},
        {"rotate layers 180", [](EditorState& s) { return vl::rotateLayers(s, 180); }, "Rotate 2 layer(s) 180°",
         {60, 40}, selectedOnly(half)},
        {"flip layers h", [](EditorState& s) { return vl::flipLayers(s, QStringLiteral("h")); },
         "Flip 2 layer(s) Horizontal", {60, 40}, selectedOnly(mirrorX)},
        {"flip layers v", [](EditorState& s) { return vl::flipLayers(s, QStringLiteral("v")); },
         "Flip 2 layer(s) Vertical", {60, 40}, selectedOnly(mirrorY)},
    };
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from entry 0 with the document size set again, so no case depends on
        // what the one before it did.
        vl::restoreHistory(state, 0);
        state.docW = 60;
        state.docH = 40;
        ASSERT_TRUE(c.run(state));
        EXPECT_EQ(lastLabel(), c.label);
        EXPECT_EQ(QSize(state.docW, state.docH), c.docSize);
        ASSERT_EQ(state.layers.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            expectCarriedExactly(before[i], state.layers[i], c.map(before[i], int(i)));
        // Display effects stay, except that a mirror mirrors the rotation.
        const bool mirrors = QString::fromLatin1(c.name).startsWith(QLatin1String("flip"));
        // The display scale survives; the display rotation keeps its value under a turn and
        // changes sign under a mirror, 30 becoming -30.
        EXPECT_EQ(state.layers[1].fx.scale, 150);
        EXPECT_EQ(state.layers[1].fx.rotate, mirrors ? -30 : 30);
    }
}

TEST_F(ImageTransformsTest, TurningTheDocumentAndBackRestoresEveryLayer)
{
    // A quarter turn and its inverse must give back each canvas and offset unchanged, with nothing
    // lost to rounding on the way.
    ASSERT_TRUE(vl::rotateCanvas(state, 90));
    ASSERT_TRUE(vl::rotateCanvas(state, -90));
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(state.layers[i].canvas, before[i].canvas);
        EXPECT_EQ(state.layers[i].x, before[i].x);
        EXPECT_EQ(state.layers[i].y, before[i].y);
    }
    // The background's mask had the layer's size: it comes back whole.
    EXPECT_EQ(*state.layers[2].mask, *before[2].mask);
}

// The selection goes with the pixels: a box under a turn, a flip, a resize
// and a canvas change still outlines the same content; a lasso's vertices
// are mapped one by one.
TEST_F(ImageTransformsTest, TheSelectionFollowsTheDocumentsGeometry)
{
    // Taken before the turn, since the document's width and height swap with it.
    const int w = state.docW, h = state.docH;
    vl::Selection box;
    box.type = QStringLiteral("ellipse");
    box.x = 10, box.y = 20, box.w = 30, box.h = 8;
    vl::setSelection(state, box);
    ASSERT_TRUE(vl::rotateCanvas(state, 90)); // (x, y) -> (h - y, x)
    // The box's y span 20..28 becomes an x span 12..20 (h - y), and its x span 10..40 becomes the
    // y span, giving (12, 10, 8, 30).
    EXPECT_EQ(state.selection->bounds(), QRectF(h - 28, 10, 8, 30));
    ASSERT_TRUE(vl::flipCanvas(state, QStringLiteral("h")));
    // The document is now 40 wide, so the horizontal flip takes x to 40 - x: the span 12..20
    // becomes 20..28.
    EXPECT_EQ(state.selection->bounds(), QRectF(state.docW - (h - 20), 10, 8, 30));
    ASSERT_TRUE(vl::rotateCanvas(state, -90));
    // Turn, flip, turn back: a vertical mirror of the original box.
    EXPECT_EQ(state.selection->bounds(), QRectF(10, h - 28, 30, 8));
    // Anchored top right, the 20 new columns open on the left, so the box moves from x = 10 to x =
    // 30 and keeps its shape type.
    ASSERT_TRUE(vl::canvasSize(state, w + 20, h, QStringLiteral("tr"))); // content moves 20 right
    EXPECT_EQ(state.selection->bounds(), QRectF(30, h - 28, 30, 8));
    EXPECT_EQ(state.selection->type, QStringLiteral("ellipse"));

    vl::Selection lasso;
    lasso.type = QStringLiteral("lasso");
    lasso.path = {{0, 0}, {10, 0}, {0, 6}};
    lasso.w = 10, lasso.h = 6;
    vl::setSelection(state, lasso);
    // The document is 80 x 40 after the canvas change, so this halves it to 40 x 20, and each
    // lasso vertex and the height are halved with it: (10, 0) becomes (5, 0) and h goes from 6 to
    // 3.
    ASSERT_TRUE(vl::resizeImage(state, state.docW / 2, state.docH / 2, vl::ResampleQuality::High));
    ASSERT_EQ(state.selection->path.size(), 3u);
    EXPECT_NEAR(state.selection->path[1].x(), 5.0, 1e-9); // halved with the document
    EXPECT_NEAR(state.selection->h, 3.0, 1e-9);
}

TEST(ImageTransformsGeometry, LayerTurnsKeepTheCentreOnWholePixels)
{
    struct Case {
        QSize size;
        QPointF pos;
        int degrees;
        QSize newSize;
        QPointF newPos;
    };
    // A 300 x 100 layer at (0, 0) has its centre at (150, 50); the 100 x 300 result around the
    // same centre starts at (100, -100). The 5 x 2 layer at (10, 10) has its centre at (12.5, 11),
    // which would put the turned 2 x 5 layer at (11.5, 8.5); it is kept on whole pixels at (12,
    // 9).
    const Case cases[] = {
        {{300, 100}, {0, 0}, 90, {100, 300}, {100, -100}},
        {{300, 100}, {0, 0}, 180, {300, 100}, {0, 0}},
        // (w - h) / 2 = 1.5 rounds up, as does -1.5 to -1.
        {{5, 2}, {10, 10}, -90, {2, 5}, {12, 9}},
    };
    for (const Case& c : cases) {
        EditorState state;
        vltest::FakePlatform platform;
        state.platform = &platform;
        Layer l(QStringLiteral("L"), c.size.width(), c.size.height());
        l.x = c.pos.x();
        l.y = c.pos.y();
        state.layers.push_back(std::move(l));
        vl::selectOnlyLayer(state, 0);
        ASSERT_TRUE(vl::rotateLayers(state, c.degrees));
        EXPECT_EQ(state.layers[0].canvas.size(), c.newSize);
        EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), c.newPos);
    }
}

// Four flat quadrants, so resampled colours can be read at their centres.
QImage quadrants(int w, int h)
{
    // The quadrant is picked as (x >= w/2) + 2 * (y >= h/2): 0 top left, 1 top right, 2 bottom
    // left, 3 bottom right, the last one translucent so alpha is checked through resampling too.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    const QRgb colours[4] = {qRgba(200, 30, 30, 255), qRgba(30, 200, 30, 255), qRgba(30, 30, 200, 255),
                             qRgba(100, 100, 0, 160)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<QRgb*>(img.scanLine(y))[x] = colours[(x >= w / 2) + 2 * (y >= h / 2)];
    return img;
}

TEST(ImageSize, EveryLayerScalesInSizeAndOffsetWithItsMask)
{
    struct Case {
        const char* name;
        int w, h;
        vl::ResampleQuality quality;
    };
    // Shrinking, growing, uneven stretch and odd target sizes, under both qualities.
    const Case cases[] = {
        {"50 % high", 100, 60, vl::ResampleQuality::High},
        {"150 % high", 300, 180, vl::ResampleQuality::High},
        {"stretched high", 150, 240, vl::ResampleQuality::High},
        {"50 % low", 100, 60, vl::ResampleQuality::Low},
        {"odd low", 77, 131, vl::ResampleQuality::Low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorState state;
        vltest::FakePlatform platform;
        state.platform = &platform;
        state.docW = 200;
        state.docH = 120;
        Layer logo(QStringLiteral("Logo"), 60, 40);
        logo.canvas = quadrants(60, 40);
        logo.x = 40;
        logo.y = 30;
        // The mask is larger than the 60 x 40 layer; the check below expects the resized mask to
        // end up the size of the resized canvas.
        logo.mask = quadrants(200, 120); // document-sized, in layer coordinates
        Layer back(QStringLiteral("Background"), 200, 120);
        back.canvas = quadrants(200, 120);
        state.layers.push_back(std::move(logo));
        state.layers.push_back(std::move(back));
        const std::vector<Layer> was = vl::rebuiltLayers(state.layers);
        ASSERT_TRUE(vl::resizeImage(state, c.w, c.h, c.quality));
        EXPECT_EQ(state.history.back().label, QStringLiteral("Resize"));
        EXPECT_EQ(QSize(state.docW, state.docH), QSize(c.w, c.h));
        // The expected map is a plain scale of document space: at 50 % the logo's rectangle (40,
        // 30, 60, 40) becomes (20, 15, 30, 20).
        const QTransform map = QTransform::fromScale(c.w / 200.0, c.h / 120.0);
        for (size_t i = 0; i < was.size(); ++i) {
            const Layer& a = state.layers[i];
            const QRectF want = map.mapRect(QRectF(was[i].x, was[i].y, was[i].width(), was[i].height()));
            // Offsets may round by up to half a pixel and sizes by one, since scaled sizes need
            // not be whole.
            EXPECT_NEAR(a.x, want.x(), 0.5);
            EXPECT_NEAR(a.y, want.y(), 0.5);
            EXPECT_NEAR(a.width(), want.width(), 1);
            EXPECT_NEAR(a.height(), want.height(), 1);
            // Each quadrant's centre, carried through the map, keeps its colour
            // (the mask's quadrants too, over the part of it the layer shows).
            const int w = was[i].width(), h = was[i].height();
            // Quadrant centres lie well inside their flat areas, so resampling blur from the
            // quadrant borders never reaches them; for the logo these are (15, 10), (45, 10), (15,
            // 30) and (45, 30).
            for (QPoint q : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4),
                             QPoint(3 * w / 4, 3 * h / 4)}) {
                // The source point goes to document space and then into the new layer's pixels,
                // truncated. At 50 %, the logo's (15, 10) becomes (55, 40) in the document, then
                // (27.5, 20), and (7, 5) in the new layer, inside its red quadrant.
                const QPointF p = map.map(QPointF(was[i].x + q.x(), was[i].y + q.y())) - QPointF(a.x, a.y);
                const vltest::Rgba got = vltest::storedPixel(a.canvas, int(p.x()), int(p.y()));
                const vltest::Rgba want = vltest::storedPixel(was[i].canvas, q.x(), q.y());
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(got[size_t(k)], want[size_t(k)], 1) << "layer " << i << " at " << q.x() << "," << q.y();
                if (was[i].mask) {
                    ASSERT_EQ(a.mask->size(), a.canvas.size());
                    const vltest::Rgba m = vltest::storedPixel(*a.mask, int(p.x()), int(p.y()));
                    const vltest::Rgba mw = vltest::storedPixel(*was[i].mask, q.x(), q.y());
                    // Only the first channel of the mask is compared, within one level for
                    // resampling.
                    EXPECT_NEAR(m[0], mw[0], 1);
                }
            }
        }
    }
}

// Halving the document halves both the logo's size and its offset: 300 x 300 at (200, 100) becomes
// 150 x 150 at (100, 50).
TEST(ImageSize, ALogoAtHalfSizeIsHalfAsLargeAtHalfItsOffset)
{
    EditorState state;
    vltest::FakePlatform platform;
    state.platform = &platform;
    state.docW = 1200;
    state.docH = 800;
    Layer logo(QStringLiteral("Logo"), 300, 300);
    logo.x = 200;
    logo.y = 100;
    state.layers.push_back(std::move(logo));
    state.layers.push_back(vl::whiteBackground(1200, 800));
    ASSERT_TRUE(vl::resizeImage(state, 600, 400));
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(150, 150));
    EXPECT_EQ(QPointF(state.layers[0].x, state.layers[0].y), QPointF(100, 50));
    EXPECT_EQ(state.layers[1].canvas.size(), QSize(600, 400));
    // The white background's corners must stay opaque white, so resampling may not pull
    // transparency in at the edges.
    EXPECT_EQ(vltest::storedPixel(state.layers[1].canvas, 0, 0), (vltest::Rgba{255, 255, 255, 255}));
    EXPECT_EQ(vltest::storedPixel(state.layers[1].canvas, 599, 399), (vltest::Rgba{255, 255, 255, 255}));
}

// Centre anchors shift by half the change, bottom and right anchors by all of it: -10 / 2 = -5
// exactly, and 7 / 2 = 3.5 becomes 4.
TEST_F(ImageTransformsTest, CanvasSizeMovesEveryLayerByItsAnchorAndCutsToTheDocument)
{
    // 60 x 40 -> 50 x 47: dW = -10, dH = 7 (its half rounds up to 4).
    struct Anchor {
        const char* anchor;
        QPoint offset;
    };
    const Anchor anchors[] = {
        {"tl", {0, 0}},   {"tc", {-5, 0}}, {"tr", {-10, 0}}, {"ml", {0, 4}}, {"mc", {-5, 4}},
        {"mr", {-10, 4}}, {"bl", {0, 7}},  {"bc", {-5, 7}},  {"br", {-10, 7}},
    };
    const QRect doc(0, 0, 50, 47);
    for (const Anchor& a : anchors) {
        SCOPED_TRACE(a.anchor);
        EXPECT_EQ(vl::canvasAnchorOffset(-10, 7, QString::fromLatin1(a.anchor)), a.offset);
        vl::restoreHistory(state, 0);
        state.docW = 60;
        state.docH = 40;
        ASSERT_TRUE(vl::canvasSize(state, 50, 47, QString::fromLatin1(a.anchor)));
        EXPECT_EQ(lastLabel(), QStringLiteral("Canvas Size"));
        EXPECT_EQ(QSize(state.docW, state.docH), QSize(50, 47));
        // The background covered the document, so it covers the new one.
        const Layer& bg = state.layers[2];
        // Under "mc" the old background lands at (-5, 4); it is still expected to fill the whole
        // new 50 x 47 document, the rows uncovered by the old pixels being transparent.
        EXPECT_EQ(QRect(int(bg.x), int(bg.y), bg.width(), bg.height()), doc);
        for (size_t i = 0; i < before.size(); ++i) {
            const Layer& was = before[i];
            const Layer& now = state.layers[i];
            EXPECT_TRUE(doc.contains(QRect(int(now.x), int(now.y), now.width(), now.height())));
            // Every new document pixel the layer covers holds the old pixel
            // that the offset brings there, or transparency.
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x) {
                    // Each new pixel is traced back: its document position minus the anchor offset
                    // gives the old document position, and minus the old layer offset gives the
                    // old layer pixel. Under "mc", the background's new (0, 0) traces back to (5,
                    // -4), which lies outside, so it must be transparent.
                    const int u = int(now.x) + x - a.offset.x() - int(was.x);
                    const int v = int(now.y) + y - a.offset.y() - int(was.y);
                    ASSERT_EQ(at(now.canvas, x, y), at(was.canvas, u, v)) << i << ": " << x << "," << y;
                    if (was.mask) {
                        const bool inside = u >= 0 && v >= 0 && u < was.width() && v < was.height();
                        // Mask pixels are expected only where the old canvas was; elsewhere they
                        // must read 0, so the logo's document-sized mask counts only over its 13 x
                        // 7 canvas.
                        ASSERT_EQ(at(*now.mask, x, y), inside ? at(*was.mask, u, v) : 0u);
                    }
                }
            // Nothing of the old layer that lands in the new document is lost.
            const QRect landed = QRect(int(was.x), int(was.y), was.width(), was.height()).translated(a.offset) & doc;
            EXPECT_TRUE(QRect(int(now.x), int(now.y), now.width(), now.height()).contains(landed));
        }
    }
}

TEST(CanvasSize, GrowingTheCanvasAroundTheCentreMatchesTheDocumentedExamples)
{
    EditorState state;
    vltest::FakePlatform platform;
    state.platform = &platform;
    state.layers.push_back(vl::whiteBackground(1200, 800));
    // Shrinking 1200 to 1000 around the centre takes 100 columns from each side.
    ASSERT_TRUE(vl::canvasSize(state, 1000, 800, QStringLiteral("mc")));
    EXPECT_EQ(state.layers[0].canvas.size(), QSize(1000, 800));
    // A one-pixel change around the centre shifts by 1, half of 1 being rounded up.
    EXPECT_EQ(vl::canvasAnchorOffset(1, 0, QStringLiteral("mc")), QPoint(1, 0));
    // Anchored bottom right, the 100 new columns and rows go on the left and top, so the old
    // pixels start at (100, 100).
    ASSERT_TRUE(vl::canvasSize(state, 1100, 900, QStringLiteral("br")));
    // New area at the top left is transparent, the old pixels sit at (100, 100).
    EXPECT_EQ(vltest::storedPixel(state.layers[0].canvas, 99, 99)[3], 0);
    EXPECT_EQ(vltest::storedPixel(state.layers[0].canvas, 100, 100), (vltest::Rgba{255, 255, 255, 255}));
}

TEST_F(ImageTransformsTest, ScaleMultipliesTheDisplayScaleOfTheSelectedLayers)
{
    struct Case {
        const char* answer;
        double logo, scaled;
        const char* toast;
    };
    // The percentage multiplies each layer's current display scale: 150 at 50 % gives 75, and 150
    // at 1 % gives 1.5, expected as 2. Spaces around the answer are trimmed before it is used.
    const Case cases[] = {
        {"50", 50, 75, "Scaled 2 layer(s) to 50%"},
        {" 200 ", 200, 300, "Scaled 2 layer(s) to 200%"},
        {"1", 1, 2, "Scaled 2 layer(s) to 1%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        vl::restoreHistory(state, 0);
        vl::selectOnlyLayer(state, 0);
        vl::addToLayerSelection(state, 1);
        // The reply is queued before the prompt, which takes it from the fake platform.
        platform.promptReplies.push_back(QString::fromLatin1(c.answer));
        vl::scaleLayerPrompt(state);
        EXPECT_EQ(state.layers[0].fx.scale, c.logo);
        EXPECT_EQ(state.layers[1].fx.scale, c.scaled);
        EXPECT_EQ(platform.toasts.back(), QString::fromUtf8(c.toast));
        EXPECT_EQ(lastLabel(), QStringLiteral("Scale 2 layer(s) %1%").arg(QString::fromLatin1(c.answer).trimmed()));
        // Scaling changes only the display scale, never the layer's pixels.
        EXPECT_EQ(state.layers[0].canvas, before[0].canvas); // pixels untouched
    }
    EXPECT_EQ(platform.prompts.back(),
              QStringLiteral("Scale selected layer(s) — enter percentage:\n(e.g. 50 = half size, 200 = double)"));
}

// Every refusal leaves the document exactly as it was and records nothing.
TEST_F(ImageTransformsTest, RefusalsLeaveTheDocumentAsItWas)
{
    const QString tooLarge = vl::documentSizeRefusal(20000, 100);
    struct Case {
        const char* name;
        std::function<void(EditorState&, vltest::FakePlatform&)> setUp;
        std::function<bool(EditorState&)> run;
        // An empty toast means the command must refuse without showing one.
        QString toast; // empty: refuses silently
    };
    auto lockLayer = [](int i) {
        return [i](EditorState& s, vltest::FakePlatform&) { s.layers[size_t(i)].locked = true; };
    };
    auto nothing = [](EditorState&, vltest::FakePlatform&) {};
    auto none = [](EditorState& s, vltest::FakePlatform&) {
        s.selectedLayerIdxs.clear();
        s.selectionOrder.clear();
    };
    auto answer = [](const char* text) {
        return [text](EditorState&, vltest::FakePlatform& p) { p.promptReplies.push_back(QString::fromUtf8(text)); };
    };
    // scaleLayerPrompt reports nothing, so false is returned to satisfy the shared check; what
    // each case really tests is the unchanged history, size and pixels.
    auto prompt = [](EditorState& s) {
        vl::scaleLayerPrompt(s);
        return false;
    };
    const QString locked = QStringLiteral("Layer is locked");
    const QString range = QStringLiteral("Enter a number between 1 and 5000");
    const Case cases[] = {
        {"image size too wide", nothing, [](EditorState& s) { return vl::resizeImage(s, 20000, 100); }, tooLarge},
        {"image size zero", nothing, [](EditorState& s) { return vl::resizeImage(s, 0, 100); }, {}},
        {"image size layer beyond the limit", [](EditorState& s, vltest::FakePlatform&) {
             // Doubling the document would make this 16000-wide layer 32000 wide, and the refusal
             // names that size.
             s.layers[0].resize(16000, 10);
         }, [](EditorState& s) { return vl::resizeImage(s, 120, 40); }, vl::documentSizeRefusal(32000, 10)},
        {"canvas size too tall", nothing, [](EditorState& s) { return vl::canvasSize(s, 100, 16385, QStringLiteral("mc")); },
         vl::documentSizeRefusal(100, 16385)},
        {"canvas size missing", nothing, [](EditorState& s) { return vl::canvasSize(s, 100, 0, QStringLiteral("mc")); }, {}},
        {"locked: image size", lockLayer(2), [](EditorState& s) { return vl::resizeImage(s, 30, 20); }, locked},
        {"locked: canvas size", lockLayer(2), [](EditorState& s) { return vl::canvasSize(s, 30, 20, QStringLiteral("tl")); }, locked},
        {"locked: rotate document", lockLayer(1), [](EditorState& s) { return vl::rotateCanvas(s, 90); }, locked},
        {"locked: flip document", lockLayer(1), [](EditorState& s) { return vl::flipCanvas(s, QStringLiteral("h")); }, locked},
        {"locked: rotate layers", lockLayer(1), [](EditorState& s) { return vl::rotateLayers(s, 90); }, locked},
        {"locked: flip layers", lockLayer(0), [](EditorState& s) { return vl::flipLayers(s, QStringLiteral("v")); }, locked},
        {"locked: scale layers", lockLayer(0), [](EditorState& s) { return vl::scaleLayers(s, QStringLiteral("50")); }, locked},
        {"no layer selected", none, [](EditorState& s) { return vl::rotateLayers(s, 180); },
         QStringLiteral("Select a layer first")},
        {"rotate by 45", nothing, [](EditorState& s) { return vl::rotateCanvas(s, 45); }, {}},
        {"scale 0.5 (below the range named)", answer("0.5"), prompt, range},
        {"scale 5001", answer("5001"), prompt, range},
        {"scale not a number", answer("half"), prompt, range},
        {"scale cancelled", [](EditorState&, vltest::FakePlatform& p) { p.promptReplies.push_back(std::nullopt); },
         prompt, {}},
        {"scale blank", answer("   "), prompt, {}},
        {"scale past the largest layer", [](EditorState& s, vltest::FakePlatform& p) {
             // 5000 % of a 400 x 10 layer is 20000 x 500, beyond the limit even though the
             // document itself would stay small.
             s.layers[0].resize(400, 10);
             p.promptReplies.push_back(QStringLiteral("5000"));
         }, prompt, vl::documentSizeRefusal(20000, 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from entry 0 with layers 0 and 1 selected and no toasts, so the last
        // toast, if any, belongs to this case.
        vl::restoreHistory(state, 0);
        state.docW = 60;
        state.docH = 40;
        vl::selectOnlyLayer(state, 0);
        vl::addToLayerSelection(state, 1);
        platform.toasts.clear();
        // Set-up runs after the reset, so it can lock a layer, clear the selection or queue a
        // reply.
        c.setUp(state, platform);
        // Taken after set-up, so changes made by set-up are part of what must be left as it was.
        const std::vector<Layer> was = vl::rebuiltLayers(state.layers);
        const size_t steps = state.history.size();
        EXPECT_FALSE(c.run(state));
        // A refusal must add no history entry.
        EXPECT_EQ(state.history.size(), steps);
        EXPECT_EQ(QSize(state.docW, state.docH), QSize(60, 40));
        for (size_t i = 0; i < was.size(); ++i) {
            EXPECT_EQ(state.layers[i].canvas, was[i].canvas);
            EXPECT_EQ(state.layers[i].x, was[i].x);
            EXPECT_EQ(state.layers[i].fx.scale, was[i].fx.scale);
        }
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(platform.toasts.isEmpty()) << platform.toasts.join(u'|').toStdString();
        } else {
            // value() gives an empty string when the list is empty, so a missing toast fails as a
            // mismatch instead of reading out of range.
            EXPECT_EQ(platform.toasts.value(platform.toasts.size() - 1), c.toast);
        }
    }
}

} // namespace
