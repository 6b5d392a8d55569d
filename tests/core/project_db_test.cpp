// Tests of the SQLite project database on real files: round trips with
// awkward ids, duplicate and delete, the listing, and a writer process
// killed with SIGKILL at random moments, after which every stored project
// must still read back whole.
#include "editor/core/project_db.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace vl;

TEST(ProjectDatabase, SaveLoadReplaceDuplicateDeleteAndList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data/vellumine_projects.sqlite"));
    // Ids and names with quotes and SQL text: bound parameters keep them data.
    const QString evil = QStringLiteral("proj_1'); DROP TABLE projects; --");
    const QByteArray record("{\"version\":3,\"layers\":[]}\0tail", 30);
    {
        ProjectDatabase db(path);
        ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
        EXPECT_FALSE(db.load(evil).has_value());
        EXPECT_TRUE(db.lastError().isEmpty()); // missing is not an error
        ASSERT_TRUE(db.save(evil, record, QStringLiteral("Name \"x\""), QStringLiteral("data:image/jpeg;base64,AA"), 5));
        EXPECT_EQ(db.load(evil), record);
        ASSERT_TRUE(db.save(QStringLiteral("b"), "old", QStringLiteral("B"), {}, 7));
        ASSERT_TRUE(db.save(QStringLiteral("b"), "new", QStringLiteral("B2"), {}, 9));
        EXPECT_EQ(db.load(QStringLiteral("b")), QByteArray("new"));
    }
    ProjectDatabase db(path); // reopened: everything persisted
    ASSERT_TRUE(db.isOpen());
    EXPECT_EQ(db.load(evil), record);
    const std::vector<ProjectRow> rows = db.list();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, QStringLiteral("b")); // most recently updated first
    EXPECT_EQ(rows[0].name, QStringLiteral("B2"));
    EXPECT_EQ(rows[1].name, QStringLiteral("Name \"x\""));
    EXPECT_EQ(rows[1].thumb, QStringLiteral("data:image/jpeg;base64,AA"));

    // Duplicate, then delete the original: the copy stays whole.
    EXPECT_TRUE(duplicateProjectData(evil, QStringLiteral("copy"), path));
    EXPECT_TRUE(deleteProjectData(evil, path));
    EXPECT_FALSE(loadProjectData(evil, path).has_value());
    EXPECT_EQ(loadProjectData(QStringLiteral("copy"), path), record);
    EXPECT_TRUE(duplicateProjectData(QStringLiteral("none"), QStringLiteral("other"), path));
    EXPECT_FALSE(loadProjectData(QStringLiteral("other"), path).has_value());
    EXPECT_TRUE(deleteProjectData(QStringLiteral("never"), path));
}

TEST(ProjectDatabase, UnusableFilesFailCleanly)
{
    QTemporaryDir dir;
    const QString notDb = dir.filePath(QStringLiteral("junk.sqlite"));
    QFile f(notDb);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    ProjectDatabase db(notDb);
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.save(QStringLiteral("a"), "x"));
    EXPECT_FALSE(db.load(QStringLiteral("a")).has_value());
    EXPECT_FALSE(db.lastError().isEmpty());
    EXPECT_FALSE(saveProjectData(QStringLiteral("a"), "x", {}, {}, 0, notDb));
    EXPECT_FALSE(loadProjectData(QStringLiteral("a"), notDb).has_value());
}

TEST(ProjectDatabase, DefaultPathFollowsTheDataFolder)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("VL_DATA_DIR");
    qputenv("VL_DATA_DIR", dir.path().toLocal8Bit());
    EXPECT_EQ(ProjectDatabase::defaultPath(), dir.filePath(QStringLiteral("vellumine_projects.sqlite")));
    if (old.isEmpty())
        qunsetenv("VL_DATA_DIR");
    else
        qputenv("VL_DATA_DIR", old);
}

namespace {

// A record that proves itself whole: a header naming its length and seed,
// pseudo-random bytes from the seed, and the SHA-256 of everything before.
QByteArray selfCheckingRecord(uint64_t seed, int length)
{
    QByteArray out = QByteArray("seed=") + QByteArray::number(qulonglong(seed)) + ";len=" + QByteArray::number(length) + ';';
    std::mt19937_64 rng(seed);
    const qsizetype start = out.size();
    out.resize(start + length);
    for (int i = 0; i < length; ++i)
        out[start + i] = char(rng() & 0xff);
    out += QCryptographicHash::hash(out, QCryptographicHash::Sha256);
    return out;
}

bool isWhole(const QByteArray& record)
{
    if (record.size() < 32)
        return false;
    const QByteArray body = record.left(record.size() - 32);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != record.right(32))
        return false;
    const QList<QByteArray> fields = body.left(64).split(';');
    if (fields.size() < 2)
        return false;
    const uint64_t seed = fields[0].mid(5).toULongLong();
    const int length = fields[1].mid(4).toInt();
    return record == selfCheckingRecord(seed, length);
}

// A project in the surface layout: a record naming its seed and two layers
// by surface hash, one surface shared by every project of the round and one
// of its own, each self-checking.
struct SurfaceProject {
    QByteArray record;
    std::vector<StoredSurface> surfaces;
};

StoredSurface selfCheckingSurface(uint64_t seed, int length)
{
    StoredSurface s;
    s.bytes = selfCheckingRecord(seed, length);
    s.hash = QCryptographicHash::hash(s.bytes, QCryptographicHash::Sha256).toHex();
    return s;
}

SurfaceProject surfaceProject(uint64_t seed, uint64_t sharedSeed)
{
    SurfaceProject p;
    p.surfaces = {selfCheckingSurface(sharedSeed, 4000), selfCheckingSurface(seed, 1000 + int(seed % 200000))};
    p.record = "{\"seed\":\"" + QByteArray::number(qulonglong(seed)) + "\",\"shared\":\""
        + QByteArray::number(qulonglong(sharedSeed)) + "\",\"layers\":[{\"data\":\"vl-surface:" + p.surfaces[0].hash
        + "\"},{\"data\":\"vl-surface:" + p.surfaces[1].hash + "\"}]}";
    return p;
}

// A loaded surface-layout record is whole when both its surfaces came back
// as the data URLs of exactly the surfaces its seeds make.
bool isWholeSurfaceProject(const QByteArray& loaded)
{
    const auto field = [&](const char* key) {
        const QByteArray k = QByteArray("\"") + key + "\":\"";
        const qsizetype at = loaded.indexOf(k);
        return at < 0 ? QByteArray() : loaded.mid(at + k.size(), loaded.indexOf('"', at + k.size()) - at - k.size());
    };
    const SurfaceProject expected = surfaceProject(field("seed").toULongLong(), field("shared").toULongLong());
    QByteArray rebuilt = expected.record;
    for (const StoredSurface& s : expected.surfaces)
        rebuilt.replace("vl-surface:" + s.hash, "data:image/x-vl-surface;base64," + s.bytes.toBase64());
    return !field("seed").isEmpty() && loaded == rebuilt;
}

// The writer: saves the projects again and again with new contents until it
// is killed, writing one byte to `ackFd` after each save. Runs in a forked
// child; never returns.
[[noreturn]] void writerProcess(const QString& path, int projects, uint64_t seed, int ackFd, bool surfaces)
{
    std::mt19937_64 rng(seed);
    for (uint64_t n = 0;; ++n) {
        ProjectDatabase db(path); // opened per save, as the editor does
        const uint64_t shared = rng();
        for (int p = 0; p < projects; ++p) {
            const int length = 1000 + int(rng() % 300000);
            if (surfaces) {
                const SurfaceProject project = surfaceProject(rng(), shared);
                db.save(QStringLiteral("proj_%1").arg(p), project.record, QStringLiteral("P"), {}, qint64(n),
                        project.surfaces);
            } else {
                db.save(QStringLiteral("proj_%1").arg(p), selfCheckingRecord(rng(), length), QStringLiteral("P"), {},
                        qint64(n));
            }
            const char ack = 1;
            if (write(ackFd, &ack, 1) != 1)
                _exit(1);
        }
    }
}

} // namespace

TEST(ProjectDatabase, KilledWriterLeavesEveryProjectWhole)
{
  // Records holding their surfaces inline, then records with surfaces kept
  // by hash beside them.
  for (const bool surfaces : {false, true}) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vellumine_projects.sqlite"));
    constexpr int kProjects = 4;
    const auto isWhole = [&](const QByteArray& record) {
        return surfaces ? isWholeSurfaceProject(record) : ::isWhole(record);
    };
    {
        ProjectDatabase db(path);
        for (int p = 0; p < kProjects; ++p) {
            const SurfaceProject project = surfaceProject(uint64_t(p), 99);
            ASSERT_TRUE(surfaces ? db.save(QStringLiteral("proj_%1").arg(p), project.record, {}, {}, 0, project.surfaces)
                                 : db.save(QStringLiteral("proj_%1").arg(p), selfCheckingRecord(p, 5000)));
        }
    }
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round) {
        const auto before = ProjectDatabase(path).load(QStringLiteral("proj_0"));
        int ack[2];
        ASSERT_EQ(pipe(ack), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ack[0]);
            writerProcess(path, kProjects, 1000 + uint64_t(round), ack[1], surfaces);
        }
        close(ack[1]);
        // Let 0 to 5 saves finish, then kill somewhere in the ones after:
        // during a record's preparation, its write, or its commit.
        const int saves = int(rng() % 6);
        for (int i = 0; i < saves; ++i) {
            char byte;
            ASSERT_EQ(read(ack[0], &byte, 1), 1);
        }
        usleep(useconds_t(rng() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(ack[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        ProjectDatabase db(path);
        ASSERT_TRUE(db.isOpen()) << "round " << round << ": " << db.lastError().toStdString();
        for (int p = 0; p < kProjects; ++p) {
            const auto record = db.load(QStringLiteral("proj_%1").arg(p));
            ASSERT_TRUE(record.has_value()) << "round " << round << " project " << p;
            ASSERT_TRUE(isWhole(*record)) << "round " << round << " project " << p << " surfaces " << surfaces;
        }
        // A save that reported back is committed and survives the kill.
        if (saves > 0) {
            EXPECT_NE(db.load(QStringLiteral("proj_0")), before) << "round " << round;
        }
        // Only the surfaces the projects use remain: one shared, one each.
        if (surfaces) {
            EXPECT_LE(db.surfaceCount(), 2 * kProjects) << "round " << round;
        }
    }
  }
}

TEST(ProjectDatabase, SurfacesAreSharedAndGoWithTheirLastProject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vellumine_projects.sqlite"));
    const SurfaceProject a = surfaceProject(1, 50); // both use surface 50
    const SurfaceProject b = surfaceProject(2, 50);
    ProjectDatabase db(path);
    ASSERT_TRUE(db.save(QStringLiteral("a"), a.record, {}, {}, 1, a.surfaces));
    ASSERT_TRUE(db.save(QStringLiteral("b"), b.record, {}, {}, 2, b.surfaces));
    EXPECT_EQ(db.surfaceCount(), 3);
    EXPECT_TRUE(isWholeSurfaceProject(*db.load(QStringLiteral("a"))));

    // A copy shares the surfaces; deleting the original and the other
    // project leaves it whole and drops only what nobody uses.
    ASSERT_TRUE(db.duplicate(QStringLiteral("a"), QStringLiteral("copy")));
    ASSERT_TRUE(db.remove(QStringLiteral("a")));
    EXPECT_EQ(db.surfaceCount(), 3);
    ASSERT_TRUE(db.remove(QStringLiteral("b")));
    EXPECT_EQ(db.surfaceCount(), 2);
    EXPECT_TRUE(isWholeSurfaceProject(*db.load(QStringLiteral("copy"))));

    // Saving a changed project writes the new surface and drops the old one.
    const SurfaceProject changed = surfaceProject(3, 50);
    ASSERT_TRUE(db.save(QStringLiteral("copy"), changed.record, {}, {}, 3, changed.surfaces));
    EXPECT_EQ(db.surfaceCount(), 2);
    EXPECT_TRUE(isWholeSurfaceProject(*db.load(QStringLiteral("copy"))));

    // A record whose surface is missing comes back with the reference in
    // place, for the reader to refuse.
    const SurfaceProject orphan = surfaceProject(4, 51);
    ASSERT_TRUE(db.save(QStringLiteral("orphan"), orphan.record, {}, {}, 4, {orphan.surfaces[0]}));
    const auto loaded = db.load(QStringLiteral("orphan"));
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->contains("vl-surface:" + orphan.surfaces[1].hash));
}

TEST(ProjectDatabase, AnEarlierDatabaseOpensAndKeepsItsInlineRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vellumine_projects.sqlite"));
    // The first layout: one table, records with their surfaces inline.
    const QByteArray inline_ = R"({"version":3,"layers":[{"data":"data:image/png;base64,iVBORw0KGgo="}]})";
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TABLE projects (id TEXT PRIMARY KEY NOT NULL, data BLOB NOT NULL,"
                               " name TEXT NOT NULL DEFAULT '', thumb TEXT NOT NULL DEFAULT '',"
                               " updated INTEGER NOT NULL DEFAULT 0); PRAGMA user_version = 1;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO projects(id, data) VALUES ('old', ?1)", -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_blob(st, 1, inline_.constData(), int(inline_.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }
    ProjectDatabase db(path);
    ASSERT_TRUE(db.isOpen()) << db.lastError().toStdString();
    EXPECT_EQ(db.load(QStringLiteral("old")), inline_);
    const SurfaceProject p = surfaceProject(7, 8);
    ASSERT_TRUE(db.save(QStringLiteral("new"), p.record, {}, {}, 1, p.surfaces));
    EXPECT_TRUE(isWholeSurfaceProject(*db.load(QStringLiteral("new"))));
    EXPECT_EQ(db.load(QStringLiteral("old")), inline_);
}
