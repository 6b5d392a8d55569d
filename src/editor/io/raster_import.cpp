// Open Image and Place Image as Layer; see raster_import.h.
#include "editor/io/raster_import.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/canvas/image_cache.h"
#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/history_tiles.h"
#include "editor/core/platform.h"
#include "editor/core/project_tabs.h"
#include "editor/imaging/before_after.h"
#include "editor/io/image_decoder.h"
#include "editor/io/psd_import.h"

#include <cmath>

namespace vl {

namespace {

// JavaScript's Math.round: halves go up.
int roundHalfUp(double v)
{
    // Adds one half and takes the floor, so ties go towards positive infinity: 2.5 gives 3, and
    // -2.5 gives -2 rather than -3.
    return int(std::floor(v + 0.5));
}

// Tells the user why `file` did not open.
void refuseFile(EditorState& state, const ChosenFile& file, const QString& why)
{
    // The reason goes through cannotOpenMessage, which lower-cases a leading capital and drops a
    // final full stop, so "Not an image file." and "not an image file" give the same toast.
    state.toast(cannotOpenMessage(file.name, why));
}

// The decoded image, or a null one (after saying why) when the file cannot
// be used as a document or a layer.
QImage decodeForLayer(EditorState& state, const ChosenFile& file)
{
    // decodeLayerImage writes the refusal only when decoding yields a null image, and it is
    // already the full "Cannot open NAME: reason" message, so it is shown as it is.
    QString refusal;
    QImage image = decodeLayerImage(file, &refusal);
    if (image.isNull())
        state.toast(refusal);
    return image;
}

QString mediaTypeOf(const ChosenFile& file)
{
    // A media type given with the file wins; otherwise it is derived from the name. A type that is
    // empty either way fails the "image/" test below.
    return file.mediaType.isEmpty() ? mediaTypeForName(file.name) : file.mediaType;
}

// Files whose type is not an image are not decoded; the user hears why.
bool isImageFile(EditorState& state, const ChosenFile& file)
{
    if (mediaTypeOf(file).startsWith(QLatin1String("image/")))
        return true;
    refuseFile(state, file, QStringLiteral("not an image file"));
    return false;
}

// The image becomes the whole document: its size, one layer named `name`,
// an empty history. The document takes the image's size, whatever it is:
// the layer limit of the decoder is the only bound.
void installImageDocument(EditorState& state, const QImage& image, const QString& name,
                          std::shared_ptr<const SurfaceTiles> tiles = nullptr)
{
    // Everything of the previous document is dropped here, and no history step is recorded:
    // historyIdx -1 with an empty history means the next pushHistory, made by showOpenedImage,
    // becomes step 0.
    state.docW = image.width();
    state.docH = image.height();
    state.layers.clear();
    state.history.clear();
    state.historyIdx = -1;
    // Made 1 x 1 and then given the picture: a layer made at full size would
    // first allocate and clear a surface that is thrown away at once.
    Layer layer(name, 1, 1);
    layer.canvas = image;
    // Tiles made elsewhere are adopted only when their width, height and pixel format all match
    // the picture. The key records which picture they were made from, taken from the image the
    // canvas was just given.
    if (tiles && tiles->width == image.width() && tiles->height == image.height() && tiles->format == image.format()) {
        layer.historyTiles = std::move(tiles);
        layer.historyTilesKey = image.cacheKey();
    }
    state.layers.push_back(std::move(layer));
    // The one new layer is active and is the only selection, and mask editing is switched off,
    // since no mask can be open on it.
    state.activeLayerIdx = 0;
    state.selectedLayerIdxs = {0};
    state.editingMask = false;
}

// Views and panels follow the new document, which fills the view and
// starts its history with `label`.
void showOpenedImage(EditorState& state, const QString& label = QStringLiteral("Open Image"))
{
    // The canvas size is set before composite so the redraw uses the new document size. The
    // history step is pushed after the install, so step 0 holds the opened picture, and the before
    // snapshot is taken last, from that same state.
    updateCanvasSize(state);
    state.notify().layersChanged();
    composite(state);
    state.notify().fitRequested();
    pushHistory(state, label);
    state.notify().layerEffectsChanged();
    saveBeforeSnapshot(state);
}

} // namespace

QString asReason(const QString& sentence)
{
    QString reason = sentence;
    // Only one final full stop is removed, so "Too large.." keeps one of its dots.
    if (reason.endsWith(u'.'))
        reason.chop(1);
    // The first letter is lowered only when the second is lower case: "Image is empty" becomes
    // "image is empty", while "PNG data is damaged" keeps its capitals.
    if (reason.size() > 1 && reason[0].isUpper() && reason[1].isLower())
        reason[0] = reason[0].toLower();
    return reason;
}

QString cannotOpenMessage(const QString& fileName, const QString& why)
{
    // For example, file "a.txt" and why "Not an image file." give "Cannot open a.txt: not an image
    // file".
    return QStringLiteral("Cannot open %1: %2").arg(fileName, asReason(why));
}

QImage decodeDocumentImage(const QByteArray& bytes, const QString& nameHint, const DecodeLimits& limits,
                           QString* reason)
{
    DecodedImage decoded = decodeImage(bytes, nameHint, limits);
    QString why;
    // A failed decode with no message of its own gets a generic reason. The document size check
    // runs only after a successful decode, on the decoded width and height.
    if (!decoded.ok())
        why = decoded.error.isEmpty() ? QStringLiteral("the file is not a readable image") : decoded.error;
    else if (!documentSizeAllowed(decoded.image.width(), decoded.image.height()))
        why = documentSizeRefusal(decoded.image.width(), decoded.image.height());
    if (!why.isEmpty()) {
        if (reason)
            *reason = asReason(why);
        return {};
    }
    return std::move(decoded.image);
}

QImage decodeLayerImage(const ChosenFile& file, QString* refusal)
{
    QString reason;
    // The decode uses default-constructed DecodeLimits, so only those defaults and the document
    // size check bound the picture.
    QImage image = decodeDocumentImage(file.bytes, file.name, {}, &reason);
    if (image.isNull() && refusal)
        *refusal = cannotOpenMessage(file.name, reason);
    return image;
}

Layer fittedLayer(const QImage& image, const QString& name, int docW, int docH)
{
    const PlacedRect r = fitRule(image.width(), image.height(), docW, docH);
    // When the fit rule keeps the picture's size, the layer is built 1 x 1 and given the picture,
    // so no full-size surface is allocated only to be replaced. Otherwise the picture is drawn
    // scaled into a canvas of the fitted size with high-quality smoothing.
    const bool asIs = r.width == image.width() && r.height == image.height();
    Layer layer(name, asIs ? 1 : r.width, asIs ? 1 : r.height);
    if (asIs) {
        layer.canvas = image;
    } else {
        Context2D ctx(layer.canvas);
        ctx.setImageSmoothingEnabled(true);
        ctx.setImageSmoothingQuality(QStringLiteral("high"));
        ctx.drawImage(image, 0, 0, r.width, r.height);
    }
    layer.x = r.x;
    layer.y = r.y;
    return layer;
}

PlacedRect fitRule(int w, int h, int docW, int docH)
{
    PlacedRect r;
    // Zero sides are raised to 1, but the comparison below still uses the original w and h.
    r.width = std::max(1, w);
    r.height = std::max(1, h);
    if (w > docW || h > docH) {
        // For example, 4000 x 3000 into 1920 x 1080 gives s = min(0.48, 0.3125) x 0.8 = 0.25, so
        // 1000 x 750, placed at x = 460 and y = 165.
        const double s = std::min(double(docW) / w, double(docH) / h) * 0.8;
        r.width = std::max(1, roundHalfUp(w * s));
        r.height = std::max(1, roundHalfUp(h * s));
    }
    // Odd leftovers round up: a 50-wide layer in a 101-wide document gets x = round(25.5) = 26.
    r.x = std::max(0, roundHalfUp((docW - r.width) / 2.0));
    r.y = std::max(0, roundHalfUp((docH - r.height) / 2.0));
    return r;
}

QString nameWithoutExtension(const QString& fileName)
{
    // Only the last dot counts, so a name that starts with its only dot, such as ".hidden", gives
    // an empty string.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

namespace {
// 4 << 20 = 4,194,304 pixels. Decoded pictures at least this large get their shrunk levels made on
// the background thread.
constexpr qint64 kKeepShrunkLevelPixels = qint64(4) << 20;
} // namespace

bool openImageFile(EditorState& state, const ChosenFile& file)
{
    // PSD is recognised by the bytes' content, whatever the name, and handled before any size or
    // media-type test.
    if (looksLikePsd(file.bytes))
        return openPsdFile(state, file);
    // Only files of 4 MiB or more go to the runner, and only when a runner is set. `file` is
    // captured by value because the work outlives this call. True is returned before the decode is
    // known to succeed.
    if (state.backgroundRunner && file.bytes.size() >= kBackgroundOpenBytes) {
        const QString what = QStringLiteral("Opening %1…").arg(file.name);
        state.toast(what);
        state.backgroundRunner(what, [file]() -> EditorState::BackgroundCompletion {
            // This lambda runs off the interface thread and touches no EditorState. It returns a
            // completion that the runner later calls with the state.
            QString refusal;
            const QImage image = decodeLayerImage(file, &refusal);
            // The first history step's tiles, made here too.
            std::shared_ptr<const SurfaceTiles> tiles = tileable(image) ? tilesOf(image, nullptr) : nullptr;
            // And the zoomed-out levels the view will draw from.
            if (qint64(image.width()) * image.height() >= kKeepShrunkLevelPixels)
                keepShrunkLevels(image);
            return [file, image, refusal, tiles](EditorState& s) {
                // A failed background decode is reported only when the completion runs, and
                // nothing is opened.
                if (image.isNull()) {
                    s.toast(refusal);
                    return;
                }
                openImageDocument(s, image, file.name, nameWithoutExtension(file.name), QStringLiteral("Open Image"),
                                  tiles);
            };
        });
        return true;
    }
    // Smaller files, or a state without a runner, are decoded at once on the calling thread.
    const QImage image = decodeForLayer(state, file);
    if (image.isNull())
        return false;
    openImageDocument(state, image, file.name, nameWithoutExtension(file.name), QStringLiteral("Open Image"));
    return true;
}

void openImageDocument(EditorState& state, const QImage& image, const QString& layerName, const QString& tabName,
                       const QString& historyLabel, std::shared_ptr<const SurfaceTiles> tiles)
{
    // leavingDocument is sent before any state changes, so listeners still see the old document.
    state.notify().leavingDocument();

    const bool hasActiveTab = state.activeTabIdx >= 0 && state.activeTabIdx < int(state.projects.size());
    // The current document is parked into its tab only when that tab index is valid and the
    // document has layers. Otherwise it is simply replaced.
    if (hasActiveTab && !state.layers.empty())
        state.projects[size_t(state.activeTabIdx)] = snapshotOpenDocument(state);

    installImageDocument(state, image, layerName, std::move(tiles));

    // makesFirstTab is read before launchEditor changes the screen. That branch then names
    // projects.front(), so it relies on launchEditor having made that first tab.
    const bool makesFirstTab = state.screen != Screen::Editor && state.projects.empty();
    if (state.screen != Screen::Editor)
        launchEditor(state);
    if (makesFirstTab) {
        state.projects.front().name = tabName;
    } else {
        // In every other case a new tab is appended as a snapshot of the just-installed document,
        // named `tabName` and made active. The previous tab keeps what was parked in it above.
        ++state.tabCounter;
        TabEntry tab = snapshotOpenDocument(state);
        tab.name = tabName;
        state.projects.push_back(std::move(tab));
        state.activeTabIdx = int(state.projects.size()) - 1;
    }
    // The opened picture always gets a new project id, even when it reuses the first tab.
    setActiveProjectId(state, newProjectId());

    showOpenedImage(state, historyLabel);
    state.notify().tabsChanged();
}

bool openImageOnWelcome(EditorState& state, const ChosenFile& file)
{
    if (!isImageFile(state, file))
        return false;
    const QImage image = decodeForLayer(state, file);
    if (image.isNull())
        return false;
    // Unlike openImageDocument, nothing is parked and no tab is added: the document replaces
    // whatever the active tab held. The layer gets the full file name.
    state.notify().leavingDocument();
    installImageDocument(state, image, file.name);
    launchEditor(state);
    setActiveProjectId(state, newProjectId());

    showOpenedImage(state);
    // The tab is renamed only after showOpenedImage, and only when the active tab index is valid,
    // so a state without such a tab keeps its tabs as they were.
    if (state.activeTabIdx >= 0 && state.activeTabIdx < int(state.projects.size()))
        state.projects[size_t(state.activeTabIdx)].name = nameWithoutExtension(file.name);
    state.notify().tabsChanged();
    return true;
}

bool placeImageFile(EditorState& state, const ChosenFile& file)
{
    if (!isImageFile(state, file))
        return false;
    const QImage image = decodeForLayer(state, file);
    if (image.isNull())
        return false;

    // The fit uses the current document size. The name is copied before the layer is moved into
    // the stack, for the history label.
    Layer layer = fittedLayer(image, nameWithoutExtension(file.name), state.docW, state.docH);
    const QString name = layer.name;

    insertTopLayer(state, std::move(layer));
    pushHistory(state, QStringLiteral("Place \"%1\"").arg(name));
    state.notify().layerEffectsChanged();
    return true;
}

void insertTopLayer(EditorState& state, Layer layer)
{
    // Index 0 is the top of the stack. Unlike installImageDocument, selectionOrder is reset too.
    state.layers.insert(state.layers.begin(), std::move(layer));
    state.activeLayerIdx = 0;
    state.selectedLayerIdxs = {0};
    state.selectionOrder = {0};
    state.editingMask = false;
    state.notify().layersChanged();
    composite(state);
}

void openFile(EditorState& state)
{
    state.closeMenus();
    // Without a platform there is no file chooser, so nothing happens beyond closing the menus.
    if (!state.platform)
        return;
    const std::vector<ChosenFile> files = state.platform->chooseFiles({QStringLiteral("image/*")}, false);
    // Only the first chosen file is opened.
    if (!files.empty())
        openImageFile(state, files.front());
}

void placeImage(EditorState& state)
{
    state.closeMenus();
    if (!state.platform)
        return;
    // Each file is placed in turn as its own history step, and a file that fails does not stop the
    // rest.
    for (const ChosenFile& file : state.platform->chooseFiles({QStringLiteral("image/*")}, true))
        placeImageFile(state, file);
}

} // namespace vl
