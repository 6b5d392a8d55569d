// The persistent key-value store on SQLite; see kv_store.h.
#include "editor/core/kv_store.h"

#include "editor/core/sqlite_file.h"

#include <QDir>
#include <QStandardPaths>

namespace vl {

// Opens the file through openSqliteFile with a one-table schema: text keys as the primary key of a
// WITHOUT ROWID table. A null handle is kept as is, so isOpen() is false and every later call goes
// through fail().
KeyValueStore::KeyValueStore(const QString& filePath)
{
    m_db = openSqliteFile(filePath,
                          "CREATE TABLE IF NOT EXISTS kv ("
                          " key TEXT PRIMARY KEY NOT NULL,"
                          " value TEXT NOT NULL) WITHOUT ROWID",
                          3000, QStringLiteral("the settings file"), m_lastError);
}

KeyValueStore::~KeyValueStore()
{
    // sqlite3_close_v2 is a harmless no-op on a null handle, so a store that never opened needs no
    // check here.
    sqlite3_close_v2(m_db);
}

QString KeyValueStore::defaultPath()
{
    // VL_DATA_DIR takes precedence over the platform folders; a variable that is set but empty
    // counts as unset.
    const QByteArray custom = qgetenv("VL_DATA_DIR");
    if (!custom.isEmpty())
        return QDir(QString::fromLocal8Bit(custom)).filePath(QStringLiteral("settings.sqlite"));
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Fallback chain: the application data folder, then "vellumine" under the generic data folder,
    // then ".vellumine" in the home folder.
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        dir = dir.isEmpty() ? QDir::home().filePath(QStringLiteral(".vellumine"))
                            : QDir(dir).filePath(QStringLiteral("vellumine"));
    }
    return QDir(dir).filePath(QStringLiteral("settings.sqlite"));
}

// Const so that get() and keys() can report errors through the mutable m_lastError. It always
// returns false, so writers can end with "return fail(what)".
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
    SqliteStatement st(m_db, "SELECT value FROM kv WHERE key = ?1");
    if (!st.ok() || !st.bind(1, key)) {
        fail(what);
        return std::nullopt;
    }
    // SQLITE_DONE with no row means the key is absent; that is not an error, so lastError is left
    // alone. Any other code records a failure.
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
    SqliteStatement st(m_db, "INSERT INTO kv(key, value) VALUES (?1, ?2)"
                       " ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    // The || chain short-circuits: a failed prepare or bind stops before step() runs.
    if (!st.ok() || !st.bind(1, key) || !st.bind(2, value) || st.step() != SQLITE_DONE)
        return fail(what);
    return true;
}

bool KeyValueStore::remove(const QString& key)
{
    const QString what = QStringLiteral("Cannot remove the setting \"%1\"").arg(key);
    if (!m_db)
        return fail(what);
    SqliteStatement st(m_db, "DELETE FROM kv WHERE key = ?1");
    // Deleting an absent key still reaches SQLITE_DONE, so it returns true.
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
    SqliteStatement st(m_db, "SELECT key FROM kv ORDER BY key");
    if (!st.ok()) {
        fail(what);
        return out;
    }
    int rc;
    // An error part-way through returns the keys read so far, with lastError set.
    while ((rc = st.step()) == SQLITE_ROW)
        out.append(st.text(0));
    if (rc != SQLITE_DONE)
        fail(what);
    return out;
}

} // namespace vl
