// The filter library on a document: which pixels a filter reaches, the
// history it records, the dialog session's preview, Apply and Cancel, and
// applyFilter through the command registry.
#include "editor/core/command_registry.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer.h"
#include "editor/imaging/filters.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QCoreApplication>

namespace vl {
namespace {

// A surface of w x h with a pattern in every channel, some pixels partly
// transparent.
QImage patterned(int w, int h)
{
    // The pattern is fixed by x and y alone, so two Docs built with the same sizes start with
    // equal pixels, and tests rely on that when they compare a filtered Doc with a fresh one.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels where (x + y) % 5 == 0 are half transparent, for example (0,0), (1,4) and
            // (2,3); all the others are opaque.
            const uint8_t a = uint8_t((x + y) % 5 == 0 ? 128 : 255);
            // Each channel is cut to 8 bits, so x * 7 + y wraps past 255, and the colour goes
            // through premultiplyPixel because the surface is stored premultiplied.
            img.setPixel(x, y, premultiplyPixel(uint8_t(x * 7 + y), uint8_t(y * 5 + 30), uint8_t((x * y) % 256), a));
        }
    return img;
}

// Builds a one-layer document with a fake platform. The document size and the layer size are
// separate, so a test can make the surface smaller or larger than the document.
struct Doc {
    EditorState state;
    vltest::FakePlatform platform;
    explicit Doc(int docW = 60, int docH = 40, int layerW = 60, int layerH = 40)
    {
        // Toasts shown by the code under test land in this Doc's own platform, which is where the
        // tests read them.
        state.platform = &platform;
        state.docW = docW;
        state.docH = docH;
        Layer layer(QStringLiteral("Background"), layerW, layerH);
        layer.canvas = patterned(layerW, layerH);
        state.layers.push_back(std::move(layer));
        state.activeLayerIdx = 0;
        // Every Doc starts with the single "Open" step, so the tests count one step as untouched
        // and two as one recorded filter.
        pushHistory(state, QStringLiteral("Open"));
    }
    // Returns a reference, so assigning to it replaces the layer's pixels.
    QImage& canvas() { return state.layers[0].canvas; }
    int steps() const { return int(state.history.size()); }
    QString lastLabel() const { return state.history.back().label; }
};

// The type defaults to "rect"; the ellipse row passes "ellipse" to show that the region is still
// the selection's bounding box.
Selection rect(double x, double y, double w, double h, const char* type = "rect")
{
    Selection s;
    s.type = QString::fromLatin1(type);
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    return s;
}

// The pixels of `a` and `b` differ only inside `area`, and somewhere there.
void expectChangedOnlyWithin(const QImage& before, const QImage& after, const QRect& area)
{
    ASSERT_EQ(before.size(), after.size());
    bool changedInside = false;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const bool same = before.pixel(x, y) == after.pixel(x, y);
            // A change outside the area fails at once and names the pixel, while changes inside
            // are only gathered.
            if (area.contains(x, y))
                changedInside = changedInside || !same;
            else
                ASSERT_TRUE(same) << "pixel " << x << "," << y << " outside " << area.x() << "," << area.y() << " "
                                  << area.width() << "x" << area.height();
        }
    // Requiring some change inside catches a filter that ran but left the region as it was.
    EXPECT_TRUE(changedInside);
}

TEST(FilterRegion, WhichPixelsEachRuleReaches)
{
    struct Row {
        const char* name;
        int layerW, layerH;
        double layerX, layerY;
        std::optional<Selection> selection;
        QString id;
        QRect expected; // in layer surface pixels
    };
    // Fractions truncate: the selection (3.9, 2.7, 10.8, 6.99) becomes QRect(3, 2, 10, 6). The
    // document is 60x40 in every row, so a 90x70 layer with no selection is filtered only over
    // 60x40, unless the filter works on the whole layer.
    const std::vector<Row> rows = {
        {"selection box in surface pixels, offset ignored", 60, 40, 100, 50, rect(10, 5, 20, 12), "invert", QRect(10, 5, 20, 12)},
        {"ellipse filters its whole box", 60, 40, 0, 0, rect(4, 4, 30, 20, "ellipse"), "grayscale", QRect(4, 4, 30, 20)},
        {"fractions truncate toward zero", 60, 40, 0, 0, rect(3.9, 2.7, 10.8, 6.99), "invert", QRect(3, 2, 10, 6)},
        {"no selection: the document's rectangle", 90, 70, 0, 0, std::nullopt, "invert", QRect(0, 0, 60, 40)},
        {"whole-layer filters ignore the selection", 90, 70, 0, 0, rect(4, 4, 5, 5), "photoFilter", QRect(0, 0, 90, 70)},
        {"dialog filters share the region", 60, 40, 0, 0, rect(8, 8, 16, 16), "blur", QRect(8, 8, 16, 16)},
        {"inverted selection: the document", 60, 40, 0, 0, [] { Selection s = rect(8, 8, 5, 5); s.inverted = true; return s; }(), "invert", QRect(0, 0, 60, 40)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Doc doc(60, 40, r.layerW, r.layerH);
        doc.state.layers[0].x = r.layerX;
        doc.state.layers[0].y = r.layerY;
        doc.state.selection = r.selection;
        const FilterInfo* info = findFilter(r.id);
        ASSERT_TRUE(info);
        // The region the filter reports must match the pixels that applying it really changes,
        // checked just below.
        EXPECT_EQ(filterRegion(doc.state, *info), std::optional<QRect>(r.expected));
        // copy() keeps the pixels from before the filter in their own buffer while the layer
        // changes.
        const QImage before = doc.canvas().copy();
        ASSERT_TRUE(applyFilter(doc.state, r.id));
        expectChangedOnlyWithin(before, doc.canvas(), r.expected);
    }
}

TEST(FilterRegion, SmallSurfaceFadesAtTheDocumentEdgeAndEmptyRegionsDoNothing)
{
    // The surface ends before the document does: the blur sees transparent
    // black beyond it, so its right and bottom edges lose alpha.
    Doc doc(60, 40, 30, 20);
    // A fully opaque fill means any alpha below 255 afterwards can only come from the blur
    // reaching past the surface.
    QImage opaque(30, 20, QImage::Format_ARGB32_Premultiplied);
    opaque.fill(qRgba(200, 100, 50, 255));
    doc.canvas() = opaque;
    ASSERT_TRUE(applyFilter(doc.state, QStringLiteral("blur"), defaultValues(*findFilter("blur"))));
    // The top-left corner keeps full alpha, while column 29 and row 19, the last ones of the
    // surface, lose some.
    EXPECT_EQ(qAlpha(doc.canvas().pixel(0, 0)), 255);
    EXPECT_LT(qAlpha(doc.canvas().pixel(29, 10)), 255);
    EXPECT_LT(qAlpha(doc.canvas().pixel(10, 19)), 255);

    // Each selection is empty: zero width, a height of 0.6 that truncates to 0, and a negative
    // width.
    for (const Selection& s : {rect(5, 5, 0, 10), rect(5, 5, 10, 0.6), rect(5, 5, -4, 10)}) {
        Doc empty;
        empty.state.selection = s;
        const QImage before = empty.canvas();
        const int steps = empty.steps();
        EXPECT_FALSE(applyFilter(empty.state, QStringLiteral("invert")));
        // Opening a dialog session is refused in the same cases where the direct run fails.
        EXPECT_FALSE(FilterSession::open(empty.state, QStringLiteral("blur")));
        EXPECT_EQ(empty.canvas(), before);
        EXPECT_EQ(empty.steps(), steps);
    }
}

TEST(FilterHistory, LabelsToastsAndUnknownIds)
{
    struct Row {
        QString id;
        QString label;
        QString toast;
    };
    for (const Row& r : std::vector<Row>{{"invert", "Invert", ""},
                                         {"edge", "Edge", ""},
                                         {"pixelate", "Pixelate", ""},
                                         {"HDRTone", "HDR Toning", "HDR toning applied"},
                                         {"photoFilterCool", "Photo Filter (Cooling)", "Cooling filter applied"},
                                         {"chromaticAberration", "Fix Chromatic Aberration", "Chromatic aberration fixed"},
                                         {"motionblur", "Motion Blur", ""}}) {
        SCOPED_TRACE(r.id.toStdString());
        Doc doc;
        const int steps = doc.steps();
        ASSERT_TRUE(applyFilter(doc.state, r.id));
        EXPECT_EQ(doc.steps(), steps + 1);
        EXPECT_EQ(doc.lastLabel(), r.label);
        // A fresh Doc has shown no toasts, so an empty expected toast means no toast at all.
        EXPECT_EQ(doc.platform.toasts.isEmpty() ? QString() : doc.platform.toasts.last(), r.toast);
    }

    // An id that is no filter changes nothing and records nothing.
    Doc doc;
    const QImage before = doc.canvas();
    // Ids are case-sensitive: "invert" succeeds above, but "Invert" finds no filter.
    EXPECT_FALSE(applyFilter(doc.state, QStringLiteral("Invert")));
    EXPECT_FALSE(applyFilter(doc.state, QStringLiteral("")));
    EXPECT_EQ(doc.steps(), 1);
    EXPECT_EQ(doc.canvas(), before);
}

// --- the dialog session -------------------------------------------------------------------

class FilterSessionTest : public testing::TestWithParam<bool> {
protected:
    // The parameter runs each session test twice, once with previews computed inline and once with
    // queued results.
    void SetUp() override { LivePreview::setSynchronous(GetParam()); }
    // Turns synchronous mode off again so the choice does not carry into the next test.
    void TearDown() override { LivePreview::setSynchronous(false); }
    // Lets queued results arrive as the event loop would deliver them.
    static void settle(FilterSession& s)
    {
        QElapsedTimer clock;
        clock.start();
        // Pumps events in 5 ms slices while a preview is pending and stops after 10 seconds, then
        // waits for the preview to settle.
        while (s.preview().pending() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        s.preview().waitSettled();
    }
};

TEST_P(FilterSessionTest, CancelLeavesIdenticalBytesAndRecordsNothing)
{
    // Runs for every id that filterIds(true) returns.
    for (const QString& id : filterIds(true)) {
        SCOPED_TRACE(id.toStdString());
        Doc doc;
        doc.state.selection = rect(5, 3, 40, 30);
        const QImage before = doc.canvas().copy();
        auto session = FilterSession::open(doc.state, id);
        ASSERT_TRUE(session);
        EXPECT_EQ(session->region(), QRect(5, 3, 40, 30));
        EXPECT_EQ(doc.canvas(), before); // opening runs nothing
        // Moves numeric controls to their maximum and choices to their last value, so the previews
        // have changed the layer before cancel is called.
        for (const FilterControl& c : session->info().controls)
            if (c.kind != FilterControl::Kind::Choice)
                session->setNumber(c.id, c.max);
            else
                session->setChoice(c.choiceValues.last());
        settle(*session);
        session->cancel();
        // Cancel must put back the exact bytes even after previews have drawn onto the layer.
        EXPECT_EQ(doc.canvas(), before);
        EXPECT_EQ(doc.steps(), 1);
    }
}

TEST_P(FilterSessionTest, PreviewEqualsTheDirectRunAndNeverAccumulates)
{
    struct Row {
        QString id;
        std::map<QString, int> numbers;
    };
    for (const Row& r : std::vector<Row>{{"blur", {{"f-blur-r", 9}}},
                                         {"sharpen", {{"f-sharp", 80}}},
                                         {"motionblur", {{"f-mb-dist", 12}, {"f-mb-angle", 30}}},
                                         {"noise", {{"f-noise", 60}, {"f-noise-mono", 1}}},
                                         {"vignette", {{"f-vig-amt", 90}, {"f-vig-size", 30}}}}) {
        SCOPED_TRACE(r.id.toStdString());
        Doc doc;
        Doc direct;
        doc.state.selection = direct.state.selection = rect(2, 2, 50, 33);
        auto session = FilterSession::open(doc.state, r.id);
        ASSERT_TRUE(session);
        // Back and forth over the values: each run starts from the saved pixels.
        for (int pass = 0; pass < 3; ++pass)
            for (const auto& [control, value] : r.numbers) {
                // Each control jumps away and back again. For blur's 9 the values set are 9, 9, 4,
                // 9, 3, 9, so the final result matches a single run only if every preview starts
                // from the saved pixels.
                session->setNumber(control, value / (pass + 1));
                session->setNumber(control, value);
            }
        settle(*session);
        // The session's values are read before apply so the direct document can run the filter
        // with exactly the same settings.
        FilterValues values = session->values();
        session->apply();
        // Apply records one step, labelled with the filter's title.
        EXPECT_EQ(doc.steps(), 2);
        EXPECT_EQ(doc.lastLabel(), findFilter(r.id)->title);
        ASSERT_TRUE(applyFilter(direct.state, r.id, values));
        EXPECT_EQ(doc.canvas(), direct.canvas());
        EXPECT_GE(session->preview().shownCount(), 1);
    }
}

TEST_P(FilterSessionTest, ApplyWithNothingChangedRecordsNoStep)
{
    Doc doc;
    auto untouched = FilterSession::open(doc.state, QStringLiteral("huesat"));
    ASSERT_TRUE(untouched);
    // Applying with the values as the dialog opened records no step.
    untouched->apply();
    EXPECT_EQ(doc.steps(), 1);

    // Controls moved and back to values that leave the pixels as they were.
    auto back = FilterSession::open(doc.state, QStringLiteral("brightness"));
    back->setNumber(QStringLiteral("f-bri"), 30);
    // Brightness is moved to 30 and back to 0, so apply still finds nothing to record.
    back->setNumber(QStringLiteral("f-bri"), 0);
    settle(*back);
    back->apply();
    EXPECT_EQ(doc.steps(), 1);
}

INSTANTIATE_TEST_SUITE_P(WorkerAndInline, FilterSessionTest, testing::Values(false, true));

TEST(LivePreviewQueue, OnlyTheLatestRequestReachesTheLayer)
{
    // Uses a 400x300 document and surface, the same size as the preview rectangle.
    Doc doc(400, 300, 400, 300);
    LivePreview preview(doc.state, QRect(0, 0, 400, 300));
    for (int v = 1; v <= 20; ++v)
        preview.request([v](PixelBlock& b, WorkControl& c) {
            FilterValues values;
            values.numbers[QStringLiteral("f-bri")] = v;
            runFilter(QStringLiteral("brightness"), values, b, &c);
        });
    preview.waitSettled();
    // One run at a time and only the newest request queued: at most the
    // first and the last were computed, and the last is what shows.
    EXPECT_LE(preview.shownCount() + preview.droppedCount(), 2);
    Doc direct(400, 300, 400, 300);
    // The reference runs brightness 20, the last request, on top of the defaults.
    FilterValues values = defaultValues(*findFilter("brightness"));
    values.numbers[QStringLiteral("f-bri")] = 20;
    applyFilter(direct.state, QStringLiteral("brightness"), values);
    EXPECT_EQ(doc.canvas(), direct.canvas());
    preview.restore();
    // After restore the layer equals a freshly built Doc's pattern.
    EXPECT_EQ(doc.canvas(), Doc(400, 300, 400, 300).canvas());
}

// --- applyFilter through the registry -------------------------------------------------------

TEST(FilterCommand, ParametersReachTheFilterAndBadValuesChangeNothing)
{
    const Command* cmd = CommandRegistry::instance().find(QStringLiteral("applyFilter"));
    ASSERT_TRUE(cmd);
    struct Row {
        QStringList args;
        QString id;
        std::map<QString, int> numbers; // expected values over the defaults
        bool runs;
    };
    // Argument names such as radius, amount and redRed map onto the filter's control ids, for
    // example radius onto f-blur-r. The last two rows parse but fail when run, because the value
    // is outside that filter's own range.
    const std::vector<Row> rows = {
        {{"id=blur", "radius=4"}, "blur", {{"f-blur-r", 4}}, true},
        {{"id=sharpen"}, "sharpen", {}, true},
        {{"id=sharpen", "amount=80"}, "sharpen", {{"f-sharp", 80}}, true},
        {{"id=radialblur", "amount=12"}, "radialblur", {{"f-rb-amt", 12}}, true},
        {{"id=vignette", "amount=70", "size=100"}, "vignette", {{"f-vig-amt", 70}, {"f-vig-size", 100}}, true},
        {{"id=channelmixer", "redRed=150", "blueGreen=-20"}, "channelmixer", {{"f-cm-rr", 150}, {"f-cm-bg", -20}}, true},
        {{"id=radialblur", "amount=31"}, "radialblur", {}, false}, // past radial blur's own 30
        {{"id=noise", "amount=0"}, "noise", {}, false},             // below the noise's 1
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        QString error;
        const auto args = CommandRegistry::parseArgs(*cmd, r.args, &error);
        ASSERT_TRUE(args) << error.toStdString();
        Doc viaCommand, direct;
        // A value outside the filter's own range fails the run.
        EXPECT_EQ(CommandRegistry::instance().run(viaCommand.state, cmd->id, *args), r.runs);
        // The expected values are the filter's defaults with this row's numbers laid over them.
        FilterValues values = defaultValues(*findFilter(r.id));
        for (const auto& [k, v] : r.numbers)
            values.numbers[k] = v;
        if (r.runs) {
            applyFilter(direct.state, r.id, values);
            EXPECT_EQ(viaCommand.steps(), 2);
        } else {
            EXPECT_EQ(viaCommand.steps(), 1);
            EXPECT_FALSE(viaCommand.platform.toasts.isEmpty());
        }
        // When the run fails the direct Doc is left untouched, so this equality also shows that
        // the failed command changed no pixels.
        EXPECT_EQ(viaCommand.canvas(), direct.canvas());
    }
    QString error;
    // Unlike amount=31 above, an unknown id and radius=51 are already rejected while parsing.
    EXPECT_FALSE(CommandRegistry::parseArgs(*cmd, {"id=nosuch"}, &error));
    EXPECT_FALSE(CommandRegistry::parseArgs(*cmd, {"id=blur", "radius=51"}, &error));
}

TEST(FilterCommand, NoiseWithASeedIsRepeatable)
{
    const Command* cmd = CommandRegistry::instance().find(QStringLiteral("applyFilter"));
    ASSERT_TRUE(cmd);
    // A null error pointer is accepted by parseArgs.
    const auto args = CommandRegistry::parseArgs(*cmd, {"id=noise", "amount=40", "seed=1234"}, nullptr);
    ASSERT_TRUE(args);
    Doc a, b;
    CommandRegistry::instance().run(a.state, cmd->id, *args);
    CommandRegistry::instance().run(b.state, cmd->id, *args);
    EXPECT_EQ(a.canvas(), b.canvas());
    EXPECT_NE(a.canvas(), Doc().canvas());
}

} // namespace
} // namespace vl
