// The headless command line: converting, describing and running commands on
// real files in a folder of the test's own, with the same bytes as the
// window's export, and a clear refusal for every bad input.
#include "editor/core/editor_state.h"
#include "editor/core/layer_ops.h"
#include "editor/io/command_line.h"
#include "editor/io/project_file.h"
#include "editor/io/raster_export.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test keeps its inputs and outputs in its own temporary folder, which is removed with the
// fixture.
class CommandLine : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // An unreadable file gives an empty array, so a missing output never matches real bytes.
    static QByteArray read(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A 3-layer project file: a photo-like gradient, a half-transparent
    // multiply layer with a mask, and an offset layer.
    QString threeLayerProject()
    {
        // Builds the state in memory, captures it and writes the record to three.vlp in the
        // folder, returning its path.
        vl::EditorState s;
        vltest::FakePlatform platform;
        s.platform = &platform;
        s.docW = 64;
        s.docH = 48;
        vl::Layer base(QStringLiteral("Base"), 64, 48);
        // Base pixel (x, y) is (4x, 5y, 128); later checks rely on (10, 10) being (40, 50, 128).
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                base.canvas.setPixel(x, y, qRgb(x * 4, y * 5, 128));
        vl::Layer mid(QStringLiteral("Shade"), 64, 48);
        mid.canvas = vltest::solid(64, 48, {200, 40, 40, 128});
        mid.blendMode = QStringLiteral("multiply");
        mid.opacity = 0.5;
        QImage mask(64, 48, QImage::Format_ARGB32_Premultiplied);
        // A fully white mask changes nothing on screen, yet the layer still counts as having a
        // mask.
        mask.fill(0xffffffffu);
        mid.mask = mask;
        vl::Layer top(QStringLiteral("Badge"), 20, 10);
        top.canvas = vltest::solid(20, 10, {0, 200, 0, 255});
        top.x = 30;
        top.y = 5;
        // Pushed top first, so index 0 is the top and info lists Badge, Shade, Base.
        s.layers.push_back(std::move(top));
        s.layers.push_back(std::move(mid));
        s.layers.push_back(std::move(base));
        const QString p = path("three.vlp");
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vl::buildProjectRecord(vl::captureProject(s)));
        return p;
    }

    QTemporaryDir dir;
};

TEST_F(CommandLine, ConvertPngToPngKeepsEveryPixel)
{
    // A photograph: every pixel comes back as it was.
    QImage photo(33, 21, QImage::Format_RGB32);
    // An opaque pattern: every pixel must come back exactly.
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 33; ++x)
            photo.setPixel(x, y, qRgb(x * 7, y * 11, (x + y) % 2 ? 255 : 0));
    ASSERT_TRUE(photo.save(path("in.png")));
    vl::CommandLineResult r = vl::runCommandLine({"convert", path("in.png"), path("out.png")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    QImage out(path("out.png"));
    ASSERT_EQ(out.size(), photo.size());
    // The loaded PNG may use another format, so both are compared as RGB32.
    EXPECT_EQ(vltest::maxDiff(out.convertToFormat(QImage::Format_RGB32), photo), 0);

    // Translucent pixels keep their alpha exactly; their colour is what an
    // 8-bit premultiplied surface holds (the editor paints on such surfaces).
    QImage cutout(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            cutout.setPixel(x, y, qRgba(x * 16, 200, y * 16, 40 + x * 13));
    ASSERT_TRUE(cutout.save(path("cut.png")));
    r = vl::runCommandLine({"convert", path("cut.png"), path("cut-out.png")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    out = QImage(path("cut-out.png")).convertToFormat(QImage::Format_ARGB32);
    // The expectation goes through 8-bit premultiplied form and back, so premultiplication
    // rounding is accepted while alpha must still match.
    const QImage held = cutout.convertToFormat(QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(out.pixel(x, y), held.pixel(x, y)) << x << "," << y;
}

TEST_F(CommandLine, ProjectToImageEqualsTheExportDialogsBytes)
{
    const QString project = threeLayerProject();
    for (const char* ext : {"png", "jpg"}) {
        SCOPED_TRACE(ext);
        const QString out = path("out.") + QString::fromLatin1(ext);
        const vl::CommandLineResult r =
            vl::runCommandLine({"convert", project, out, "--scale", "2", "--quality", "80"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();

        // The window's way: open the project, export with the same settings.
        vl::EditorState s;
        vltest::FakePlatform platform;
        s.platform = &platform;
        // The same project opened into a fresh state, as the window would open it.
        ASSERT_TRUE(vl::openProjectRecord(s, read(project)));
        vl::ExportSettings settings;
        settings.format = QLatin1String(ext) == QLatin1String("png") ? vl::ExportFormat::Png : vl::ExportFormat::Jpg;
        settings.scale = 2;
        settings.quality = 80;
        ASSERT_TRUE(vl::doExport(s, settings));
        // The export's output lands in the fake platform's saved list, and the command line's file
        // must match it byte for byte.
        EXPECT_EQ(read(out), platform.saved.at(0).bytes);
        EXPECT_EQ(QImage(out).size(), QSize(128, 96));
    }
}

TEST_F(CommandLine, InfoDescribesEveryLayer)
{
    const vl::CommandLineResult r = vl::runCommandLine({"info", threeLayerProject()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // info prints JSON on out.
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(doc.value("width").toInt(), 64);
    EXPECT_EQ(doc.value("height").toInt(), 48);
    const QJsonArray layers = doc.value("layers").toArray();
    ASSERT_EQ(layers.size(), 3);
    const QJsonObject badge = layers[0].toObject(), shade = layers[1].toObject(), base = layers[2].toObject();
    EXPECT_EQ(badge.value("name").toString(), QStringLiteral("Badge"));
    EXPECT_EQ(badge.value("width").toInt(), 20);
    EXPECT_EQ(badge.value("x").toInt(), 30);
    EXPECT_EQ(badge.value("y").toInt(), 5);
    EXPECT_EQ(badge.value("kind").toString(), QStringLiteral("raster"));
    EXPECT_EQ(shade.value("blendMode").toString(), QStringLiteral("multiply"));
    EXPECT_DOUBLE_EQ(shade.value("opacity").toDouble(), 0.5);
    EXPECT_TRUE(shade.value("hasMask").toBool());
    // Base has no mask, while Shade's white mask still counts as one.
    EXPECT_FALSE(base.value("hasMask").toBool());
    EXPECT_TRUE(base.value("visible").toBool());
}

TEST_F(CommandLine, RunAppliesCommandsInOrderThenWrites)
{
    // Commands apply in order: index 1 selects Shade, the blend change hits Shade, and the new
    // layer goes on top, pushing Shade to index 2; the quoting keeps the space in the name.
    const vl::CommandLineResult r = vl::runCommandLine(
        {"run", threeLayerProject(), "--do", "selectLayer index=1", "--do", "setLayerBlend mode=screen", "--do",
         "addLayer name=\"Top note\"", "-o", path("after.vlp")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The result is read back through info rather than opened into a state.
    const QJsonArray layers =
        QJsonDocument::fromJson(vl::runCommandLine({"info", path("after.vlp")}).out.toUtf8()).object().value("layers").toArray();
    ASSERT_EQ(layers.size(), 4);
    EXPECT_EQ(layers[0].toObject().value("name").toString(), QStringLiteral("Top note"));
    EXPECT_EQ(layers[2].toObject().value("blendMode").toString(), QStringLiteral("screen"));
}

// Selection commands run headless, and the selection, with the saved ones,
// rides in the written project file and comes back when it is opened.
TEST_F(CommandLine, SelectionCommandsRunHeadlessAndTheSelectionComesBackFromTheFile)
{
    const vl::CommandLineResult r = vl::runCommandLine(
        {"run", threeLayerProject(), "--do", "selectLayer index=2", "--do", "selectShape type=rect x=0 y=0 w=10 h=10",
         "--do", "deleteSelection", "-o", path("cut.vlp")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();

    vl::EditorState opened;
    vltest::FakePlatform platform;
    opened.platform = &platform;
    ASSERT_TRUE(vl::openProjectRecord(opened, read(path("cut.vlp"))));
    ASSERT_TRUE(opened.selection.has_value());
    EXPECT_EQ(opened.selection->type, QStringLiteral("rect"));
    EXPECT_EQ(opened.selection->bounds(), QRectF(0, 0, 10, 10));
    // Base is the bottom layer, so it is last in the list.
    const vl::Layer& base = opened.layers.back();
    ASSERT_EQ(base.name, QStringLiteral("Base"));
    // (5, 5) and (9, 9) lie inside the deleted box; (10, 10) lies just outside and keeps (40, 50,
    // 128).
    EXPECT_EQ(qAlpha(base.canvas.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(base.canvas.pixel(9, 9)), 0);
    EXPECT_EQ(base.canvas.pixel(10, 10), qRgb(40, 50, 128));

    // Saved selections, a feathered inverted lasso among them, through a
    // file on disk.
    vl::Selection lasso;
    lasso.type = QStringLiteral("lasso");
    lasso.path = {{2, 2}, {30, 4}, {16, 40}};
    lasso.x = 2;
    lasso.y = 2;
    lasso.w = 28;
    lasso.h = 38;
    lasso.feather = 6;
    lasso.inverted = true;
    // Two named selections, the lasso and the rectangle read from the file; the lasso also becomes
    // the current selection.
    opened.savedSelections = {{QStringLiteral("Face"), lasso}, {QStringLiteral("Box"), *opened.selection}};
    opened.selection = lasso;
    {
        QFile f(path("saved.vlp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vl::buildProjectRecord(vl::captureProject(opened)));
    }
    // A second open from the written file, compared whole with operator== so path, feather and
    // inversion each count.
    vl::EditorState again;
    again.platform = &platform;
    ASSERT_TRUE(vl::openProjectRecord(again, read(path("saved.vlp"))));
    ASSERT_EQ(again.savedSelections.size(), 2u);
    EXPECT_EQ(again.savedSelections[0].name, QStringLiteral("Face"));
    EXPECT_EQ(again.savedSelections[0].selection, lasso);
    EXPECT_EQ(again.savedSelections[1].selection, opened.savedSelections[1].selection);
    ASSERT_TRUE(again.selection.has_value());
    EXPECT_EQ(*again.selection, lasso);
}

TEST_F(CommandLine, BadInputGivesAStatusAndOneLine)
{
    QFile junk(path("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    const QString project = threeLayerProject();
    // In the cases below, status 1 marks an operation that failed on its input and status 2 a
    // command line that is wrong in itself.
    const struct {
        QStringList args;
        int status;
        const char* errorPart;
    } cases[] = {
        {{"convert", path("junk.png"), path("o.png")}, 1, "Cannot open junk.png"},
        {{"convert", path("missing.png"), path("o.png")}, 1, "cannot read"},
        {{"convert", project, path("o.bmp")}, 1, "unknown output type"},
        {{"convert", project}, 2, "usage"},
        {{"convert", project, path("o.png"), "--scale", "x"}, 2, "--scale"},
        {{"run", project, "--do", "frobnicate", "-o", path("o.png")}, 2, "unknown command \"frobnicate\""},
        {{"run", project, "--do", "setLayerOpacity percent=250", "-o", path("o.png")}, 2, "outside 0..100"},
        {{"run", project, "--do", "setLayerBlend colour=red", "-o", path("o.png")}, 2, "no parameter"},
        {{"run", project, "--do", "saveProject", "-o", path("o.png")}, 2, "window"},
        {{"run", project, "--do", "undo"}, 2, "-o OUT"},
        // A value the parameter type allows but the filter itself does not.
        {{"run", project, "--do", "applyFilter id=radialblur amount=40", "-o", path("o.png")}, 1, "must be"},
        {{"run", project, "--do", "resizeImage width=20000 height=100", "-o", path("o.png")}, 1, "too large"},
        {{"explode"}, 2, "unknown verb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const vl::CommandLineResult r = vl::runCommandLine(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.errorPart))) << r.err.toStdString();
        // Each error is exactly one line ending in a newline.
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
        // No failing case may leave o.png behind.
        EXPECT_FALSE(QFile::exists(path("o.png")));
    }
}

TEST_F(CommandLine, CommandsListsParametersAndHelpListsVerbs)
{
    // The listing shows each parameter with its type and range.
    const QString list = vl::runCommandLine({"commands"}).out;
    EXPECT_TRUE(list.contains(QStringLiteral("setLayerOpacity")));
    EXPECT_TRUE(list.contains(QStringLiteral("percent=<int 0..100>")));
    // --help names each verb.
    const QString help = vl::runCommandLine({"--help"}).out;
    for (const char* verb : {"convert", "info", "run", "commands"})
        EXPECT_TRUE(help.contains(QString::fromLatin1(verb)));
}

} // namespace
