// The document view: what it paints where, the visible-region rendering, the
// fit, the mask overlay and the overlay levels.
#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/layer_masks.h"
#include "editor/core/layer_ops.h"
#include "editor/ui/app_config.h"
#include "editor/tools/viewport.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/main_window.h"
#include "editor/ui/new_document_dialog.h"

#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

const QColor kSquare(0x16, 0x16, 0x19);
const QColor kGround(0x11, 0x11, 0x14);

// The checkerboard's colour at a view pixel: squares at (0, 0), (10, 10)...
QColor checkerAt(QPoint p)
{
    return (p.x() / 10 + p.y() / 10) % 2 == 0 ? kSquare : kGround;
}

class DocumentViewTest : public ::testing::Test {
protected:
    DocumentViewTest()
    {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    vl::EditorState& state() { return controller.state(); }
    vl::DocumentView* view() { return controller.documentView(); }

    // A new white document of w x h through the dialog.
    void newDocument(int w, int h)
    {
        vl::NewDocumentDialog* d = controller.newDocumentDialog();
        controller.newDoc();
        d->widthField()->setValue(w);
        d->heightField()->setValue(h);
        QTest::mouseClick(d->createButton(), Qt::LeftButton);
    }

    // What the view shows now, one image pixel per logical pixel.
    QImage shot()
    {
        vl::composite(state());
        QImage img = view()->grab().toImage();
        return img.scaled(view()->size()); // undo a device pixel ratio above 1
    }
    QColor at(const QImage& img, QPointF viewPoint) { return img.pixelColor(viewPoint.toPoint()); }
    QColor atDoc(const QImage& img, double x, double y) { return at(img, view()->documentToView().map(QPointF(x, y))); }

    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
};

TEST_F(DocumentViewTest, ShowsTheDocumentOverTheCheckerboard)
{
    newDocument(400, 300);
    state().layers[0].canvas.fill(Qt::red);
    // The hand tool draws nothing over the document (the move tool's bounds
    // and handles would).
    vl::setTool(state(), controller.toolOptions(), QStringLiteral("hand"));
    ASSERT_DOUBLE_EQ(state().zoom, 1.0); // small documents are never enlarged by the fit
    const QImage img = shot();
    EXPECT_EQ(atDoc(img, 200, 150), QColor(Qt::red));
    EXPECT_EQ(atDoc(img, 1, 1), QColor(Qt::red));

    // 10-pixel squares from the widget's corner, whatever the zoom.
    EXPECT_EQ(img.pixelColor(2, 2), kSquare);
    EXPECT_EQ(img.pixelColor(12, 2), kGround);
    EXPECT_EQ(img.pixelColor(12, 12), kSquare);
    EXPECT_EQ(img.pixelColor(2, 12), kGround);

    // The shadow darkens the ground just beside each side of the document
    // and fades out.
    const QRectF doc = view()->documentRectInView();
    const QPointF c = doc.center();
    const struct {
        QPointF near, far;
    } sides[] = {{{doc.left() - 3, c.y()}, {doc.left() - 60, c.y()}},
                 {{doc.right() + 3, c.y()}, {doc.right() + 60, c.y()}},
                 {{c.x(), doc.top() - 3}, {c.x(), doc.top() - 60}},
                 {{c.x(), doc.bottom() + 3}, {c.x(), doc.bottom() + 60}}};
    for (const auto& side : sides) {
        const QPoint near = side.near.toPoint(), far = side.far.toPoint();
        ASSERT_TRUE(img.rect().contains(far));
        EXPECT_LT(img.pixelColor(near).red(), checkerAt(near).red()) << near.x() << ',' << near.y();
        EXPECT_EQ(img.pixelColor(far), checkerAt(far)) << far.x() << ',' << far.y();
    }

    // Transparent documents show the checkerboard through.
    state().layers[0].canvas.fill(Qt::transparent);
    const QImage clear = shot();
    const QPoint centre = view()->documentToView().map(QPointF(200, 150)).toPoint();
    EXPECT_EQ(clear.pixelColor(centre), checkerAt(centre));
}

TEST_F(DocumentViewTest, ZoomAndPanPlaceTheDocument)
{
    newDocument(100, 100);
    QImage& px = state().layers[0].canvas;
    px.fill(Qt::blue);
    QPainter(&px).fillRect(0, 0, 50, 100, Qt::red);
    state().zoom = 4;
    state().panX = 30;
    state().panY = -20;
    const QImage img = shot();

    // Centred and moved by the pan, on whole pixels.
    const QPointF origin(std::round((view()->width() - 400) / 2.0 + 30), std::round((view()->height() - 400) / 2.0 - 20));
    EXPECT_EQ(view()->documentOrigin(), origin);
    EXPECT_EQ(at(img, origin + QPointF(4 * 25, 4 * 50)), QColor(Qt::red));
    EXPECT_EQ(at(img, origin + QPointF(4 * 75, 4 * 50)), QColor(Qt::blue));
    // Both sides of the seam at x = 50 keep their colour at 400 % beyond the
    // smoothing's reach.
    EXPECT_EQ(at(img, origin + QPointF(4 * 50 - 6, 200)), QColor(Qt::red));
    EXPECT_EQ(at(img, origin + QPointF(4 * 50 + 6, 200)), QColor(Qt::blue));
    EXPECT_EQ(view()->viewToDocument(origin + QPointF(40, 80)), QPointF(10, 20));
}

TEST_F(DocumentViewTest, AtOneHundredPercentEachDocumentPixelIsOneScreenPixel)
{
    // Odd sizes and a part-pixel pan would centre the document between
    // screen pixels; it lands on whole ones, so nothing is blended.
    newDocument(101, 51);
    QImage& px = state().layers[0].canvas;
    for (int y = 0; y < px.height(); ++y)
        for (int x = 0; x < px.width(); ++x)
            px.setPixel(x, y, (x + y) % 2 ? 0xff000000u : 0xffffffffu);
    state().zoom = 1;
    state().panX = 0.3;
    state().panY = -0.4;
    vl::updateTransform(state());
    const QImage img = shot();
    const QPointF origin = view()->documentOrigin();
    ASSERT_EQ(origin, QPointF(std::round(origin.x()), std::round(origin.y())));
    // Inside the move tool's frame and handles.
    for (int y = 11; y < 38; y += 5)
        for (int x = 12; x < 90; x += 7) {
            const QColor c = at(img, origin + QPointF(x, y));
            EXPECT_EQ(c, (x + y) % 2 ? QColor(Qt::black) : QColor(Qt::white)) << x << ',' << y;
            EXPECT_EQ(view()->viewToDocument(origin + QPointF(x + 0.5, y + 0.5)), QPointF(x + 0.5, y + 0.5));
        }
}

TEST_F(DocumentViewTest, AnEmptyNewLayerKeepsTheFrameAndAStrokeOnItShows)
{
    newDocument(120, 80);
    state().layers[0].canvas.fill(Qt::blue);
    vl::composite(state());
    view()->repaint();
    const int reused = view()->reusedFrameCount();
    vl::addLayer(state());
    view()->repaint();
    EXPECT_EQ(view()->reusedFrameCount(), reused + 1); // nothing was drawn again
    // Painted, it shows.
    state().layers[0].canvas.fill(Qt::red);
    vl::composite(state());
    const QImage img = shot();
    EXPECT_EQ(at(img, view()->documentToView().map(QPointF(60, 40))), QColor(Qt::red));
}

TEST_F(DocumentViewTest, RendersOnlyTheVisiblePart)
{
    newDocument(64, 64);
    // A huge document at 400 % with a small layer: the render follows the view.
    state().docW = 8000;
    state().docH = 8000;
    state().layers[0].x = 3968;
    state().layers[0].y = 3968;
    state().layers[0].canvas.fill(Qt::green);
    state().zoom = 4;
    state().panX = state().panY = 0;
    const QImage img = shot();
    const qreal dpr = view()->devicePixelRatioF();
    const QSize limit = (QSizeF(view()->size()) * dpr).toSize();
    EXPECT_LE(view()->lastRenderSize().width(), limit.width());
    EXPECT_LE(view()->lastRenderSize().height(), limit.height());
    EXPECT_FALSE(view()->lastRenderSize().isEmpty());
    EXPECT_EQ(atDoc(img, 4000, 4000), QColor(Qt::green));

    // Pan the document so it covers only the right half: the render halves too.
    state().zoom = 1;
    state().panX = (view()->width() + 8000) / 2.0 - view()->width() / 2.0;
    shot();
    EXPECT_LE(view()->lastRenderSize().width(), int(std::ceil(view()->width() / 2.0 * dpr)) + 1);
}

TEST_F(DocumentViewTest, FitShowsTheWholeDocumentNeverAbove100)
{
    newDocument(6000, 1000);
    const QRectF doc = view()->documentRectInView();
    EXPECT_LT(state().zoom, 1.0);
    EXPECT_TRUE(QRectF(view()->rect()).contains(doc));
    EXPECT_NEAR(doc.width(), view()->width() - vl::kFitMargin, 1.0);
    EXPECT_DOUBLE_EQ(state().panX, 0.0);

    newDocument(50, 40);
    EXPECT_DOUBLE_EQ(state().zoom, 1.0);
}

TEST_F(DocumentViewTest, MaskOverlayTintsHiddenAreasWhileEditingTheMask)
{
    newDocument(200, 100);
    vl::addLayerMask(state());
    ASSERT_TRUE(state().layers[0].mask.has_value());
    QPainter(&*state().layers[0].mask).fillRect(0, 0, 100, 100, Qt::black);

    state().editingMask = false;
    const QImage plain = shot();
    const QPoint hiddenAt = view()->documentToView().map(QPointF(50, 50)).toPoint();
    const QColor hidden = plain.pixelColor(hiddenAt);
    EXPECT_EQ(hidden, checkerAt(hiddenAt));
    EXPECT_EQ(atDoc(plain, 150, 50), QColor(Qt::white));

    state().editingMask = true;
    const QImage tinted = shot();
    const QColor red = atDoc(tinted, 50, 50);
    EXPECT_GT(red.red(), 90);
    EXPECT_LT(red.green(), 30);
    EXPECT_EQ(atDoc(tinted, 150, 50), QColor(Qt::white));

    // Not while a stroke is in progress.
    state().interacting = true;
    EXPECT_EQ(atDoc(shot(), 50, 50), hidden);
    state().interacting = false;
}

TEST_F(DocumentViewTest, OverlayLevelsPaintInDocumentCoordinatesBottomToTop)
{
    newDocument(100, 100);
    const int top = view()->addOverlayPainter(vl::OverlayLevel::Transform,
                                              [](QPainter& p) { p.fillRect(QRectF(40, 40, 20, 20), Qt::blue); });
    view()->addOverlayPainter(vl::OverlayLevel::Overlay,
                              [](QPainter& p) { p.fillRect(QRectF(10, 10, 50, 50), Qt::green); });
    QImage img = shot();
    EXPECT_EQ(atDoc(img, 20, 20), QColor(Qt::green));
    EXPECT_EQ(atDoc(img, 50, 50), QColor(Qt::blue));
    EXPECT_EQ(atDoc(img, 80, 80), QColor(Qt::white));

    view()->removeOverlayPainter(top);
    EXPECT_EQ(atDoc(shot(), 50, 50), QColor(Qt::green));
}

} // namespace

namespace {

// A region request after an in-place change redraws only the rows it
// reaches, and the view shows exactly what a whole redraw shows, at 100 %
// and at a fractional zoom with a sub-pixel pan. A change of framing or of
// anything but pixels redraws the whole view.
TEST_F(DocumentViewTest, RegionRedrawShowsWhatAWholeRedrawShows)
{
    newDocument(300, 200);
    {
        QPainter p(&state().layers[0].canvas);
        QLinearGradient g(0, 0, 300, 200);
        g.setColorAt(0, QColor(30, 60, 200));
        g.setColorAt(1, QColor(240, 220, 40));
        p.fillRect(0, 0, 300, 200, g);
    }
    vl::Layer top(QStringLiteral("top"), 300, 200);
    top.canvas.fill(Qt::transparent);
    QPainter(&top.canvas).fillRect(40, 30, 200, 120, QColor(200, 40, 90, 180));
    top.blendMode = QStringLiteral("overlay");
    top.opacity = 0.8;
    state().layers.insert(state().layers.begin(), std::move(top));

    for (double zoom : {1.0, 0.73}) {
        SCOPED_TRACE(zoom);
        state().zoom = zoom;
        state().panX = zoom == 1.0 ? 0 : 3.3;
        state().panY = zoom == 1.0 ? 0 : -2.6;
        shot(); // a whole frame with this framing
        const int regions = view()->regionFrameCount();

        QPainter(&state().layers[0].canvas).fillRect(100, 60, 30, 25, QColor(20, 200, 60, 220));
        vl::composite(state(), QRectF(100, 60, 30, 25));
        const QImage partial = view()->grab().toImage();
        EXPECT_EQ(view()->regionFrameCount(), regions + 1);
        const QImage full = shot();
        EXPECT_EQ(view()->regionFrameCount(), regions + 1);
        EXPECT_EQ(partial, full);

        // The layer's opacity is no pixel write: the whole view again.
        state().layers[0].opacity = 0.5;
        vl::composite(state(), QRectF(0, 0, 4, 4));
        const QImage faded = view()->grab().toImage();
        EXPECT_EQ(view()->regionFrameCount(), regions + 1);
        EXPECT_EQ(faded, shot());
        state().layers[0].opacity = 0.8;
    }
}

TEST_F(DocumentViewTest, RedrawListenersRunOnceAfterThePaintedFrame)
{
    newDocument(40, 30);
    int runs = 0;
    const int id = vl::addRedrawListener(state(), [&] { ++runs; });
    for (int i = 0; i < 4; ++i)
        vl::composite(state());
    EXPECT_EQ(runs, 0);
    view()->grab();
    EXPECT_EQ(runs, 1);
    view()->grab();
    EXPECT_EQ(runs, 1) << "no new request, no new run";
    vl::removeRedrawListener(state(), id);
}

} // namespace
