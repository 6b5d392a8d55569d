// Every shape of selection against every operation that honours it: the
// result is compared pixel by pixel with the outline the operation should
// leave, computed here from the geometry (signed distance of each pixel
// centre to the expected outline), away from a margin around the edge.
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/selection/selection_ops.h"
#include "editor/tools/brush_engine.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QPolygonF>
#include <cmath>

namespace {

using vl::Selection;

// The document is 120 × 90; every check below scans exactly these pixels.
constexpr int kDocW = 120;
constexpr int kDocH = 90;

// Signed distance of (px, py) to the outline of `s` (positive inside),
// ignoring feather and inversion.
double signedDistance(const Selection& s, double px, double py)
{
    // For an ellipse the distance is first order: −f / |∇f| with f = x²/a² + y²/b² − 1. On a
    // circle of radius 32, a point at radius 31 gives (1024 − 961) / 62 ≈ 1.02, close to the true
    // 1.
    if (s.type == QLatin1String("ellipse")) {
        const double a = s.w / 2, b = s.h / 2;
        const double x = px - (s.x + a), y = py - (s.y + b);
        const double f = x * x / (a * a) + y * y / (b * b) - 1;
        const double gx = 2 * x / (a * a), gy = 2 * y / (b * b);
        // At the exact centre the gradient is zero; the 1e-9 floor turns f = −1 into a huge
        // positive distance, so the centre counts as deep inside.
        return -f / std::max(1e-9, std::hypot(gx, gy));
    }
    // Any type other than ellipse and lasso is treated as a rectangle from x, y, w and h.
    QPolygonF poly;
    if (s.type == QLatin1String("lasso"))
        for (const QPointF& p : s.path)
            poly << p;
    else
        poly << QPointF(s.x, s.y) << QPointF(s.x + s.w, s.y) << QPointF(s.x + s.w, s.y + s.h)
             << QPointF(s.x, s.y + s.h);
    // The unsigned distance is the smallest distance to any edge segment; t clamps the projection
    // of the point onto the segment to its ends.
    double best = 1e9;
    for (qsizetype i = 0; i < poly.size(); ++i) {
        const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
        const QPointF ab = b - a, ap = QPointF(px, py) - a;
        const double t = std::clamp(QPointF::dotProduct(ap, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
        best = std::min(best, std::hypot(px - (a.x() + t * ab.x()), py - (a.y() + t * ab.y())));
    }
    // Odd-even containment gives the sign, so points inside the polygon are positive.
    return poly.containsPoint(QPointF(px, py), Qt::OddEvenFill) ? best : -best;
}

// Leaves the type at its default, which signedDistance reads as a rectangle.
Selection rect(double x, double y, double w, double h)
{
    Selection s;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    return s;
}

Selection ellipse(double x, double y, double w, double h)
{
    Selection s = rect(x, y, w, h);
    s.type = QStringLiteral("ellipse");
    return s;
}

// An L-shaped path whose bounding box, 20..90 by 15..70, is stored in x, y, w and h.
Selection lasso()
{
    Selection s;
    s.type = QStringLiteral("lasso");
    s.path = {{20, 15}, {90, 15}, {90, 35}, {50, 35}, {50, 70}, {20, 70}};
    s.x = 20;
    s.y = 15;
    s.w = 70;
    s.h = 55;
    return s;
}

struct ShapeCase {
    const char* name;
    Selection selection;
};

// Feathered and inverted cases are built on their own shapes, so each property is tested once
// beside plain shapes.
std::vector<ShapeCase> shapes()
{
    Selection feathered = rect(30, 20, 50, 40);
    feathered.feather = 4;
    Selection inverted = ellipse(30, 20, 56, 44);
    inverted.inverted = true;
    return {{"rect", rect(20, 15, 60, 40)},
            {"ellipse", ellipse(25, 15, 64, 50)},
            {"lasso", lasso()},
            {"feathered", feathered},
            {"inverted", inverted}};
}

enum class Op { BrushStroke, Delete, Grow, Shrink, Feather, Inverse };

// What the operation should leave as the selection; the shape's outline
// (for a lasso: its path) is what the expectation reads.
Selection expectedAfter(Selection s, Op op)
{
    // Grow widens by 5 on each side: rect(20, 15, 60, 40) becomes (15, 10, 70, 50); shrink does
    // the opposite. The lasso's path is left as it is.
    switch (op) {
    case Op::Grow:
        s.x -= 5, s.y -= 5, s.w += 10, s.h += 10;
        break;
    case Op::Shrink:
        s.x += 5, s.y += 5, s.w -= 10, s.h -= 10;
        break;
    case Op::Feather:
        s.feather = 5;
        break;
    case Op::Inverse:
        s.inverted = !s.inverted;
        break;
    default:
        break;
    }
    return s;
}

const char* opName(Op op)
{
    // Indexed by the enum's value, so this list must stay in the order of Op.
    static const char* names[] = {"brush", "delete", "grow", "shrink", "feather", "inverse"};
    return names[int(op)];
}

class SelectionClip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform is a fixture member, so the state's pointer stays valid for the whole test.
        state.platform = &platform;
        state.docW = kDocW;
        state.docH = kDocH;
        state.fgColor = QStringLiteral("#00ff00");
    }

    // One layer, offset so document and layer coordinates differ.
    void addLayer(vltest::Rgba fill, double x, double y)
    {
        // 20 pixels larger than the document and offset by −10 in the main test, so every document
        // pixel has a layer pixel and layer coordinates differ from document ones.
        vl::Layer layer(QStringLiteral("L"), kDocW + 20, kDocH + 20);
        layer.canvas = vltest::solid(kDocW + 20, kDocH + 20, fill);
        layer.x = x;
        layer.y = y;
        state.layers.push_back(std::move(layer));
        state.activeLayerIdx = 0;
        // Records a base step, so a later "Delete Selection" entry, or its absence, can be
        // checked.
        vl::pushHistory(state, QStringLiteral("Open"));
    }

    vl::EditorState state;
    vltest::FakePlatform platform;
};

TEST_F(SelectionClip, EveryShapeUnderEveryOperationMatchesTheExpectedOutlinePixelByPixel)
{
    for (const ShapeCase& shape : shapes()) {
        for (Op op : {Op::BrushStroke, Op::Delete, Op::Grow, Op::Shrink, Op::Feather, Op::Inverse}) {
            SCOPED_TRACE(std::string(shape.name) + " x " + opName(op));
            // Each combination starts from a fresh state; SetUp is called again to reattach the
            // platform and document size that the reset cleared.
            state = vl::EditorState();
            SetUp();
            const bool painting = op == Op::BrushStroke;
            // Painting goes on a transparent layer; deleting clears an opaque one.
            addLayer(painting ? vltest::Rgba{0, 0, 0, 0} : vltest::Rgba{200, 40, 40, 255}, -10, -10);
            vl::setSelection(state, shape.selection);
            switch (op) {
            case Op::Grow: vl::growSelection(state); break;
            case Op::Shrink: vl::shrinkSelection(state); break;
            case Op::Feather: vl::doFeather(state, QString()); break;
            case Op::Inverse: vl::invertSelection(state); break;
            default: break;
            }
            // The expectation is built from the original shape, independent of what the operation
            // stored.
            const Selection expected = expectedAfter(shape.selection, op);
            ASSERT_TRUE(state.selection);
            EXPECT_EQ(state.selection->feather, expected.feather);
            EXPECT_EQ(state.selection->inverted, expected.inverted);

            if (painting) {
                // A stroke across the full width at y = 45 with these large settings must cover
                // every pixel the selection allows, so what stays unpainted inside reveals the
                // clip.
                const vl::BrushSettings big{400, 1.0, 1.0};
                vl::strokeStart(state, vl::PaintTool::Brush, {0, 45}, big);
                vl::strokeSegment(state, {0, 45}, {120, 45}, big);
                vl::strokeEnd(state);
            } else {
                vl::deleteSelectedPixels(state);
            }
            const vl::Layer& layer = *state.activeLayer();
            // Pixels this close to the outline are not judged: 1.5 plus 1.5 per unit of feather,
            // 7.5 for a feather of 4 and 9 for 5.
            const double margin = 1.5 + 1.5 * expected.feather;
            int inside = 0, outside = 0, partial = 0;
            for (int y = 0; y < kDocH; ++y) {
                for (int x = 0; x < kDocW; ++x) {
                    double d = signedDistance(expected, x + 0.5, y + 0.5);
                    // Inversion flips the sign so that positive always means selected.
                    if (expected.inverted)
                        d = -d;
                    // Document to layer coordinates: with the layer at −10, document pixel 0 is
                    // layer pixel 10.
                    const int alpha = vltest::storedPixel(layer.canvas, int(x - layer.x), int(y - layer.y))[3];
                    // Measures what the operation did: alpha painted when brushing, alpha removed
                    // when deleting.
                    const int effect = painting ? alpha : 255 - alpha;
                    if (d > margin) {
                        ++inside;
                        // A feathered mask may fall a little short of full inside the margin,
                        // hence 250.
                        ASSERT_GE(effect, expected.feather ? 250 : 255) << "inside at " << x << "," << y;
                    } else if (d < -margin) {
                        ++outside;
                        ASSERT_LE(effect, expected.feather ? 5 : 0) << "outside at " << x << "," << y;
                    } else if (expected.feather && std::abs(d) <= 0.5) {
                        // On the outline a feathered edge is half way.
                        ++partial;
                        EXPECT_GT(effect, 40) << x << "," << y;
                        EXPECT_LT(effect, 215) << x << "," << y;
                    }
                }
            }
            // Both regions must hold many pixels, so the comparison cannot pass with nothing
            // checked.
            EXPECT_GT(inside, 200);
            EXPECT_GT(outside, 200);
            if (expected.feather)
                EXPECT_GT(partial, 10);
        }
    }
}

// With no selection, delete must neither change pixels nor add a history step.
TEST_F(SelectionClip, DeleteRecordsItsStepAndWithoutASelectionDoesNothing)
{
    addLayer({10, 20, 30, 255}, 0, 0);
    const QImage before = state.layers[0].canvas;
    vl::deleteSelectedPixels(state);
    EXPECT_EQ(vltest::maxDiff(state.layers[0].canvas, before), 0);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Open"));

    // The layer sits at 0, 0, so document and layer pixels coincide: (5, 5) is inside the 10 × 10
    // rectangle and (15, 5) outside.
    vl::setSelection(state, rect(0, 0, 10, 10));
    vl::deleteSelectedPixels(state);
    EXPECT_EQ(state.history.back().label, QStringLiteral("Delete Selection"));
    EXPECT_EQ(vltest::storedPixel(state.layers[0].canvas, 5, 5)[3], 0);
    EXPECT_EQ(vltest::storedPixel(state.layers[0].canvas, 15, 5)[3], 255);
}

TEST_F(SelectionClip, DeleteOnTheMaskHidesTheSelectedPart)
{
    addLayer({10, 20, 30, 255}, 0, 0);
    QImage mask(kDocW, kDocH, QImage::Format_ARGB32_Premultiplied);
    mask.fill(0xffffffffu);
    state.layers[0].mask = mask;
    // With the mask being edited, delete paints black into the mask and leaves the canvas opaque.
    state.editingMask = true;
    vl::setSelection(state, rect(0, 0, 10, 10));
    vl::deleteSelectedPixels(state);
    EXPECT_EQ(vltest::pixel(*state.layers[0].mask, 5, 5), (vltest::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(vltest::pixel(*state.layers[0].mask, 15, 5), (vltest::Rgba{255, 255, 255, 255}));
    EXPECT_EQ(vltest::storedPixel(state.layers[0].canvas, 5, 5)[3], 255);
}

TEST_F(SelectionClip, KeepWithinSelectionBlendsAFilterResultByCoverage)
{
    addLayer({0, 0, 0, 255}, 4, 0);
    vl::Layer& layer = state.layers[0];
    const QImage before = layer.canvas;
    layer.canvas.fill(0xffffffffu); // the "filter": everything white
    // Without a selection everything may change.
    vl::keepWithinSelection(state, layer, before);
    EXPECT_EQ(vltest::pixel(layer.canvas, 50, 50), (vltest::Rgba{255, 255, 255, 255}));

    layer.canvas = before;
    layer.canvas.fill(0xffffffffu);
    vl::setSelection(state, rect(10, 10, 20, 20));
    vl::keepWithinSelection(state, layer, before);
    // Layer pixel (6, 6) is document pixel (10, 6): outside; (10, 12) is (14, 12): inside.
    EXPECT_EQ(vltest::pixel(layer.canvas, 6, 6), (vltest::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(vltest::pixel(layer.canvas, 10, 12), (vltest::Rgba{255, 255, 255, 255}));
    // Layer pixel (6, 12) is document (10, 12), whose centre at 10.5 lies just inside the
    // selection's left edge; (5, 12) is document (9, 12), just outside.
    EXPECT_EQ(vltest::pixel(layer.canvas, 6, 12), (vltest::Rgba{255, 255, 255, 255}));
    EXPECT_EQ(vltest::pixel(layer.canvas, 5, 12), (vltest::Rgba{0, 0, 0, 255}));
}

} // namespace
