// Tests of the SQLite key-value store on real files: round trips, awkward
// values, reopening, and clean failures on unusable, full or corrupt files.
#include "editor/core/kv_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace vl;

TEST(KeyValueStore, RoundTripOverwriteRemoveAndReopen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither "nested" nor "deeper" exists in the fresh temporary folder, so the open at 22
    // succeeds only if the store creates the missing parent folders.
    const QString path = dir.filePath(QStringLiteral("nested/deeper/settings.sqlite"));
    {
        KeyValueStore kv(path);
        ASSERT_TRUE(kv.isOpen()) << kv.lastError().toStdString();
        // On a fresh file the key is absent, which shows as an empty optional rather than as an
        // empty string.
        EXPECT_FALSE(kv.get(QStringLiteral("vl_workspaces")).has_value());
        EXPECT_TRUE(kv.set(QStringLiteral("vl_workspaces"), QStringLiteral("[]")));
        EXPECT_TRUE(kv.set(QStringLiteral("vl_cmd_recent"), QStringLiteral("a")));
        // A second set on the same key replaces the value instead of adding a row, so keys() at 29
        // lists it once.
        EXPECT_TRUE(kv.set(QStringLiteral("vl_cmd_recent"), QStringLiteral("b")));
        EXPECT_EQ(kv.get(QStringLiteral("vl_cmd_recent")), QStringLiteral("b"));
        // The keys come back in alphabetical order: "vl_cmd_recent" is listed first although it
        // was stored second.
        EXPECT_EQ(kv.keys(), (QStringList{QStringLiteral("vl_cmd_recent"), QStringLiteral("vl_workspaces")}));

        // A second connection (another window, another process) sees committed values.
        KeyValueStore other(path);
        EXPECT_EQ(other.get(QStringLiteral("vl_cmd_recent")), QStringLiteral("b"));
    }
    // Both stores from the block above have been destroyed here, so this reads only what reached
    // the file.
    KeyValueStore kv(path);
    ASSERT_TRUE(kv.isOpen());
    EXPECT_EQ(kv.get(QStringLiteral("vl_workspaces")), QStringLiteral("[]"));
    EXPECT_TRUE(kv.remove(QStringLiteral("vl_workspaces")));
    // Removing a key that was never stored still reports success.
    EXPECT_TRUE(kv.remove(QStringLiteral("never_there")));
    EXPECT_FALSE(kv.get(QStringLiteral("vl_workspaces")).has_value());
    EXPECT_EQ(kv.keys(), QStringList{QStringLiteral("vl_cmd_recent")});
}

TEST(KeyValueStore, AwkwardKeysAndValuesSurviveReopening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    // The loop stops once the text reaches 1 << 20 = 1048576 UTF-16 units; each line mixes
    // accented, CJK and emoji characters, and the emoji take surrogate pairs.
    QString longText;
    for (int i = 0; longText.size() < (1 << 20); ++i)
        longText += QStringLiteral("line %1 \u00e9\u6f22\U0001F600;\n").arg(i);
    // Quotes and SQL fragments in both keys and values, a null QString value, an empty key and a
    // megabyte of text must all come back exactly as stored.
    const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("quote'key\""), QStringLiteral("it's a \"value\"")},
        {QStringLiteral("x'); DROP TABLE kv; --"), QStringLiteral("'; DELETE FROM kv; --")},
        {QStringLiteral("unicode_\u00fc\u4e2d"), QStringLiteral("\u00c5ngstr\u00f6m \u2603 \U0001F3A8 e\u0301")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral(""), QStringLiteral("empty key")},
        {QStringLiteral("long"), longText},
    };
    {
        KeyValueStore kv(path);
        ASSERT_TRUE(kv.isOpen());
        for (const auto& [k, v] : table)
            EXPECT_TRUE(kv.set(k, v)) << kv.lastError().toStdString();
    }
    KeyValueStore kv(path);
    for (const auto& [k, v] : table)
        EXPECT_EQ(kv.get(k), v) << k.toStdString();
    // Six distinct keys give six rows, so a dropped or duplicated key would change this count.
    EXPECT_EQ(kv.keys().size(), qsizetype(table.size()));
}

TEST(KeyValueStore, UnusableLocationFailsCleanly)
{
    QTemporaryDir dir;
    // A plain file where a folder should be: fails for every user, even root.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent "blocker" is a plain file, so the folder cannot be created and the database
    // cannot be opened.
    KeyValueStore kv(dir.filePath(QStringLiteral("blocker/settings.sqlite")));
    EXPECT_FALSE(kv.isOpen());
    EXPECT_FALSE(kv.lastError().isEmpty());
    // Every operation on a store that never opened returns failure or an empty result, and it
    // leaves "not open" in lastError.
    EXPECT_FALSE(kv.set(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_FALSE(kv.get(QStringLiteral("k")).has_value());
    EXPECT_FALSE(kv.remove(QStringLiteral("k")));
    EXPECT_TRUE(kv.keys().isEmpty());
    EXPECT_TRUE(kv.lastError().contains(QStringLiteral("not open")));

    // A folder where the database file should be.
    QDir(dir.path()).mkdir(QStringLiteral("adir"));
    // The path names an existing folder, so no database file can be created there.
    KeyValueStore onDir(dir.filePath(QStringLiteral("adir")));
    EXPECT_FALSE(onDir.isOpen());
    EXPECT_FALSE(onDir.lastError().isEmpty());
}

TEST(KeyValueStore, ReadOnlyFileRefusesWritesButReads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    {
        KeyValueStore kv(path);
        ASSERT_TRUE(kv.set(QStringLiteral("k"), QStringLiteral("old")));
    }
    // All write bits are cleared, but a user whose rights override permissions can still write, so
    // the access() check skips the test in that case.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore file permissions";
    KeyValueStore kv(path);
    EXPECT_FALSE(kv.set(QStringLiteral("k"), QStringLiteral("new")));
    EXPECT_FALSE(kv.lastError().isEmpty());
    // The test does not require the read-only file to open at all, and it checks reads only when
    // it did.
    if (kv.isOpen()) {
        EXPECT_EQ(kv.get(QStringLiteral("k")), QStringLiteral("old"));
    }
}

TEST(KeyValueStore, FullDiskFailsCleanlyAndKeepsTheOldValue)
{
    // A file-size limit makes every write past it fail the way a full disk
    // does, whatever the user's rights.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    KeyValueStore kv(path);
    ASSERT_TRUE(kv.set(QStringLiteral("k"), QStringLiteral("old")));

    // The original limit is kept so that it can be restored right after the single oversized
    // write.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which kills the process by default; ignoring it makes
    // the write fail with an error instead.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // The cap is 256 KiB, while 1 << 20 'x' characters need at least 1 MiB in any text encoding.
    limited.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool stored = kv.set(QStringLiteral("k"), QString(1 << 20, QLatin1Char('x')));
    // lastError is read before the limit is lifted, so no later call can replace it.
    const QString error = kv.lastError();
    // The limit and the handler are restored before any check, so the rest of the test and later
    // tests run without the cap.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(stored);
    EXPECT_FALSE(error.isEmpty());
    // The failed write left the previous value in place.
    EXPECT_EQ(kv.get(QStringLiteral("k")), QStringLiteral("old"));
    // Once the cap is lifted, the same connection can write again, and a fresh connection at 137
    // sees the result.
    EXPECT_TRUE(kv.set(QStringLiteral("k"), QStringLiteral("new"))) << kv.lastError().toStdString();
    KeyValueStore reopened(path);
    EXPECT_EQ(reopened.get(QStringLiteral("k")), QStringLiteral("new"));
}

TEST(KeyValueStore, GarbageFileIsReportedNotTrusted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 64 KiB of varied bytes are generated from the index, so the file's header is not a database
    // header.
    QByteArray junk(64 * 1024, '\0');
    for (qsizetype i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 2654435761u) >> 13);
    f.write(junk);
    f.close();

    KeyValueStore kv(path);
    EXPECT_FALSE(kv.isOpen());
    // The store refuses to open and passes on the "not a database" wording instead of using the
    // file.
    EXPECT_TRUE(kv.lastError().contains(QStringLiteral("not a database"))) << kv.lastError().toStdString();
    EXPECT_FALSE(kv.set(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_FALSE(kv.get(QStringLiteral("k")).has_value());
}

TEST(KeyValueStore, DataDirVariableRedirectsDefaultPath)
{
    QTemporaryDir dir;
    // Both the value and whether the variable was set are saved, because an unset variable and an
    // empty one are restored differently at 169.
    const QByteArray saved = qgetenv("VL_DATA_DIR");
    const bool wasSet = qEnvironmentVariableIsSet("VL_DATA_DIR");
    qputenv("VL_DATA_DIR", QFile::encodeName(dir.path()));
    const QString redirected = KeyValueStore::defaultPath();
    // With the variable unset, defaultPath() falls back to the standard location.
    qunsetenv("VL_DATA_DIR");
    const QString standard = KeyValueStore::defaultPath();
    if (wasSet)
        qputenv("VL_DATA_DIR", saved);

    // The redirect puts settings.sqlite directly inside the given folder.
    EXPECT_EQ(redirected, QDir(dir.path()).filePath(QStringLiteral("settings.sqlite")));
    EXPECT_TRUE(standard.endsWith(QStringLiteral("/settings.sqlite")));
    // The standard path must not point into the temporary folder, which proves the fallback
    // ignores the earlier redirect.
    EXPECT_FALSE(standard.startsWith(dir.path()));
    KeyValueStore kv(redirected);
    EXPECT_TRUE(kv.isOpen()) << kv.lastError().toStdString();
}
