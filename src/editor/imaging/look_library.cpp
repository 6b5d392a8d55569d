// Built-in and imported looks, favourites and their storage.
#include "editor/imaging/look_library.h"

#include "editor/core/kv_store.h"
#include "editor/core/sqlite_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <cstring>

namespace vl {

namespace {

// Settings-store key for the favourites, a JSON array of id strings. loadFavourites reads it and
// saveFavourites rewrites it whole.
const char* const kFavsKey = "vl_lut_favs";
// Settings-store key of the older JSON list of imported looks. loadImported reads it, and nothing
// here writes it.
const char* const kLegacyImportedKey = "vl_lut_imported";

// Writes 4 bytes per float, copying the bit pattern with memcpy and storing it little-endian, so
// the blob reads back the same on any host. A 17-point lattice has 14739 floats and so gives 58956
// bytes. Size and domain go in their own columns.
QByteArray latticeBlob(const Lattice& l)
{
    QByteArray bytes(qsizetype(l.data.size() * 4), Qt::Uninitialized);
    char* out = bytes.data();
    for (float v : l.data) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        qToLittleEndian(bits, out);
        out += 4;
    }
    return bytes;
}

// Reads whole 4-byte groups only, so a 10-byte blob yields 2 floats and its last 2 bytes are
// ignored. An empty blob gives no data, which isValid then rejects.
std::vector<float> blobFloats(const QByteArray& bytes)
{
    std::vector<float> out(size_t(bytes.size()) / 4);
    const char* in = bytes.constData();
    for (float& v : out) {
        const uint32_t bits = qFromLittleEndian<uint32_t>(in);
        std::memcpy(&v, &bits, 4);
        in += 4;
    }
    return out;
}

// Returns empty text for the unit domain, matching the column default of ''. Otherwise it gives
// the three minima then the three maxima, with 17 significant digits so each double reads back
// exactly.
QString domainText(const Lattice& l)
{
    if (l.hasUnitDomain())
        return {};
    QStringList parts;
    for (double v : l.domainMin)
        parts << QString::number(v, 'g', 17);
    for (double v : l.domainMax)
        parts << QString::number(v, 'g', 17);
    return parts.join(u' ');
}

// Anything but exactly six tokens, empty text included, keeps the lattice's unit domain. A token
// that is not a number reads as 0.
void readDomain(const QString& text, Lattice& l)
{
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 6)
        return;
    for (int i = 0; i < 3; ++i) {
        l.domainMin[size_t(i)] = parts[i].toDouble();
        l.domainMax[size_t(i)] = parts[i + 3].toDouble();
    }
}

} // namespace

// --- store ------------------------------------------------------------------------

LookStore::LookStore(const QString& path)
    : m_kv(std::make_unique<KeyValueStore>(path))
{
    // The key-value store and this table share the file at path. IF NOT EXISTS keeps existing
    // rows. When opening fails, m_db stays null and the table methods return early.
    m_db = openSqliteFile(path,
                          "CREATE TABLE IF NOT EXISTS imported_looks ("
                          " id TEXT PRIMARY KEY NOT NULL,"
                          " name TEXT NOT NULL,"
                          " size INTEGER NOT NULL,"
                          " domain TEXT NOT NULL DEFAULT '',"
                          " data BLOB NOT NULL,"
                          " ord INTEGER NOT NULL)",
                          2000, QStringLiteral("the settings file"), m_lastError);
}

LookStore::~LookStore()
{
    // sqlite3_close_v2 accepts a null handle, so a store that failed to open needs no check here.
    sqlite3_close_v2(m_db);
}

std::vector<ImportedLook> LookStore::loadImported() const
{
    std::vector<ImportedLook> out;
    if (m_db) {
        // ord holds the order passed to saveImported, and rowid breaks ties between equal ord
        // values.
        SqliteStatement st(m_db, "SELECT id, name, size, domain, data FROM imported_looks ORDER BY ord, rowid");
        while (st.ok() && st.step() == SQLITE_ROW) {
            ImportedLook look;
            look.id = st.text(0);
            look.name = st.text(1);
            look.lattice.size = int(st.integer(2));
            readDomain(st.text(3), look.lattice);
            look.lattice.data = blobFloats(st.blob(4));
            // Size, domain and data are read separately, so this is where a row whose size and
            // blob length disagree is dropped.
            if (look.lattice.isValid())
                out.push_back(std::move(look));
        }
    }
    if (!m_kv || !m_kv->isOpen())
        return out;
    const std::optional<QString> legacy = m_kv->get(QString::fromLatin1(kLegacyImportedKey));
    if (!legacy)
        return out;
    // Text that is not a JSON array gives an empty array and adds nothing. Legacy records carry no
    // domain, so they keep the unit domain.
    for (const QJsonValue& v : QJsonDocument::fromJson(legacy->toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        ImportedLook look;
        look.id = o.value(QStringLiteral("id")).toString();
        look.name = o.value(QStringLiteral("name")).toString();
        look.lattice.size = o.value(QStringLiteral("size")).toInt();
        for (const QJsonValue& n : o.value(QStringLiteral("data")).toArray())
            look.lattice.data.push_back(float(n.toDouble()));
        // Since out already holds the table rows, an id that is in the table or appeared earlier
        // in this list is kept only once.
        const bool known = std::any_of(out.begin(), out.end(), [&](const ImportedLook& l) { return l.id == look.id; });
        if (!look.id.isEmpty() && !known && look.lattice.isValid())
            out.push_back(std::move(look));
    }
    return out;
}

bool LookStore::saveImported(const ImportedLook& look, qint64 order)
{
    if (!m_db)
        return false;
    const QByteArray blob = latticeBlob(look.lattice);
    SqliteStatement st(m_db, "INSERT OR REPLACE INTO imported_looks (id, name, size, domain, data, ord)"
                             " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // The binds and the step short-circuit, so the first failure ends the chain with its SQLite
    // message. INSERT OR REPLACE overwrites an existing id's row, ord included.
    if (!st.ok() || !st.bind(1, look.id) || !st.bind(2, look.name) || !st.bind(3, qint64(look.lattice.size))
        || !st.bind(4, domainText(look.lattice)) || !st.bindBlob(5, blob) || !st.bind(6, order)
        || st.step() != SQLITE_DONE) {
        m_lastError = sqliteMessage(m_db);
        return false;
    }
    return true;
}

bool LookStore::removeImported(const QString& id)
{
    if (!m_db)
        return false;
    SqliteStatement st(m_db, "DELETE FROM imported_looks WHERE id = ?1");
    // Deleting an id with no row still ends in SQLITE_DONE, so it returns true.
    return st.ok() && st.bind(1, id) && st.step() == SQLITE_DONE;
}

QStringList LookStore::loadFavourites() const
{
    QStringList ids;
    if (!m_kv || !m_kv->isOpen())
        return ids;
    const std::optional<QString> text = m_kv->get(QString::fromLatin1(kFavsKey));
    if (!text)
        return ids;
    // Non-string items are dropped. A missing key or non-array text gives an empty list.
    for (const QJsonValue& v : QJsonDocument::fromJson(text->toUtf8()).array())
        if (v.isString())
            ids << v.toString();
    return ids;
}

bool LookStore::saveFavourites(const QStringList& ids)
{
    if (!m_kv || !m_kv->isOpen()) {
        m_lastError = m_kv ? m_kv->lastError() : QStringLiteral("No settings file");
        return false;
    }
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact);
    if (!m_kv->set(QString::fromLatin1(kFavsKey), QString::fromUtf8(json))) {
        m_lastError = m_kv->lastError();
        return false;
    }
    return true;
}

// --- library ----------------------------------------------------------------------

LookLibrary::LookLibrary(std::unique_ptr<LookStore> store)
    : m_store(std::move(store))
{
    // The store is read only here. Later changes are written through to it but never read back.
    if (m_store) {
        m_imported = m_store->loadImported();
        m_favs = m_store->loadFavourites();
    }
}

LookLibrary::~LookLibrary() = default;

namespace {

std::unique_ptr<LookLibrary>& processLibrary()
{
    // A function-local static: it is empty until instance() or resetInstance fills it.
    static std::unique_ptr<LookLibrary> library;
    return library;
}

} // namespace

LookLibrary& LookLibrary::instance()
{
    auto& lib = processLibrary();
    if (!lib)
        lib = std::make_unique<LookLibrary>(std::make_unique<LookStore>(KeyValueStore::defaultPath()));
    return *lib;
}

void LookLibrary::resetInstance(std::unique_ptr<LookStore> store)
{
    // Destroys the previous library and its cache. References taken from instance() earlier must
    // not be used afterwards.
    processLibrary() = std::make_unique<LookLibrary>(std::move(store));
}

std::vector<LookEntry> LookLibrary::entries(LookTab tab, const QString& search) const
{
    std::vector<LookEntry> all;
    // The Favourites tab keeps built-ins, which are filtered below. Only Mine leaves them out.
    if (tab != LookTab::Mine)
        for (const BuiltInLook& look : builtInLooks())
            all.push_back({look.id, look.name, false});
    for (const ImportedLook& look : m_imported)
        all.push_back({look.id, look.name, true});
    std::vector<LookEntry> out;
    // A search of only spaces matches everything. It matches a substring of the name, never the
    // id.
    const QString needle = search.trimmed();
    for (LookEntry& e : all) {
        if (tab == LookTab::Favourites && !m_favs.contains(e.id))
            continue;
        if (!needle.isEmpty() && !e.name.contains(needle, Qt::CaseInsensitive))
            continue;
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<QString> LookLibrary::nameOf(const QString& id) const
{
    if (const BuiltInLook* look = findBuiltInLook(id))
        return look->name;
    for (const ImportedLook& look : m_imported)
        if (look.id == id)
            return look.name;
    return std::nullopt;
}

std::optional<QString> LookLibrary::findByName(const QString& nameOrId) const
{
    const QString key = nameOrId.trimmed();
    // An exact, case-sensitive id match anywhere wins before any name match, so "kbr" finds that
    // built-in even if an imported look is named "KBR".
    for (const LookEntry& e : entries(LookTab::All))
        if (e.id == key)
            return e.id;
    for (const LookEntry& e : entries(LookTab::All))
        if (e.name.compare(key, Qt::CaseInsensitive) == 0)
            return e.id;
    return std::nullopt;
}

const Lattice* LookLibrary::lattice(const QString& id)
{
    // std::map insertion does not move existing nodes, so pointers returned earlier stay valid.
    if (const auto it = m_cache.find(id); it != m_cache.end())
        return &it->second;
    if (const BuiltInLook* look = findBuiltInLook(id)) {
        if (!look->transform)
            return nullptr;
        // Each built-in is compiled once per library and then served from the cache.
        return &m_cache.emplace(id, compileLook(look->transform, kBuiltInLookSize)).first->second;
    }
    for (const ImportedLook& look : m_imported)
        if (look.id == id)
            return &m_cache.emplace(id, look.lattice).first->second;
    return nullptr;
}

bool LookLibrary::toggleFavourite(const QString& id, QString* error)
{
    // removeOne returns true when it removed the id, so alternate calls add and remove it.
    if (!m_favs.removeOne(id))
        m_favs << id;
    if (m_store && !m_store->saveFavourites(m_favs)) {
        if (error)
            *error = m_store->lastError();
        return false;
    }
    return true;
}

std::optional<ImportedLook> LookLibrary::importCube(const QString& fileName, const QString& text, qint64 nowMs,
                                                    QString* error, QString* storeError)
{
    std::optional<Lattice> lattice = parseCube(text, error);
    if (!lattice)
        return std::nullopt;
    ImportedLook look;
    // For example, with nowMs 1000 and "imp_1000" taken, the loop moves to "imp_1001". That
    // incremented nowMs is also the stored ord.
    look.id = QStringLiteral("imp_%1").arg(nowMs);
    // Two imports within one millisecond still get their own ids.
    while (nameOf(look.id))
        look.id = QStringLiteral("imp_%1").arg(++nowMs);
    look.name = lookNameFromFile(fileName);
    look.lattice = std::move(*lattice);
    // A store failure does not stop the import: storeError is filled, and the look is still added
    // and returned.
    if (m_store && !m_store->saveImported(look, nowMs)) {
        if (storeError)
            *storeError = m_store->lastError().isEmpty() ? QStringLiteral("the settings file is not open")
                                                         : m_store->lastError();
    }
    m_imported.push_back(look);
    return look;
}

} // namespace vl
