// Cut, copy, paste, system clipboard images and dropped files; see
// clipboard.h.
#include "editor/io/clipboard.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/platform.h"
#include "editor/io/image_decoder.h"
#include "editor/io/raster_export.h"
#include "editor/io/raster_import.h"
#include "editor/selection/selection_ops.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QRandomGenerator>

namespace vl {

namespace {

// This is the marker's media type, under which a copy carries its token.
const QString kMarker = QString::fromLatin1(kClipboardMarkerType);
const QString kPng = QStringLiteral("image/png");

// What a copy offers other programs: the pixels as image/png, encoded only
// when someone asks, and the token that tells this editor its own copy.
class CopiedPixels : public QMimeData {
public:
    CopiedPixels(QImage image, QByteArray token) : m_image(std::move(image)), m_token(std::move(token)) {}

    // A copy offers exactly two formats: PNG for other programs and the marker for this editor.
    QStringList formats() const override { return {kPng, kMarker}; }
    bool hasFormat(const QString& type) const override { return type == kPng || type == kMarker; }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (type == kMarker)
            return m_token;
        if (type != kPng)
            return {};
        // The PNG is encoded on the first request only and cached in the mutable `m_png`, so each
        // later request returns the same bytes.
        if (m_png.isEmpty())
            m_png = encodeRaster(m_image, ExportFormat::Png, 100);
        return m_png;
    }

private:
    QImage m_image;
    QByteArray m_token;
    mutable QByteArray m_png;
};

QClipboard* systemClipboard()
{
    // The system clipboard needs a GUI application. Under a plain core application this returns
    // null, and copies and pastes then use only the editor's own clipboard.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? QGuiApplication::clipboard() : nullptr;
}

void offerToSystem(const QImage& pixels, const QByteArray& token)
{
    // `QClipboard` takes ownership of the mime data object, so it is not deleted here.
    if (QClipboard* clipboard = systemClipboard())
        clipboard->setMimeData(new CopiedPixels(pixels, token));
}

QByteArray newToken()
{
    const quint64 a = QRandomGenerator::system()->generate64();
    const quint64 b = QRandomGenerator::system()->generate64();
    // The two 64-bit random values are written in hex without leading zeros, so the token is at
    // most 32 characters.
    return QByteArray::number(a, 16) + QByteArray::number(b, 16);
}

// The part of the document a selection cut-out holds: the selection's
// bounding box (the whole document for an inverted one, grown by a
// feather's soft edge), within the document and the layer.
QRect cutOutBox(const EditorState& state, const Layer& layer)
{
    const Selection& s = *state.selection;
    const QRect doc(0, 0, state.docW, state.docH);
    // An inverted selection can cover anything outside its shape, so its box is the whole
    // document.
    QRect box = s.inverted ? doc : s.bounds().toAlignedRect();
    if (!s.inverted && s.feather > 0)
        box.adjust(-s.feather, -s.feather, s.feather, s.feather);
    const QRect layerRect = QRectF(layer.x, layer.y, layer.width(), layer.height()).toAlignedRect();
    // The box is cut to the union of the document and the layer's rectangle, not their
    // intersection. For example, a 100×100 document and a 50×50 layer at (80, 0) allow boxes out
    // to x = 130.
    return box & doc.united(layerRect);
}

// The layer's pixels inside the selection's shape, in a surface of `box`.
QImage cutOut(EditorState& state, const Layer& layer, const QRect& box)
{
    QImage pixels(box.size(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    {
        QPainter p(&pixels);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // The layer is drawn at its offset from the box origin. `Source` mode keeps its alpha
        // exactly instead of blending it over the transparent fill.
        p.drawImage(QPointF(layer.x - box.x(), layer.y - box.y()), layer.canvas);
    }
    QImage none(box.size(), QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::transparent);
    // The coverage is computed for the box's size, shifted by minus the box origin so that
    // document coordinates land on box pixels. `none` is the transparent surface the pixels are
    // restricted against.
    restrictToCoverage(pixels, none, selectionCoverage(state, box.size(), QPointF(-box.x(), -box.y())));
    return pixels;
}

// Takes the active layer's pixels (the selection's shape or all of them)
// into the clipboard and onto the system clipboard; clears them from the
// layer when `clear`. Returns false, having said why, when nothing was
// taken.
bool take(EditorState& state, bool clear)
{
    state.closeMenus();
    Layer* layer = state.activeLayer();
    if (!layer)
        return false;
    // Only a cut of a locked layer is refused, while a copy from it is allowed. A missing active
    // layer returns false without a toast.
    if (clear && layer->locked) {
        state.toast(QStringLiteral("Layer is locked"));
        return false;
    }
    auto content = std::make_shared<ClipboardContent>();
    content->name = layer->name;
    content->token = newToken();
    QImage offered;
    if (state.selection) {
        QRect box = cutOutBox(state, *layer);
        if (box.isEmpty())
            box = QRect(state.selection->bounds().toAlignedRect().topLeft(), QSize(1, 1));
        content->fromSelection = true;
        content->canvas = cutOut(state, *layer, box);
        content->sx = box.x();
        content->sy = box.y();
        offered = content->canvas;
        if (clear) {
            QImage cleared(layer->canvas.size(), QImage::Format_ARGB32_Premultiplied);
            cleared.fill(Qt::transparent);
            // This clears only the selected shape. `cleared` (transparent) is combined with the
            // original canvas under the layer's coverage, so pixels outside the shape keep their
            // original values.
            restrictToCoverage(cleared, layer->canvas, layerCoverage(state, *layer));
            layer->canvas = std::move(cleared);
        }
    } else {
        content->layer = layer->clone();
        // `offered` shares the canvas, and the `fill` below detaches it. The system clipboard
        // therefore still receives the pixels as they were before clearing.
        offered = layer->canvas;
        if (clear)
            layer->canvas.fill(Qt::transparent);
    }
    state.clipboard = std::move(content);
    // The token handed to the system matches the stored content, which is how `isOwnCopy` later
    // recognises this copy.
    offerToSystem(offered, state.clipboard->token);
    return true;
}

// The steps every paste ends with.
void finishPaste(EditorState& state, Layer layer, const QString& label, const QString& message)
{
    insertTopLayer(state, std::move(layer));
    // The selection is cleared before the history push, so the recorded step already holds both
    // the new layer and the empty selection.
    setSelection(state, std::nullopt);
    pushHistory(state, label);
    state.notify().layerEffectsChanged();
    state.toast(message);
}

bool isOwnCopy(const EditorState& state, const QMimeData& mime)
{
    // A later copy replaces the token, so an older copy of this editor's pixels still on the
    // system clipboard counts as foreign.
    return state.clipboard && mime.hasFormat(kMarker) && mime.data(kMarker) == state.clipboard->token;
}

} // namespace

void ctxCut(EditorState& state)
{
    if (!take(state, true))
        return;
    // A cut changed the layer, so it composites and records a step. A copy does neither.
    composite(state);
    pushHistory(state, QStringLiteral("Cut"));
    state.toast(QStringLiteral("Cut to clipboard"));
}

void ctxCopy(EditorState& state)
{
    if (take(state, false))
        state.toast(QStringLiteral("Copied to clipboard"));
}

bool pasteInternal(EditorState& state)
{
    if (!state.clipboard) {
        state.toast(QStringLiteral("Nothing to paste"));
        return false;
    }
    const ClipboardContent& c = *state.clipboard;
    const QString name = c.name + QStringLiteral(" (pasted)");
    // This 1×1 layer is what gets pasted when the content holds neither a cut-out nor a layer.
    Layer layer(name, 1, 1);
    if (c.fromSelection) {
        // A cut-out becomes a document-sized transparent layer with its pixels drawn back at the
        // document position they were taken from.
        layer = Layer(name, state.docW, state.docH);
        QPainter p(&layer.canvas);
        p.drawImage(QPoint(c.sx, c.sy), c.canvas);
    } else if (c.layer) {
        layer = c.layer->clone();
        layer.name = name;
    }
    finishPaste(state, std::move(layer), QStringLiteral("Paste"), QStringLiteral("Pasted: ") + c.name);
    return true;
}

bool pasteSystemImage(EditorState& state, const QMimeData& mime)
{
    for (const QString& type : mime.formats()) {
        if (!type.startsWith(QLatin1String("image/")))
            continue;
        // `mid(6)` strips "image/", so "image/png" is decoded as "png". Entries that fail to
        // decode are skipped in favour of the next listed format.
        const DecodedImage decoded = decodeImage(mime.data(type), type.mid(6));
        if (!decoded.ok())
            continue;
        const QImage& image = decoded.image;
        // The decoded image is placed by `fitRule` into a document-sized layer and drawn with
        // high-quality smoothing at that rectangle.
        const PlacedRect r = fitRule(image.width(), image.height(), state.docW, state.docH);
        Layer layer(QStringLiteral("Pasted Image"), state.docW, state.docH);
        Context2D ctx(layer.canvas);
        ctx.setImageSmoothingEnabled(true);
        ctx.setImageSmoothingQuality(QStringLiteral("high"));
        ctx.drawImage(image, r.x, r.y, r.width, r.height);
        finishPaste(state, std::move(layer), QStringLiteral("Paste Image"), QStringLiteral("Image pasted as new layer"));
        return true;
    }
    return false;
}

void ctxPaste(EditorState& state)
{
    state.closeMenus();
    if (state.layers.empty())
        return;
    const QClipboard* clipboard = systemClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    // A foreign image on the system clipboard wins. This editor's own copy, or a foreign entry
    // that does not decode, falls through to the internal clipboard, which keeps a cut-out's shape
    // and position.
    if (mime && !isOwnCopy(state, *mime) && pasteSystemImage(state, *mime))
        return;
    pasteInternal(state);
}

int dropImageFiles(EditorState& state, const std::vector<ChosenFile>& files)
{
    QStringList refusals;
    QString lastName;
    int added = 0;
    for (const ChosenFile& file : files) {
        // A file without a media type is judged by its name.
        const QString type = file.mediaType.isEmpty() ? mediaTypeForName(file.name) : file.mediaType;
        if (!type.startsWith(QLatin1String("image/")))
            continue;
        QString refusal;
        const QImage image = decodeLayerImage(file, &refusal);
        if (image.isNull()) {
            refusals << refusal;
            continue;
        }
        // Each layer is inserted on top as soon as it decodes, so the last successful file ends up
        // topmost.
        Layer layer = fittedLayer(image, nameWithoutExtension(file.name), state.docW, state.docH);
        lastName = layer.name;
        insertTopLayer(state, std::move(layer));
        ++added;
    }
    QString message;
    // A single history step covers all added layers. With none added there is no step and no
    // effects notification.
    if (added == 1) {
        pushHistory(state, QStringLiteral("Place \"%1\"").arg(lastName));
        message = QStringLiteral("\"%1\" added as layer").arg(lastName);
    } else if (added > 1) {
        pushHistory(state, QStringLiteral("Drop %1 Images").arg(added));
        message = QStringLiteral("%1 images added as layers").arg(added);
    }
    if (added > 0)
        state.notify().layerEffectsChanged();
    if (!refusals.isEmpty())
        message += (message.isEmpty() ? QString() : QStringLiteral(". ")) + refusals.join(QStringLiteral("; "));
    if (!message.isEmpty())
        state.toast(message);
    return added;
}

void registerClipboardCommands(CommandRegistry& r)
{
    auto command = [](const char* id, const char* label, const char* icon, const char* shortcut, void (*run)(EditorState&)) {
        Command c = makeCommand(id, label, "Edit", icon, shortcut);
        c.enabled = [](const EditorState& s) { return !s.layers.empty(); };
        // The plain function pointer is captured by value, and the command arguments are ignored.
        c.run = [run](EditorState& s, const CommandArgs&) { run(s); };
        return c;
    };
    r.add(command("ctxCut", "Cut", "✂", "Ctrl+X", ctxCut));
    r.add(command("ctxCopy", "Copy", "⧉", "Ctrl+C", ctxCopy));
    r.add(command("ctxPaste", "Paste", "📋", "Ctrl+V", ctxPaste));
}

} // namespace vl
