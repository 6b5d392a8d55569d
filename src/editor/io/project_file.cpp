// Building, validating and opening the project record; Save Project and Open
// Project. See project_file.h.
#include "editor/io/project_file.h"

#include "editor/io/record_surface_lifting.h"

#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/platform.h"
#include "editor/core/project_tabs.h"
#include "editor/core/zero_surface.h"
#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/io/base64_codec.h"
#include "editor/io/image_decoder.h"
#include "editor/io/raster_import.h"
#include "editor/selection/selection_json.h"

#include <QColorSpace>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace vl {

namespace {

// Runs fn(i) for i in [0, n) on a few threads, each taking the next index:
// images differ widely in size, so fixed bands would leave threads idle.
void forEachConcurrently(int n, const std::function<void(int)>& fn)
{
    // At most four threads in all, the caller included; hardware_concurrency may report 0, which
    // the clamp turns into 1.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    std::atomic<int> next{0};
    auto work = [&] {
        // Each fetch-and-increment hands out a distinct index, so every i in [0, n) runs exactly
        // once across all threads. For example, with n = 5 and two threads, one might take 0, 2, 4
        // and the other 1, 3.
        for (int i = next++; i < n; i = next++)
            fn(i);
    };
    std::vector<std::thread> workers;
    const bool background = isBackgroundThread(); // an auto-save's helpers stay background work
    // Starts at 1 because the calling thread is itself a worker; for n = 1 no thread is started.
    for (int t = 1; t < std::min(threads, n); ++t) {
        try {
            // The worker captures work by reference, which stays valid because every worker is
            // joined before forEachConcurrently returns.
            workers.emplace_back([&work, background] {
                if (background)
                    runAsBackgroundThread();
                work();
            });
        } catch (const std::system_error&) {
            // When a thread cannot be created, the shared counter lets the threads already
            // running, the caller among them, take every index left.
            break; // the calling thread does the rest
        }
    }
    // The caller works too, then waits for the rest; fn is called from several threads at once for
    // different indices.
    work();
    for (std::thread& t : workers)
        t.join();
}

// One transparent surface per size and format for every untouched layer:
// records written from them share its encoding (and the database its
// stored copy) instead of encoding each layer's empty surface again. The
// surfaces are mapped zero pages, so keeping them costs no memory.
QImage sharedBlankSurface(const QImage& like)
{
    // Only a surface carrying nothing but its pixels is stood in for.
    const QImage plain(1, 1, like.format());
    // A fresh 1x1 image of the same format gives the defaults. A layer whose colour space, text,
    // resolution, offset or device pixel ratio differs keeps its own surface, since the shared
    // blank would not carry that metadata.
    if (like.colorSpace() != plain.colorSpace() || !like.textKeys().isEmpty()
        || like.dotsPerMeterX() != plain.dotsPerMeterX() || like.dotsPerMeterY() != plain.dotsPerMeterY()
        || like.offset() != plain.offset() || like.devicePixelRatio() != plain.devicePixelRatio())
        return like;
    // The cache is shared by every caller, worker threads included, so search and insert happen
    // under the lock.
    static std::mutex mutex;
    static std::vector<QImage> kept;
    std::lock_guard lock(mutex);
    // A hit returns the very same image, so its cacheKey matches across blank layers of one size
    // and buildRecord encodes it once.
    for (const QImage& image : kept)
        if (image.size() == like.size() && image.format() == like.format())
            return image;
    QImage blank = zeroSurface(like.width(), like.height(), like.format());
    // When no zero surface can be made, the layer's own surface is used unchanged.
    if (blank.isNull())
        return like;
    // Holds at most four size/format pairs, dropping the oldest: a fifth distinct size evicts the
    // first one kept.
    if (kept.size() >= 4)
        kept.erase(kept.begin());
    kept.push_back(blank);
    return blank;
}

} // namespace

// Copies size, active index, layers and selections into a value that buildRecord can encode away
// from the editor state.
ProjectSnapshot captureProject(const EditorState& state)
{
    ProjectSnapshot snapshot;
    snapshot.docW = state.docW;
    snapshot.docH = state.docH;
    snapshot.activeIdx = state.activeLayerIdx;
    snapshot.layers.reserve(state.layers.size());
    for (const Layer& layer : state.layers) {
        snapshot.layers.push_back(layer.snapshot());
        // Blank layers take the shared surface in place of their own canvas, so equal-sized blank
        // layers collapse to one encoding.
        if (layer.isBlank())
            snapshot.layers.back().canvas = sharedBlankSurface(layer.canvas);
    }
    snapshot.selection = state.selection;
    snapshot.savedSelections = state.savedSelections;
    return snapshot;
}

namespace {

// The record with each surface written as what `valueOf` gives for it (run
// side by side for the distinct surfaces); empty when one gives nothing.
QByteArray buildRecord(const ProjectSnapshot& snapshot, const std::function<QByteArray(const QImage&)>& valueOf)
{
    // First pass: find every surface the record holds (pixels, masks, the
    // optional fields' images) so they can be encoded side by side.
    std::vector<QImage> surfaces;
    std::unordered_map<qint64, size_t> index;
    // The collecting pass only visits surfaces: images are keyed by cacheKey, so a surface met
    // twice, such as the shared blank, is listed once.
    const SurfaceEncoder collect = [&](const QImage& image, QByteArray&) {
        if (index.emplace(image.cacheKey(), surfaces.size()).second)
            surfaces.push_back(image);
        return true;
    };
    QByteArray scratch;
    for (const Layer& layer : snapshot.layers)
        writeLayerRecord(scratch, layer, collect);
    // The text written while collecting is discarded; only the surface list is kept.
    scratch.clear();

    std::vector<QByteArray> urls(surfaces.size());
    // valueOf runs concurrently for the distinct surfaces, so it must tolerate calls from several
    // threads.
    forEachConcurrently(int(surfaces.size()), [&](int i) {
        const QImage& image = surfaces[size_t(i)];
        urls[size_t(i)] = valueOf(image);
    });

    const SurfaceEncoder lookup = [&](const QImage& image, QByteArray& url) {
        auto it = index.find(image.cacheKey());
        // An empty value marks a surface that failed to encode; returning false makes
        // writeLayerRecord fail and the whole record come back empty.
        if (it == index.end() || urls[it->second].isEmpty())
            return false;
        url = urls[it->second];
        return true;
    };

    // Size estimate: 256 bytes for the top level plus each encoded surface with 512 bytes of slack
    // for its layer's other fields.
    qsizetype total = 256;
    for (const QByteArray& url : urls)
        total += url.size() + 512;
    QByteArray out;
    out.reserve(total);
    out += "{\"version\":3,\"docW\":" + jsonNumber(snapshot.docW) + ",\"docH\":" + jsonNumber(snapshot.docH)
        + ",\"layers\":[";
    for (size_t i = 0; i < snapshot.layers.size(); ++i) {
        if (i)
            out += ',';
        if (!writeLayerRecord(out, snapshot.layers[i], lookup))
            return {};
    }
    out += "],\"activeIdx\":" + jsonNumber(snapshot.activeIdx);
    // Selection and saved selections are written only when present and non-empty.
    if (snapshot.selection)
        out += ",\"selection\":" + QJsonDocument(selectionToJson(*snapshot.selection)).toJson(QJsonDocument::Compact);
    if (!snapshot.savedSelections.empty())
        out += ",\"savedSelections\":"
            + QJsonDocument(savedSelectionsToJson(snapshot.savedSelections)).toJson(QJsonDocument::Compact);
    out += '}';
    return out;
}

} // namespace

QByteArray buildProjectRecord(const ProjectSnapshot& snapshot, ImageUrlCache* cache)
{
    // With a cache the value comes from cache->dataUrl; without one each surface becomes a PNG
    // data URL on every call.
    return buildRecord(snapshot, [cache](const QImage& image) {
        return cache ? cache->dataUrl(image) : pngDataUrl(image);
    });
}

QByteArray buildStoredRecord(const ProjectSnapshot& snapshot, ImageUrlCache& cache, std::vector<StoredSurface>& surfaces)
{
    // Guards surfaces, which the concurrent valueOf calls append to.
    std::mutex mutex;
    surfaces.clear();
    QByteArray record = buildRecord(snapshot, [&](const QImage& image) {
        EncodedSurface e = cache.stored(image);
        if (e.bytes.isEmpty())
            return QByteArray();
        // The record holds only the prefix and hash; the encoded bytes travel separately in
        // surfaces under that hash.
        const QByteArray value = kStoredSurfacePrefix + e.hash;
        std::lock_guard lock(mutex);
        surfaces.push_back({std::move(e.hash), std::move(e.bytes)});
        return value;
    });
    // On failure the collected surfaces are dropped as well, so no stored bytes are returned
    // without a record that names them.
    if (record.isEmpty())
        surfaces.clear();
    return record;
}

// Checks run in order: structure, document size, layer records, image sizes from headers, then
// full decodes. Any failure returns a result with error set and no document.
ProjectParseResult parseProjectRecord(const QByteArray& json)
{
    ProjectParseResult result;
    auto refuse = [&](const QString& why) {
        result.error = why;
        return result;
    };

    // The surfaces' data URLs stay in `json` (alive until the end, when the
    // images are decoded); the parser reads the rest.
    LiftedSurfaces lifted;
    // The structure text lacks the surface data, which stays in json; the scope object lives to
    // the end of the function, through layer reading and decoding.
    const QByteArray structure = liftSurfaceUrls(json, lifted);
    const LiftedSurfaceScope liftedScope(&lifted);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(structure, &parseError);
    if (!doc.isObject())
        return refuse(QStringLiteral("Not a JSON object: %1").arg(parseError.errorString()));
    const QJsonObject root = doc.object();
    const QJsonArray records = root.value(QLatin1String("layers")).toArray();
    if (records.isEmpty())
        return refuse(QStringLiteral("No layers"));

    // Non-numbers read as -1 and fail. A side like 800.4 rounds to 800, while NaN, infinities and
    // values outside kMinDocSide..kMaxDocSide give 0, refused below.
    auto side = [](const QJsonValue& v) {
        const double d = v.toDouble(-1);
        return std::isfinite(d) && d >= kMinDocSide && d <= kMaxDocSide ? int(std::lround(d)) : 0;
    };
    ProjectDocument document;
    document.docW = side(root.value(QLatin1String("docW")));
    document.docH = side(root.value(QLatin1String("docH")));
    if (document.docW == 0 || document.docH == 0)
        return refuse(QStringLiteral("Document size missing or outside 1..%1").arg(kMaxDocSide));

    // Layers are built in place (the vector never grows afterwards), so the
    // pending surfaces can point into them.
    document.layers.reserve(size_t(records.size()));
    // Every placeholder layer exists before any record is read, so the targets stored in pending
    // keep pointing at live layers.
    for (qsizetype i = 0; i < records.size(); ++i)
        document.layers.emplace_back(QString(), 1, 1);
    std::vector<PendingSurface> pending;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!records[i].isObject())
            return refuse(QStringLiteral("Layer %1 is not an object").arg(i));
        QString error;
        if (!readLayerRecord(records[i].toObject(), document.layers[size_t(i)], pending, error))
            return refuse(QStringLiteral("Layer %1: %2").arg(i).arg(error));
    }
    const double active = root.value(QLatin1String("activeIdx")).toDouble(0);
    const int last = int(document.layers.size()) - 1;
    // A fractional, negative or too large index is floored and clamped: with three layers, 2.7
    // gives 2, -1 gives 0 and 9 gives 2. A non-finite value gives 0.
    document.activeIdx = std::isfinite(active) ? int(std::clamp(std::floor(active), 0.0, double(last))) : 0;
    document.selection = selectionFromJson(root.value(QLatin1String("selection")));
    if (root.contains(QLatin1String("savedSelections")))
        document.savedSelections = savedSelectionsFromJson(root.value(QLatin1String("savedSelections")));

    // Sizes first, from the headers, so the total can be refused before any
    // image is decoded.
    std::vector<QByteArray> bytes(pending.size());
    std::vector<QSize> sizes(pending.size());
    // Each task decodes base64 strictly and frees the text at once. A string that fails to decode
    // gets an invalid size and is refused below.
    forEachConcurrently(int(pending.size()), [&](int i) {
        const std::optional<QByteArray> r = fromBase64Strict(pending[size_t(i)].base64);
        if (r)
            bytes[size_t(i)] = *r;
        pending[size_t(i)].base64 = QByteArray();
        sizes[size_t(i)] = r ? peekImageSize(bytes[size_t(i)]) : QSize();
    });
    qint64 totalPixels = 0;
    // Every header must be readable and within kMaxLayerSide a side, and all pixels together
    // within maxProjectPixels, before anything is decoded in full.
    for (const QSize& size : sizes) {
        if (!size.isValid() || size.width() > kMaxLayerSide || size.height() > kMaxLayerSide)
            return refuse(QStringLiteral("An image is not readable or larger than %1 pixels a side").arg(kMaxLayerSide));
        totalPixels += qint64(size.width()) * size.height();
    }
    if (totalPixels > maxProjectPixels())
        return refuse(QStringLiteral("The images hold more than %1 pixels together").arg(maxProjectPixels()));

    std::vector<QString> errors(pending.size());
    forEachConcurrently(int(pending.size()), [&](int i) {
        DecodeLimits limits;
        // The side check after decoding also catches an image whose decoded size exceeds
        // kMaxLayerSide despite its header.
        limits.maxPixels = qint64(kMaxLayerSide) * kMaxLayerSide;
        DecodedImage decoded = decodeImage(bytes[size_t(i)], QStringLiteral("png"), limits);
        // The encoded bytes are released as soon as each image is decoded.
        bytes[size_t(i)] = QByteArray();
        const QImage& image = decoded.image;
        if (!decoded.ok() || image.width() > kMaxLayerSide || image.height() > kMaxLayerSide)
            errors[size_t(i)] = decoded.error.isEmpty() ? QStringLiteral("image too large") : decoded.error;
        else
            *pending[size_t(i)].target = std::move(decoded.image);
    });
    // Errors are read only after every decode finishes; the first one in layer order is reported.
    for (const QString& error : errors)
        if (!error.isEmpty())
            return refuse(QStringLiteral("An image does not decode: %1").arg(error));

    result.document = std::move(document);
    return result;
}

// Replaces the document wholesale. History is cleared with historyIdx -1, the active layer becomes
// the only selected one, mask editing ends and selectionRevision is bumped. Saved selections
// change only when the record had them.
void installProjectDocument(EditorState& state, ProjectDocument document)
{
    state.docW = document.docW;
    state.docH = document.docH;
    state.layers = std::move(document.layers);
    state.activeLayerIdx = document.activeIdx;
    state.selectedLayerIdxs = {document.activeIdx};
    state.editingMask = false;
    state.history.clear();
    state.historyIdx = -1;
    state.selection = std::move(document.selection);
    ++state.selectionRevision;
    if (document.savedSelections)
        state.savedSelections = std::move(*document.savedSelections);
}

bool openProjectRecord(EditorState& state, const QByteArray& json, const QString& historyLabel,
                       const QString& doneToast, const QString& projectId)
{
    return openParsedProject(state, parseProjectRecord(json), historyLabel, doneToast, projectId);
}

// Without a background runner, or below kBackgroundOpenBytes, parsing and then run on the calling
// thread and then's answer is returned. Otherwise parsing runs on a worker, then runs in the
// completion, and true is returned once the work is queued.
bool loadAndParseProject(EditorState& state, qint64 bytes, const QString& name, ProjectLoader load,
                         ParsedProjectHandler then)
{
    auto parse = [](const ProjectLoader& loader) {
        std::optional<QByteArray> record = loader();
        // nullopt when the loader yields nothing, as distinct from a record that fails to parse.
        return record ? std::optional<ProjectParseResult>(parseProjectRecord(*record)) : std::nullopt;
    };
    if (!state.backgroundRunner || bytes < kBackgroundOpenBytes)
        return then(state, parse(load));
    const QString what = QStringLiteral("Opening %1…").arg(name);
    state.toast(what);
    state.backgroundRunner(what, [load = std::move(load), then = std::move(then), parse]() -> EditorState::BackgroundCompletion {
        // The result sits in a shared_ptr so the completion can be copied yet still move the
        // parsed value out when it runs.
        auto parsed = std::make_shared<std::optional<ProjectParseResult>>(parse(load));
        return [then, parsed](EditorState& s) { then(s, std::move(*parsed)); };
    });
    return true;
}

bool openParsedProject(EditorState& state, ProjectParseResult parsed, const QString& historyLabel,
                       const QString& doneToast, const QString& projectId)
{
    // A failed parse leaves the current document untouched; it only warns and shows a toast.
    if (!parsed.document) {
        qWarning().noquote() << "Project not loaded:" << parsed.error;
        state.toast(QStringLiteral("Error loading project"));
        return false;
    }
    // Listeners hear leavingDocument before the new layers replace the old ones.
    state.notify().leavingDocument();
    installProjectDocument(state, std::move(*parsed.document));
    if (state.screen != Screen::Editor)
        launchEditor(state);
    // An empty projectId gives the opened document a new identity.
    setActiveProjectId(state, projectId.isEmpty() ? newProjectId() : projectId);

    updateCanvasSize(state);
    state.notify().layersChanged();
    state.notify().selectionChanged();
    state.notify().savedSelectionsChanged();
    composite(state);
    state.notify().fitRequested();
    // The history entry is pushed after compositing, as the only entry in the history cleared by
    // the install.
    pushHistory(state, historyLabel);
    state.notify().layerEffectsChanged();
    if (!doneToast.isEmpty())
        state.toast(doneToast);
    return true;
}

void loadProject(EditorState& state)
{
    state.closeMenus();
    if (!state.platform)
        return;
    // Only the first chosen file is opened.
    const std::vector<ChosenFile> files = state.platform->chooseFiles(
        {QStringLiteral(".vlp"), QStringLiteral(".json"), QStringLiteral("application/json")}, false);
    if (files.empty())
        return;
    const QByteArray bytes = files.front().bytes;
    // The loader always yields the chosen bytes, so the handler always receives a parse result.
    loadAndParseProject(
        state, bytes.size(), files.front().name, [bytes] { return std::optional<QByteArray>(bytes); },
        [](EditorState& s, std::optional<ProjectParseResult> parsed) { return openParsedProject(s, std::move(*parsed)); });
}

namespace {

// Hands a built record to the platform's file saving; the document is
// clean when it is still the one the record was built from.
bool writeProjectRecord(EditorState& state, const QByteArray& record, const QString& fileName, quint64 builtAt)
{
    // An empty record means some surface failed to encode.
    if (record.isEmpty()) {
        state.toast(QStringLiteral("Could not save the project"));
        return false;
    }
    // A false answer is a cancel or a failure the platform already reported.
    if (!state.platform || !state.platform->saveBytes(record, fileName, QStringLiteral("application/json")))
        return false;
    state.toast(QStringLiteral("Project saved: ") + fileName);
    // builtAt is changeSerial as it was when the snapshot was taken, so an edit made during a
    // background save leaves the document dirty.
    if (state.changeSerial == builtAt)
        markClean(state);
    return true;
}

// Pixel bytes from which a record is built on a worker.
constexpr qint64 kBackgroundSaveBytes = qint64(64) << 20;

} // namespace

bool saveProject(EditorState& state, ImageUrlCache* cache)
{
    state.closeMenus();
    // With no valid active tab, the file name falls back to the default.
    const bool hasTab = state.activeTabIdx >= 0 && state.activeTabIdx < int(state.projects.size());
    const QString fileName = projectFileName(hasTab ? state.projects[size_t(state.activeTabIdx)].name : QString());
    ProjectSnapshot snapshot = captureProject(state);
    const quint64 builtAt = state.changeSerial;
    // Blank layers are skipped, since they carry the shared zero surface. Two 4096x4096 32-bit
    // layers total 128 MB and are built on a worker, while one 2048x2048 layer (16 MB) is saved at
    // once.
    qint64 pixelBytes = 0;
    for (const Layer& layer : state.layers)
        if (!layer.isBlank())
            pixelBytes += layer.canvas.sizeInBytes();
    if (!state.backgroundRunner || pixelBytes < kBackgroundSaveBytes)
        return writeProjectRecord(state, buildProjectRecord(snapshot, cache), fileName, builtAt);
    // A large document's record is built on a worker from the snapshot
    // (the cache is thread-safe and outlives the shell's background work);
    // the document takes input meanwhile.
    const QString what = QStringLiteral("Saving %1…").arg(fileName);
    state.toast(what);
    // The snapshot is moved into the worker, so edits made meanwhile do not reach the record being
    // built.
    state.backgroundRunner(what, [snapshot = std::move(snapshot), cache, fileName, builtAt]() -> EditorState::BackgroundCompletion {
        const QByteArray record = buildProjectRecord(snapshot, cache);
        return [record, fileName, builtAt](EditorState& s) { writeProjectRecord(s, record, fileName, builtAt); };
    });
    return true;
}

// Keeps only ASCII letters, digits, underscore, hyphen, dot and space. "My pic: v2/3" becomes "My
// pic v23.vlp", and a name with nothing kept becomes "project.vlp".
QString projectFileName(const QString& tabName)
{
    QString base;
    for (const QChar c : tabName) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'
            || u == '.' || u == ' ')
            base += c;
    }
    if (base.isEmpty())
        base = QStringLiteral("project");
    return base + QStringLiteral(".vlp");
}

} // namespace vl
