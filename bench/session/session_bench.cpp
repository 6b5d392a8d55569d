// A session on a large document in the real window, as a new user would run
// it: an 8000 x 8000 photo opened, 19 layers added (20 in all), strokes at
// fit and at 100 %, auto-saves while panning. Each action is fed to the event
// loop like input; a 1 ms probe timer on the interface thread measures how
// long input would have waited (the longest gap between its ticks while the
// action and everything it set off ran). Printed beside the goals.
//
// Usage: vl_session_bench [all|two]  (paint a stroke on every added layer, or
// on two of them); peak memory is that of this process.
#include "editor/core/autosave.h"
#include "editor/core/compositor.h"
#include "editor/core/memory_tuning.h"
#include "editor/core/platform.h"
#include "editor/core/editor_state.h"
#include "editor/io/raster_import.h"
#include "editor/tools/viewport.h"
#include "editor/ui/app_config.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/main_window.h"
#include "editor/ui/tool_bar.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSide = 8000;
constexpr int kLayers = 20;

double statusMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0;
}
double peakRssMB() { return statusMB("VmHWM:"); }
double rssMB() { return statusMB("VmRSS:"); }

// A photograph-like picture: smooth light over fine grain.
QImage photo()
{
    QImage img(kSide, kSide, QImage::Format_RGB32);
    const int threads = 2;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            uint32_t seed = 1234567u + uint32_t(t);
            for (int y = t; y < kSide; y += threads) {
                auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
                for (int x = 0; x < kSide; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    const int n = int(seed >> 28) - 8;
                    const int r = std::clamp(40 + x * 180 / kSide + n, 0, 255);
                    const int g = std::clamp(70 + y * 150 / kSide + n, 0, 255);
                    const int b = std::clamp(160 - (x + y) * 60 / kSide + n, 0, 255);
                    row[x] = 0xff000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
                }
            }
        });
    for (auto& th : pool)
        th.join();
    return img;
}

// The interface thread's longest wait while something runs: a timer that
// should tick every millisecond, and the largest gap between its ticks.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    // Runs `action` from the event loop, then the loop for `settleMs` more
    // (repaints, panels, results coming back from workers); returns the
    // longest gap in milliseconds.
    double measure(const std::function<void()>& action, int settleMs = 250,
                   const std::function<bool()>& done = {})
    {
        QApplication::processEvents();
        m_last = m_clock.nsecsElapsed();
        m_worst = 0;
        QTimer::singleShot(0, action);
        // Until `done` holds (work finishing on a worker), then settleMs.
        for (int waited = 0; done && !done() && waited < 60000; waited += 20)
            spin(20);
        spin(settleMs);
        return std::max(0.0, double(m_worst) / 1e6 - 1.0);
    }

private:
    static void spin(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double worst() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

void row(const char* label, const Figures& f, const char* goal)
{
    std::printf("%-44s %9.1f %9.1f   %s\n", label, f.median(), f.worst(), goal);
    if (qEnvironmentVariableIsSet("VL_SESSION_EACH")) {
        for (double v : f.values)
            std::printf(" %.0f", v);
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    vl::tuneLargeBufferAllocator();
    const bool paintAll = !(argc > 1 && std::string(argv[1]) == "two");
    QTemporaryDir data;
    qputenv("VL_DATA_DIR", data.path().toUtf8());
    QApplication app(argc, argv);

    std::printf("preparing an %d x %d photo (JPEG)...\n", kSide, kSide);
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.write(photo());
    }

    vl::MainWindow window{vl::buildAppConfig()};
    vl::EditorController controller{window};
    window.resize(1400, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }
    vl::EditorState& state = controller.state();
    StallProbe probe;

    Figures open, add, press, move, release, releaseHandler, paint, save, pan, panIdle;
    QElapsedTimer wall;
    wall.start();
    open.add(probe.measure(
        [&] {
            vl::openImageFile(state, vl::ChosenFile{QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg"), jpeg});
        },
        1000, [&] { return state.layers.size() == 1; }));
    const double openWall = double(wall.elapsed()) / 1e3;
    if (state.layers.size() != 1) {
        std::fprintf(stderr, "the photo did not open\n");
        return 1;
    }
    std::vector<std::pair<const char*, double>> memory{{"opened", rssMB()}};
    for (int i = 1; i < kLayers; ++i)
        add.add(probe.measure([&] { controller.runCommand(QStringLiteral("addLayer")); }));

    auto* view = controller.documentView();
    auto send = [&](QEvent::Type type, QPointF pos) {
        QMouseEvent e(type, pos, view->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
    };
    // A stroke of 24 moves across the view's middle, on layer `index`.
    auto stroke = [&](int index, double dy) {
        state.activeLayerIdx = index;
        const QPointF c(view->width() / 2.0, view->height() / 2.0 + dy);
        press.add(probe.measure([&] { send(QEvent::MouseButtonPress, c - QPointF(240, 0)); }, 20));
        for (int m = 1; m <= 24; ++m)
            move.add(probe.measure([&] { send(QEvent::MouseMove, c + QPointF(-240 + 20 * m, 30 * std::sin(m))); }, 16));
        release.add(probe.measure([&] {
            QElapsedTimer handler;
            handler.start();
            send(QEvent::MouseButtonRelease, c + QPointF(240, 0));
            releaseHandler.add(double(handler.nsecsElapsed()) / 1e6);
        }, 300));
    };
    QTest::mouseClick(controller.editorScreen()->toolBar()->toolButton(QStringLiteral("brush")), Qt::LeftButton);

    memory.emplace_back("layers added", rssMB());
    controller.runCommand(QStringLiteral("zoomFit"));
    probe.measure([] {}, 200);
    const int painted = paintAll ? kLayers - 1 : 2;
    if (qEnvironmentVariableIsSet("VL_SESSION_STROKES_ONLY")) { // for profiling the strokes alone
        for (int i = 0; i < 30; ++i)
            stroke(0, -200 + 5 * i);
        row("stroke release", release, "<= 50 ms");
        return 0;
    }
    for (int i = 0; i < painted; ++i)
        stroke(i, -200 + 20 * i);
    memory.emplace_back("painted at fit", rssMB());
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        view->repaint();
        paint.add(double(t.nsecsElapsed()) / 1e6);
    }
    controller.runCommand(QStringLiteral("zoom100"));
    probe.measure([] {}, 200);
    for (int i = 0; i < std::min(painted, 4); ++i)
        stroke(i, -100 + 40 * i);

    // Auto-saves: the interface part of handing one over, then panning
    // with the arrow-free hand (space-drag is the view's; the pan is set
    // as the view's scroll does) while the worker writes.
    for (int p = 0; p < 10; ++p)
        panIdle.add(probe.measure([&] {
            state.panX += 25;
            vl::updateTransform(state);
        }, 16));
    for (int i = 0; i < 3; ++i) {
        stroke(i % painted, 60.0 * i);
        save.add(probe.measure([&] { controller.autoSaver().saveNow(); }, 20));
        for (int p = 0; p < 10; ++p)
            pan.add(probe.measure([&] {
                state.panX += 25;
                vl::updateTransform(state);
            }, 16));
        controller.autoSaver().waitForIdle();
    }

    std::printf("\nsession on an %d x %d photo with %d layers (%d painted), window 1400 x 900, offscreen\n", kSide,
                kSide, kLayers, painted + 1);
    std::printf("%-44s %9s %9s   %s\n", "longest wait for input (ms)", "median", "worst", "goal");
    row("open the photo (decode to shown)", open, "<= 50 ms");
    row("add a layer", add, "<= 16 ms");
    row("stroke press", press, "<= 50 ms");
    row("stroke move (one pointer event)", move, "<= 50 ms");
    row("stroke release", release, "<= 50 ms");
    row("  of which the release event itself", releaseHandler, "");
    row("a whole repaint of the view at fit", paint, "");
    row("auto-save, interface part", save, "<= 10 ms");
    row("pan step, no auto-save running", panIdle, "<= 50 ms");
    row("pan step during an auto-save", pan, "<= 50 ms");
    memory.emplace_back("end", rssMB());
    std::printf("memory in use (VmRSS, MB):");
    for (const auto& [when, mb] : memory)
        std::printf("  %s %.0f", when, mb);
    std::printf("\n");
    std::printf("open, wall time to the shown document: %.2f s\n", openWall);
    std::printf("peak memory (VmHWM): %.0f MB; the photo alone is %.0f MB of pixels\n", peakRssMB(),
                double(kSide) * kSide * 4 / 1048576.0);
    return 0;
}
