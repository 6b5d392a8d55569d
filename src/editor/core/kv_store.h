// The persistent key-value store for small preferences (recent projects,
// palette history, workspaces...): text keys to text values in one SQLite
// file. Every write is a transaction, so a crash keeps either the old or the
// new value, never half of one.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct sqlite3;

namespace vl {

class KeyValueStore {
public:
    // Opens or creates the database, creating missing parent folders. On
    // failure isOpen() is false and every operation fails with lastError().
    explicit KeyValueStore(const QString& filePath);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // $VL_DATA_DIR/settings.sqlite when VL_DATA_DIR is set, otherwise
    // settings.sqlite in the application's data folder.
    static QString defaultPath();

    bool isOpen() const { return m_db != nullptr; }
    // The reason the last failed operation failed, as a sentence.
    QString lastError() const { return m_lastError; }

    // Nothing when the key is absent or the read failed (see lastError()).
    std::optional<QString> get(const QString& key) const;
    // Inserts or replaces. False when the value could not be stored
    // (read-only file, full disk...).
    bool set(const QString& key, const QString& value);
    // True when the key is gone afterwards, including when it never existed.
    bool remove(const QString& key);
    // All keys, sorted.
    QStringList keys() const;

private:
    bool fail(const QString& what) const;

    sqlite3* m_db = nullptr;
    mutable QString m_lastError;
};

} // namespace vl
