// The SQLite project database; see project_db.h.
#include "editor/core/project_db.h"

#include "editor/core/kv_store.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace vl {

namespace {

// One prepared statement with bound parameters, finalised on every path.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    bool bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        m_rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
        return ok();
    }
    // The record is bound without a copy; it outlives the statement.
    bool bindBlob(int index, const QByteArray& bytes)
    {
        m_rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_STATIC);
        return ok();
    }
    bool bind(int index, qint64 value)
    {
        m_rc = sqlite3_bind_int64(m_stmt, index, value);
        return ok();
    }
    int step() { return sqlite3_step(m_stmt); }
    QString text(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column));
    }
    QByteArray blob(int column) const
    {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return QByteArray(p, sqlite3_column_bytes(m_stmt, column));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

QString sqliteMessage(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

} // namespace

ProjectDatabase::ProjectDatabase(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (filePath.isEmpty() || !QDir().mkpath(info.absolutePath())) {
        m_lastError = QStringLiteral("Cannot create the folder for the project database %1").arg(filePath);
        return;
    }
    sqlite3* db = nullptr;
    const QByteArray path = QDir::toNativeSeparators(info.absoluteFilePath()).toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        // The auto-save writes from a worker while the welcome screen may
        // read; a second program instance may hold the file for a moment.
        sqlite3_busy_timeout(db, 5000);
        // WAL: a commit is atomic and readers never see half of it; after a
        // kill the next open rolls back whatever was not committed. NORMAL
        // sync keeps that guarantee against crashes of the process.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        rc = sqlite3_exec(db,
                          "CREATE TABLE IF NOT EXISTS projects ("
                          " id TEXT PRIMARY KEY NOT NULL,"
                          " data BLOB NOT NULL,"
                          " name TEXT NOT NULL DEFAULT '',"
                          " thumb TEXT NOT NULL DEFAULT '',"
                          " updated INTEGER NOT NULL DEFAULT 0);"
                          "PRAGMA user_version = 1;",
                          nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        m_lastError = QStringLiteral("Cannot open the project database %1: %2").arg(filePath, sqliteMessage(db));
        sqlite3_close_v2(db);
        return;
    }
    m_db = db;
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
    Statement st(m_db, "INSERT INTO projects(id, data, name, thumb, updated) VALUES (?1, ?2, ?3, ?4, ?5)"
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
    Statement st(m_db, "SELECT data FROM projects WHERE id = ?1");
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
    Statement st(m_db, "DELETE FROM projects WHERE id = ?1");
    if (!st.ok() || !st.bind(1, id) || st.step() != SQLITE_DONE)
        return fail(what);
    return true;
}

bool ProjectDatabase::duplicate(const QString& from, const QString& to)
{
    const QString what = QStringLiteral("Cannot copy project %1").arg(from);
    if (!m_db)
        return fail(what);
    Statement st(m_db, "INSERT OR REPLACE INTO projects(id, data, name, thumb, updated)"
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
    Statement st(m_db, "SELECT id, name, thumb, updated FROM projects ORDER BY updated DESC, id");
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
                     qint64 updated, const QString& path)
{
    ProjectDatabase db(path);
    if (db.save(id, record, name, thumb, updated))
        return true;
    qWarning().noquote() << "DB save error:" << db.lastError();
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
