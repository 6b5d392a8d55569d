// Import PSD and Export as PSD; see psd_import.h.
#include "editor/io/psd_import.h"

#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/platform.h"
#include "editor/core/project_tabs.h"
#include "editor/imaging/before_after.h"
#include "editor/io/raster_export.h"

#include <QtDebug>
#include <cmath>
#include <cstring>

namespace vl {

namespace {

// One row of a two-way table between an editor blend-mode name and its PSD key; keys are always
// read as exactly four bytes, so the trailing spaces in keys such as "mul " matter.
struct BlendPair {
    const char* mode;
    const char* key;
};

// Editor blend modes and their PSD keys, both ways.
constexpr BlendPair kBlendKeys[] = {
    {"source-over", "norm"}, {"multiply", "mul "},   {"screen", "scrn"},     {"overlay", "over"},
    {"darken", "dark"},      {"lighten", "lite"},    {"color-dodge", "div "}, {"color-burn", "idiv"},
    {"hard-light", "hLit"},  {"soft-light", "sLit"}, {"difference", "diff"}, {"exclusion", "smud"},
    {"hue", "hue "},         {"saturation", "sat "}, {"color", "colr"},      {"luminosity", "lum "},
};

// Keys of modes the editor lacks, read as their nearest relative.
constexpr BlendPair kNearKeys[] = {{"darken", "dkCl"}, {"lighten", "lgCl"}};

// A layer mask of the layer's surface size, in layer coordinates: the
// file's mask over its rectangle, its default grey around it.
QImage layerMask(const PsdMask& mask, const QRect& layerRect, QSize surface)
{
    // The mask starts as opaque grey of the default level everywhere, so the parts of the layer
    // outside the file's mask rectangle take the default, and a mask without pixels is that grey
    // alone.
    QImage out(surface, QImage::Format_ARGB32_Premultiplied);
    const uint8_t d = mask.defaultColor;
    out.fill(qRgb(d, d, d));
    if (mask.pixels.isNull())
        return out;
    // The mask rectangle moved into layer coordinates and cut to the surface. For example, a layer
    // at (100,50) with a 50×50 surface and a 20×20 mask at (110,60) give (10,10,20×20); row 10
    // then reads mask row 10+50-60 = 0.
    const QRect inLayer = mask.rect.translated(-layerRect.topLeft()).intersected(QRect(QPoint(0, 0), surface));
    for (int y = inLayer.top(); y <= inLayer.bottom(); ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
        const uchar* src = mask.pixels.constScanLine(y + layerRect.top() - mask.rect.top());
        for (int x = inLayer.left(); x <= inLayer.right(); ++x) {
            const uint32_t g = src[x + layerRect.left() - mask.rect.left()];
            // The grey level goes into red, green and blue with full alpha, so the opaque pixel is
            // the same premultiplied or not.
            dst[x] = 0xff000000u | (g << 16) | (g << 8) | g;
        }
    }
    return out;
}

Layer editorLayer(const PsdLayer& rec, bool groupVisible, double groupOpacity)
{
    // A record without pixels keeps the surface this constructor gives; only a real surface
    // replaces it.
    Layer layer(rec.name.isEmpty() ? QStringLiteral("Layer") : rec.name, 1, 1);
    if (!rec.pixels.isNull())
        layer.canvas = rec.pixels;
    layer.x = rec.rect.left();
    layer.y = rec.rect.top();
    // Record opacity times the inherited group opacity: 128 inside a group at 0.5 gives
    // 128/255×0.5 ≈ 0.251.
    layer.opacity = rec.opacity / 255.0 * groupOpacity;
    layer.visible = !rec.hidden && groupVisible;
    layer.blendMode = blendModeForPsdKey(rec.blendKey);
    layer.clippedTo = rec.clipped;
    // A mask is built only when there are pixels, because it is sized to the canvas.
    if (rec.mask && !rec.pixels.isNull())
        layer.mask = layerMask(*rec.mask, rec.rect, layer.canvas.size());
    return layer;
}

// A layer the compositing engine would draw as its pixels alone: nothing
// but a copy at a whole-pixel place when drawn on its own at opacity 1.
bool drawsAsItsPixels(const Layer& layer)
{
    // Offsets must be whole and below 1e6 in size so that the int conversions in renderLayerAlone
    // are exact and cannot overflow.
    return layer.fx == LayerFx() && !layer.mask && !layer.styles && !layer.textData && !layer.isAdjustment
        && !layer.isSmartObject && layer.x == std::floor(layer.x) && layer.y == std::floor(layer.y)
        && std::abs(layer.x) < 1e6 && std::abs(layer.y) < 1e6;
}

// The pixels of layer `index` drawn alone into `target` (document-sized,
// cleared here) by the compositing engine, at opacity 1 in "source-over",
// even when it is hidden, without its clipping. Every layer's display
// properties are restored before returning.
void renderLayerAlone(EditorState& state, int index, QImage& target)
{
    // Cleared first so pixels of the previous layer drawn into the shared surface do not show
    // through.
    target.fill(0);
    const Layer& plain = state.layers[size_t(index)];
    // Fast path: a row copy that ignores the layer's own opacity, blend mode and visibility, just
    // as the full path does. It assumes `target` is document-sized with four bytes a pixel.
    if (drawsAsItsPixels(plain)) {
        const QRect doc(0, 0, state.docW, state.docH);
        // Clipped to the document: a layer at x = -10 copies from source column 10 (byte 40) into
        // column 0.
        const QRect placed = QRect(int(plain.x), int(plain.y), plain.width(), plain.height()).intersected(doc);
        const QImage source = plain.canvas.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = placed.top(); y <= placed.bottom(); ++y)
            std::memcpy(target.scanLine(y) + placed.left() * 4,
                        source.constScanLine(y - int(plain.y)) + (placed.left() - int(plain.x)) * 4,
                        size_t(placed.width()) * 4);
        return;
    }

    struct Saved {
        bool visible;
        double opacity;
        QString blendMode;
        bool clippedTo;
    };
    // Every layer's display properties are saved, because the full path hides all other layers.
    std::vector<Saved> saved;
    saved.reserve(state.layers.size());
    for (const Layer& l : state.layers)
        saved.push_back({l.visible, l.opacity, l.blendMode, l.clippedTo});
    // Restores from its destructor, so the document is left as it was even when drawing throws
    // (exportAsPSD catches std::bad_alloc). The loop is bounded by both sizes.
    struct Restore {
        EditorState& state;
        const std::vector<Saved>& saved;
        ~Restore()
        {
            for (size_t i = 0; i < saved.size() && i < state.layers.size(); ++i) {
                Layer& l = state.layers[i];
                l.visible = saved[i].visible;
                l.opacity = saved[i].opacity;
                l.blendMode = saved[i].blendMode;
                l.clippedTo = saved[i].clippedTo;
            }
        }
    } restore{state, saved};

    // Only the chosen layer is visible, so layers clipped to it and layers under it are not drawn.
    for (size_t i = 0; i < state.layers.size(); ++i)
        state.layers[i].visible = int(i) == index;
    Layer& layer = state.layers[size_t(index)];
    layer.opacity = 1;
    layer.blendMode = QStringLiteral("source-over");
    layer.clippedTo = false;

    Context2D ctx(target);
    drawLayers(state, ctx, false, 1.0);
}

} // namespace

// Linear scan of the table; any name not in it, including an empty one, gives "norm".
QByteArray psdBlendKey(const QString& blendMode)
{
    for (const BlendPair& p : kBlendKeys)
        if (blendMode == QLatin1String(p.mode))
            return QByteArray(p.key, 4);
    return QByteArrayLiteral("norm");
}

QString blendModeForPsdKey(const QByteArray& key)
{
    // The editor's own keys are tried before the near relatives, so "dkCl" reads as darken only
    // because no exact key matches it.
    auto find = [](const QByteArray& k) -> const char* {
        for (const BlendPair& p : kBlendKeys)
            if (k == QByteArray(p.key, 4))
                return p.mode;
        for (const BlendPair& p : kNearKeys)
            if (k == QByteArray(p.key, 4))
                return p.mode;
        return nullptr;
    };
    // Some writers store the key back to front ("mron").
    QByteArray reversed = key;
    // The key is tried as given first, then reversed: "mron" finds nothing, and its reverse "norm"
    // gives "source-over".
    std::reverse(reversed.begin(), reversed.end());
    const char* mode = find(key);
    if (!mode)
        mode = find(reversed);
    // Unknown keys fall back to plain source-over rather than refusing the layer.
    return mode ? QString::fromLatin1(mode) : QStringLiteral("source-over");
}

std::vector<Layer> layersFromPsd(const PsdDocument& doc)
{
    struct Group {
        bool visible;
        double opacity;
    };
    // Records run bottom to top: a group's folder record comes above its
    // members, so the stack is walked from the top.
    std::vector<Group> groups;
    std::vector<Layer> layers;
    // The walk goes from the last record (the top) to the first, so the output is top first.
    for (auto it = doc.layers.rbegin(); it != doc.layers.rend(); ++it) {
        // Visibility and opacity come from the innermost open group, which already holds the
        // products of the groups around it: a folder at 128 inside a folder at 255 gives 1 ×
        // 128/255 ≈ 0.502.
        const bool visible = groups.empty() || groups.back().visible;
        const double opacity = groups.empty() ? 1.0 : groups.back().opacity;
        switch (it->kind) {
        case PsdLayerKind::GroupFolder:
            groups.push_back({visible && !it->hidden, opacity * it->opacity / 255.0});
            break;
        case PsdLayerKind::GroupEnd:
            // A group end with no open folder is ignored, so unbalanced records do not underflow
            // the stack.
            if (!groups.empty())
                groups.pop_back();
            break;
        // Pixel, text, fill, adjustment and smart-object records all become ordinary layers from
        // their stored pixels.
        default: layers.push_back(editorLayer(*it, visible, opacity)); break;
        }
    }
    return layers;
}

QString psdDocumentName(const QString& fileName)
{
    // The first ".psd" anywhere in the name is removed, so "a.psd.bak" gives "a.bak"; ".psb" is
    // removed only at the end.
    const qsizetype at = fileName.indexOf(QLatin1String(".psd"));
    if (at >= 0)
        return QString(fileName).remove(at, 4);
    if (fileName.endsWith(QLatin1String(".psb")))
        return fileName.left(fileName.size() - 4);
    return fileName;
}

bool openPsdFile(EditorState& state, const ChosenFile& file)
{
    state.toast(QStringLiteral("Loading PSD file…"));
    QString error;
    // The header alone is read first, so files that are not PSDs are refused quickly and the size
    // can be shown before the full read.
    const std::optional<PsdHeader> header = readPsdHeader(file.bytes, &error);
    if (!header) {
        state.toast(error);
        return false;
    }
    state.toast(QStringLiteral("PSD: %1×%2, %3ch — reading composite image…")
                    .arg(header->width)
                    .arg(header->height)
                    .arg(header->channels));
    PsdReadResult read = readPsd(file.bytes);
    if (!read.ok()) {
        // Refusals are whole sentences shown as they are; damage gets the failure prefix.
        state.toast(read.refusal ? read.error : QStringLiteral("PSD import failed: %1").arg(read.error));
        return false;
    }

    std::vector<Layer> layers = layersFromPsd(read.doc);
    // readPsd decodes the merged image only when the layers are absent or unreadable, so a file of
    // group records alone is read again for it.
    if (layers.empty() && read.doc.merged.isNull()) {
        // Layers that are all group records: the merged image instead.
        PsdReadOptions mergedOnly;
        mergedOnly.readLayers = false;
        read = readPsd(file.bytes, mergedOnly);
        if (!read.ok()) {
            state.toast(QStringLiteral("PSD import failed: %1").arg(read.error));
            return false;
        }
    }
    const QString name = psdDocumentName(file.name);
    if (layers.empty()) {
        Layer merged(name, 1, 1);
        merged.canvas = std::move(read.doc.merged);
        layers.push_back(std::move(merged));
    }

    NewDocumentRequest request;
    request.width = read.doc.header.width;
    request.height = read.doc.header.height;
    // The first layer of the list (the top) becomes the first layer, and the rest go below it in
    // order.
    request.firstLayer = std::move(layers.front());
    request.layersBelow.assign(std::make_move_iterator(layers.begin() + 1), std::make_move_iterator(layers.end()));
    request.tabName = name;
    request.historyLabel = QStringLiteral("Import PSD");
    runNewDocumentSequence(state, std::move(request));
    setActiveProjectId(state, newProjectId());
    saveBeforeSnapshot(state);

    QString done = QStringLiteral("PSD imported: %1×%2").arg(state.docW).arg(state.docH);
    // A layer error means the merged image was opened in place of the layers; the toast says so.
    if (!read.layerError.isEmpty())
        done += QStringLiteral(" (layers unreadable: %1; opened the merged image)").arg(read.layerError);
    state.toast(done);
    return true;
}

void importPSD(EditorState& state)
{
    state.closeMenus();
    if (!state.platform)
        return;
    const std::vector<ChosenFile> files = state.platform->chooseFiles({QStringLiteral(".psd")}, false);
    if (!files.empty())
        openPsdFile(state, files.front());
}

QByteArray psdExportBytes(EditorState& state, int* layerCount)
{
    PsdWriter writer(state.docW, state.docH);
    // One surface serves every layer: each is encoded as soon as it is drawn.
    QImage surface = transparentSurface(state.docW, state.docH);
    int count = 0;
    // The writer takes the bottom layer first, so state.layers is walked from its last index.
    for (int i = int(state.layers.size()) - 1; i >= 0; --i) {
        const Layer& layer = state.layers[size_t(i)];
        // Group entries get no PSD record.
        if (layer.isGroup)
            continue;
        PsdLayer rec;
        rec.name = layer.name.isEmpty() ? QStringLiteral("Layer") : layer.name;
        rec.hidden = !layer.visible;
        // Clamped, then rounded to the nearest level: 0.5 × 255 = 127.5 gives 128.
        rec.opacity = uint8_t(std::lround(std::clamp(layer.opacity, 0.0, 1.0) * 255));
        rec.blendKey = psdBlendKey(layer.blendMode);
        // Every layer is written at document size, because each is rendered into a document-sized
        // surface.
        rec.rect = QRect(0, 0, state.docW, state.docH);
        renderLayerAlone(state, i, surface);
        rec.pixels = surface;
        // addLayer encodes at once, so the shared surface can be overwritten for the next layer.
        // Its result is not checked here; a refusal shows up as empty bytes from finish().
        writer.addLayer(rec);
        ++count;
    }
    // The layer surface is dropped before the merged image is rendered, so the two are not held at
    // once.
    surface = QImage();
    if (layerCount)
        *layerCount = count;
    const QImage merged = renderExportImage(state, 1.0, 1.0, true);
    if (merged.isNull())
        return {};
    return writer.finish(merged);
}

bool exportAsPSD(EditorState& state)
{
    state.closeMenus();
    state.toast(QStringLiteral("Preparing PSD…"));
    int count = 0;
    QByteArray bytes;
    // Running out of memory is treated like a refusal by the writer: empty bytes and the failure
    // toast.
    try {
        bytes = psdExportBytes(state, &count);
    } catch (const std::bad_alloc&) {
        bytes.clear();
    }
    if (bytes.isEmpty()) {
        qWarning("PSD export: the writer refused a %dx%d document of %d layers", state.docW, state.docH, count);
        state.toast(QStringLiteral("PSD export failed — check console"));
        return false;
    }
    // With no platform, or when saving fails, it returns false without a toast.
    if (!state.platform || !state.platform->saveBytes(bytes, QStringLiteral("vellumine-export.psd"),
                                                      QStringLiteral("application/octet-stream")))
        return false;
    state.toast(QStringLiteral("PSD exported — %1 %2").arg(count).arg(count == 1 ? "layer" : "layers"));
    return true;
}

void registerPsdCommands(CommandRegistry& registry)
{
    Command import = makeCommand("importPSD", "Import PSD…", "File", "📂");
    import.run = [](EditorState& s, const CommandArgs&) { importPSD(s); };
    import.headless = false;
    registry.add(import);

    Command exporter = makeCommand("exportAsPSD", "Export as PSD (layered)…", "File", "⬇");
    // Export is offered only when the document has at least one layer.
    exporter.enabled = [](const EditorState& s) { return !s.layers.empty(); };
    exporter.run = [](EditorState& s, const CommandArgs&) { exportAsPSD(s); };
    exporter.headless = false;
    registry.add(exporter);
}

} // namespace vl
