// TIFF and SVG import and export commands; see tiff_svg_files.h.
#include "editor/io/tiff_svg_files.h"

#include "editor/core/command_registry.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/platform.h"
#include "editor/core/size_limits.h"
#include "editor/io/image_decoder.h"
#include "editor/io/raster_export.h"
#include "editor/io/raster_import.h"
#include "editor/io/svg_codec.h"
#include "editor/io/tiff_codec.h"

namespace vl {

namespace {

// The single toast for an export whose encoder produced no bytes. saveExport shows it for both the
// TIFF and the SVG export.
const QString kExportFailed = QStringLiteral("Export failed: the image could not be encoded");

// Only the two byte-order letters are tested, not the magic number. Any file that begins "II" or
// "MM" therefore counts as a TIFF that failed to decode, not as an invalid file.
bool startsWithByteOrderMark(const QByteArray& bytes)
{
    return bytes.startsWith("II") || bytes.startsWith("MM");
}

// This is the shared last step of both exports. Empty bytes toast kExportFailed. A missing
// platform or a refused save returns false without a toast of its own. Only a completed save
// toasts `done`.
bool saveExport(EditorState& state, const QByteArray& bytes, const QString& name, const QString& mediaType,
                const QString& done)
{
    if (bytes.isEmpty()) {
        state.toast(kExportFailed);
        return false;
    }
    if (!state.platform || !state.platform->saveBytes(bytes, name, mediaType))
        return false;
    state.toast(done);
    return true;
}

// Without layers this returns a null image, so renderExportImage is never asked to render an empty
// document. Both exporters turn that null image into empty bytes, and saveExport then reports
// kExportFailed.
QImage flattenedOnWhite(EditorState& state)
{
    if (state.layers.empty())
        return {};
    return renderExportImage(state, 1.0, 1.0, true);
}

} // namespace

bool importTiffFile(EditorState& state, const ChosenFile& file)
{
    const DecodedImage decoded = decodeImage(file.bytes, file.name);
    if (!decoded.ok()) {
        // The order of the tests matters. A file that does not start with "II" or "MM" is called
        // invalid whatever the decoder said. Only TIFF-looking files are told that they were too
        // large (the decoder's error, shown with the file name) or too complex.
        if (!startsWithByteOrderMark(file.bytes))
            state.toast(QStringLiteral("Not a valid TIFF file"));
        else if (decoded.error.startsWith(QLatin1String("Image is too large")))
            state.toast(cannotOpenMessage(file.name, decoded.error));
        else
            state.toast(QStringLiteral("Complex TIFF \u2014 try converting to PNG/JPEG first for full compatibility"));
        return false;
    }
    const QImage& image = decoded.image;
    // The document's own size rule applies on top of the decoder's limits. A refusal returns
    // before openImageDocument, so the current document stays as it was.
    if (!documentSizeAllowed(image.width(), image.height())) {
        state.toast(cannotOpenMessage(file.name, documentSizeRefusal(image.width(), image.height())));
        return false;
    }
    // The tab is named after the file without its extension, and the history entry reads "Import
    // TIFF".
    openImageDocument(state, image, file.name, nameWithoutExtension(file.name), QStringLiteral("Import TIFF"));
    state.toast(QStringLiteral("TIFF imported"));
    return true;
}

bool importSvgFile(EditorState& state, const ChosenFile& file)
{
    // An unreadable drawing leaves `natural` invalid and `pixels` null. The one null check below
    // therefore covers both a parse failure and a failed rasterisation.
    const std::optional<SvgDrawing> drawing = readSvg(file.bytes);
    const QSize natural = drawing ? svgDrawingSize(*drawing) : QSize();
    // fitRule places the drawing's natural size within the current document size. `r` supplies
    // both the raster size and the new layer's top-left position.
    const PlacedRect r = fitRule(natural.width(), natural.height(), state.docW, state.docH);
    QImage pixels = drawing ? rasterizeSvg(*drawing, QSize(r.width, r.height)) : QImage();
    if (pixels.isNull()) {
        state.toast(QStringLiteral("Failed to load SVG"));
        return false;
    }
    // The layer starts at 1 x 1 and then takes the rasterised canvas, so its real size is r.width
    // x r.height.
    Layer layer(nameWithoutExtension(file.name), 1, 1);
    layer.canvas = std::move(pixels);
    layer.x = r.x;
    layer.y = r.y;
    // The layer is inserted on top and recorded as a single history step before observers hear
    // that the layer stack changed.
    insertTopLayer(state, std::move(layer));
    pushHistory(state, QStringLiteral("Import SVG"));
    state.notify().layerEffectsChanged();
    state.toast(QStringLiteral("SVG imported as layer"));
    return true;
}

bool openSvgDocument(EditorState& state, const ChosenFile& file)
{
    // Unlike importSvgFile, the drawing is not fitted into the current document. Its own size
    // becomes the new document size, after the same size check as any opened file.
    const std::optional<SvgDrawing> drawing = readSvg(file.bytes);
    if (!drawing) {
        state.toast(QStringLiteral("Failed to load SVG"));
        return false;
    }
    const QSize size = svgDrawingSize(*drawing);
    if (!documentSizeAllowed(size.width(), size.height())) {
        state.toast(cannotOpenMessage(file.name, documentSizeRefusal(size.width(), size.height())));
        return false;
    }
    // The size has already passed the check here, so a null raster is reported as lack of memory.
    const QImage image = rasterizeSvg(*drawing, size);
    if (image.isNull()) {
        state.toast(QStringLiteral("Cannot open %1: not enough memory").arg(file.name));
        return false;
    }
    // The history entry is "Open Image", and unlike the TIFF import there is no success toast.
    openImageDocument(state, image, file.name, nameWithoutExtension(file.name), QStringLiteral("Open Image"));
    return true;
}

QByteArray exportTiffBytes(EditorState& state)
{
    const QImage image = flattenedOnWhite(state);
    // The null check keeps a null image away from the encoder. An empty result from encodeTiff
    // ends up in the same kExportFailed toast.
    return image.isNull() ? QByteArray() : encodeTiff(image);
}

QByteArray exportSvgBytes(EditorState& state)
{
    const QImage image = flattenedOnWhite(state);
    return image.isNull() ? QByteArray() : encodeSvgWrapper(image);
}

bool exportAsTiff(EditorState& state)
{
    // Menus close before the render and the save, on both success and failure.
    state.closeMenus();
    return saveExport(state, exportTiffBytes(state), QStringLiteral("vellumine-export.tiff"),
                      QStringLiteral("image/tiff"), QStringLiteral("Exported as TIFF"));
}

bool exportAsSvg(EditorState& state)
{
    state.closeMenus();
    return saveExport(state, exportSvgBytes(state), QStringLiteral("vellumine-export.svg"),
                      QStringLiteral("image/svg+xml"), QStringLiteral("Exported as SVG (rasterized PNG embedded)"));
}

void registerTiffSvgCommands(CommandRegistry& r)
{
    // Every command built here ignores its CommandArgs and is enabled only while at least one
    // layer exists, unless the caller replaces `enabled` afterwards.
    auto fileCommand = [](const char* id, const char* label, const char* icon,
                          std::function<void(EditorState&)> run) {
        Command c = makeCommand(id, label, "File", icon);
        c.enabled = [](const EditorState& s) { return !s.layers.empty(); };
        c.run = [run = std::move(run)](EditorState& s, const CommandArgs&) { run(s); };
        c.headless = false;
        return c;
    };
    // Menus are closed first. The result is nullopt without a platform or when nothing was chosen,
    // and otherwise the first chosen file.
    auto choose = [](EditorState& s, const QStringList& filters) -> std::optional<ChosenFile> {
        s.closeMenus();
        if (!s.platform)
            return std::nullopt;
        std::vector<ChosenFile> files = s.platform->chooseFiles(filters, false);
        if (files.empty())
            return std::nullopt;
        return std::move(files.front());
    };
    Command tiff = fileCommand("importTIFF", "Import TIFF…", "📥", [choose](EditorState& s) {
        if (const auto file = choose(s, {QStringLiteral(".tiff"), QStringLiteral(".tif"), QStringLiteral("image/tiff")}))
            importTiffFile(s, *file);
    });
    // Clearing the layer test lets Import TIFF run with no document open, because the import
    // creates its own document.
    tiff.enabled = {}; // opens a document of its own
    r.add(tiff);
    r.add(fileCommand("importSVG", "Import SVG…", "📥", [choose](EditorState& s) {
        if (const auto file = choose(s, {QStringLiteral(".svg"), QStringLiteral("image/svg+xml")}))
            importSvgFile(s, *file);
    }));
    // The bool results are discarded; the toasts raised inside are the only feedback.
    r.add(fileCommand("exportAsTIFF", "Export as TIFF…", "📤", [](EditorState& s) { exportAsTiff(s); }));
    r.add(fileCommand("exportAsSVG", "Export as SVG (rasterized)…", "📤", [](EditorState& s) { exportAsSvg(s); }));
}

} // namespace vl
