// Tests of the project record: a full round trip of every layer field, the
// key order of the written text, loading of minimal and hostile files
// (refused without touching the open document, or clamped), the encoded
// layer cache, and the Save/Open Project commands through a fake platform.
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/project_tabs.h"
#include "editor/io/project_file.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace vl;
using vltest::solid;

namespace {

// A surface with a different straight-alpha colour in every pixel, low
// alphas included, so that premultiplied rounding faults show.
QImage gradientSurface(int w, int h)
{
    // Each colour channel comes from its own multiple of x and y, masked to 0..255, so
    // neighbouring pixels differ. Alpha is (x*7 + y*13) & 255, which gives 0 at (0, 0) and 13 at
    // (0, 1), so fully and nearly transparent pixels are both present.
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba((x * 37) & 255, (y * 53) & 255, (x * y) & 255, (x * 7 + y * 13) & 255));
    // The surface ends premultiplied. expectSameLayer converts the loaded side to this format and
    // then requires a difference of exactly 0.
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Builds a five-layer document in which each field the record carries is set away from its default
// on at least one layer. A field dropped by either the writer or the reader then fails the
// round-trip comparison.
EditorState documentWithEveryField()
{
    EditorState s;
    s.docW = 640;
    s.docH = 480;

    // The name's quote, backslash and non-ASCII letters must pass through JSON escaping and
    // unescaping unchanged.
    Layer text(QStringLiteral("Title \"quoted\" \\ ünïcode"), 40, 30);
    text.canvas = gradientSurface(40, 30);
    // The fractional and negative positions must come back as the same doubles, because
    // expectSameLayer compares them with EXPECT_EQ and no tolerance.
    text.x = 400.25;
    text.y = -12.5;
    text.opacity = 0.35;
    text.blendMode = QStringLiteral("color-dodge");
    text.visible = false;
    text.fx.scale = 50;
    text.fx.rotate = -33.5;
    text.fx.shadowColor = QStringLiteral("#123456");
    text.fx.innerGlow = 3;
    text.textData = QJsonObject{{QStringLiteral("text"), QStringLiteral("Hello\nworld")},
                                {QStringLiteral("size"), 48}};
    text.effectPad = 12;
    text.extraTop = 3.5;
    text.locked = true;
    text.clippedTo = true;
    text.styles = QJsonObject{{QStringLiteral("stroke"), QJsonObject{{QStringLiteral("size"), 3}}}};
    text.linkGroup = QStringLiteral("Link 2");

    // This layer is never painted and has the same size as the group layer.
    // CacheEncodesOnlyChangedLayers counts on these two surfaces being encoded only once.
    Layer adjust(QStringLiteral("Curves"), 640, 480);
    adjust.isAdjustment = true;
    adjust.adjType = QStringLiteral("huesat");
    adjust.adjParams = QJsonObject{{QStringLiteral("hue"), 30}};

    // The canvas is larger than the 640 x 480 document, so the round trip shows that layer
    // surfaces are not cropped to the document.
    Layer smart(QStringLiteral("Big"), 900, 700); // larger than the document
    smart.canvas = gradientSurface(900, 700);
    smart.mask = solid(900, 700, {128, 128, 128, 255});
    smart.isSmartObject = true;
    smart.smartOriginal = gradientSurface(90, 70);
    smart.ndFilters = QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("blur")}}};
    smart.ndOriginal = gradientSurface(9, 7);

    Layer group(QStringLiteral("Group 1"), 640, 480);
    group.isGroup = true;

    // This layer is never painted and has no optional field set. The key-order test reads it back
    // as layers[4].
    Layer empty(QStringLiteral("Empty"), 17, 5); // fully transparent

    s.layers.push_back(std::move(text));
    s.layers.push_back(std::move(adjust));
    s.layers.push_back(std::move(smart));
    s.layers.push_back(std::move(group));
    s.layers.push_back(std::move(empty));
    // Index 2 is the smart-object layer. Both round-trip tests expect 2 back as the active index.
    s.activeLayerIdx = 2;
    return s;
}

void expectSameLayer(const Layer& a, const Layer& b)
{
    // Tags every failure below with the layer's name, so a mismatch names the layer it came from.
    SCOPED_TRACE(a.name.toStdString());
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.visible, b.visible);
    EXPECT_EQ(a.opacity, b.opacity);
    EXPECT_EQ(a.blendMode, b.blendMode);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.isGroup, b.isGroup);
    EXPECT_EQ(a.fx, b.fx);
    EXPECT_EQ(a.textData, b.textData);
    EXPECT_EQ(a.effectPad, b.effectPad);
    EXPECT_EQ(a.extraTop, b.extraTop);
    EXPECT_EQ(a.locked, b.locked);
    EXPECT_EQ(a.clippedTo, b.clippedTo);
    EXPECT_EQ(a.styles, b.styles);
    EXPECT_EQ(a.isAdjustment, b.isAdjustment);
    EXPECT_EQ(a.adjType, b.adjType);
    EXPECT_EQ(a.adjParams, b.adjParams);
    EXPECT_EQ(a.ndFilters, b.ndFilters);
    EXPECT_EQ(a.isSmartObject, b.isSmartObject);
    EXPECT_EQ(a.linkGroup, b.linkGroup);
    // Pixels exactly as stored (premultiplied), through straight-alpha PNG.
    ASSERT_EQ(a.canvas.size(), b.canvas.size());
    // The loaded image may come back in another format, so it is converted to the original's
    // format first. A maxDiff of 0 means no channel value changed.
    EXPECT_EQ(vltest::maxDiff(a.canvas, b.canvas.convertToFormat(a.canvas.format())), 0);
    // An optional image must be present on both sides or on neither. An ASSERT inside the lambda
    // returns only from the lambda, so the remaining optional images are still checked.
    auto sameOptional = [](const std::optional<QImage>& x, const std::optional<QImage>& y) {
        ASSERT_EQ(x.has_value(), y.has_value());
        if (x) {
            ASSERT_EQ(x->size(), y->size());
            EXPECT_EQ(vltest::maxDiff(*x, y->convertToFormat(x->format())), 0);
        }
    };
    sameOptional(a.mask, b.mask);
    sameOptional(a.smartOriginal, b.smartOriginal);
    sameOptional(a.ndOriginal, b.ndOriginal);
}

QJsonObject recordObject(const QByteArray& text)
{
    // fromJson yields a null document for malformed text, and its object() is empty. A failed
    // parse therefore shows up as missing keys.
    return QJsonDocument::fromJson(text).object();
}

QByteArray toText(const QJsonObject& o)
{
    // Compact output has no line breaks, matching the form the writer uses.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Bitwise CRC-32 as PNG chunks require: it starts from all ones, uses the reflected polynomial
// 0xedb88320 and inverts the result at the end.
uint32_t crc32(const QByteArray& data)
{
    uint32_t crc = 0xffffffffu;
    for (const char ch : data) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG that declares w x h but carries no pixel data: enough for a header
// check, never decodable.
QString headerOnlyPngUrl(int w, int h)
{
    // The chunk CRC covers the type and the data but not the length, so the buffer that is
    // checksummed starts with the type.
    QByteArray ihdr("IHDR");
    char be[4];
    qToBigEndian<quint32>(quint32(w), be);
    ihdr.append(be, 4);
    qToBigEndian<quint32>(quint32(h), be);
    ihdr.append(be, 4);
    // The five remaining one-byte IHDR fields bring the chunk data to 13 bytes, the chunk length
    // written below.
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    // The PNG signature is followed by the IHDR chunk alone, with no image data and no end chunk.
    // A header check therefore sees w x h, while any decode fails.
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    qToBigEndian<quint32>(13, be);
    png.append(be, 4);
    png.append(ihdr);
    qToBigEndian<quint32>(crc32(ihdr), be);
    png.append(be, 4);
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString smallPngUrl()
{
    // A valid 3 x 2 opaque PNG, used wherever a case needs its pixel data to be correct.
    return QString::fromLatin1(pngDataUrl(solid(3, 2, {10, 20, 30, 255})));
}

} // namespace

TEST(ProjectFile, RoundTripKeepsEveryLayerFieldAndPixelsExactly)
{
    EditorState s = documentWithEveryField();
    // captureProject takes the document out of the editor state, and buildProjectRecord writes it
    // as text. An empty result would mean the writer refused.
    const QByteArray text = buildProjectRecord(captureProject(s));
    ASSERT_FALSE(text.isEmpty());

    ProjectParseResult parsed = parseProjectRecord(text);
    // Streaming parsed.error makes a failed parse report its reason.
    ASSERT_TRUE(parsed.document) << parsed.error.toStdString();
    const ProjectDocument& doc = *parsed.document;
    EXPECT_EQ(doc.docW, 640);
    EXPECT_EQ(doc.docH, 480);
    EXPECT_EQ(doc.activeIdx, 2);
    ASSERT_EQ(doc.layers.size(), s.layers.size());
    for (size_t i = 0; i < s.layers.size(); ++i)
        expectSameLayer(s.layers[i], doc.layers[i]);
}

TEST(ProjectFile, WritesTheFormatKeysInOrderAndOptionalKeysAfterThem)
{
    EditorState s = documentWithEveryField();
    const QByteArray text = buildProjectRecord(captureProject(s));
    // The record must start with version 3 and the document size in this order, and activeIdx must
    // come last, after the layers array.
    EXPECT_TRUE(text.startsWith("{\"version\":3,\"docW\":640,\"docH\":480,\"layers\":[{\"name\":"));
    EXPECT_TRUE(text.endsWith("],\"activeIdx\":2}"));
    EXPECT_FALSE(text.contains('\n')); // compact

    const char* order[] = {"\"name\"", "\"visible\"", "\"opacity\"", "\"blendMode\"", "\"x\"", "\"y\"", "\"isGroup\"",
                           "\"fx\":{\"scale\"", "\"data\":\"data:image/png;base64,", "\"mask\"", "\"textData\"",
                           "\"locked\"", "\"clippedTo\"", "\"styles\"", "\"_linkGroup\"", "\"_effectPad\""};
    // Each key must be found at or after the previous key's position. EXPECT_GT(next, at - 1)
    // means next >= at, and a missing key (-1) fails because at never drops below 0.
    qsizetype at = 0;
    for (const char* key : order) {
        const qsizetype next = text.indexOf(key, at);
        EXPECT_GT(next, at - 1) << key;
        // Taking the maximum keeps the search position from moving back after a failed lookup.
        at = std::max(at, next);
    }
    // A plain layer writes no optional keys at all.
    const QJsonArray layers = recordObject(text).value(QStringLiteral("layers")).toArray();
    // The eleven keys are name through textData in the list above. mask and textData are written
    // as JSON null, which isNull detects; a missing key would read as undefined and fail.
    EXPECT_EQ(layers[4].toObject().keys().size(), 11);
    EXPECT_TRUE(layers[4].toObject().value(QStringLiteral("mask")).isNull());
    EXPECT_TRUE(layers[4].toObject().value(QStringLiteral("textData")).isNull());
}

TEST(ProjectFile, MinimalRecordLoadsWithDefaults)
{
    // The layer has only pixel data, so every other field must take its default.
    QJsonObject layer{{QStringLiteral("data"), smallPngUrl()}};
    QJsonObject root{{QStringLiteral("docW"), 100}, {QStringLiteral("docH"), 50},
                     {QStringLiteral("layers"), QJsonArray{layer}}};
    ProjectParseResult parsed = parseProjectRecord(toText(root));
    ASSERT_TRUE(parsed.document) << parsed.error.toStdString();
    const Layer& l = parsed.document->layers.front();
    EXPECT_EQ(l.canvas.size(), QSize(3, 2));
    EXPECT_TRUE(l.visible);
    EXPECT_EQ(l.opacity, 1);
    EXPECT_EQ(l.blendMode, QStringLiteral("source-over"));
    EXPECT_EQ(l.x, 0);
    EXPECT_EQ(l.fx, LayerFx());
    EXPECT_FALSE(l.mask || l.textData || l.styles || l.locked || l.clippedTo);
    // A record without activeIdx selects layer 0.
    EXPECT_EQ(parsed.document->activeIdx, 0);
}

TEST(ProjectFile, OutOfRangeValuesAreClamped)
{
    // Expected results: scale 1e9 clamps to 1000 and rotate -1e9 to -3600. A shadow colour that
    // does not parse falls back to the default. A brightness given as a string instead of a number
    // reads as 0.
    QJsonObject fx{{QStringLiteral("scale"), 1e9}, {QStringLiteral("rotate"), -1e9},
                   {QStringLiteral("shadowColor"), QStringLiteral("not a colour")},
                   {QStringLiteral("brightness"), QStringLiteral("12")}};
    // Expected results for layer a: opacity 5 clamps to 1, an unknown blend mode resets to
    // source-over, x = 1e300 clamps to 1e6, and an unknown adjType is dropped. Layer b's opacity
    // of -2 clamps to 0.
    QJsonObject a{{QStringLiteral("data"), smallPngUrl()}, {QStringLiteral("opacity"), 5},
                  {QStringLiteral("blendMode"), QStringLiteral("melt")}, {QStringLiteral("x"), 1e300},
                  {QStringLiteral("fx"), fx}, {QStringLiteral("adjType"), QStringLiteral("bogus")}};
    QJsonObject b{{QStringLiteral("data"), smallPngUrl()}, {QStringLiteral("opacity"), -2}};
    // An active index past the end clamps to the last layer, so 99 gives 1 with two layers. A
    // negative index gives 0.
    for (double active : {99.0, -3.0}) {
        QJsonObject root{{QStringLiteral("docW"), 10}, {QStringLiteral("docH"), 10},
                         {QStringLiteral("layers"), QJsonArray{a, b}}, {QStringLiteral("activeIdx"), active}};
        ProjectParseResult parsed = parseProjectRecord(toText(root));
        ASSERT_TRUE(parsed.document) << parsed.error.toStdString();
        const auto& layers = parsed.document->layers;
        EXPECT_EQ(layers[0].opacity, 1);
        EXPECT_EQ(layers[1].opacity, 0);
        EXPECT_EQ(layers[0].blendMode, QStringLiteral("source-over"));
        EXPECT_EQ(layers[0].x, 1e6);
        EXPECT_EQ(layers[0].fx.scale, 1000);
        EXPECT_EQ(layers[0].fx.rotate, -3600);
        EXPECT_EQ(layers[0].fx.shadowColor, LayerFx().shadowColor);
        EXPECT_EQ(layers[0].fx.brightness, 0);
        EXPECT_TRUE(layers[0].adjType.isEmpty());
        EXPECT_EQ(parsed.document->activeIdx, active > 0 ? 1 : 0);
    }
}

TEST(ProjectFile, BadFilesAreRefusedAndLeaveTheOpenDocumentAlone)
{
    const QString png = smallPngUrl();
    const QByteArray pngBytes = encodePng(solid(30, 20, {1, 2, 3, 255}));
    // Dropping the last 20 bytes of a valid PNG leaves an intact header but pixel data that cannot
    // be decoded.
    const QString truncated = QStringLiteral("data:image/png;base64,")
        + QString::fromLatin1(pngBytes.left(pngBytes.size() - 20).toBase64());
    // Wraps a layers value in a record. The default 100 x 100 document is valid, so each case
    // fails only for the fault it names.
    auto root = [](const QJsonValue& layers, int w = 100, int h = 100) {
        return toText(QJsonObject{{QStringLiteral("docW"), w}, {QStringLiteral("docH"), h},
                                  {QStringLiteral("layers"), layers}});
    };
    auto one = [](const QString& data) { return QJsonArray{QJsonObject{{QStringLiteral("data"), data}}}; };
    // More full-size layers than this machine's memory holds.
    QJsonArray overBudget;
    // The loop makes the quotient plus one layers of 16000 x 16000, so their declared pixels
    // exceed maxProjectPixels(). For example, a budget of 1,000,000,000 gives a quotient of 3, so
    // four layers with 1,024,000,000 pixels in total. Header-only PNGs keep the record small.
    for (qint64 i = 0; i <= maxProjectPixels() / (16000LL * 16000); ++i)
        overBudget.append(QJsonObject{{QStringLiteral("data"), headerOnlyPngUrl(16000, 16000)}});

    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"not JSON", "{\"docW\": 3,"},
        {"an array", "[1,2]"},
        {"no layers", root(QJsonValue())},
        {"empty layers", root(QJsonArray())},
        {"document side 0", root(one(png), 0, 10)},
        {"document side above the limit", root(one(png), kMaxDocSide + 1, 10)},
        {"layer not an object", root(QJsonArray{3})},
        {"pixels missing", root(QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("x")}}})},
        {"not a data URL", root(one(QStringLiteral("http://example.com/a.png")))},
        {"broken Base64", root(one(QStringLiteral("data:image/png;base64,@@@@")))},
        {"truncated PNG", root(one(truncated))},
        {"not an image", root(one(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("hello world").toBase64())))},
        {"layer side above the limit", root(one(headerOnlyPngUrl(kMaxLayerSide + 1, 1)))},
        {"images over the pixel budget", root(overBudget)},
        {"mask that does not decode",
         root(QJsonArray{QJsonObject{{QStringLiteral("data"), png}, {QStringLiteral("mask"), truncated}}})},
        {"stored original that does not decode",
         root(QJsonArray{QJsonObject{{QStringLiteral("data"), png}, {QStringLiteral("_smartOriginal"), QStringLiteral("x")}}})},
    };

    // One launched editor faces every case. A case that changed it would also break the checks of
    // every later case.
    EditorState s;
    vltest::FakePlatform platform;
    s.platform = &platform;
    launchEditor(s);
    const QString id = activeProjectId(s);
    // An unchanged cacheKey shows that the first layer's image was neither replaced nor modified
    // by a refused open.
    const qint64 pixels = s.layers.front().canvas.cacheKey();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(parseProjectRecord(c.text).document);
        // Toasts are cleared for each case, so each failed open must raise exactly one error
        // toast.
        platform.toasts.clear();
        EXPECT_FALSE(openProjectRecord(s, c.text));
        EXPECT_EQ(platform.toasts, QStringList{QStringLiteral("Error loading project")});
        ASSERT_EQ(s.layers.size(), 1u);
        EXPECT_EQ(s.layers.front().canvas.cacheKey(), pixels);
        // One layer, a width of 1200 and one history entry are the launched editor's state. A
        // refused open must keep that state and the active project tab's id.
        EXPECT_EQ(s.docW, 1200);
        EXPECT_EQ(s.history.size(), 1u);
        EXPECT_EQ(activeProjectId(s), id);
    }
}

TEST(ProjectFile, CacheEncodesOnlyChangedLayers)
{
    EditorState s = documentWithEveryField();
    ImageUrlCache cache;
    // The cached build is compared below against an uncached build and against later cached
    // builds.
    const QByteArray first = buildProjectRecord(captureProject(s), &cache);
    const int encodes = cache.encodeCount();
    // 5 surfaces (the adjustment and the group layer hold untouched
    // surfaces of one size, encoded once), 1 mask, 2 stored originals.
    EXPECT_EQ(encodes, 7);
    // The cache must not change the output: the cached text equals a build made with no cache.
    EXPECT_EQ(first, buildProjectRecord(captureProject(s))); // same text as uncached

    // Nothing changed, so every image is found in the cache and the encode count stays the same.
    EXPECT_EQ(buildProjectRecord(captureProject(s), &cache), first);
    EXPECT_EQ(cache.encodeCount(), encodes);

    // Painting one pixel changes only the smart layer's canvas. That means exactly one new encode,
    // while its mask and stored originals are reused.
    s.layers[2].canvas.setPixel(1, 1, 0xff00ff00u); // a paint stroke
    const QByteArray second = buildProjectRecord(captureProject(s), &cache);
    EXPECT_EQ(cache.encodeCount(), encodes + 1);
    EXPECT_NE(second, first);
    // Undo rebuilds layers under new identities; their pixels are the same.
    for (Layer& l : s.layers)
        l = l.rebuilt();
    buildProjectRecord(captureProject(s), &cache);
    EXPECT_EQ(cache.encodeCount(), encodes + 1);
}

TEST(ProjectFile, FileNameKeepsOnlySafeCharacters)
{
    // The colon and the slash are dropped, the spaces stay, and .vlp is appended.
    EXPECT_EQ(projectFileName(QStringLiteral("My: project/1")), QStringLiteral("My project1.vlp"));
    // When nothing is left, because every character was dropped or the name was empty, the base
    // name falls back to project.
    EXPECT_EQ(projectFileName(QStringLiteral("∆∆/:")), QStringLiteral("project.vlp"));
    EXPECT_EQ(projectFileName(QString()), QStringLiteral("project.vlp"));
    // Underscores, hyphens, dots and spaces are kept as written.
    EXPECT_EQ(projectFileName(QStringLiteral("a_b-c.d e")), QStringLiteral("a_b-c.d e.vlp"));
}

TEST(ProjectFile, SaveAndOpenCommandsThroughThePlatform)
{
    EditorState s = documentWithEveryField();
    vltest::FakePlatform platform;
    s.platform = &platform;
    launchEditor(s);
    s.projects.front().name = QStringLiteral("My: project/1");
    // A history step after launch leaves unsaved changes, which a successful save must clear.
    pushHistory(s, QStringLiteral("Brush"));
    ASSERT_TRUE(hasUnsavedChanges(s));

    // The record bytes go to the fake platform, under the tab name passed through projectFileName.
    ASSERT_TRUE(saveProject(s));
    ASSERT_EQ(platform.saved.size(), 1u);
    EXPECT_EQ(platform.saved[0].name, QStringLiteral("My project1.vlp"));
    EXPECT_EQ(platform.saved[0].mediaType, QStringLiteral("application/json"));
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Project saved: My project1.vlp"));
    EXPECT_FALSE(hasUnsavedChanges(s));

    // Open it into a fresh editor: the tab keeps its name, gets a new id, and
    // the history restarts with "Load Project".
    EditorState t;
    t.platform = &platform;
    launchEditor(t);
    const QString idBefore = activeProjectId(t);
    // Queues the one chooser reply that loadProject consumes, carrying the saved bytes. Its name,
    // x.vlp, is not used for the tab, which stays Untitled.
    platform.chooserReplies.push_back({ChosenFile{QStringLiteral("x.vlp"), {}, platform.saved[0].bytes}});
    loadProject(t);
    EXPECT_EQ(platform.toasts.last(), QStringLiteral("Project loaded"));
    ASSERT_EQ(t.layers.size(), s.layers.size());
    for (size_t i = 0; i < s.layers.size(); ++i)
        expectSameLayer(s.layers[i], t.layers[i]);
    EXPECT_EQ(t.activeLayerIdx, 2);
    ASSERT_EQ(t.history.size(), 1u);
    // A single history entry means the loaded document replaces the earlier history instead of
    // adding to it.
    EXPECT_EQ(t.history.front().label, QStringLiteral("Load Project"));
    EXPECT_EQ(t.projects.size(), 1u);
    EXPECT_EQ(t.projects.front().name, QStringLiteral("Untitled"));
    EXPECT_NE(activeProjectId(t), idBefore);

    // A cancelled save changes nothing.
    platform.saveSucceeds = false;
    // A fresh change before the failed save must still count as unsaved afterwards.
    pushHistory(s, QStringLiteral("Brush"));
    EXPECT_FALSE(saveProject(s));
    EXPECT_TRUE(hasUnsavedChanges(s));
}
