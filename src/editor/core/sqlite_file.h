// What the SQLite-backed stores share: opening a database file with the
// settings every store wants, and a prepared statement that binds
// parameters (never text pasted into SQL) and finalises itself.
#pragma once

#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace vl {

// Opens or creates the database at `filePath` (creating missing folders),
// with extended result codes, a busy timeout, WAL and NORMAL sync, then runs
// `schema`, which is also what detects a file that is not a database. On
// failure returns null and sets `error` to a sentence naming `what` ("the
// settings file").
// `pageSize` (bytes, 0 for SQLite's default) applies to a file created here.
sqlite3* openSqliteFile(const QString& filePath, const char* schema, int busyTimeoutMs, const QString& what,
                        QString& error, int pageSize = 0);

// sqlite3_errmsg as text; "out of memory" without a handle.
QString sqliteMessage(sqlite3* db);

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    // Binds UTF-8 text; the bytes are copied, so `text` may be a temporary.
    bool bind(int index, const QString& text);
    bool bind(int index, qint64 value);
    // Bound without a copy: `bytes` must outlive the statement.
    bool bindBlob(int index, const QByteArray& bytes);
    int step() { return sqlite3_step(m_stmt); }
    // Ready to run again with new bindings.
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    QString text(int column) const;
    QByteArray blob(int column) const;
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

} // namespace vl
