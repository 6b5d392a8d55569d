// Undo history: entries are snapshots of every layer, with the canvases kept
// as 64 x 64 tiles shared between entries. A layer remembers the tiles its
// canvas was last recorded or restored as, with the canvas version then: an
// unwritten canvas is recorded by sharing them outright, a written one by
// comparing tile by tile and copying only the tiles that differ; a canvas
// recorded so shares nothing with history, so painting after the step
// copies nothing. A canvas replaced by a new picture (rotated, filtered) is
// kept whole and shared instead, until a step written in place moves it
// into tiles. Other images of a snapshot (mask, originals) share storage
// through QImage's copy-on-write as before.
#include "editor/core/history.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history_tiles.h"
#include "editor/core/surface_changes.h"

#include <QElapsedTimer>
#include <algorithm>

namespace vl {

namespace {

// The entries keeping `whole` as a whole surface keep `tiles` of it
// instead, so the picture is held once, in tiles the next steps share.
void tileKeptWhole(std::vector<HistoryEntry>& history, const QImage& whole,
                   const std::shared_ptr<const SurfaceTiles>& tiles)
{
    for (HistoryEntry& e : history)
        for (size_t i = 0; i < e.layers.size() && i < e.pixels.size(); ++i)
            if (!e.pixels[i] && e.layers[i].canvas.cacheKey() == whole.cacheKey()) {
                e.pixels[i] = tiles;
                e.layers[i].canvas = QImage();
            }
}

// The tiles of the layer's canvas now, sharing what its last recorded tiles
// still hold, remembered on the layer for the next step; null when the
// canvas is kept whole instead.
std::shared_ptr<const SurfaceTiles> recordTiles(std::vector<HistoryEntry>& history, Layer& layer)
{
    if (!tileable(layer.canvas))
        return nullptr;
    const qint64 key = layer.canvas.cacheKey();
    const SurfaceTiles* base = layer.historyTiles.get();
    if (base && layer.historyTilesKey == key && base->width == layer.canvas.width()
        && base->height == layer.canvas.height() && base->format == layer.canvas.format())
        return layer.historyTiles;
    // A surface replaced by a new picture (a rotated, flipped or resized
    // layer, a filter's result) is kept whole, shared with the layer:
    // copying it into tiles would cost a copy of all of it. A surface that
    // only became a copy of what was recorded (written while shared) is
    // still mostly that, and is recorded in tiles.
    if (!layer.isBlank()) {
        bool whole;
        if (base) {
            whole = (layer.historyTilesKey >> 32) != (key >> 32) && !mostlyLike(layer.canvas, *base);
        } else if (!layer.historyWhole.isNull()) {
            whole = (layer.historyWhole.cacheKey() >> 32) == (key >> 32)
                || !mostlyLikeImage(layer.canvas, layer.historyWhole);
        } else {
            whole = true; // nothing recorded yet
        }
        if (whole) {
            layer.historyTiles = nullptr;
            layer.historyTilesKey = 0;
            layer.historyWhole = layer.canvas;
            return nullptr;
        }
    }
    if (!base && !layer.historyWhole.isNull()) {
        // Written in place after a step kept it whole: from now on tiles,
        // the kept picture's too (viewing it, not copied), and this step
        // shares what it did not change with them.
        layer.historyTiles = tilesViewing(layer.historyWhole);
        tileKeptWhole(history, layer.historyWhole, layer.historyTiles);
        layer.historyTilesKey = 0;
        base = layer.historyTiles.get();
    }
    layer.historyWhole = QImage();
    const bool sameShape = base && base->width == layer.canvas.width() && base->height == layer.canvas.height()
        && base->format == layer.canvas.format();
    // Where the writes since the last recording were noted, only that area
    // needs looking at.
    const std::optional<QRect> changed =
        sameShape ? changedSince(layer.canvas, layer.historyTilesKey) : std::optional<QRect>();
    layer.historyTiles = tilesOf(layer.canvas, base, layer.isBlank(), changed ? &*changed : nullptr);
    layer.historyTilesKey = key;
    return layer.historyTiles;
}

HistoryEntry entryOf(EditorState& state, const QString& label)
{
    HistoryEntry entry;
    entry.label = label;
    entry.layers.reserve(state.layers.size());
    entry.pixels.reserve(state.layers.size());
    for (Layer& layer : state.layers) {
        std::shared_ptr<const SurfaceTiles> tiles = recordTiles(state.history, layer);
        Layer stored = layer.snapshot();
        stored.historyTiles = nullptr;
        stored.historyWhole = QImage();
        if (tiles)
            stored.canvas = QImage();
        entry.layers.push_back(std::move(stored));
        entry.pixels.push_back(std::move(tiles));
    }
    entry.active = state.activeLayerIdx;
    entry.docW = state.docW;
    entry.docH = state.docH;
    return entry;
}

qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed() + 1; // never 0, which means "no gesture"
}

// Whether `layer`'s canvas still holds exactly its remembered tiles.
bool holdsItsTiles(const Layer& layer)
{
    return layer.historyTiles && layer.historyTilesKey == layer.canvas.cacheKey()
        && layer.canvas.width() == layer.historyTiles->width && layer.canvas.height() == layer.historyTiles->height
        && layer.canvas.format() == layer.historyTiles->format;
}

// New layers for the entry's snapshots. A tiled canvas reuses the surface of
// a live layer that holds known tiles (the one sharing most of them), with
// only the differing tiles rewritten; otherwise it is built from its tiles.
std::vector<Layer> restoredLayers(std::vector<Layer>& live, const HistoryEntry& entry)
{
    std::vector<bool> taken(live.size(), false);
    std::vector<Layer> layers;
    layers.reserve(entry.layers.size());
    for (size_t i = 0; i < entry.layers.size(); ++i) {
        Layer layer = entry.layers[i].rebuilt();
        const std::shared_ptr<const SurfaceTiles>& tiles = i < entry.pixels.size() ? entry.pixels[i] : nullptr;
        if (tiles) {
            int best = -1, bestShared = 0;
            auto consider = [&](size_t j) {
                if (j >= live.size() || taken[j] || !holdsItsTiles(live[j]))
                    return;
                const int shared = sharedTileCount(*live[j].historyTiles, *tiles);
                if (shared > bestShared) {
                    best = int(j);
                    bestShared = shared;
                }
            };
            consider(i); // most steps keep the stack's order
            if (bestShared < int(tiles->tiles.size()))
                for (size_t j = 0; j < live.size(); ++j)
                    if (j != i)
                        consider(j);
            if (best >= 0) {
                Layer& source = live[size_t(best)];
                taken[size_t(best)] = true;
                layer.canvas = std::move(source.canvas);
                rewriteTiles(layer.canvas, *source.historyTiles, *tiles);
            } else {
                layer.canvas = surfaceOf(*tiles);
            }
            layer.historyTiles = tiles;
            layer.historyTilesKey = layer.canvas.cacheKey();
            layer.historyWhole = QImage();
            const bool empty = std::all_of(tiles->tiles.begin(), tiles->tiles.end(),
                                           [](const auto& t) { return t == nullptr; });
            layer.blankKey = empty ? layer.canvas.cacheKey() : 0;
        } else {
            layer.historyWhole = layer.canvas; // shares its surface with the entry
        }
        layers.push_back(std::move(layer));
    }
    return layers;
}

} // namespace

QImage entryCanvas(const HistoryEntry& entry, int index)
{
    if (index < 0 || index >= int(entry.layers.size()))
        return QImage();
    if (size_t(index) < entry.pixels.size() && entry.pixels[size_t(index)])
        return surfaceOf(*entry.pixels[size_t(index)]);
    return entry.layers[size_t(index)].canvas;
}

void pushHistory(EditorState& state, const QString& label)
{
    state.isDirty = true;
    ++state.changeSerial;
    state.gestureStepAt = 0;

    auto& history = state.history;
    const int keep = std::clamp(state.historyIdx + 1, 0, int(history.size()));
    history.erase(history.begin() + keep, history.end());

    history.push_back(entryOf(state, label));

    const size_t cap = size_t(std::max(1, state.maxHistory));
    if (history.size() > cap)
        history.erase(history.begin(), history.begin() + ptrdiff_t(history.size() - cap));

    state.historyIdx = int(history.size()) - 1;
    state.notify().historyChanged();
    state.notify().stepRecorded();
}

void pushGestureStep(EditorState& state, const QString& label, qint64 nowMs)
{
    const qint64 now = nowMs ? nowMs : monotonicMs();
    const bool continues = state.gestureStepAt != 0 && now - state.gestureStepAt < kGestureStepMs
        && state.gestureLabel == label && !state.history.empty()
        && state.historyIdx == int(state.history.size()) - 1 && state.history.back().label == label;
    if (!continues) {
        pushHistory(state, label);
    } else {
        state.isDirty = true;
        ++state.changeSerial;
        state.history.back() = entryOf(state, label);
        state.notify().historyChanged();
        state.notify().stepRecorded();
    }
    state.gestureLabel = label;
    state.gestureStepAt = now;
}

void endGesture(EditorState& state)
{
    state.gestureStepAt = 0;
}

void restoreHistory(EditorState& state, int index)
{
    if (index < 0 || index >= int(state.history.size()))
        return;
    state.gestureStepAt = 0;
    const HistoryEntry& entry = state.history[size_t(index)];

    state.historyIdx = index;
    ++state.changeSerial;
    state.docW = entry.docW;
    state.docH = entry.docH;

    state.layers = restoredLayers(state.layers, entry);
    state.activeLayerIdx = entry.active;

    updateCanvasSize(state);
    state.notify().layersChanged();
    composite(state);
    state.notify().historyChanged();
    state.notify().layerEffectsChanged();
    state.notify().historyRestored();
}

void undo(EditorState& state)
{
    restoreHistory(state, state.historyIdx - 1);
    state.closeMenus();
}

void redo(EditorState& state)
{
    restoreHistory(state, state.historyIdx + 1);
    state.closeMenus();
}

} // namespace vl
