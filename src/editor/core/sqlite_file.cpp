// Opening SQLite files and binding statements; see sqlite_file.h.
#include "editor/core/sqlite_file.h"

#include <QDir>
#include <QFileInfo>

namespace vl {

sqlite3* openSqliteFile(const QString& filePath, const char* schema, int busyTimeoutMs, const QString& what,
                        QString& error, int pageSize)
{
    const QFileInfo info(filePath);
    if (filePath.isEmpty() || !QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("Cannot create the folder for %1 %2").arg(what, filePath);
        return nullptr;
    }
    sqlite3* db = nullptr;
    const QByteArray path = QDir::toNativeSeparators(info.absoluteFilePath()).toUtf8();
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        // A worker thread or a second program instance may hold the file
        // for a moment.
        sqlite3_busy_timeout(db, busyTimeoutMs);
        // Takes effect only while the file is new and empty.
        if (pageSize > 0)
            sqlite3_exec(db, QByteArray("PRAGMA page_size=" + QByteArray::number(pageSize)).constData(), nullptr,
                         nullptr, nullptr);
        // WAL: a commit is atomic and readers never see half of it; after a
        // kill the next open rolls back whatever was not committed. NORMAL
        // sync keeps that guarantee against crashes of the process. Where
        // the file system cannot do WAL, the default rollback journal is just
        // as safe, so the result is not checked.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        error = QStringLiteral("Cannot open %1 %2: %3").arg(what, filePath, sqliteMessage(db));
        sqlite3_close_v2(db);
        return nullptr;
    }
    return db;
}

QString sqliteMessage(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

bool SqliteStatement::bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    m_rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
    return ok();
}

bool SqliteStatement::bind(int index, qint64 value)
{
    m_rc = sqlite3_bind_int64(m_stmt, index, value);
    return ok();
}

bool SqliteStatement::bindBlob(int index, const QByteArray& bytes)
{
    m_rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_STATIC);
    return ok();
}

QString SqliteStatement::text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column));
}

QByteArray SqliteStatement::blob(int column) const
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(p, sqlite3_column_bytes(m_stmt, column));
}

} // namespace vl
