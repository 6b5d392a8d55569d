// The Layers panel's thumbnail refresh and a Layer Effects slider step on a
// 4000 x 3000 document of 100 layers: the bottom layer covers the document,
// the 99 above it are 1000 x 750 placed images (a hundred document-sized
// layers would need 4.8 GB). Thumbnails cost the same whatever the layer's
// size: they sample a fixed number of pixels per thumbnail pixel.
//
// Rows (registered statically; they run with the others):
//   layers/thumbnails_first_build  every thumbnail drawn, empty cache
//   layers/thumbnails_one_changed  a rebuild after one layer was painted
//   layers/fx_step_state           one fx property set on three selected
//                                  layers; the redraw it schedules is
//                                  excluded
//   layers/fx_step_with_redraw     the same plus the view's redraw of the
//                                  document fitted into 1600 x 1200
// The widget side of a rebuild (rows, pixmaps) needs QApplication, which
// this executable does not make; it is measured outside the bench.
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/layer_effects.h"
#include "editor/core/layer_ops.h"
#include "editor/core/layer_thumbnails.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace vl::bench {

namespace {

constexpr int kDocW = 4000, kDocH = 3000;
constexpr int kLayers = 100;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A distinct gradient per layer so no two thumbnails are alike.
void paint(QImage& image, int seed)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgba((x + seed * 7) & 255, (y + seed * 13) & 255, (x + y + seed) & 255, 255);
    }
}

std::unique_ptr<EditorState> makeDocument()
{
    auto state = std::make_unique<EditorState>();
    state->docW = kDocW;
    state->docH = kDocH;
    state->renderScale = 1;
    for (int i = 0; i < kLayers; ++i) {
        const bool bottom = i == kLayers - 1;
        Layer layer(bottom ? QStringLiteral("Background") : QStringLiteral("Layer %1").arg(kLayers - i),
                    bottom ? kDocW : 1000, bottom ? kDocH : 750);
        paint(layer.canvas, i);
        layer.x = (i * 37) % (kDocW - 1000);
        layer.y = (i * 53) % (kDocH - 750);
        state->layers.push_back(std::move(layer));
    }
    selectOnlyLayer(*state, 0);
    return state;
}

EditorState& document()
{
    // Built on first use, outside every clock, and kept for the process:
    // it holds only images and plain records, which need no Qt object alive
    // when they go.
    static std::unique_ptr<EditorState> doc;
    if (!doc)
        doc = makeDocument();
    return *doc;
}

void refreshAll(EditorState& state, LayerThumbnails& thumbs)
{
    for (const Layer& layer : state.layers)
        benchmark::DoNotOptimize(thumbs.layerThumbnail(layer, 28).constBits());
    thumbs.endPass();
}

void thumbnailsFirst(benchmark::State& run)
{
    EditorState& state = document();
    for (auto _ : run) {
        LayerThumbnails thumbs;
        const auto start = std::chrono::steady_clock::now();
        refreshAll(state, thumbs);
        run.SetIterationTime(secondsSince(start));
    }
}

void thumbnailsOneChanged(benchmark::State& run)
{
    EditorState& state = document();
    LayerThumbnails thumbs;
    refreshAll(state, thumbs);
    int i = 0;
    for (auto _ : run) {
        // A brush dab on one layer: a write access gives it a new version.
        Layer& layer = state.layers[size_t(50)];
        reinterpret_cast<QRgb*>(layer.canvas.scanLine(10))[10 + (i++ % 100)] = 0xff000000u;
        const auto start = std::chrono::steady_clock::now();
        refreshAll(state, thumbs);
        run.SetIterationTime(secondsSince(start));
    }
    run.counters["drawn"] = double(thumbs.rendered());
}

void selectThree(EditorState& state)
{
    selectOnlyLayer(state, 10);
    addToLayerSelection(state, 20);
    addToLayerSelection(state, 30);
}

void fxStepState(benchmark::State& run)
{
    EditorState& state = document();
    selectThree(state);
    int v = 0;
    for (auto _ : run) {
        const auto start = std::chrono::steady_clock::now();
        applyFxSlider(state, QStringLiteral("brightness"), (v++ % 200) - 100);
        run.SetIterationTime(secondsSince(start));
        state.compositeQueued = false;
    }
}

void fxStepWithRedraw(benchmark::State& run)
{
    EditorState& state = document();
    selectThree(state);
    const double fit = 0.4; // 4000 x 3000 into 1600 x 1200
    QImage view(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    StackPrefixCache cache;
    int v = 0;
    for (auto _ : run) {
        const auto start = std::chrono::steady_clock::now();
        applyFxSlider(state, QStringLiteral("brightness"), (v++ % 200) - 100);
        view.fill(0);
        Context2D ctx(view);
        ctx.setTransform(fit, 0, 0, fit, 0, 0);
        drawLayers(state, ctx, true, fit, cache);
        run.SetIterationTime(secondsSince(start));
        state.compositeQueued = false;
    }
    for (Layer& layer : state.layers)
        layer.fx = LayerFx();
}

} // namespace

BENCHMARK(thumbnailsFirst)->Name("layers/thumbnails_first_build")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(thumbnailsOneChanged)->Name("layers/thumbnails_one_changed")->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(fxStepState)->Name("layers/fx_step_state")->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(fxStepWithRedraw)->Name("layers/fx_step_with_redraw")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace vl::bench
