// The persistent key-value store on SQLite; see kv_store.h.
#include "editor/core/kv_store.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <sqlite3.h>

namespace vl {

namespace {

// One prepared statement, finalised on every path out of a function.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    // Binds UTF-8 text; the bytes are copied, so `text` may be a temporary.
    bool bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        m_rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
        return ok();
    }
    int step() { return sqlite3_step(m_stmt); }
    QString text(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column));
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

QString sqliteMessage(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

} // namespace

KeyValueStore::KeyValueStore(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (filePath.isEmpty() || !QDir().mkpath(info.absolutePath())) {
        m_lastError = QStringLiteral("Cannot create the folder for the settings file %1").arg(filePath);
        return;
    }
    sqlite3* db = nullptr;
    const QByteArray path = QDir::toNativeSeparators(info.absoluteFilePath()).toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        // Another instance of the program may hold the file for a moment.
        sqlite3_busy_timeout(db, 3000);
        // WAL keeps readers off the writer's back and makes every commit
        // atomic; when the file system cannot do WAL, the default rollback
        // journal is just as safe, so the result is not checked.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        // Reading the schema here is also what detects a file that is not a
        // database at all.
        rc = sqlite3_exec(db,
                          "CREATE TABLE IF NOT EXISTS kv ("
                          " key TEXT PRIMARY KEY NOT NULL,"
                          " value TEXT NOT NULL) WITHOUT ROWID",
                          nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        m_lastError = QStringLiteral("Cannot open the settings file %1: %2").arg(filePath, sqliteMessage(db));
        sqlite3_close_v2(db);
        return;
    }
    m_db = db;
}

KeyValueStore::~KeyValueStore()
{
    sqlite3_close_v2(m_db);
}

QString KeyValueStore::defaultPath()
{
    const QByteArray custom = qgetenv("VL_DATA_DIR");
    if (!custom.isEmpty())
        return QDir(QString::fromLocal8Bit(custom)).filePath(QStringLiteral("settings.sqlite"));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        dir = dir.isEmpty() ? QDir::home().filePath(QStringLiteral(".vellumine"))
                            : QDir(dir).filePath(QStringLiteral("vellumine"));
    }
    return QDir(dir).filePath(QStringLiteral("settings.sqlite"));
}

bool KeyValueStore::fail(const QString& what) const
{
    m_lastError = m_db ? QStringLiteral("%1: %2").arg(what, sqliteMessage(m_db))
                       : QStringLiteral("%1: the settings file is not open").arg(what);
    return false;
}

std::optional<QString> KeyValueStore::get(const QString& key) const
{
    const QString what = QStringLiteral("Cannot read the setting \"%1\"").arg(key);
    if (!m_db) {
        fail(what);
        return std::nullopt;
    }
    Statement st(m_db, "SELECT value FROM kv WHERE key = ?1");
    if (!st.ok() || !st.bind(1, key)) {
        fail(what);
        return std::nullopt;
    }
    const int rc = st.step();
    if (rc == SQLITE_ROW)
        return st.text(0);
    if (rc != SQLITE_DONE)
        fail(what);
    return std::nullopt;
}

bool KeyValueStore::set(const QString& key, const QString& value)
{
    const QString what = QStringLiteral("Cannot save the setting \"%1\"").arg(key);
    if (!m_db)
        return fail(what);
    // One statement is one transaction: the old value stays until the new one
    // is safely in the journal.
    Statement st(m_db, "INSERT INTO kv(key, value) VALUES (?1, ?2)"
                       " ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!st.ok() || !st.bind(1, key) || !st.bind(2, value) || st.step() != SQLITE_DONE)
        return fail(what);
    return true;
}

bool KeyValueStore::remove(const QString& key)
{
    const QString what = QStringLiteral("Cannot remove the setting \"%1\"").arg(key);
    if (!m_db)
        return fail(what);
    Statement st(m_db, "DELETE FROM kv WHERE key = ?1");
    if (!st.ok() || !st.bind(1, key) || st.step() != SQLITE_DONE)
        return fail(what);
    return true;
}

QStringList KeyValueStore::keys() const
{
    QStringList out;
    const QString what = QStringLiteral("Cannot list the settings");
    if (!m_db) {
        fail(what);
        return out;
    }
    Statement st(m_db, "SELECT key FROM kv ORDER BY key");
    if (!st.ok()) {
        fail(what);
        return out;
    }
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        out.append(st.text(0));
    if (rc != SQLITE_DONE)
        fail(what);
    return out;
}

} // namespace vl
