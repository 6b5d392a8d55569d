// The auto-save timer and its worker; see autosave.h.
#include "editor/core/autosave.h"

#include "editor/core/canvas/context2d.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/project_db.h"
#include "editor/core/project_tabs.h"
#include "editor/core/recent_projects.h"
#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/io/project_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QImageWriter>
#include <QThread>
#include <cmath>

namespace vl {

struct AutoSaver::Job {
    QString id;
    QString name;
    ProjectSnapshot snapshot;
    QImage thumbnailSource; // null: draw the composite from the snapshot
};

namespace {

constexpr double kThumbSide = 240;

// The composite of a snapshot at thumbnail size, drawn by the compositor on
// a state of its own (this runs on the worker; nothing is shared with the
// open document but pixels that neither side writes).
QImage compositeThumbnail(const ProjectSnapshot& snapshot)
{
    const double s = std::min({kThumbSide / snapshot.docW, kThumbSide / snapshot.docH, 1.0});
    QImage target(std::max(1, int(std::lround(snapshot.docW * s))), std::max(1, int(std::lround(snapshot.docH * s))),
                  QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    EditorState scratch;
    scratch.docW = snapshot.docW;
    scratch.docH = snapshot.docH;
    scratch.layers = snapshot.layers; // shared pixels
    scratch.activeLayerIdx = snapshot.activeIdx;
    Context2D ctx(target);
    ctx.setImageSmoothingEnabled(true);
    ctx.setImageSmoothingQuality(QStringLiteral("high"));
    ctx.scale(s, s);
    drawLayers(scratch, ctx, false, s);
    return target;
}

} // namespace

QString thumbnailDataUrl(const QImage& source)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return {};
    const double s = std::min({kThumbSide / source.width(), kThumbSide / source.height(), 1.0});
    const QImage small = s < 1 ? source.scaled(std::max(1, int(std::lround(source.width() * s))),
                                               std::max(1, int(std::lround(source.height() * s))),
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               : source;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(50);
    if (!writer.write(small.convertToFormat(QImage::Format_RGB32)))
        return {};
    return QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(jpeg.toBase64());
}

AutoSaver::AutoSaver(EditorState& state, KeyValueStore* recent, const QString& dbPath, int delayMs)
    : m_state(state)
    , m_recent(recent)
    , m_dbPath(dbPath)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { saveNow(); });
    m_worker = std::thread([this] { run(); });
}

AutoSaver::~AutoSaver()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void AutoSaver::stepRecorded()
{
    m_timer.start();
}

void AutoSaver::saveNow()
{
    m_timer.stop();
    if (m_state.layers.empty())
        return;
    auto job = std::make_unique<Job>();
    job->id = activeProjectId(m_state);
    if (job->id.isEmpty())
        return;
    job->name = activeTabName(m_state);
    job->snapshot = captureProject(m_state);
    if (m_thumbnailSource)
        job->thumbnailSource = m_thumbnailSource();
    {
        std::lock_guard lock(m_mutex);
        // A save of the same project still waiting is superseded: only the
        // newest state needs writing.
        std::erase_if(m_queue, [&](const std::unique_ptr<Job>& j) { return j->id == job->id; });
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void AutoSaver::run()
{
    // Saving yields to the interface: a stroke or a pan started while a
    // save is written keeps the processor.
    runAsBackgroundThread();
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return; // stopping with nothing left
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
        }
        write(*job);
        job.reset(); // drop the pixel references before reporting idle
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
            ++m_written;
        }
        m_idle.notify_all();
    }
}

void AutoSaver::write(Job& job)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Surfaces go to the database by content hash: only those it does not
    // hold yet are written, beside a record of a few kilobytes.
    std::vector<StoredSurface> surfaces;
    const QByteArray record = buildStoredRecord(job.snapshot, m_cache, surfaces);
    const QImage source = job.thumbnailSource.isNull() ? compositeThumbnail(job.snapshot) : job.thumbnailSource;
    const QString thumb = thumbnailDataUrl(source);
    const int w = job.snapshot.docW;
    const int h = job.snapshot.docH;

    QString error;
    if (record.isEmpty()) {
        error = QStringLiteral("the project record could not be built");
        qWarning().noquote() << "DB save error:" << error;
    } else {
        saveProjectData(job.id, record, job.name, thumb, now, m_dbPath, &error, surfaces);
    }

    // The recent list lives in the interface thread's key-value store. A
    // card only ever points at a record that was stored; a save that failed
    // is reported instead, so the user knows the work is not kept yet.
    QMetaObject::invokeMethod(
        this,
        [this, name = job.name, id = job.id, thumb, w, h, now, error] {
            if (!error.isEmpty()) {
                ++m_failed;
                m_state.toast(QStringLiteral("Auto-save failed: %1").arg(error));
                return;
            }
            if (m_recent)
                addRecent(*m_recent, name, w, h, thumb, id, now);
        },
        Qt::QueuedConnection);
}

void AutoSaver::flush()
{
    if (m_timer.isActive())
        saveNow();
}

void AutoSaver::waitForIdle()
{
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }
    if (QThread::currentThread() == thread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

int AutoSaver::savesWritten() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

} // namespace vl
