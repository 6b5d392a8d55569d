// Project file and auto-save timings on ten 4000 x 3000 photo-like layers:
// building the record (save), parsing and decoding it (load), one layer's
// PNG encode at the zlib level the record uses and at Qt's default, and an
// auto-save after a one-layer change, split into the part on the interface
// thread (goal: under 50 ms) and the worker's part.
#include "bench_images.h"
#include "bench_report.h"

#include "editor/core/autosave.h"
#include "editor/core/canvas/context2d.h"
#include "editor/core/compositor.h"
#include "editor/core/project_db.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/io/png_fast_encoder.h"
#include "editor/io/project_file.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

using namespace vl;

// Smooth colour fields with a little per-pixel noise, like a photograph: flat
// synthetic ramps would compress far better than real layers do.
QImage photoLike(int seed)
{
    QImage img(bench::kWidth, bench::kHeight, QImage::Format_ARGB32_Premultiplied);
    uint32_t state = 0x9e3779b9u * uint32_t(seed + 1);
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 29) - 4; // -4..3
            const int r = std::clamp((x * 255 / img.width() + seed * 40) % 256 + noise, 0, 255);
            const int g = std::clamp((y * 255 / img.height()) + noise, 0, 255);
            const int b = std::clamp(((x + y) / 32 + seed * 17) % 256 + noise, 0, 255);
            row[x] = qRgba(r, g, b, 255);
        }
    }
    return img;
}

EditorState& benchDocument()
{
    static EditorState* state = [] {
        auto* s = new EditorState;
        s->docW = bench::kWidth;
        s->docH = bench::kHeight;
        for (int i = 0; i < bench::kLayerCount; ++i) {
            Layer layer(QStringLiteral("Layer %1").arg(i), 1, 1);
            layer.canvas = photoLike(i);
            s->layers.push_back(std::move(layer));
        }
        launchEditor(*s); // a tab for the auto-save's project id
        return s;
    }();
    return *state;
}

const QByteArray& benchRecord()
{
    static const QByteArray record = buildProjectRecord(captureProject(benchDocument()));
    return record;
}

// "<row>: <ms> ms (goal <= <goal> ms, met|missed)" under the tables.
void noteAgainstGoal(const char* row, double ms, double goalMs)
{
    char line[200];
    std::snprintf(line, sizeof line, "%s: %.0f ms (goal <= %.0f ms, %s)", row, ms, goalMs,
                  ms <= goalMs ? "met" : "missed");
    bench::addNote(line);
}

void BM_ProjectSave(benchmark::State& st)
{
    const ProjectSnapshot snapshot = captureProject(benchDocument());
    size_t bytes = 0;
    double best = 1e9;
    for (auto _ : st) {
        QByteArray record;
        best = std::min(best, bench::secondsOf([&] { record = buildProjectRecord(snapshot); }));
        bytes = size_t(record.size());
        benchmark::DoNotOptimize(record.constData());
    }
    st.counters["record_MB"] = double(bytes) / 1e6;
    noteAgainstGoal("Save Project, ten 4000 x 3000 layers (best run)", best * 1e3, 1300);
}
BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ProjectLoad(benchmark::State& st)
{
    const QByteArray& record = benchRecord();
    double best = 1e9;
    for (auto _ : st) {
        ProjectParseResult parsed;
        best = std::min(best, bench::secondsOf([&] { parsed = parseProjectRecord(record); }));
        if (!parsed.document)
            st.SkipWithError(parsed.error.toUtf8().constData());
        benchmark::DoNotOptimize(parsed.document);
    }
    noteAgainstGoal("open a project record, ten 4000 x 3000 layers (best run)", best * 1e3, 1000);
}
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// One layer's PNG; arg = Qt quality (85: zlib level 1; -1: Qt's default
// level), or 0 for the record's own writer (libdeflate, from the
// premultiplied surface).
void BM_LayerPng(benchmark::State& st)
{
    const QImage straight = benchDocument().layers[3].canvas.convertToFormat(QImage::Format_ARGB32);
    size_t bytes = 0;
    if (st.range(0) == 0) {
        const QImage& surface = benchDocument().layers[3].canvas;
        for (auto _ : st)
            bytes = size_t(encodePngFast(surface).size());
        st.counters["png_MB"] = double(bytes) / 1e6;
        return;
    }
    for (auto _ : st) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(int(st.range(0)));
        writer.write(straight);
        bytes = size_t(out.size());
    }
    st.counters["png_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_LayerPng)->Arg(0)->Arg(85)->Arg(-1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// An auto-save after a stroke on one layer, with the encoded-layer cache warm
// from the previous save. Manual time is the interface thread's share;
// worker_ms is the whole save in the background.
void BM_AutoSaveOneLayerChange(benchmark::State& st)
{
    EditorState& s = benchDocument();
    QTemporaryDir dir;
    AutoSaver saver(s, nullptr, dir.filePath(QStringLiteral("p.sqlite")), 1 << 30);
    saver.saveNow(); // warms the cache
    saver.waitForIdle();
    const int warmEncodes = saver.cache().encodeCount();
    double workerMs = 0;
    int n = 0;
    for (auto _ : st) {
        s.layers[5].canvas.setPixel(n % 100, 7, 0xff123456u); // the stroke
        const auto t0 = std::chrono::steady_clock::now();
        saver.saveNow();
        const auto t1 = std::chrono::steady_clock::now();
        saver.waitForIdle();
        const auto t2 = std::chrono::steady_clock::now();
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        workerMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        ++n;
    }
    st.counters["worker_ms"] = workerMs / std::max(1, n);
    noteAgainstGoal("auto-save after a one-layer change, worker time (mean)", workerMs / std::max(1, n), 300);
    st.counters["encodes"] = double(saver.cache().encodeCount() - warmEncodes) / std::max(1, n);
}
BENCHMARK(BM_AutoSaveOneLayerChange)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

namespace {

// The worker's share of that auto-save, piece by piece: the record with one
// layer to encode, the thumbnail drawn from the layers, the database write.
void BM_AutoSaveWorkerParts(benchmark::State& st)
{
    EditorState& s = benchDocument();
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("p.sqlite"));
    ImageUrlCache cache;
    std::vector<StoredSurface> surfaces;
    saveProjectData(QStringLiteral("proj_bench"), buildStoredRecord(captureProject(s), cache, surfaces),
                    QStringLiteral("Bench"), {}, 0, db, nullptr, surfaces); // every surface held once
    double recordMs = 0, thumbMs = 0, dbMs = 0;
    int n = 0;
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (auto _ : st) {
        s.layers[5].canvas.setPixel(n % 100, 9, 0xff654321u);
        const ProjectSnapshot snapshot = captureProject(s);
        const auto t0 = Clock::now();
        const QByteArray record = buildStoredRecord(snapshot, cache, surfaces);
        const auto t1 = Clock::now();
        EditorState scratch;
        scratch.docW = snapshot.docW;
        scratch.docH = snapshot.docH;
        scratch.layers = snapshot.layers;
        const double k = 240.0 / snapshot.docW;
        QImage thumb(240, 180, QImage::Format_ARGB32_Premultiplied);
        thumb.fill(0);
        Context2D ctx(thumb);
        ctx.setImageSmoothingQuality(QStringLiteral("high"));
        ctx.scale(k, k);
        drawLayers(scratch, ctx, false, k);
        const QString url = thumbnailDataUrl(thumb);
        const auto t2 = Clock::now();
        saveProjectData(QStringLiteral("proj_bench"), record, QStringLiteral("Bench"), url, 0, db, nullptr, surfaces);
        const auto t3 = Clock::now();
        recordMs += ms(t0, t1);
        thumbMs += ms(t1, t2);
        dbMs += ms(t2, t3);
        ++n;
    }
    st.counters["record_ms"] = recordMs / std::max(1, n);
    st.counters["thumb_ms"] = thumbMs / std::max(1, n);
    st.counters["db_ms"] = dbMs / std::max(1, n);
}
BENCHMARK(BM_AutoSaveWorkerParts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
