/*
 * Measures what the undo history costs on a large document: ten 4000 x 3000 layers of distinct
 * content, twenty steps that each change one layer and push an entry, then ten undos and ten
 * redos. runScenario runs one step kind, either a whole-layer wash or a small dab, and returns
 * median times with the distinct pixel memory the entries hold. runHistoryBench prints one row per
 * kind beside two sizes: the pixels the steps changed plus one document, and twenty whole-document
 * copies.
 */
#include "history_bench.h"

#include "bench_report.h"

#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/history_tiles.h"

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

namespace vl::bench {

namespace {

constexpr int kW = 4000;
constexpr int kH = 3000;
constexpr int kLayers = 10;
constexpr int kSteps = 20;
// Mebibytes: every MB figure printed is bytes divided by 1024 * 1024.
constexpr double kMB = 1024.0 * 1024.0;

// Distinct pixel memory held by every history entry: tiles shared between
// entries count once, as do whole surfaces an entry keeps untiled.
double pixelBytesHeld(const EditorState& s)
{
    // Keys are pixel addresses, so a QImage shared by several entries, or a tile block reused by
    // later entries, adds its bytes only once.
    std::set<const void*> seen;
    double bytes = 0;
    for (const HistoryEntry& e : s.history) {
        for (size_t i = 0; i < e.layers.size(); ++i) {
            // An entry's tile list may be shorter than its layer list; a missing or null slot
            // means that layer's canvas is held whole.
            const SurfaceTiles* tiles = i < e.pixels.size() ? e.pixels[i].get() : nullptr;
            if (!tiles) {
                const QImage& img = e.layers[i].canvas;
                if (!img.isNull() && seen.insert(img.constBits()).second)
                    bytes += double(img.sizeInBytes());
                continue;
            }
            // Walks each tile's chain of blocks through base and stops at the first block already
            // counted, because any block counted earlier had its bases counted with it. A 64 x 64
            // block adds 64 * 64 * 4 = 16384 bytes.
            for (const auto& tile : tiles->tiles)
                for (const TileBlock* block = tile.get(); block && seen.insert(block).second;
                     block = block->base.get())
                    bytes += double(block->area.width()) * block->area.height() * 4;
        }
    }
    return bytes;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // Sorting a copy leaves the caller's samples alone. For ten samples this picks index 5, the
    // upper of the two middle values; an empty list gives 0.
    return v.empty() ? 0 : v[v.size() / 2];
}

// One step: a translucent wash over the whole of one layer, as a filter or an
// adjustment applied to a layer would change it.
void changeWholeLayer(Layer& layer, int step)
{
    QImage& img = layer.canvas;
    // The value changes with the step so that two washes of one layer differ; step 1 puts 37 in
    // bits 16 to 23 and 91 in the low byte.
    const uint32_t v = 0x80000000u | uint32_t((step * 37) & 0x7f) << 16 | uint32_t((step * 91) & 0x7f);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y)); // detaches from the entry
        std::fill(row, row + img.width(), v);
    }
}

// One step: a 200 x 200 dab on one layer, as a short brush stroke would.
void changeSmallArea(Layer& layer, int step)
{
    QImage& img = layer.canvas;
    // Taking the modulo of kW - 200 and kH - 200 keeps the 200-pixel square inside the layer; step
    // 5 lands at x 865, y 485.
    const int x0 = (step * 173) % (kW - 200), y0 = (step * 97) % (kH - 200);
    for (int y = y0; y < y0 + 200; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        std::fill(row + x0, row + x0 + 200, 0xff204080u);
    }
}

struct Result {
    double pushMs, undoMs, redoMs, historyMB, changedMB;
};

Result runScenario(bool wholeLayer)
{
    EditorState s;
    s.docW = kW;
    s.docH = kH;
    for (int i = 0; i < kLayers; ++i) {
        Layer l(QStringLiteral("Layer %1").arg(i + 1), kW, kH);
        // Photo-like content: no tile is all zero, none repeats another.
        for (int y = 0; y < kH; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(l.canvas.scanLine(y));
            for (int x = 0; x < kW; ++x)
                row[x] = 0xff000000u | uint32_t((x * 7 + y * 13 + i * 29) & 0xffffff);
        }
        s.layers.push_back(std::move(l));
    }
    // The untouched document is recorded first, so the timed pushes and the later undos have a
    // starting entry to go back to.
    pushHistory(s, QStringLiteral("New Document"));

    std::vector<double> push, undos, redos;
    double changed = 0;
    for (int step = 0; step < kSteps; ++step) {
        // step % kLayers cycles through the layers, so over 20 steps each of the ten layers is
        // changed twice.
        Layer& l = s.layers[size_t(step % kLayers)];
        if (wholeLayer) {
            changeWholeLayer(l, step);
            // A whole layer is 4000 * 3000 * 4 = 48,000,000 bytes, about 45.8 MB added per step.
            changed += double(l.canvas.sizeInBytes());
        } else {
            changeSmallArea(l, step);
            changed += 200.0 * 200 * 4;
        }
        push.push_back(secondsOf([&] { pushHistory(s, QStringLiteral("Step")); }) * 1e3);
    }
    // Memory is sampled after all twenty pushes and before any undo or redo.
    const double held = pixelBytesHeld(s);
    for (int i = 0; i < 10; ++i)
        undos.push_back(secondsOf([&] { undo(s); }) * 1e3);
    for (int i = 0; i < 10; ++i)
        redos.push_back(secondsOf([&] { redo(s); }) * 1e3);
    // Times are returned in milliseconds and memory in MB.
    return {median(push), median(undos), median(redos), held / kMB, changed / kMB};
}

} // namespace

void runHistoryBench()
{
    // 4000 * 3000 * 4 * 10 bytes is about 457.8 MB; naiveMB is twenty of those, about 9155 MB.
    const double docMB = double(kW) * kH * 4 * kLayers / kMB;
    const double naiveMB = docMB * kSteps;
    std::printf("\nhistory: %d steps on a %d x %d document of %d layers (%.0f MB of pixels), each step changing one layer\n",
                kSteps, kW, kH, kLayers, docMB);
    std::printf("%-34s %9s %9s %9s %12s %14s %12s\n", "step kind", "push ms", "undo ms", "redo ms",
                "history MB", "changed+doc MB", "full copies");
    for (bool whole : {true, false}) {
        const Result r = runScenario(whole);
        std::printf("%-34s %9.3f %9.3f %9.3f %12.0f %14.0f %12.0f\n",
                    whole ? "whole layer changed (filter-like)" : "200x200 area changed (stroke-like)",
                    r.pushMs, r.undoMs, r.redoMs, r.historyMB, r.changedMB + docMB, naiveMB);
    }
    std::printf("history MB: distinct pixel memory held by the entries, which share unchanged 64 x 64 tiles;\n"
                "changed+doc MB is the goal (pixels the steps changed plus one document); full copies: 20\n"
                "entries of whole-document copies. A step holds the changed box of each tile, so a dab costs\n"
                "its own pixels as patches over the tiles it touches. Peak RSS so far: %.0f MB\n",
                peakRssBytes() / kMB);
}

} // namespace vl::bench
