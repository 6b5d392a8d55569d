// The local project database: one SQLite file in the user's data folder
// with a table of projects keyed by project id, each row holding the project
// record and what the recent-projects grid shows (name, thumbnail, time).
// Layer surfaces are kept once each, keyed by a hash of their content, in a
// table of their own: a record refers to them by hash, so an auto-save after
// a one-layer change writes one surface and a few kilobytes of record.
// Surfaces no project refers to are removed in the change that frees them.
// Every change is one transaction: a crash or kill at any moment leaves the
// old or the new project whole, never a torn one. Records that hold their
// surfaces inline (data URLs, as earlier versions stored them) still load.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;

namespace vl {

// A layer surface as the database keeps it (io/surface_codec.h) and the
// hash of those bytes.
struct StoredSurface {
    QByteArray hash;
    QByteArray bytes;
};

// How a stored record names a surface: this prefix, then the hash.
inline constexpr char kStoredSurfacePrefix[] = "vl-surface:";

struct ProjectRow {
    QString id;
    QString name;
    QString thumb;      // JPEG data URL or ""
    qint64 updated = 0; // milliseconds since 1970
};

class ProjectDatabase {
public:
    // Opens or creates the database file (and its folder). On failure
    // isOpen() is false and every operation fails with lastError().
    explicit ProjectDatabase(const QString& filePath = defaultPath());
    ~ProjectDatabase();
    ProjectDatabase(const ProjectDatabase&) = delete;
    ProjectDatabase& operator=(const ProjectDatabase&) = delete;

    // $VL_DATA_DIR/vellumine_projects.sqlite when VL_DATA_DIR is set, else
    // the same file in the folder of the key-value store.
    static QString defaultPath();
    // The schema version kept in the file (PRAGMA user_version).
    static constexpr int kVersion = 2;

    bool isOpen() const { return m_db != nullptr; }
    QString lastError() const { return m_lastError; }

    // Inserts or replaces the row of `id`, with the surfaces its record
    // refers to (those already held are not written again).
    bool save(const QString& id, const QByteArray& record, const QString& name = {}, const QString& thumb = {},
              qint64 updated = 0, const std::vector<StoredSurface>& surfaces = {});
    // The record stored under `id`, its surface references replaced by data
    // URLs of the stored surfaces; nothing when there is none or the read failed (lastError()
    // tells which).
    std::optional<QByteArray> load(const QString& id) const;
    // Bytes stored for the project: its record and the surfaces it refers
    // to (0 when there is no such project). Read without loading them.
    qint64 storedBytes(const QString& id) const;
    // Surfaces held (tests).
    int surfaceCount() const;
    // True when no row of `id` remains (also when there was none).
    bool remove(const QString& id);
    // Copies the row of `from` to `to` in one statement; true when copied or
    // when `from` has no row (nothing to copy).
    bool duplicate(const QString& from, const QString& to);
    // Every row without its record, most recently updated first.
    std::vector<ProjectRow> list() const;

private:
    bool fail(const QString& what) const;
    // Runs `change` inside one transaction, rolled back when it fails.
    bool transaction(const QString& what, const std::function<bool()>& change);
    // Drops the surfaces no project refers to any more.
    bool dropUnusedSurfaces();

    sqlite3* m_db = nullptr;
    mutable QString m_lastError;
};

// The operations of the welcome screen and the auto-save: each opens the
// database at `path`, runs one transaction and closes it. Errors go to the
// developer console ("DB save error: ..."); a save's reason is also handed
// back in `error`, so the auto-save can tell the user.
bool saveProjectData(const QString& id, const QByteArray& record, const QString& name = {},
                     const QString& thumb = {}, qint64 updated = 0,
                     const QString& path = ProjectDatabase::defaultPath(), QString* error = nullptr,
                     const std::vector<StoredSurface>& surfaces = {});
std::optional<QByteArray> loadProjectData(const QString& id, const QString& path = ProjectDatabase::defaultPath());
qint64 storedProjectBytes(const QString& id, const QString& path = ProjectDatabase::defaultPath());
bool deleteProjectData(const QString& id, const QString& path = ProjectDatabase::defaultPath());
bool duplicateProjectData(const QString& from, const QString& to,
                          const QString& path = ProjectDatabase::defaultPath());

} // namespace vl
