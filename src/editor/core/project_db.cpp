// The SQLite project database; see project_db.h.
#include "editor/core/project_db.h"

#include "editor/core/kv_store.h"
#include "editor/core/sqlite_file.h"
#include "editor/io/base64_codec.h"
#include "editor/io/record_surface_lifting.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace vl {

ProjectDatabase::ProjectDatabase(const QString& filePath)
{
    // The schema has three tables: project rows, surfaces keyed by hash, and links from project
    // ids to the hashes they use. The links are indexed by hash for the NOT EXISTS lookup in
    // dropUnusedSurfaces.
    m_db = openSqliteFile(filePath,
                          "CREATE TABLE IF NOT EXISTS projects ("
                          " id TEXT PRIMARY KEY NOT NULL,"
                          " data BLOB NOT NULL,"
                          " name TEXT NOT NULL DEFAULT '',"
                          " thumb TEXT NOT NULL DEFAULT '',"
                          " updated INTEGER NOT NULL DEFAULT 0);"
                          "CREATE TABLE IF NOT EXISTS surfaces ("
                          " hash TEXT PRIMARY KEY NOT NULL,"
                          " bytes BLOB NOT NULL);"
                          "CREATE TABLE IF NOT EXISTS project_surfaces ("
                          " project TEXT NOT NULL,"
                          " hash TEXT NOT NULL,"
                          " PRIMARY KEY (project, hash)) WITHOUT ROWID;"
                          "CREATE INDEX IF NOT EXISTS project_surfaces_by_hash ON project_surfaces(hash);"
                          "PRAGMA user_version = 2;",
                          5000, QStringLiteral("the project database"), m_lastError,
                          // Surfaces are blobs of megabytes: large pages
                          // write them in a few dozen pages, not thousands.
                          65536);
}

ProjectDatabase::~ProjectDatabase()
{
    // m_db is null when opening failed. sqlite3_close_v2 treats a null handle as a no-op.
    sqlite3_close_v2(m_db);
}

QString ProjectDatabase::defaultPath()
{
    // The database file sits in the same folder as the key-value store's file.
    return QFileInfo(KeyValueStore::defaultPath()).dir().filePath(QStringLiteral("vellumine_projects.sqlite"));
}

bool ProjectDatabase::fail(const QString& what) const
{
    // The error joins the operation's text with SQLite's current message, or notes that the file
    // is not open.
    m_lastError = m_db ? QStringLiteral("%1: %2").arg(what, sqliteMessage(m_db))
                       : QStringLiteral("%1: the project database is not open").arg(what);
    return false;
}

bool ProjectDatabase::transaction(const QString& what, const std::function<bool()>& change)
{
    // BEGIN IMMEDIATE takes the write lock up front, so a competing writer makes this fail before
    // any statement has run.
    if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(what);
    if (change() && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    // The failure is recorded before ROLLBACK, so lastError keeps the error of the failing step
    // rather than that of the rollback.
    fail(what);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool ProjectDatabase::dropUnusedSurfaces()
{
    // This deletes every surface no link row names. It runs inside the caller's transaction, so
    // freed surfaces leave in the same commit.
    SqliteStatement drop(m_db, "DELETE FROM surfaces WHERE NOT EXISTS"
                               " (SELECT 1 FROM project_surfaces p WHERE p.hash = surfaces.hash)");
    return drop.ok() && drop.step() == SQLITE_DONE;
}

bool ProjectDatabase::save(const QString& id, const QByteArray& record, const QString& name, const QString& thumb,
                           qint64 updated, const std::vector<StoredSurface>& surfaces)
{
    const QString what = QStringLiteral("Cannot save project %1").arg(id);
    if (!m_db)
        return fail(what);
    return transaction(what, [&] {
        SqliteStatement forget(m_db, "DELETE FROM project_surfaces WHERE project = ?1");
        SqliteStatement held(m_db, "SELECT 1 FROM surfaces WHERE hash = ?1");
        SqliteStatement keep(m_db, "INSERT INTO surfaces(hash, bytes) VALUES (?1, ?2)");
        SqliteStatement use(m_db, "INSERT OR IGNORE INTO project_surfaces(project, hash) VALUES (?1, ?2)");
        SqliteStatement row(m_db, "INSERT INTO projects(id, data, name, thumb, updated) VALUES (?1, ?2, ?3, ?4, ?5)"
                                  " ON CONFLICT(id) DO UPDATE SET data = excluded.data, name = excluded.name,"
                                  " thumb = excluded.thumb, updated = excluded.updated");
        // Every statement is prepared before anything is written, so a prepare failure aborts with
        // no change made.
        if (!forget.ok() || !held.ok() || !keep.ok() || !use.ok() || !row.ok())
            return false;
        // All of the project's links are removed and rebuilt from `surfaces`, so links to surfaces
        // the new record no longer uses disappear.
        if (!forget.bind(1, id) || forget.step() != SQLITE_DONE)
            return false;
        for (const StoredSurface& surface : surfaces) {
            const QString hash = QString::fromLatin1(surface.hash);
            // Each statement runs once per surface and must be reset before rebinding.
            held.reset();
            if (!held.bind(1, hash))
                return false;
            const int rc = held.step();
            // DONE means no surface has this hash yet, so its bytes are written. ROW means it is
            // already held by some project, and the bytes are not written again. Any other code
            // aborts the transaction.
            if (rc == SQLITE_DONE) {
                keep.reset();
                if (!keep.bind(1, hash) || !keep.bindBlob(2, surface.bytes) || keep.step() != SQLITE_DONE)
                    return false;
            } else if (rc != SQLITE_ROW) {
                return false;
            }
            use.reset();
            // INSERT OR IGNORE tolerates the same hash listed twice in `surfaces`.
            if (!use.bind(1, id) || !use.bind(2, hash) || use.step() != SQLITE_DONE)
                return false;
        }
        if (!row.bind(1, id) || !row.bindBlob(2, record) || !row.bind(3, name) || !row.bind(4, thumb)
            || !row.bind(5, updated) || row.step() != SQLITE_DONE)
            return false;
        // This runs last, after the links are rebuilt, so surfaces used only by the old version of
        // this project are removed.
        return dropUnusedSurfaces();
    });
}

qint64 ProjectDatabase::storedBytes(const QString& id) const
{
    if (!m_db)
        return 0;
    // length() of a blob reads its size from the row, not its bytes.
    SqliteStatement st(m_db,
                       "SELECT coalesce((SELECT length(data) FROM projects WHERE id = ?1), 0)"
                       " + coalesce((SELECT sum(length(s.bytes)) FROM project_surfaces p"
                       " JOIN surfaces s ON s.hash = p.hash WHERE p.project = ?1), 0)");
    // Any failure reads as 0, the same as a missing project. A surface shared with other projects
    // counts in full for each of them.
    if (!st.ok() || !st.bind(1, id) || st.step() != SQLITE_ROW)
        return 0;
    return st.integer(0);
}

std::optional<QByteArray> ProjectDatabase::load(const QString& id) const
{
    const QString what = QStringLiteral("Cannot read project %1").arg(id);
    if (!m_db) {
        fail(what);
        return std::nullopt;
    }
    SqliteStatement st(m_db, "SELECT data FROM projects WHERE id = ?1");
    if (!st.ok() || !st.bind(1, id)) {
        fail(what);
        return std::nullopt;
    }
    const int rc = st.step();
    // DONE means there is no such row. Clearing lastError lets callers tell "none" from a failed
    // read.
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            fail(what);
        else
            m_lastError.clear();
        return std::nullopt;
    }
    const QByteArray record = st.blob(0);
    // A record without the prefix anywhere is returned unchanged.
    if (!record.contains(kStoredSurfacePrefix))
        return record; // surfaces inline
    // References become data URLs again. One that is missing stays as it
    // is, and the record reader refuses it.
    SqliteStatement get(m_db, "SELECT bytes FROM surfaces WHERE hash = ?1");
    if (!get.ok()) {
        fail(what);
        return std::nullopt;
    }
    // The callback returns nothing for text without the prefix or with an unknown hash. Otherwise
    // it returns a data URL of the stored bytes.
    return rewriteSurfaceStrings(record, [&](QByteArrayView text) -> std::optional<QByteArray> {
        if (!text.startsWith(kStoredSurfacePrefix))
            return std::nullopt;
        get.reset();
        // sizeof counts the terminating NUL, hence the minus one. "vl-surface:" is 11 characters,
        // so "vl-surface:abc" yields the hash "abc".
        const QByteArrayView hash = text.sliced(qsizetype(sizeof kStoredSurfacePrefix) - 1);
        if (!get.bind(1, QString::fromLatin1(hash.data(), hash.size())) || get.step() != SQLITE_ROW)
            return std::nullopt;
        return base64WithPrefix("data:image/x-vl-surface;base64,", get.blob(0));
    });
}

int ProjectDatabase::surfaceCount() const
{
    if (!m_db)
        return 0;
    SqliteStatement st(m_db, "SELECT count(*) FROM surfaces");
    // The count is 0 both on failure and when no surfaces are held.
    return st.ok() && st.step() == SQLITE_ROW ? int(st.integer(0)) : 0;
}

bool ProjectDatabase::remove(const QString& id)
{
    const QString what = QStringLiteral("Cannot delete project %1").arg(id);
    if (!m_db)
        return fail(what);
    return transaction(what, [&] {
        SqliteStatement row(m_db, "DELETE FROM projects WHERE id = ?1");
        SqliteStatement uses(m_db, "DELETE FROM project_surfaces WHERE project = ?1");
        // The chain stops at the first failing step, and the transaction then rolls back the
        // project row, its links and any dropped surfaces together.
        return row.ok() && uses.ok() && row.bind(1, id) && row.step() == SQLITE_DONE && uses.bind(1, id)
            && uses.step() == SQLITE_DONE && dropUnusedSurfaces();
    });
}

bool ProjectDatabase::duplicate(const QString& from, const QString& to)
{
    const QString what = QStringLiteral("Cannot copy project %1").arg(from);
    if (!m_db)
        return fail(what);
    return transaction(what, [&] {
        // When `from` has no row, the SELECT yields nothing and the statement still completes. An
        // existing `to` row is replaced.
        SqliteStatement row(m_db, "INSERT OR REPLACE INTO projects(id, data, name, thumb, updated)"
                                  " SELECT ?2, data, name, thumb, updated FROM projects WHERE id = ?1");
        // The links of `to` are cleared before those of `from` are copied. Surfaces are shared by
        // hash, so no bytes are copied, and dropUnusedSurfaces removes those only the old `to`
        // used.
        SqliteStatement forget(m_db, "DELETE FROM project_surfaces WHERE project = ?1");
        SqliteStatement uses(m_db, "INSERT OR IGNORE INTO project_surfaces(project, hash)"
                                   " SELECT ?2, hash FROM project_surfaces WHERE project = ?1");
        return row.ok() && forget.ok() && uses.ok() && row.bind(1, from) && row.bind(2, to)
            && row.step() == SQLITE_DONE && forget.bind(1, to) && forget.step() == SQLITE_DONE && uses.bind(1, from)
            && uses.bind(2, to) && uses.step() == SQLITE_DONE && dropUnusedSurfaces();
    });
}

std::vector<ProjectRow> ProjectDatabase::list() const
{
    std::vector<ProjectRow> rows;
    if (!m_db) {
        fail(QStringLiteral("Cannot list projects"));
        return rows;
    }
    // The id breaks ties among equal times, so the order is fixed.
    SqliteStatement st(m_db, "SELECT id, name, thumb, updated FROM projects ORDER BY updated DESC, id");
    if (!st.ok()) {
        fail(QStringLiteral("Cannot list projects"));
        return rows;
    }
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        rows.push_back({st.text(0), st.text(1), st.text(2), st.integer(3)});
    // A step error records the failure, but the rows read before it are still returned.
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("Cannot list projects"));
    return rows;
}

bool saveProjectData(const QString& id, const QByteArray& record, const QString& name, const QString& thumb,
                     qint64 updated, const QString& path, QString* error, const std::vector<StoredSurface>& surfaces)
{
    // Each helper opens its own connection for one call, and it closes when db goes out of scope.
    ProjectDatabase db(path);
    if (db.save(id, record, name, thumb, updated, surfaces))
        return true;
    qWarning().noquote() << "DB save error:" << db.lastError();
    if (error)
        *error = db.lastError();
    return false;
}

std::optional<QByteArray> loadProjectData(const QString& id, const QString& path)
{
    ProjectDatabase db(path);
    auto record = db.load(id);
    // Only a real failure is logged. A missing project returns nothing and logs nothing.
    if (!record && !db.lastError().isEmpty())
        qWarning().noquote() << "DB load error:" << db.lastError();
    return record;
}

qint64 storedProjectBytes(const QString& id, const QString& path)
{
    // Any failure, including an unopened file, gives 0 without logging.
    return ProjectDatabase(path).storedBytes(id);
}

bool deleteProjectData(const QString& id, const QString& path)
{
    ProjectDatabase db(path);
    if (db.remove(id))
        return true;
    qWarning().noquote() << "DB delete error:" << db.lastError();
    return false;
}

bool duplicateProjectData(const QString& from, const QString& to, const QString& path)
{
    ProjectDatabase db(path);
    if (db.duplicate(from, to))
        return true;
    qWarning().noquote() << "DB copy error:" << db.lastError();
    return false;
}

} // namespace vl
