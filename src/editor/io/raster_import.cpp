// Open Image and Place Image as Layer; see raster_import.h.
#include "editor/io/raster_import.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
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
    return int(std::floor(v + 0.5));
}

// Tells the user why `file` did not open.
void refuseFile(EditorState& state, const ChosenFile& file, const QString& why)
{
    QString reason = why;
    if (reason.size() > 1 && reason[0].isUpper() && reason[1].isLower())
        reason[0] = reason[0].toLower();
    state.toast(QStringLiteral("Cannot open %1: %2").arg(file.name, reason));
}

// The decoded image, or a null one (after saying why) when the file cannot
// be used as a document or a layer.
QImage decodeForLayer(EditorState& state, const ChosenFile& file)
{
    DecodedImage decoded = decodeImage(file.bytes, file.name);
    if (!decoded.ok()) {
        QString why = decoded.error.isEmpty() ? QStringLiteral("the file is not a readable image") : decoded.error;
        if (why.endsWith(u'.'))
            why.chop(1);
        refuseFile(state, file, why);
        return {};
    }
    if (!documentSizeAllowed(decoded.image.width(), decoded.image.height())) {
        refuseFile(state, file, documentSizeRefusal(decoded.image.width(), decoded.image.height()));
        return {};
    }
    return std::move(decoded.image);
}

QString mediaTypeOf(const ChosenFile& file)
{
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
void installImageDocument(EditorState& state, const QImage& image, const QString& name)
{
    state.docW = image.width();
    state.docH = image.height();
    state.layers.clear();
    state.history.clear();
    state.historyIdx = -1;
    // Made 1 x 1 and then given the picture: a layer made at full size would
    // first allocate and clear a surface that is thrown away at once.
    Layer layer(name, 1, 1);
    layer.canvas = image;
    state.layers.push_back(std::move(layer));
    state.activeLayerIdx = 0;
    state.selectedLayerIdxs = {0};
    state.editingMask = false;
}

// Views and panels follow the new document, which fills the view and
// starts its history with "Open Image".
void showOpenedImage(EditorState& state)
{
    updateCanvasSize(state);
    state.notify().layersChanged();
    composite(state);
    state.notify().fitRequested();
    pushHistory(state, QStringLiteral("Open Image"));
    state.notify().layerEffectsChanged();
    saveBeforeSnapshot(state);
}

} // namespace

PlacedRect fitRule(int w, int h, int docW, int docH)
{
    PlacedRect r;
    r.width = std::max(1, w);
    r.height = std::max(1, h);
    if (w > docW || h > docH) {
        const double s = std::min(double(docW) / w, double(docH) / h) * 0.8;
        r.width = std::max(1, roundHalfUp(w * s));
        r.height = std::max(1, roundHalfUp(h * s));
    }
    r.x = std::max(0, roundHalfUp((docW - r.width) / 2.0));
    r.y = std::max(0, roundHalfUp((docH - r.height) / 2.0));
    return r;
}

QString nameWithoutExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

bool openImageFile(EditorState& state, const ChosenFile& file)
{
    if (looksLikePsd(file.bytes))
        return openPsdFile(state, file);
    const QImage image = decodeForLayer(state, file);
    if (image.isNull())
        return false;
    state.notify().leavingDocument();

    const bool hasActiveTab = state.activeTabIdx >= 0 && state.activeTabIdx < int(state.projects.size());
    if (hasActiveTab && !state.layers.empty())
        state.projects[size_t(state.activeTabIdx)] = snapshotOpenDocument(state);

    installImageDocument(state, image, file.name);

    const QString tabName = nameWithoutExtension(file.name);
    const bool makesFirstTab = state.screen != Screen::Editor && state.projects.empty();
    if (state.screen != Screen::Editor)
        launchEditor(state);
    if (makesFirstTab) {
        state.projects.front().name = tabName;
    } else {
        ++state.tabCounter;
        TabEntry tab = snapshotOpenDocument(state);
        tab.name = tabName;
        state.projects.push_back(std::move(tab));
        state.activeTabIdx = int(state.projects.size()) - 1;
    }
    setActiveProjectId(state, newProjectId());

    showOpenedImage(state);
    state.notify().tabsChanged();
    return true;
}

bool openImageOnWelcome(EditorState& state, const ChosenFile& file)
{
    if (!isImageFile(state, file))
        return false;
    const QImage image = decodeForLayer(state, file);
    if (image.isNull())
        return false;
    state.notify().leavingDocument();
    installImageDocument(state, image, file.name);
    launchEditor(state);
    setActiveProjectId(state, newProjectId());

    showOpenedImage(state);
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

    const PlacedRect r = fitRule(image.width(), image.height(), state.docW, state.docH);
    const bool asIs = r.width == image.width() && r.height == image.height();
    Layer layer(nameWithoutExtension(file.name), asIs ? 1 : r.width, asIs ? 1 : r.height);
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
    const QString name = layer.name;

    state.layers.insert(state.layers.begin(), std::move(layer));
    state.activeLayerIdx = 0;
    state.selectedLayerIdxs = {0};
    state.selectionOrder = {0};
    state.editingMask = false;
    state.notify().layersChanged();
    composite(state);
    pushHistory(state, QStringLiteral("Place \"%1\"").arg(name));
    state.notify().layerEffectsChanged();
    return true;
}

void openFile(EditorState& state)
{
    state.closeMenus();
    if (!state.platform)
        return;
    const std::vector<ChosenFile> files = state.platform->chooseFiles({QStringLiteral("image/*")}, false);
    if (!files.empty())
        openImageFile(state, files.front());
}

void placeImage(EditorState& state)
{
    state.closeMenus();
    if (!state.platform)
        return;
    for (const ChosenFile& file : state.platform->chooseFiles({QStringLiteral("image/*")}, true))
        placeImageFile(state, file);
}

} // namespace vl
