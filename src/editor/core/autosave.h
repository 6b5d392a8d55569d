// The auto-save: a few seconds after the last recorded step, the open
// document is written to the project database under its tab's project id,
// and the recent-projects list gets its entry with a fresh thumbnail.
//
// Only copying the document happens on the interface thread (layer copies
// share their pixels, so that is cheap); encoding the layers, drawing the
// thumbnail and writing the database run on one worker thread, in order, so
// a later save of a project always lands after an earlier one.
#pragma once

#include "editor/io/project_layer_codec.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vl {

struct EditorState;
class KeyValueStore;

inline constexpr int kAutoSaveDelayMs = 3000;

class AutoSaver : public QObject {
public:
    // `recent` (may be null) receives the recent-list entries; it and
    // `state` must outlive the saver. `dbPath` is the project database.
    AutoSaver(EditorState& state, KeyValueStore* recent, const QString& dbPath, int delayMs = kAutoSaveDelayMs);
    // Finishes the saves already handed to the worker.
    ~AutoSaver() override;

    // A step was recorded: (re)starts the delay, so steps closer together
    // than the delay lead to one save.
    void stepRecorded();
    bool isScheduled() const { return m_timer.isActive(); }

    // The timer's work, also callable directly: gives the active tab a
    // project id when it has none, copies the document and hands it to the
    // worker. Nothing without a document or a tab.
    void saveNow();

    // Leaving the document (Home, another tab, closing a tab, quitting):
    // a save still waiting for its delay is handed to the worker at once,
    // while the document it belongs to is still the open one.
    void flush();

    // The image the thumbnail is made from (the view's main surface); called
    // on the interface thread at each save. Without it the worker draws the
    // composite at thumbnail size from the copied layers.
    void setThumbnailSource(std::function<QImage()> source) { m_thumbnailSource = std::move(source); }

    // Blocks until the worker has written every save handed to it, then
    // delivers the recent-list updates (tests, shutdown of the shell).
    void waitForIdle();

    int savesWritten() const;
    // Saves whose record could not be stored (reported with a toast).
    int savesFailed() const { return m_failed; }
    ImageUrlCache& cache() { return m_cache; }

private:
    struct Job;
    void run();
    void write(Job& job);

    EditorState& m_state;
    KeyValueStore* m_recent;
    QString m_dbPath;
    QTimer m_timer;
    std::function<QImage()> m_thumbnailSource;
    ImageUrlCache m_cache;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::unique_ptr<Job>> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    int m_written = 0;
    int m_failed = 0; // interface thread only
    std::thread m_worker;
};

// The recent-list thumbnail: `source` scaled by min(240 / w, 240 / h, 1),
// as a JPEG data URL at quality 50; "" when that fails.
QString thumbnailDataUrl(const QImage& source);

} // namespace vl
