// LivePreview: one run in flight at a time on the global thread pool, the
// latest request queued behind it, results handed back to the interface
// thread through its event loop and swapped onto the layer there.
#include "editor/imaging/live_preview.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/layer.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <condition_variable>
#include <mutex>

namespace vl {

namespace {

// Process-wide, so it affects every preview; start() reads it to run the job inline and finish it
// before returning.
std::atomic<bool> g_synchronous{false};

} // namespace

double WorkControl::progress() const
{
    // A total of zero or less (not set yet) gives 0 instead of dividing by it; otherwise the ratio
    // is capped at 1, e.g. done 250 of 200 gives 1, and 50 of 200 gives 0.25.
    const int64_t total = m_total.load(std::memory_order_relaxed);
    if (total <= 0)
        return 0;
    return std::min(1.0, double(m_done.load(std::memory_order_relaxed)) / double(total));
}

bool runOnRegion(QImage& surface, const QRect& region, const PixelOperation& op, WorkControl* control)
{
    // Nothing to do counts as success, with the surface unchanged.
    if (region.isEmpty() || surface.isNull())
        return true;
    WorkControl local;
    // A local control stands in when none is given, so the operation always receives one.
    WorkControl& c = control ? *control : local;
    PixelBlock block = readPixels(surface, region.x(), region.y(), region.width(), region.height());
    if (op)
        op(block, c);
    // Checked after the operation and before the write-back, so a stopped run leaves the surface
    // untouched even if it changed part of the block.
    if (c.stopRequested())
        return false;
    writePixels(surface, block, region.x(), region.y());
    return true;
}

struct LivePreview::Impl : std::enable_shared_from_this<LivePreview::Impl> {
    // Shared by the interface thread and the worker: the worker fills ok and result, then sets
    // finished under the mutex, which is what waitSettled() waits on.
    struct Job {
        uint64_t generation = 0;
        PixelOperation op;
        WorkControl control;
        std::mutex mutex;
        std::condition_variable finishedCv;
        bool finished = false;
        bool ok = false;
        QImage result;
    };

    EditorState& state;
    uint64_t layerId = 0;
    QRect region;
    QImage original;
    bool valid = false;

    // At most one job runs; queued holds only the newest waiting request. latestGeneration rises
    // on each request and on abandon(), so finish() drops any result whose generation is older.
    std::shared_ptr<Job> running;
    PixelOperation queued;
    uint64_t queuedGeneration = 0;
    uint64_t latestGeneration = 0;
    std::function<void()> settled;
    std::function<void()> shown;
    int shownCount = 0;
    int droppedCount = 0;

    explicit Impl(EditorState& s) : state(s) {}

    // Looked up by id on every call, so a layer removed from the state gives null.
    Layer* layer() const
    {
        if (!valid)
            return nullptr;
        for (Layer& l : state.layers)
            if (l.id() == layerId)
                return &l;
        return nullptr;
    }

    static void compute(Job& job, QImage surface, const QRect& region)
    {
        job.ok = runOnRegion(surface, region, job.op, &job.control);
        if (job.ok)
            job.result = std::move(surface);
        // Clearing op here releases whatever it captured on the worker thread.
        job.op = nullptr; // what it captured goes with the worker
    }

    void start(PixelOperation op, uint64_t generation)
    {
        auto job = std::make_shared<Job>();
        job->generation = generation;
        job->op = std::move(op);
        running = job;
        // Without an application object there is no event loop to post finish() to, so the work
        // runs and finishes on the calling thread; finished needs no lock because no other thread
        // sees the job.
        if (g_synchronous.load() || !QCoreApplication::instance()) {
            compute(*job, original, region);
            job->finished = true;
            finish(job);
            return;
        }
        // The task holds only a weak pointer, so once the preview is gone the posted finish()
        // finds nothing and the result is discarded.
        std::weak_ptr<Impl> weak = weak_from_this();
        QThreadPool::globalInstance()->start([job, weak, surface = original, region = region] {
            compute(*job, surface, region);
            {
                std::lock_guard lock(job->mutex);
                job->finished = true;
            }
            job->finishedCv.notify_all();
            // Posting to the application object makes finish() run on the interface thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, job] {
                    if (const std::shared_ptr<Impl> self = weak.lock())
                        self->finish(job);
                },
                Qt::QueuedConnection);
        });
    }

    // On the interface thread, once per job (later calls for a job already
    // handled do nothing).
    void finish(const std::shared_ptr<Job>& job)
    {
        // waitSettled() and the posted event can both call finish() for the same job; whichever
        // comes second returns here.
        if (job != running)
            return;
        running.reset();
        // Example: gen 1 runs, a request makes gen 2 queued and latest; gen 1 ends here as
        // dropped, then gen 2 starts below. A current result whose layer is gone counts as neither
        // shown nor dropped.
        if (job->ok && job->generation == latestGeneration) {
            if (Layer* l = layer()) {
                l->canvas = std::move(job->result);
                ++shownCount;
                composite(state);
                if (shown)
                    shown();
            }
        } else {
            ++droppedCount;
        }
        // The queued request starts before settled runs, so the callback waits until the latest
        // value is on the layer.
        if (queued) {
            PixelOperation next = std::move(queued);
            queued = nullptr;
            start(std::move(next), queuedGeneration);
            return;
        }
        if (settled) {
            std::function<void()> done = std::move(settled);
            settled = nullptr;
            done();
        }
    }

    void waitSettled()
    {
        // A loop, because finish() may start the queued job, which then becomes running.
        while (running) {
            const std::shared_ptr<Job> job = running;
            {
                std::unique_lock lock(job->mutex);
                job->finishedCv.wait(lock, [&] { return job->finished; });
            }
            finish(job);
        }
    }

    void abandon()
    {
        queued = nullptr;
        settled = nullptr;
        if (running) {
            running->control.requestStop();
            // Its result can no longer be the latest.
            ++latestGeneration;
        }
    }
};

LivePreview::LivePreview(EditorState& state, const QRect& region)
    : d(std::make_shared<Impl>(state))
{
    const Layer* l = state.activeLayer();
    if (!l)
        return;
    d->layerId = l->id();
    d->region = region;
    d->original = l->canvas;
    d->valid = true;
}

LivePreview::~LivePreview()
{
    d->abandon();
}

bool LivePreview::isValid() const
{
    return d->valid;
}

QRect LivePreview::region() const
{
    return d->region;
}

const QImage& LivePreview::original() const
{
    return d->original;
}

Layer* LivePreview::layer() const
{
    return d->layer();
}

void LivePreview::request(PixelOperation op)
{
    if (!d->valid)
        return;
    // Numbered even when it only replaces a queued request, so the replaced one can never be
    // shown.
    const uint64_t generation = ++d->latestGeneration;
    if (d->running) {
        d->running->control.requestStop();
        d->queued = std::move(op);
        d->queuedGeneration = generation;
        return;
    }
    d->start(std::move(op), generation);
}

bool LivePreview::pending() const
{
    return d->running != nullptr || d->queued != nullptr;
}

double LivePreview::progress() const
{
    return d->running ? d->running->control.progress() : 0;
}

void LivePreview::whenSettled(std::function<void()> done)
{
    // Nothing pending: runs done at once and forgets any earlier callback.
    if (!pending()) {
        d->settled = nullptr;
        if (done)
            done();
        return;
    }
    d->settled = std::move(done);
}

void LivePreview::waitSettled()
{
    d->waitSettled();
}

void LivePreview::abandon()
{
    d->abandon();
}

void LivePreview::restore()
{
    d->abandon();
    if (Layer* l = d->layer()) {
        // Same cache key means the layer still holds the saved image, so the assignment and
        // composite are skipped.
        if (l->canvas.cacheKey() != d->original.cacheKey()) {
            l->canvas = d->original;
            composite(d->state);
        }
    }
}

bool LivePreview::changed() const
{
    const Layer* l = d->layer();
    // Equal cache keys mean the layer holds the saved image; different keys fall through to a
    // pixel comparison.
    if (!l || l->canvas.cacheKey() == d->original.cacheKey())
        return false;
    return l->canvas != d->original;
}

void LivePreview::setShownCallback(std::function<void()> shown)
{
    d->shown = std::move(shown);
}

int LivePreview::shownCount() const
{
    return d->shownCount;
}

int LivePreview::droppedCount() const
{
    return d->droppedCount;
}

void LivePreview::setSynchronous(bool on)
{
    g_synchronous.store(on);
}

} // namespace vl
