// History kept as shared tiles: exact pixels after strokes across tile
// edges and dabs patched over dabs, entries holding only what a step changed, metadata kept, and
// untouched new layers costing nothing until painted.
#include "core/recording_listener.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/history_tiles.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QColorSpace>
#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace vl;
using vltest::maxDiff;
using vltest::storedPixel;

namespace {

class TiledHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.platform = &platform;
        state.listener = &listener;
        state.maxHistory = 50;
        // Sides that are not multiples of the tile, so edge tiles are short.
        state.docW = 300;
        state.docH = 170;
        Layer photo(QStringLiteral("Photo"), 300, 170);
        std::mt19937 rng(7);
        for (int y = 0; y < 170; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(photo.canvas.scanLine(y));
            for (int x = 0; x < 300; ++x)
                row[x] = 0xff000000u | (rng() & 0xffffffu);
        }
        state.layers.push_back(Layer(QStringLiteral("Paint"), 300, 170));
        state.layers.push_back(std::move(photo));
    }

    // A filled rectangle on layer `index`, as a stroke's dab would leave.
    void paint(int index, QRect r, uint32_t colour)
    {
        QImage& img = state.layers[size_t(index)].canvas;
        r = r.intersected(img.rect());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
            std::fill(row + r.left(), row + r.right() + 1, colour);
        }
    }

    std::vector<QImage> canvases() const
    {
        std::vector<QImage> out;
        for (const Layer& l : state.layers)
            out.push_back(l.canvas.copy());
        return out;
    }

    vltest::FakePlatform platform;
    vltest::RecordingListener listener;
    EditorState state;
};

// Tiles of `b` not shared with `a`.
int unsharedTiles(const HistoryEntry& a, const HistoryEntry& b, size_t layer)
{
    if (!a.pixels[layer] || !b.pixels[layer]) {
        ADD_FAILURE() << "an entry keeps layer " << layer << " whole";
        return -1;
    }
    return int(b.pixels[layer]->tiles.size()) - sharedTileCount(*a.pixels[layer], *b.pixels[layer]);
}

} // namespace

TEST_F(TiledHistory, EveryEntryRestoresExactlyInAnyOrder)
{
    pushHistory(state, QStringLiteral("Open"));
    std::vector<std::vector<QImage>> expected{canvases()};
    std::mt19937 rng(11);
    for (int step = 0; step < 14; ++step) {
        // Rectangles straddling tile edges and the short edge tiles.
        const int x = int(rng() % 300) - 20, y = int(rng() % 170) - 20;
        paint(int(step % 2), QRect(x, y, 30 + int(rng() % 90), 10 + int(rng() % 70)), 0xff000000u | rng());
        // Small dabs, held as patches over what they cover, stacking up
        // where they fall on the same tiles again.
        for (int dab = 0; dab < 3; ++dab)
            paint(int(rng() % 2), QRect(int(rng() % 120), int(rng() % 80), 2 + int(rng() % 20), 2 + int(rng() % 20)),
                  0xff000000u | rng());
        if (step % 5 == 4)
            paint(0, QRect(0, 0, 300, 170), 0); // erased back to all zero
        pushHistory(state, QStringLiteral("Brush"));
        expected.push_back(canvases());
    }
    std::vector<int> order;
    for (int i = 0; i < int(expected.size()); ++i)
        order.push_back(i);
    std::shuffle(order.begin(), order.end(), rng);
    for (int index : order) {
        restoreHistory(state, index);
        ASSERT_EQ(state.layers.size(), 2u);
        for (size_t l = 0; l < 2; ++l)
            ASSERT_EQ(maxDiff(state.layers[l].canvas, expected[size_t(index)][l]), 0) << index << " layer " << l;
        // Painting the restored surfaces must not reach any entry.
        paint(1, QRect(100, 60, 80, 40), 0xff00ff00u);
    }
    for (size_t i = 0; i < expected.size(); ++i)
        for (int l = 0; l < 2; ++l)
            EXPECT_EQ(maxDiff(entryCanvas(state.history[i], l), expected[i][size_t(l)]), 0) << i;
}

TEST_F(TiledHistory, AReplacedSurfaceIsKeptWholeAndTheNextStepStartsTiles)
{
    // The photo was made, not written in place: kept whole, shared.
    pushHistory(state, QStringLiteral("Open"));
    EXPECT_EQ(state.history[0].pixels[1], nullptr);
    EXPECT_EQ(state.history[0].layers[1].canvas.constBits(), state.layers[1].canvas.constBits());
    EXPECT_NE(state.history[0].pixels[0], nullptr); // the blank layer: tiles, all empty

    // A step that did not touch it shares it again; one written in place
    // (the shared picture copied on the write) starts tiles; the one after
    // holds only what changed.
    pushHistory(state, QStringLiteral("Settle"));
    EXPECT_EQ(state.history[1].pixels[1], nullptr);
    const uchar* kept = state.history[1].layers[1].canvas.constBits();
    paint(1, QRect(0, 0, 2, 2), 0xff00ff00u);
    pushHistory(state, QStringLiteral("Start"));
    ASSERT_NE(state.history[2].pixels[1], nullptr);
    // The entries that kept it whole now keep tiles, shared with this step
    // but for the one tile it changed: the picture is held once.
    ASSERT_NE(state.history[0].pixels[1], nullptr);
    EXPECT_EQ(state.history[0].pixels[1], state.history[1].pixels[1]);
    EXPECT_TRUE(state.history[0].layers[1].canvas.isNull());
    EXPECT_EQ(unsharedTiles(state.history[1], state.history[2], 1), 1);
    EXPECT_EQ(maxDiff(entryCanvas(state.history[0], 1), entryCanvas(state.history[1], 1)), 0);
    // Those tiles view the kept picture rather than copy it.
    const auto& keptTiles = *state.history[0].pixels[1];
    EXPECT_EQ(reinterpret_cast<const uchar*>(keptTiles.tiles.back()->row(0)),
              kept + qsizetype(keptTiles.tileRect(int(keptTiles.tiles.size()) - 1).y()) * state.layers[1].canvas.bytesPerLine()
                  + qsizetype(keptTiles.tileRect(int(keptTiles.tiles.size()) - 1).x()) * 4);
    // 10 x 10 pixels across the corner of four tiles.
    paint(1, QRect(60, 60, 10, 10), 0xffff0000u);
    pushHistory(state, QStringLiteral("Brush"));
    EXPECT_EQ(unsharedTiles(state.history[2], state.history[3], 1), 4);
    EXPECT_EQ(unsharedTiles(state.history[2], state.history[3], 0), 0);

    // Written but unchanged (same pixels put back): nothing new is held.
    const QImage same = state.layers[1].canvas.copy();
    state.layers[1].canvas.bits();
    pushHistory(state, QStringLiteral("Touch"));
    EXPECT_EQ(unsharedTiles(state.history[3], state.history[4], 1), 0);
    EXPECT_EQ(maxDiff(state.layers[1].canvas, same), 0);

    // The paint layer holds no tiles until painted, then only those painted.
    ASSERT_NE(state.history[4].pixels[0], nullptr);
    EXPECT_EQ(state.history[4].pixels[0]->heldBytes(), 0);
    paint(0, QRect(299, 169, 1, 1), 0xff0000ffu);
    pushHistory(state, QStringLiteral("Dot"));
    ASSERT_NE(state.history[5].pixels[0], nullptr);
    EXPECT_EQ(state.history[5].pixels[0]->heldBytes(), 4); // one pixel over the blank tile

    // An undo rewrites the one tile in place.
    const uchar* before = state.layers[0].canvas.constBits();
    undo(state);
    EXPECT_EQ(state.layers[0].canvas.constBits(), before);
    EXPECT_EQ(storedPixel(state.layers[0].canvas, 299, 169), (vltest::Rgba{0, 0, 0, 0}));

    // A replaced surface again (a rotation, a filter's result): whole, and
    // undo and redo give both exactly.
    const QImage earlier = state.layers[1].canvas.copy();
    state.layers[1].canvas = state.layers[1].canvas.mirrored(true, false);
    const QImage flipped = state.layers[1].canvas.copy();
    pushHistory(state, QStringLiteral("Flip"));
    EXPECT_EQ(state.history.back().pixels[1], nullptr);
    undo(state);
    EXPECT_EQ(maxDiff(state.layers[1].canvas, earlier), 0);
    redo(state);
    EXPECT_EQ(maxDiff(state.layers[1].canvas, flipped), 0);
}

TEST_F(TiledHistory, ASurfaceBuiltFromTilesKeepsItsMetadataAndFormat)
{
    QImage rgb(70, 65, QImage::Format_RGB32);
    rgb.fill(0xff336699u);
    rgb.setColorSpace(QColorSpace::DisplayP3);
    rgb.setDotsPerMeterX(11811);
    rgb.setText(QStringLiteral("Author"), QStringLiteral("me"));
    state.layers[1].canvas = rgb;
    pushHistory(state, QStringLiteral("A"));
    state.layers.clear(); // nothing left to reuse: the surface is rebuilt
    restoreHistory(state, 0);
    const QImage& back = state.layers[1].canvas;
    EXPECT_EQ(back.format(), QImage::Format_RGB32);
    EXPECT_EQ(back.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(back.dotsPerMeterX(), 11811);
    EXPECT_EQ(back.text(QStringLiteral("Author")), QStringLiteral("me"));
    EXPECT_EQ(maxDiff(back, rgb), 0);

    // Surfaces of another depth are kept whole, as before.
    QImage grey(30, 20, QImage::Format_Grayscale8);
    grey.fill(77);
    state.layers[1].canvas = grey;
    pushHistory(state, QStringLiteral("B"));
    EXPECT_EQ(state.history.back().pixels[1], nullptr);
    state.layers[1].canvas.fill(0);
    undo(state);
    redo(state);
    EXPECT_EQ(state.layers[1].canvas.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(state.layers[1].canvas.pixel(3, 3)), 77);
}

TEST_F(TiledHistory, ANewLayerIsBlankUntilItsFirstStroke)
{
    Layer& paintLayer = state.layers[0];
    EXPECT_TRUE(paintLayer.isBlank());
    EXPECT_FALSE(state.layers[1].isBlank());
    // Reading does not end it; a copy shares it.
    EXPECT_EQ(storedPixel(paintLayer.canvas, 5, 5), (vltest::Rgba{0, 0, 0, 0}));
    EXPECT_TRUE(Layer(paintLayer).isBlank());
    pushHistory(state, QStringLiteral("New Layer"));
    EXPECT_TRUE(state.layers[0].isBlank());

    paint(0, QRect(10, 10, 5, 5), 0xff102030u);
    EXPECT_FALSE(state.layers[0].isBlank());
    pushHistory(state, QStringLiteral("Brush"));
    EXPECT_EQ(storedPixel(state.layers[0].canvas, 12, 12), (vltest::Rgba{0x10, 0x20, 0x30, 255}));
    undo(state);
    EXPECT_TRUE(state.layers[0].isBlank()); // back to nothing painted
    redo(state);
    EXPECT_FALSE(state.layers[0].isBlank());
    EXPECT_EQ(storedPixel(state.layers[0].canvas, 12, 12), (vltest::Rgba{0x10, 0x20, 0x30, 255}));

    // A large blank surface is mapped, not filled: its pages are the
    // system's zero pages until written.
    Layer big(QStringLiteral("Big"), 4000, 3000);
    EXPECT_TRUE(big.isBlank());
    EXPECT_EQ(storedPixel(big.canvas, 3999, 2999), (vltest::Rgba{0, 0, 0, 0}));
    big.canvas.scanLine(2999)[4 * 3999 + 3] = 255;
    EXPECT_FALSE(big.isBlank());
}

TEST_F(TiledHistory, BlankLayersAreSkippedOnlyWhereTransparencyChangesNothing)
{
    state.layers[1].canvas.fill(0xff808080u);
    auto render = [&] {
        QImage img(300, 170, QImage::Format_ARGB32_Premultiplied);
        img.fill(0);
        Context2D c(img);
        drawLayers(state, c, false, 1);
        return img;
    };
    const QImage plain = render();
    EXPECT_EQ(storedPixel(plain, 5, 5), (vltest::Rgba{0x80, 0x80, 0x80, 255}));
    // "destination-in" with a transparent source clears the backdrop: a
    // blank layer in that mode must still be drawn.
    state.layers[0].blendMode = QStringLiteral("destination-in");
    EXPECT_EQ(storedPixel(render(), 5, 5), (vltest::Rgba{0, 0, 0, 0}));
    state.layers[0].blendMode = QStringLiteral("multiply");
    EXPECT_EQ(maxDiff(render(), plain), 0);
}
