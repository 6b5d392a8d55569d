// The adjustments as registry commands: parameters, the step each records,
// and pixels equal to the block path the live dialogs use.
#include "support/fake_platform.h"
#include "support/test_support.h"

#include "editor/core/command_registry.h"
#include "editor/core/editor_state.h"
#include "editor/imaging/look_library.h"
#include "editor/imaging/looks.h"
#include "editor/imaging/tone_commands.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace vl;
using vltest::FakePlatform;

// Each pixel has its own colour from x and y, and every fourth column sits at alpha 128, so
// comparisons cover premultiplied translucent pixels as well as opaque ones; each call builds the
// same pixels, which lets tests rebuild the untouched original.
QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qPremultiply(qRgba((x * 9) & 255, (y * 7) & 255, (x + y) & 255, x % 4 == 0 ? 128 : 255)));
    return img;
}

// Each test gets a fresh editor holding one 40 x 24 layer in a 30 x 20 document, with a look
// library backed by a store in the test's own data folder.
class ToneCommands : public ::testing::Test {
protected:
    ToneCommands()
    {
        // Replacing the library's instance before any command runs keeps looks imported by one
        // test out of every other test.
        LookLibrary::resetInstance(std::make_unique<LookStore>(data.dir.filePath(QStringLiteral("settings.sqlite"))));
        state.platform = &platform;
        state.docW = 30;
        state.docH = 20;
        // The extra 10 columns and 4 rows show which commands stop at the document rectangle
        // (curves, levels) and which cover the whole layer (applyLook).
        Layer layer(QStringLiteral("Photo"), 40, 24); // wider than the document
        layer.canvas = photo(40, 24);
        state.layers.push_back(std::move(layer));
    }
    // Looks the command up, parses its key=value strings and runs it; a parse failure is reported
    // with the parser's message. It returns the registry's result, which stays true when a command
    // declines bad values with a toast, as BadTextLeavesTheLayer shows.
    bool run(const char* id, const QStringList& assignments)
    {
        const Command* c = CommandRegistry::instance().find(QString::fromLatin1(id));
        if (!c)
            return false;
        QString error;
        const auto args = CommandRegistry::parseArgs(*c, assignments, &error);
        EXPECT_TRUE(args) << error.toStdString();
        return args && CommandRegistry::instance().run(state, c->id, *args, &error);
    }
    // The region through the block path: read, change, write.
    QImage viaBlock(const QRect& region, const std::function<void(PixelBlock&)>& op) const
    {
        // Starts from a fresh photo, not the state's canvas, so the expected image never carries
        // the command's own effect.
        QImage img = photo(40, 24);
        PixelBlock b = readPixels(img, region.x(), region.y(), region.width(), region.height());
        op(b);
        writePixels(img, b, region.x(), region.y());
        return img;
    }
    vltest::DataDir data;
    EditorState state;
    FakePlatform platform;
};

// Each command must be headless, and its parameter names are compared in order, so a reordering
// also fails.
TEST_F(ToneCommands, RegisteredWithParameters)
{
    const struct {
        const char* id;
        QStringList params;
    } expected[] = {
        {"curves", {"rgb", "r", "g", "b"}},
        {"levels", {"inBlack", "midtone", "inWhite", "outBlack", "outWhite"}},
        {"autoEnhance", {}},
        {"gradientMap", {"dark", "mid", "light", "opacity"}},
        {"applyLook", {"name", "intensity"}},
        {"importLook", {"path"}},
        {"applyPreset", {"id", "intensity"}},
    };
    for (const auto& e : expected) {
        const Command* c = CommandRegistry::instance().find(QString::fromLatin1(e.id));
        ASSERT_TRUE(c) << e.id;
        EXPECT_TRUE(c->headless) << e.id;
        QStringList names;
        for (const CommandParam& p : c->params)
            names << p.name;
        EXPECT_EQ(names, e.params) << e.id;
    }
}

TEST_F(ToneCommands, CurvesAndLevelsOnTheDocumentRectangle)
{
    // Only the rgb and b curves are given; r and g are left out and must leave their channels as
    // they are.
    ASSERT_TRUE(run("curves", {"rgb=0,0 128,170 255,255", "b=0,40 255,220"}));
    CurvesSettings c;
    c[CurveChannel::Rgb] = {{0, 0}, {128, 170}, {255, 255}};
    c[CurveChannel::Blue] = {{0, 40}, {255, 220}};
    // The expected pixels come from the same table builder and applyTables over the 30 x 20
    // rectangle, so columns 30..39 and rows 20..23 must stay as photo() made them.
    const auto tables = curvesTables(c);
    EXPECT_EQ(state.layers[0].canvas, viaBlock(QRect(0, 0, 30, 20), [&](PixelBlock& b) { applyTables(b, tables); }));
    EXPECT_EQ(state.history.back().label, QStringLiteral("Curves"));

    // Restores the photo so levels is compared against one application on untouched pixels, as
    // viaBlock builds it.
    state.layers[0].canvas = photo(40, 24);
    ASSERT_TRUE(run("levels", {"inBlack=20", "midtone=1.5", "outWhite=230"}));
    // Values in parameter order inBlack, midtone, inWhite, outBlack, outWhite; 255 and 0 are what
    // the omitted inWhite and outBlack must default to, and one table serves all three colour
    // channels.
    const ChannelTable t = levelsTable({20, 1.5, 255, 0, 230});
    EXPECT_EQ(state.layers[0].canvas, viaBlock(QRect(0, 0, 30, 20), [&](PixelBlock& b) { applyTables(b, {t, t, t}); }));
    EXPECT_EQ(state.history.back().label, QStringLiteral("Levels"));
}

TEST_F(ToneCommands, BadTextLeavesTheLayer)
{
    // 300 lies outside 0..255 and "#12" is not a colour the command reads; both parse as plain
    // text and run returns true, yet the canvas stays and no step is recorded.
    ASSERT_TRUE(run("curves", {"r=0,0 300,1"}));
    ASSERT_TRUE(run("gradientMap", {"dark=#12"}));
    EXPECT_EQ(state.layers[0].canvas, photo(40, 24));
    EXPECT_TRUE(state.history.empty());
    ASSERT_TRUE(run("applyLook", {"name=No Such Look"}));
    EXPECT_TRUE(state.history.empty());
    // An unknown look name is reported by toast, not by a failed run.
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Unknown look: No Such Look"));
}

TEST_F(ToneCommands, LookByNameAtHalfIntensity)
{
    // intensity 50 reaches applyLattice as 0.5, and the look covers the whole 40 x 24 layer, not
    // just the document rectangle.
    ASSERT_TRUE(run("applyLook", {"name=Golden Hour", "intensity=50"}));
    // The look named Golden Hour is expected to be the lattice stored under "sun".
    const Lattice* l = LookLibrary::instance().lattice(QStringLiteral("sun"));
    ASSERT_TRUE(l);
    EXPECT_EQ(state.layers[0].canvas, viaBlock(QRect(0, 0, 40, 24), [&](PixelBlock& b) { applyLattice(b, *l, 0.5); }));
    EXPECT_EQ(state.history.back().label, QStringLiteral("LUT: Golden Hour"));
    const size_t steps = state.history.size();
    ASSERT_TRUE(run("applyLook", {"name=orig"}));
    EXPECT_EQ(state.history.size(), steps); // Original records nothing
}

TEST_F(ToneCommands, ImportThenApplyAnImportedLook)
{
    const QString path = data.dir.filePath(QStringLiteral("Invert Blue.cube"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A size-2 lattice written as a .cube file; the file name without its extension becomes the
    // look's name.
    f.write("LUT_3D_SIZE 2\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n");
    f.close();
    ASSERT_TRUE(run("importLook", {QStringLiteral("path=") + path}));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Imported: Invert Blue"));
    // A solid colour makes the expected result a single pixel: blue 30 comes out as 225 while red
    // and green stay.
    state.layers[0].canvas = vltest::solid(40, 24, {10, 20, 30, 255});
    ASSERT_TRUE(run("applyLook", {"name=Invert Blue"}));
    EXPECT_EQ(vltest::pixel(state.layers[0].canvas, 5, 5), (vltest::Rgba{10, 20, 225, 255}));
    EXPECT_EQ(state.history.back().label, QStringLiteral("LUT: Invert Blue"));

    // A missing file still runs; the failure shows only as a toast beginning "Failed: ".
    ASSERT_TRUE(run("importLook", {QStringLiteral("path=") + data.dir.filePath(QStringLiteral("missing.cube"))}));
    EXPECT_TRUE(platform.toasts.last().startsWith(QStringLiteral("Failed: ")));
}

TEST_F(ToneCommands, AutoEnhanceAndGradientMapSteps)
{
    // Only the step labels and toasts are checked here, not pixels.
    ASSERT_TRUE(run("autoEnhance", {}));
    EXPECT_EQ(state.history.back().label, QStringLiteral("Auto Enhance"));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Auto enhancement applied"));
    ASSERT_TRUE(run("gradientMap", {"dark=#000", "mid=#444", "light=#fff"}));
    EXPECT_EQ(state.history.back().label, QStringLiteral("Gradient Map"));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Gradient map applied"));
}

} // namespace
