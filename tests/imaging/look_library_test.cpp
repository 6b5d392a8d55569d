// The looks browser's library: lists, search, favourites, imports, and
// their storage in a real SQLite file on disk.
#include "support/test_support.h"

#include "editor/core/kv_store.h"
#include "editor/imaging/look_library.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using namespace vl;

// Produces size^3 data lines. Red is i % size and blue is i / size^2, each scaled to 0..1 through
// size - 1; green is always 0.5. Size 2 gives 8 lines, and sizes below 2 would divide by zero.
QString cubeOf(int size)
{
    QString t = QStringLiteral("LUT_3D_SIZE %1\n").arg(size);
    for (int i = 0; i < size * size * size; ++i)
        t += QStringLiteral("%1 0.5 %2\n").arg(double(i % size) / (size - 1)).arg(double(i / (size * size)) / (size - 1));
    return t;
}

// Flattens entries into their names, in order, so whole lists can be compared in one expectation.
QStringList names(const std::vector<LookEntry>& entries)
{
    QStringList out;
    for (const LookEntry& e : entries)
        out << e.name;
    return out;
}

// Each test gets its own temporary directory, so the database file starts absent. Calling open()
// again on the same path stands for a new run of the program.
class LookLibraryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("settings.sqlite")); }
    std::unique_ptr<LookLibrary> open() { return std::make_unique<LookLibrary>(std::make_unique<LookStore>(path())); }
};

TEST_F(LookLibraryTest, ListsSearchAndTabs)
{
    auto lib = open();
    // A fresh store lists 16 looks and has nothing imported.
    EXPECT_EQ(lib->entries(LookTab::All).size(), 16u);
    // The lowercase query matches "Film" in both names, so the search ignores case. The result
    // keeps this order.
    EXPECT_EQ(names(lib->entries(LookTab::All, QStringLiteral("film"))),
              (QStringList{QStringLiteral("Moody Film"), QStringLiteral("Film Noir")}));
    EXPECT_TRUE(lib->entries(LookTab::Mine).empty());
    EXPECT_TRUE(lib->entries(LookTab::Favourites).empty());
    // "orig" has no lattice, and an unknown id gives null as well.
    EXPECT_EQ(lib->lattice(QStringLiteral("orig")), nullptr);
    EXPECT_EQ(lib->lattice(QStringLiteral("nope")), nullptr);
    const Lattice* teal = lib->lattice(QStringLiteral("cin"));
    ASSERT_TRUE(teal);
    EXPECT_EQ(teal->size, 17);
    // The second call returns the same pointer, so the library keeps the lattice it built and owns
    // it.
    EXPECT_EQ(lib->lattice(QStringLiteral("cin")), teal); // cached
    // findByName ignores case, returns the id of the match, and returns an empty result when
    // nothing matches.
    EXPECT_EQ(lib->findByName(QStringLiteral("film noir")), QStringLiteral("noir"));
    EXPECT_EQ(lib->findByName(QStringLiteral("kbr")), QStringLiteral("kbr"));
    EXPECT_FALSE(lib->findByName(QStringLiteral("nothing like it")));
}

TEST_F(LookLibraryTest, FavouritesPersist)
{
    {
        auto lib = open();
        // toggleFavourite reports success, not the new state. The sequence is noir on, pol on,
        // noir off, which leaves only pol.
        EXPECT_TRUE(lib->toggleFavourite(QStringLiteral("noir")));
        EXPECT_TRUE(lib->toggleFavourite(QStringLiteral("pol")));
        EXPECT_TRUE(lib->toggleFavourite(QStringLiteral("noir")));
    }
    auto lib = open();
    EXPECT_EQ(lib->favourites(), QStringList{QStringLiteral("pol")});
    EXPECT_EQ(names(lib->entries(LookTab::Favourites)), QStringList{QStringLiteral("Polaroid")});
    KeyValueStore kv(path());
    // Favourites are kept as a JSON array string under a single key in the key-value table.
    EXPECT_EQ(kv.get(QStringLiteral("vl_lut_favs")), QStringLiteral("[\"pol\"]"));
}

TEST_F(LookLibraryTest, ImportedLookStoredCompactlyOnDisk)
{
    QString id;
    {
        auto lib = open();
        QString error, storeError;
        // The id is "imp_" followed by the given number, and the name is the file name without its
        // extension.
        const auto look = lib->importCube(QStringLiteral("My Grade.cube"), cubeOf(33), 1700000000123, &error, &storeError);
        ASSERT_TRUE(look) << error.toStdString();
        EXPECT_TRUE(storeError.isEmpty()) << storeError.toStdString();
        id = look->id;
        EXPECT_EQ(id, QStringLiteral("imp_1700000000123"));
        EXPECT_EQ(look->name, QStringLiteral("My Grade"));
        EXPECT_EQ(names(lib->entries(LookTab::Mine)), QStringList{QStringLiteral("My Grade")});
    }
    ASSERT_TRUE(QFileInfo::exists(path()));

    // The row as SQLite holds it: 33^3 x 3 floats of 4 bytes, nothing in the
    // key-value table.
    sqlite3* db = nullptr;
    // The file is opened read-only with plain SQLite calls, so the check does not depend on the
    // library's own reading code.
    ASSERT_EQ(sqlite3_open_v2(path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, size, length(data) FROM imported_looks WHERE id = ?1", -1, &st, nullptr), SQLITE_OK);
    const QByteArray idUtf8 = id.toUtf8();
    // SQLITE_STATIC requires the bound text to outlive the step. idUtf8 is a local that lives to
    // the end of the test, so it does.
    sqlite3_bind_text(st, 1, idUtf8.constData(), -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "My Grade");
    EXPECT_EQ(sqlite3_column_int(st, 1), 33);
    // 33^3 = 35937 entries x 3 channels x 4 bytes = 431244 bytes, which means the floats are kept
    // as a raw blob.
    EXPECT_EQ(sqlite3_column_int64(st, 2), 33LL * 33 * 33 * 3 * 4);
    sqlite3_finalize(st);
    sqlite3_close(db);
    KeyValueStore kv(path());
    // The old JSON key stays absent, so new imports never write there.
    EXPECT_FALSE(kv.get(QStringLiteral("vl_lut_imported")));

    // A new run reads it back with the same lattice.
    auto lib = open();
    ASSERT_EQ(lib->imported().size(), 1u);
    const Lattice* l = lib->lattice(id);
    ASSERT_TRUE(l);
    const auto parsed = parseCube(cubeOf(33));
    // Float vectors are compared exactly, so the stored lattice must come back bit for bit.
    EXPECT_EQ(l->data, parsed->data);
    // Imported looks are listed after the built-in ones.
    EXPECT_EQ(names(lib->entries(LookTab::All)).last(), QStringLiteral("My Grade"));
}

TEST_F(LookLibraryTest, DomainSurvivesStorage)
{
    {
        auto lib = open();
        // The error outputs are left at their defaults. Timestamp 5 makes the id "imp_5".
        ASSERT_TRUE(lib->importCube(QStringLiteral("wide.cube"),
                                    QStringLiteral("DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 1 4\n") + cubeOf(2), 5));
    }
    auto lib = open();
    const Lattice* l = lib->lattice(QStringLiteral("imp_5"));
    ASSERT_TRUE(l);
    // The domain is stored with the lattice, not derived again from the data.
    EXPECT_EQ(l->domainMax, (std::array<double, 3>{2, 1, 4}));
}

TEST_F(LookLibraryTest, BadImportChangesNothing)
{
    auto lib = open();
    QString error;
    QString text = cubeOf(3);
    text.chop(12); // loses the last line
    EXPECT_FALSE(lib->importCube(QStringLiteral("broken.cube"), text, 9, &error));
    // Every parse failure reports this one fixed message.
    EXPECT_EQ(error, QStringLiteral("Invalid .cube file"));
    EXPECT_TRUE(lib->imported().empty());
    // A fresh library sees no import either, so nothing reached the disk.
    EXPECT_TRUE(open()->imported().empty());
}

TEST_F(LookLibraryTest, ReadsLegacyJsonRecords)
{
    {
        KeyValueStore kv(path());
        QJsonArray data;
        // Size 2 needs 8 x 3 = 24 values. Each red value is 255 and every other value is 10.
        for (int i = 0; i < 8 * 3; ++i)
            data << (i % 3 == 0 ? 255.0 : 10.0);
        QJsonObject rec{{QStringLiteral("id"), QStringLiteral("imp_42")}, {QStringLiteral("name"), QStringLiteral("Old")},
                        {QStringLiteral("size"), 2}, {QStringLiteral("data"), data}};
        // This record has no name and no data, and it is dropped when read, which leaves one
        // import.
        QJsonObject broken{{QStringLiteral("id"), QStringLiteral("imp_43")}, {QStringLiteral("size"), 2}};
        ASSERT_TRUE(kv.set(QStringLiteral("vl_lut_imported"),
                           QString::fromUtf8(QJsonDocument(QJsonArray{rec, broken}).toJson())));
    }
    auto lib = open();
    ASSERT_EQ(lib->imported().size(), 1u);
    EXPECT_EQ(lib->nameOf(QStringLiteral("imp_42")), QStringLiteral("Old"));
    // Legacy values are read as stored: 255 in the JSON gives 255.0f in the lattice.
    EXPECT_FLOAT_EQ(lib->lattice(QStringLiteral("imp_42"))->data[0], 255.0f);
}

TEST_F(LookLibraryTest, UnwritableStoreKeepsLookForTheRun)
{
    // A folder where the file should be: the store cannot open.
    QDir(dir.path()).mkpath(QStringLiteral("settings.sqlite"));
    auto lib = open();
    QString error, storeError;
    // The import still succeeds and returns the look. Only storeError reports that saving failed.
    ASSERT_TRUE(lib->importCube(QStringLiteral("x.cube"), cubeOf(2), 7, &error, &storeError));
    EXPECT_FALSE(storeError.isEmpty());
    EXPECT_EQ(lib->imported().size(), 1u);
    // The look stays usable for the rest of this run.
    EXPECT_TRUE(lib->lattice(QStringLiteral("imp_7")));
}

} // namespace
