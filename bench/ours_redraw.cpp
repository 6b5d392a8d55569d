// The redraw rows: the document view's paint of the ten-layer document as the
// view does it (only the visible device rectangle, a Context2D transformed by
// zoom and pan, smoothing "high", drawLayers at the zoom as resolution), at
// 100 % and 400 %, at full quality and during a stroke, and the whole
// document flattened at 100 %. No peer does this; the reference is the 60 Hz
// frame budget. Timed: the target's clear and the compositor, as on every
// paint; the target itself is kept between runs, as the view keeps it.
#include "bench_images.h"
#include "bench_report.h"
#include "bench_workloads.h"
#include "redraw_document.h"
#include "redraw_report.h"

#include "editor/core/compositor.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace vl::bench {

namespace {

// The view: 1600 x 1000 device pixels at a device pixel ratio of 1.
constexpr int kViewWidth = 1600;
constexpr int kViewHeight = 1000;

// Timed runs per row (the whole-document row costs a second or so a run).
constexpr int kViewRuns = 9;
constexpr int kExportRuns = 3;

std::unique_ptr<EditorState>& documentSlot()
{
    static std::unique_ptr<EditorState> slot;
    return slot;
}

// Built on first use (painting takes a second or two, outside every clock)
// and dropped after the last row, so the engine rows do not carry it.
// Never left to static destruction: the editor state must go while Qt is up.
EditorState& document()
{
    std::unique_ptr<EditorState>& slot = documentSlot();
    if (!slot) {
        slot = makeRedrawDocument();
        addRedrawNote("layers, top first: " + describeRedrawDocument(*slot));
    }
    return *slot;
}

// Where the render target sits: the transform that maps the document onto
// it, the target's size and the document rectangle it shows.
struct Framing {
    QSize target;
    double scale = 1;
    double tx = 0;
    double ty = 0;
    QRectF region;
};

// The view centred on the document at `zoom`. The document is larger than
// the viewport at both zooms, so the visible device rectangle is the whole
// viewport and the translation is minus the shown region's corner, scaled.
Framing viewAt(double zoom)
{
    const double w = kViewWidth / zoom, h = kViewHeight / zoom;
    const double left = (kWidth - w) / 2, top = (kHeight - h) / 2;
    return {QSize(kViewWidth, kViewHeight), zoom, -left * zoom, -top * zoom, QRectF(left, top, w, h)};
}

// The whole document fitted into the view with the viewport's 40-pixel
// margin, as "Fit" shows a large document: every layer is drawn shrunk.
Framing fitView()
{
    const double zoom = std::min((kViewWidth - 80.0) / kWidth, (kViewHeight - 80.0) / kHeight);
    const QSize target(int(std::ceil(kWidth * zoom)), int(std::ceil(kHeight * zoom)));
    return {target, zoom, 0, 0, QRectF(0, 0, kWidth, kHeight)};
}

Framing wholeDocument()
{
    return {QSize(kWidth, kHeight), 1, 0, 0, QRectF(0, 0, kWidth, kHeight)};
}

// The view's cache of the layers below the lowest changed one, kept between
// frames as DocumentView keeps it. The flatten row draws without it.
StackPrefixCache& viewCache()
{
    static StackPrefixCache cache;
    return cache;
}

// The body of the document view's paintComposite once its target is sized.
void redraw(EditorState& state, QImage& target, const Framing& f)
{
    target.fill(Qt::transparent);
    Context2D ctx(target);
    ctx.setTransform(f.scale, 0, 0, f.scale, f.tx, f.ty);
    ctx.setImageSmoothingEnabled(true);
    ctx.setImageSmoothingQuality(QStringLiteral("high"));
    if (f.target == QSize(kWidth, kHeight))
        drawLayers(state, ctx, state.interacting, f.scale);
    else
        drawLayers(state, ctx, state.interacting, f.scale, viewCache());
}

// The layer a stroke paints on in the fast rows: "photo", with seven layers
// above it (the masked, the clipped and the rotated ones among them).
constexpr int kStrokeLayer = 7;

// One dab of a stroke, written before each fast redraw (not timed): the
// layer changes every frame as it does while painting.
void dab(EditorState& state, int step)
{
    QImage& img = state.layers[size_t(kStrokeLayer)].canvas;
    const int x0 = 1500 + (step * 13) % 1000, y0 = 1200 + (step * 7) % 600;
    for (int y = y0; y < y0 + 60 && y < img.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = x0; x < x0 + 60 && x < img.width(); ++x)
            row[x] = 0xff3060c0u;
    }
}

// One untimed redraw from a cold compositor: the scratch pool and mask caches
// emptied and freed memory handed back to the system, so that the resident
// high-water mark over the redraw counts everything it allocates.
RedrawMemory measureMemory(EditorState& state, const Framing& f)
{
    state.tempPool.clear();
    viewCache().clear();
    for (Layer& layer : state.layers) {
        layer.maskCache = QImage();
        layer.renderCache.clear();
    }
    malloc_trim(0);

    RedrawMemory m;
    m.target = f.target;
    m.region = f.region.size().toSize();
    const double before = residentBytes();
    const bool restarted = restartResidentPeak();
    {
        QImage target(f.target, QImage::Format_ARGB32_Premultiplied);
        m.coldSeconds = secondsOf([&] { redraw(state, target, f); });
        if (restarted && before >= 0)
            m.peakAddedBytes = residentPeakBytes() - before;
        m.targetBytes = double(target.sizeInBytes());
    }
    for (const QImage& surface : state.tempPool)
        m.scratchBytes += double(surface.sizeInBytes());
    for (const Layer& layer : state.layers)
        m.cacheBytes += double(layer.maskCache.sizeInBytes());
    return m;
}

// What changes before each timed frame.
enum class Change {
    None, // nothing: the layers are as the last frame drew them
    Dab,  // a dab on the stroke layer, then a whole redraw
    Pan,  // the view moved by a few device pixels, then a whole redraw
};

// The view moved by whole device pixels, as a drag of the hand tool moves
// it: 12 right and 5 down for four frames, then back, so it stays near the
// centre over any number of frames.
Framing panned(const Framing& f, int step)
{
    Framing moved = f;
    const int leg = (step / 4) % 2 == 0 ? step % 4 + 1 : 4 - step % 4 - 1;
    moved.tx -= 12.0 * leg;
    moved.ty -= 5.0 * leg;
    moved.region.translate(12.0 * leg / f.scale, 5.0 * leg / f.scale);
    return moved;
}

// Applies `change` for frame number `step` and returns the framing to draw.
Framing nextFrame(Change change, EditorState& state, const Framing& f, int step)
{
    if (change == Change::Dab)
        dab(state, step);
    return change == Change::Pan ? panned(f, step) : f;
}

// CPU seconds of the best of `runs` redraws: steadier than wall time while
// other work shares the cores, which per-layer differences need. Each run
// follows its own `change`, as the timed frames do.
double bestCpuOf(int runs, EditorState& state, QImage& target, const Framing& framing, Change change, int& step)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const Framing f = nextFrame(change, state, framing, step++);
        const double cpu0 = processCpuSeconds();
        redraw(state, target, f);
        best = std::min(best, processCpuSeconds() - cpu0);
    }
    return best;
}

// With VL_BENCH_REDRAW_LAYERS set: what each layer costs the row, as the CPU
// time of the best of three redraws with every layer minus that without it
// (hiding a clipping base hides its clipped layer too). Off by default: it
// takes thirty-three redraws a row.
void noteLayerCosts(RedrawCase c, EditorState& state, QImage& target, const Framing& f, Change change)
{
    if (!std::getenv("VL_BENCH_REDRAW_LAYERS"))
        return;
    constexpr int kRuns = 3;
    int step = 0;
    const double all = bestCpuOf(kRuns, state, target, f, change, step);
    std::string text = std::string(redrawCaseName(c)) + ": CPU ms, best of " + std::to_string(kRuns) + ", all " +
        std::to_string(int(std::lround(all * 1e3))) + "; each layer's share (all minus all but it):";
    for (Layer& layer : state.layers) {
        layer.visible = false;
        const double without = bestCpuOf(kRuns, state, target, f, change, step);
        layer.visible = true;
        text += " " + layer.name.toStdString() + " " + std::to_string(int(std::lround((all - without) * 1e3))) + ";";
    }
    addRedrawNote(text);
}

void runRedraw(benchmark::State& st, RedrawCase c, const Framing& f, bool interacting, Change change)
{
    EditorState& state = document();
    state.interacting = interacting;
    RedrawMemory memory = measureMemory(state, f);

    // Touched once before the clock, as the view's target is after its first paint.
    QImage target(f.target, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    int step = 0;
    for (auto _ : st) {
        const Framing frame = nextFrame(change, state, f, step++);
        const double cpu0 = processCpuSeconds();
        const double s = secondsOf([&] { redraw(state, target, frame); });
        const double cpu = processCpuSeconds() - cpu0;
        benchmark::DoNotOptimize(target.constBits());
        st.SetIterationTime(s);
        recordRedrawRun(c, s, cpu);
    }
    noteLayerCosts(c, state, target, f, change);
    state.interacting = false;
    memory.processPeakBytes = peakRssBytes();
    recordRedrawMemory(c, memory);
}

// The document rectangle a stroke segment changes in the region row: 150 x 150
// on the stroke layer, moving along the visible part of it frame by frame.
QRect regionDab(int step)
{
    return QRect(1400 + (step * 17) % 900, 1150 + (step * 11) % 500, 150, 150);
}

void paintRect(EditorState& state, const QRect& r)
{
    QImage& img = state.layers[size_t(kStrokeLayer)].canvas;
    for (int y = r.top(); y <= r.bottom() && y < img.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = r.left(); x <= r.right() && x < img.width(); ++x)
            row[x] = 0xff3060c0u ^ uint32_t(x * 7 + y);
    }
}

// A stroke as the document view draws it when the brush names the rectangle
// it changed (composite(state, rect)): the view keeps its target and redraws
// only the rows the rectangle reaches (regionRedrawRows, drawLayersRegion),
// then copies them in. The stroke's first dab went through a whole frame,
// which leaves the view's cache holding the layers below the stroked one.
void strokeRegion100(benchmark::State& st)
{
    EditorState& state = document();
    const Framing f = viewAt(1);
    state.interacting = true;
    RedrawMemory memory = measureMemory(state, f);
    QImage target(f.target, QImage::Format_ARGB32_Premultiplied);
    redraw(state, target, f);
    paintRect(state, regionDab(0));
    redraw(state, target, f);
    const QTransform docToDevice(f.scale, 0, 0, f.scale, f.tx, f.ty);
    int step = 1;
    for (auto _ : st) {
        const QRect changed = regionDab(step++);
        paintRect(state, changed);
        const double cpu0 = processCpuSeconds();
        const double s = secondsOf([&] {
            const QRect rows = regionRedrawRows(QRectF(changed), docToDevice, target.size());
            QImage band(rows.size(), QImage::Format_ARGB32_Premultiplied);
            band.fill(Qt::transparent);
            {
                Context2D ctx(band);
                ctx.setImageSmoothingEnabled(true);
                ctx.setImageSmoothingQuality(QStringLiteral("high"));
                drawLayersRegion(state, ctx, true, f.scale, viewCache(), docToDevice, rows);
            }
            for (int y = 0; y < rows.height(); ++y)
                std::memcpy(target.scanLine(rows.y() + y) + rows.x() * 4, band.constScanLine(y), size_t(rows.width()) * 4);
        });
        const double cpu = processCpuSeconds() - cpu0;
        benchmark::DoNotOptimize(target.constBits());
        st.SetIterationTime(s);
        recordRedrawRun(RedrawCase::StrokeRegion100, s, cpu);
    }
    state.interacting = false;
    memory.processPeakBytes = peakRssBytes();
    recordRedrawMemory(RedrawCase::StrokeRegion100, memory);
}

void view100(benchmark::State& st)
{
    runRedraw(st, RedrawCase::View100, viewAt(1), false, Change::None);
}

void view400(benchmark::State& st)
{
    runRedraw(st, RedrawCase::View400, viewAt(4), false, Change::None);
}

void fast100(benchmark::State& st)
{
    runRedraw(st, RedrawCase::Fast100, viewAt(1), true, Change::Dab);
}

void fast400(benchmark::State& st)
{
    runRedraw(st, RedrawCase::Fast400, viewAt(4), true, Change::Dab);
}

void pan100(benchmark::State& st)
{
    runRedraw(st, RedrawCase::Pan100, viewAt(1), false, Change::Pan);
}

void pan400(benchmark::State& st)
{
    runRedraw(st, RedrawCase::Pan400, viewAt(4), false, Change::Pan);
}

void panFit(benchmark::State& st)
{
    runRedraw(st, RedrawCase::PanFit, fitView(), false, Change::Pan);
}

void flatten(benchmark::State& st)
{
    runRedraw(st, RedrawCase::Export, wholeDocument(), false, Change::None);
    releaseRedrawDocument();
}

void add(const char* name, BenchmarkFn fn, int runs)
{
    benchmark::RegisterBenchmark(name, fn)
        ->UseManualTime()
        ->Iterations(runs)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void releaseRedrawDocument()
{
    documentSlot().reset();
    malloc_trim(0);
}

void registerOurRedrawBenchmarks()
{
    add("redraw/view_100", view100, kViewRuns);
    add("redraw/view_400", view400, kViewRuns);
    add("redraw/fast_100", fast100, kViewRuns);
    add("redraw/fast_400", fast400, kViewRuns);
    add("redraw/pan_100", pan100, kViewRuns);
    add("redraw/pan_400", pan400, kViewRuns);
    add("redraw/pan_fit", panFit, kViewRuns);
    add("redraw/stroke_region_100", strokeRegion100, kViewRuns);
    add("redraw/flatten_100", flatten, kExportRuns);
    addRedrawNote("view: 1600x1000 device px, device pixel ratio 1, centred on the document; Context2D "
                  "setTransform(zoom, 0, 0, zoom, tx, ty), smoothing \"high\", drawLayers(state, ctx, "
                  "state.interacting, zoom, cache) with the view's cache of the layers below the lowest changed one; "
                  "fast rows set state.interacting and paint a 60x60 dab on the \"photo\" layer (7 layers above it) "
                  "before every redraw, as a stroke does; full-quality rows redraw unchanged layers; pan rows move the "
                  "view by 12x5 device px before every redraw (four frames one way, four back), so no prefix helps and "
                  "the layer effects come from their caches; the stroke region row paints a 150x150 document rectangle "
                  "on \"photo\" and redraws only the full-width rows it reaches (regionRedrawRows + drawLayersRegion), "
                  "after a whole frame that began the stroke");
    addRedrawNote("flatten: a 4000x3000 target, identity transform, smoothing \"high\", drawLayers(state, ctx, "
                  "false, 1)");
}

} // namespace vl::bench
