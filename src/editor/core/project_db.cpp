// The SQLite project database; see project_db.h.
#include "editor/core/project_db.h"

#include "editor/core/kv_store.h"
#include "editor/core/sqlite_file.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace vl {

ProjectDatabase::ProjectDatabase(const QString& filePath)
{
    m_db = openSqliteFile(filePath,
                          "CREATE TABLE IF NOT EXISTS projects ("
                          " id TEXT PRIMARY KEY NOT NULL,"
                          " data BLOB NOT NULL,"
                          " name TEXT NOT NULL DEFAULT '',"
                          " thumb TEXT NOT NULL DEFAULT '',"
                          " updated INTEGER NOT NULL DEFAULT 0);"
                          "PRAGMA user_version = 1;",
                          5000, QStringLiteral("the project database"), m_lastError);
}

ProjectDatabase::~ProjectDatabase()
{
    sqlite3_close_v2(m_db);
}

QString ProjectDatabase::defaultPath()
{
    return QFileInfo(KeyValueStore::defaultPath()).dir().filePath(QStringLiteral("vellumine_projects.sqlite"));
}

bool ProjectDatabase::fail(const QString& what) const
{
    m_lastError = m_db ? QStringLiteral("%1: %2").arg(what, sqliteMessage(m_db))
                       : QStringLiteral("%1: the project database is not open").arg(what);
    return false;
}

bool ProjectDatabase::save(const QString& id, const QByteArray& record, const QString& name, const QString& thumb,
                           qint64 updated)
{
    const QString what = QStringLiteral("Cannot save project %1").arg(id);
    if (!m_db)
        return fail(what);
    SqliteStatement st(m_db, "INSERT INTO projects(id, data, name, thumb, updated) VALUES (?1, ?2, ?3, ?4, ?5)"
                       " ON CONFLICT(id) DO UPDATE SET data = excluded.data, name = excluded.name,"
                       " thumb = excluded.thumb, updated = excluded.updated");
    if (!st.ok() || !st.bind(1, id) || !st.bindBlob(2, record) || !st.bind(3, name) || !st.bind(4, thumb)
        || !st.bind(5, updated) || st.step() != SQLITE_DONE)
        return fail(what);
    return true;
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
    if (rc == SQLITE_ROW)
        return st.blob(0);
    if (rc != SQLITE_DONE)
        fail(what);
    else
        m_lastError.clear();
    return std::nullopt;
}

bool ProjectDatabase::remove(const QString& id)
{
    const QString what = QStringLiteral("Cannot delete project %1").arg(id);
    if (!m_db)
        return fail(what);
    SqliteStatement st(m_db, "DELETE FROM projects WHERE id = ?1");
    if (!st.ok() || !st.bind(1, id) || st.step() != SQLITE_DONE)
        return fail(what);
    return true;
}

bool ProjectDatabase::duplicate(const QString& from, const QString& to)
{
    const QString what = QStringLiteral("Cannot copy project %1").arg(from);
    if (!m_db)
        return fail(what);
    SqliteStatement st(m_db, "INSERT OR REPLACE INTO projects(id, data, name, thumb, updated)"
                       " SELECT ?2, data, name, thumb, updated FROM projects WHERE id = ?1");
    if (!st.ok() || !st.bind(1, from) || !st.bind(2, to) || st.step() != SQLITE_DONE)
        return fail(what);
    return true;
}

std::vector<ProjectRow> ProjectDatabase::list() const
{
    std::vector<ProjectRow> rows;
    if (!m_db) {
        fail(QStringLiteral("Cannot list projects"));
        return rows;
    }
    SqliteStatement st(m_db, "SELECT id, name, thumb, updated FROM projects ORDER BY updated DESC, id");
    if (!st.ok()) {
        fail(QStringLiteral("Cannot list projects"));
        return rows;
    }
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        rows.push_back({st.text(0), st.text(1), st.text(2), st.integer(3)});
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("Cannot list projects"));
    return rows;
}

bool saveProjectData(const QString& id, const QByteArray& record, const QString& name, const QString& thumb,
                     qint64 updated, const QString& path, QString* error)
{
    ProjectDatabase db(path);
    if (db.save(id, record, name, thumb, updated))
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
    if (!record && !db.lastError().isEmpty())
        qWarning().noquote() << "DB load error:" << db.lastError();
    return record;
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
