// The looks the browser offers: the built-in looks, the looks imported from
// ".cube" files and the favourites, with the compiled lattices cached for
// the run.
//
// Favourites are a JSON array of ids under "vl_lut_favs" in the settings
// store. Imported looks are rows of their own table in the same SQLite file:
// id, name, lattice size, domain and the lattice as a blob of little-endian
// 32-bit floats (a 65-point look is 3.3 MB there, not tens of megabytes of
// JSON text). Records an earlier version kept as JSON under
// "vl_lut_imported" are still read, after those of the table.
#pragma once

#include "editor/imaging/looks.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace vl {

class KeyValueStore;

struct ImportedLook {
    QString id;   // "imp_" + milliseconds since 1970 at import
    QString name; // the file name without ".cube"/".3dl", at most 24 characters
    Lattice lattice;
};

class LookStore {
public:
    // Opens (or creates) the table in the settings file at `path`. On
    // failure isOpen() is false; the looks then live for the run only.
    explicit LookStore(const QString& path);
    ~LookStore();
    LookStore(const LookStore&) = delete;
    LookStore& operator=(const LookStore&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    QString lastError() const { return m_lastError; }

    // Rows of the table in import order, then the legacy JSON records.
    // Unreadable rows and records are skipped.
    std::vector<ImportedLook> loadImported() const;
    bool saveImported(const ImportedLook& look, qint64 order);
    bool removeImported(const QString& id);
    QStringList loadFavourites() const;
    bool saveFavourites(const QStringList& ids);

private:
    sqlite3* m_db = nullptr;
    std::unique_ptr<KeyValueStore> m_kv;
    mutable QString m_lastError;
};

enum class LookTab { All, Favourites, Mine };

struct LookEntry {
    QString id;
    QString name;
    bool imported = false;
};

class LookLibrary {
public:
    // Without a store nothing persists (tests, a store that cannot open).
    explicit LookLibrary(std::unique_ptr<LookStore> store = nullptr);
    ~LookLibrary();

    // The library of the process over the default settings file, opened on
    // first use.
    static LookLibrary& instance();
    // Replaces the process library's store (tests point it elsewhere).
    static void resetInstance(std::unique_ptr<LookStore> store);

    // Built-in looks in table order, then imported looks in import order;
    // "fav" keeps favourites, "mine" imported ones; then names containing
    // `search` (case-insensitive) when it is not empty.
    std::vector<LookEntry> entries(LookTab tab, const QString& search = {}) const;
    // The look's name: a built-in or imported name, or nothing.
    std::optional<QString> nameOf(const QString& id) const;
    // The id of the look named `name` (case-insensitive) or with that id.
    std::optional<QString> findByName(const QString& nameOrId) const;
    // The lattice of a look: built-ins compiled at 17 points on first use,
    // imported looks at their own size; null for "orig" and unknown ids.
    const Lattice* lattice(const QString& id);

    bool isFavourite(const QString& id) const { return m_favs.contains(id); }
    const QStringList& favourites() const { return m_favs; }
    // Adds or removes the id and stores the list; false with the store's
    // message when storing failed (the list changes anyway).
    bool toggleFavourite(const QString& id, QString* error = nullptr);

    // Parses `text` as ".cube" and adds the look named after `fileName`.
    // Nothing with "Invalid .cube file" when the text is not one. When the
    // store refuses it the look is kept for the run and `storeError` says
    // why.
    std::optional<ImportedLook> importCube(const QString& fileName, const QString& text, qint64 nowMs,
                                           QString* error = nullptr, QString* storeError = nullptr);
    const std::vector<ImportedLook>& imported() const { return m_imported; }
    LookStore* store() const { return m_store.get(); }

private:
    std::unique_ptr<LookStore> m_store;
    std::vector<ImportedLook> m_imported;
    QStringList m_favs;
    std::map<QString, Lattice> m_cache;
};

} // namespace vl
