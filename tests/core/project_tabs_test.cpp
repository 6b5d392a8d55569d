// Tests of the project tabs (new, switch, close, rename, ids), the recent
// projects list and the auto-save on real SQLite files.
#include "editor/core/autosave.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/kv_store.h"
#include "editor/core/project_db.h"
#include "editor/core/project_tabs.h"
#include "editor/core/recent_projects.h"
#include "editor/io/project_file.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace vl;

namespace {

// The fake platform is set before launch so every toast the editor raises is recorded for the
// tests.
struct Editor {
    EditorState s;
    vltest::FakePlatform platform;
    Editor()
    {
        s.platform = &platform;
        launchEditor(s);
    }
};

// Spins the real event loop for the given wall-clock time, so timers such as the auto-save's fire;
// each pass handles up to 5 ms of events, then sleeps 2 ms.
void pumpFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

// Forwards recorded steps, undo and redo to the auto-save, as the shell does.
struct StepForwarder : EditorListener {
    // Must be set before the listener is attached, since both callbacks call it.
    AutoSaver* saver = nullptr;
    void stepRecorded() override { saver->stepRecorded(); }
    // An undo or redo is forwarded as a step, so it schedules a save just as a recorded step does.
    void historyRestored() override { saver->stepRecorded(); }
};

} // namespace

TEST(ProjectTabs, NewSwitchAndCloseKeepEachDocument)
{
    Editor e;
    EditorState& s = e.s;
    // The clip flag, styles and filters are checked again after switching back, to show that a tab
    // keeps them.
    Layer styled(QStringLiteral("Styled"), 30, 20);
    styled.clippedTo = true;
    styled.styles = QJsonObject{{QStringLiteral("stroke"), true}};
    styled.ndFilters = QJsonArray{QStringLiteral("blur")};
    s.layers.insert(s.layers.begin(), std::move(styled));
    pushHistory(s, QStringLiteral("Add"));
    const QString firstId = activeProjectId(s);

    // The new tab holds a fresh one-layer white document, numbered after the existing tab.
    newTab(s);
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("New project: Untitled 2"));
    ASSERT_EQ(s.projects.size(), 2u);
    EXPECT_EQ(s.activeTabIdx, 1);
    EXPECT_EQ(s.layers.size(), 1u);
    EXPECT_EQ(s.layers[0].name, QStringLiteral("Background"));
    EXPECT_EQ(vltest::pixel(s.layers[0].canvas, 3, 3), (vltest::Rgba{255, 255, 255, 255}));
    EXPECT_EQ(s.history.back().label, QStringLiteral("New Document"));
    const QString secondId = activeProjectId(s);
    EXPECT_NE(secondId, firstId);
    EXPECT_TRUE(secondId.startsWith(QStringLiteral("proj_")));

    // Switching back restores the layers but replaces history with a single "Open" step and resets
    // the tool to "move".
    switchTab(s, 0);
    ASSERT_EQ(s.layers.size(), 2u);
    EXPECT_TRUE(s.layers[0].clippedTo);
    EXPECT_TRUE(s.layers[0].styles.has_value());
    EXPECT_TRUE(s.layers[0].ndFilters.has_value());
    ASSERT_EQ(s.history.size(), 1u); // tabs keep no history
    EXPECT_EQ(s.history[0].label, QStringLiteral("Open"));
    EXPECT_EQ(activeProjectId(s), firstId);
    EXPECT_EQ(s.tool, QStringLiteral("move"));

    // Switching to the active tab or to an index outside the list changes nothing, so history
    // stays at one step.
    switchTab(s, 0); // the active tab: nothing
    switchTab(s, 5); // outside: nothing
    EXPECT_EQ(s.history.size(), 1u);

    // Close the active middle tab of three: the one after it takes its place.
    newTab(s); // Untitled 3, index 2
    // With three tabs open, the middle one is made active before it is closed.
    switchTab(s, 1);
    closeTab(s, 1);
    ASSERT_EQ(s.projects.size(), 2u);
    EXPECT_EQ(s.activeTabIdx, 1);
    EXPECT_EQ(s.projects[1].name, QStringLiteral("Untitled 3"));
    EXPECT_EQ(projectIdAt(s, 0), firstId);

    // Closing a tab before the active one shifts the active index.
    closeTab(s, 0);
    // Tab 0 lay before the active one, so the active index drops from 1 to 0.
    EXPECT_EQ(s.activeTabIdx, 0);
    EXPECT_EQ(s.projects[0].name, QStringLiteral("Untitled 3"));
    // The last remaining tab cannot be closed; a toast explains why and the list is unchanged.
    closeTab(s, 0);
    EXPECT_EQ(e.platform.toasts.last(), QStringLiteral("Cannot close the last tab"));
    EXPECT_EQ(s.projects.size(), 1u);

    // Names are trimmed before they are stored. A blank name, or an index outside the list, is
    // refused with false.
    EXPECT_TRUE(renameTab(s, 0, QStringLiteral("  Poster ")));
    EXPECT_EQ(activeTabName(s), QStringLiteral("Poster"));
    EXPECT_FALSE(renameTab(s, 0, QStringLiteral("   ")));
    EXPECT_FALSE(renameTab(s, 3, QStringLiteral("x")));
}

TEST(ProjectTabs, TabsAddedByTheNewDocumentSequenceGetTheirOwnIds)
{
    Editor e;
    const QString first = activeProjectId(e.s);
    // The new-document sequence adds a tab with its own id, while the first tab keeps its id; an
    // index outside the list gives an empty id.
    createNewDoc(e.s, NewDocumentFields{QStringLiteral("300"), QStringLiteral("200")});
    ASSERT_EQ(e.s.projects.size(), 2u);
    EXPECT_NE(activeProjectId(e.s), first);
    EXPECT_EQ(projectIdAt(e.s, 0), first);
    EXPECT_TRUE(projectIdAt(e.s, 9).isEmpty());
}

TEST(RecentProjects, AddCapsAtThirtyAndMovesRepeatsToTheFront)
{
    QTemporaryDir dir;
    KeyValueStore kv(dir.filePath(QStringLiteral("settings.sqlite")));
    EXPECT_TRUE(getRecent(kv).empty());
    // With 35 additions, newest first and capped at 30, id0 through id4 drop off.
    for (int i = 0; i < 35; ++i)
        addRecent(kv, QStringLiteral("P%1").arg(i), 10, 20, QString(), QStringLiteral("id%1").arg(i), 1000 + i);
    std::vector<RecentProject> list = getRecent(kv);
    ASSERT_EQ(list.size(), 30u);
    EXPECT_EQ(list.front().id, QStringLiteral("id34"));
    EXPECT_EQ(list.back().id, QStringLiteral("id5")); // the oldest fell off

    // Re-adding an existing id replaces its fields and moves it to the front; since nothing new is
    // added, no entry drops.
    addRecent(kv, QStringLiteral("Again"), 1, 2, QStringLiteral("data:x"), QStringLiteral("id20"), 5000);
    list = getRecent(kv);
    ASSERT_EQ(list.size(), 30u);
    EXPECT_EQ(list.front(), (RecentProject{QStringLiteral("id20"), QStringLiteral("Again"), 1, 2,
                                           QStringLiteral("data:x"), 5000}));
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const RecentProject& p) { return p.id == "id20"; }), 1);

    // Corrupt stored text reads as an empty list.
    kv.set(QLatin1String(kRecentProjectsKey), QStringLiteral("{not json"));
    EXPECT_TRUE(getRecent(kv).empty());
}

TEST(RecentProjects, CardActionsKeepStoredRecordsInStep)
{
    QTemporaryDir dir;
    KeyValueStore kv(dir.filePath(QStringLiteral("settings.sqlite")));
    const QString db = dir.filePath(QStringLiteral("vellumine_projects.sqlite"));
    // Each addition goes to the front, leaving [A, B]; only "a" gets a stored record.
    addRecent(kv, QStringLiteral("B"), 1, 1, {}, QStringLiteral("b"));
    addRecent(kv, QStringLiteral("A"), 1, 1, {}, QStringLiteral("a"));
    ASSERT_TRUE(saveProjectData(QStringLiteral("a"), "record-a", {}, {}, 0, db));

    EXPECT_TRUE(renameRecent(kv, 1, QStringLiteral("  Bee ")));
    EXPECT_FALSE(renameRecent(kv, 1, QStringLiteral(" ")));
    EXPECT_EQ(getRecent(kv)[1].name, QStringLiteral("Bee"));

    // Duplicating card 0 inserts the copy at index 1, named with " Copy" and given a new id, and
    // copies its stored record.
    const auto copy = duplicateRecent(kv, 0, db);
    ASSERT_TRUE(copy.has_value());
    std::vector<RecentProject> list = getRecent(kv);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].name, QStringLiteral("A Copy"));
    EXPECT_NE(list[1].id, QStringLiteral("a"));
    // Deleting card 0 removes both the card and its stored record, while the copy keeps its own.
    EXPECT_TRUE(deleteRecent(kv, 0, db));
    EXPECT_FALSE(loadProjectData(QStringLiteral("a"), db).has_value());
    EXPECT_EQ(loadProjectData(copy->id, db), QByteArray("record-a"));
    EXPECT_EQ(getRecent(kv).front().id, copy->id);
    EXPECT_FALSE(deleteRecent(kv, 7, db));
}

TEST(RecentProjects, AgeText)
{
    // Now is set to 100 days in milliseconds, so every subtraction below stays positive.
    const qint64 now = 100LL * 24 * 3600 * 1000;
    const qint64 minute = 60000;
    // Under a minute reads "just now". Minutes run to 59, then hours, then days up to 29. At 30
    // days the text no longer ends in "ago", and a time in the future also reads "just now".
    EXPECT_EQ(recentAgeText(now - 59000, now), QStringLiteral("just now"));
    EXPECT_EQ(recentAgeText(now - 59 * minute - 59000, now), QStringLiteral("59m ago"));
    EXPECT_EQ(recentAgeText(now - 60 * minute, now), QStringLiteral("1h ago"));
    EXPECT_EQ(recentAgeText(now - 24 * 60 * minute, now), QStringLiteral("1d ago"));
    EXPECT_EQ(recentAgeText(now - 29 * 24 * 60 * minute, now), QStringLiteral("29d ago"));
    EXPECT_FALSE(recentAgeText(now - 30 * 24 * 60 * minute, now).endsWith(QStringLiteral("ago")));
    EXPECT_EQ(recentAgeText(now + 5000, now), QStringLiteral("just now")); // clock moved back
}

TEST(AutoSave, QuickStepsLeadToOneSaveOfTheWholeDocument)
{
    QTemporaryDir dir;
    KeyValueStore kv(dir.filePath(QStringLiteral("settings.sqlite")));
    const QString db = dir.filePath(QStringLiteral("vellumine_projects.sqlite"));
    Editor e;
    // With steps about 5 ms apart and the last argument at 150, the test expects the ten steps to
    // collapse into one save.
    AutoSaver saver(e.s, &kv, db, 150);
    StepForwarder forward;
    forward.saver = &saver;
    // The listener is attached before the steps, so every pushHistory reaches the saver.
    e.s.listener = &forward;

    for (int i = 0; i < 10; ++i) {
        e.s.layers[0].canvas.setPixel(i, 0, 0xff000000u);
        pushHistory(e.s, QStringLiteral("Brush"));
        pumpFor(5);
    }
    // Right after the steps a save is pending but none has been written.
    EXPECT_TRUE(saver.isScheduled());
    pumpFor(400);
    // Waits for a save already in progress to finish before the count is read.
    saver.waitForIdle();
    EXPECT_EQ(saver.savesWritten(), 1);

    const std::vector<RecentProject> recent = getRecent(kv);
    ASSERT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent[0].id, activeProjectId(e.s));
    EXPECT_EQ(recent[0].name, QStringLiteral("Untitled"));
    EXPECT_EQ(recent[0].width, 1200);
    EXPECT_TRUE(recent[0].thumb.startsWith(QStringLiteral("data:image/jpeg;base64,")));
    // The thumbnail is a data URL; the base64 part after the comma decodes to a 240×160 image.
    const QImage thumb = QImage::fromData(QByteArray::fromBase64(recent[0].thumb.section(u',', 1).toLatin1()));
    EXPECT_EQ(thumb.size(), QSize(240, 160));

    const auto record = loadProjectData(recent[0].id, db);
    ASSERT_TRUE(record.has_value());
    // The stored record must parse and match the live first layer pixel for pixel.
    ProjectParseResult parsed = parseProjectRecord(*record);
    ASSERT_TRUE(parsed.document);
    EXPECT_EQ(vltest::maxDiff(parsed.document->layers[0].canvas, e.s.layers[0].canvas), 0);
    // The forwarder is destroyed before the saver and the editor, so the listener is cleared
    // first.
    e.s.listener = nullptr;
}

TEST(AutoSave, UndoIsSavedLikeAStep)
{
    // A kill after an undo reopens the undone state: the undo schedules a
    // save of its own.
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("vellumine_projects.sqlite"));
    Editor e;
    // With no key-value store, saves are still written to the database.
    AutoSaver saver(e.s, nullptr, db, 100);
    StepForwarder forward;
    forward.saver = &saver;
    e.s.listener = &forward;

    e.s.layers[0].canvas.setPixel(4, 4, 0xffff0000u);
    pushHistory(e.s, QStringLiteral("Brush"));
    pumpFor(250);
    saver.waitForIdle();
    ASSERT_EQ(saver.savesWritten(), 1);

    // The undo reaches the saver through historyRestored.
    undo(e.s);
    EXPECT_TRUE(saver.isScheduled());
    pumpFor(250);
    saver.waitForIdle();
    EXPECT_EQ(saver.savesWritten(), 2);
    const auto record = loadProjectData(activeProjectId(e.s), db);
    ASSERT_TRUE(record.has_value());
    ProjectParseResult parsed = parseProjectRecord(*record);
    ASSERT_TRUE(parsed.document);
    EXPECT_EQ(parsed.document->layers[0].canvas.pixel(4, 4), 0xffffffffu); // the white background again
    e.s.listener = nullptr;
}

TEST(AutoSave, TwoTabsKeepTwoRecentProjects)
{
    QTemporaryDir dir;
    KeyValueStore kv(dir.filePath(QStringLiteral("settings.sqlite")));
    const QString db = dir.filePath(QStringLiteral("vellumine_projects.sqlite"));
    Editor e;
    // The last argument is 10000, so the test expects only the explicit saveNow calls to write.
    AutoSaver saver(e.s, &kv, db, 10000);
    // Adds a 300×200 document as tab 1, which becomes active.
    createNewDoc(e.s, NewDocumentFields{QStringLiteral("300"), QStringLiteral("200")});
    saver.saveNow();
    const QString small = activeProjectId(e.s);
    switchTab(e.s, 0);
    saver.saveNow();
    switchTab(e.s, 1);
    saver.saveNow();
    saver.waitForIdle();

    const std::vector<RecentProject> recent = getRecent(kv);
    ASSERT_EQ(recent.size(), 2u);
    // The card saved most recently comes first.
    EXPECT_EQ(recent[0].id, small);
    EXPECT_EQ(recent[0].name, QStringLiteral("Untitled 2"));
    EXPECT_EQ(recent[0].width, 300);
    EXPECT_EQ(recent[1].width, 1200);
    for (const RecentProject& p : recent) {
        const auto record = loadProjectData(p.id, db);
        ASSERT_TRUE(record.has_value());
        ProjectParseResult parsed = parseProjectRecord(*record);
        ASSERT_TRUE(parsed.document);
        EXPECT_EQ(parsed.document->docW, p.width);
    }
    // The second save of the small document re-encoded nothing.
    EXPECT_EQ(saver.cache().encodeCount(), 2);
}

TEST(RecentProjects, WelcomeScreenCreatesAndReopensProjects)
{
    QTemporaryDir dir;
    KeyValueStore kv(dir.filePath(QStringLiteral("settings.sqlite")));
    const QString db = dir.filePath(QStringLiteral("vellumine_projects.sqlite"));
    EditorState s;
    vltest::FakePlatform platform;
    s.platform = &platform;

    // A size beyond the limits is refused with its reason.
    EXPECT_FALSE(createProject(s, &kv, 640, kMaxDocSide + 1, QStringLiteral("Poster")));
    EXPECT_EQ(s.screen, Screen::Welcome);
    EXPECT_TRUE(getRecent(kv).empty());
    ASSERT_EQ(platform.toasts.size(), 1);
    EXPECT_TRUE(platform.toasts[0].startsWith(QStringLiteral("Image too large")));

    // A height of 9999 is accepted, so the limit is at least 9999.
    EXPECT_TRUE(createProject(s, &kv, 640, 9999, QStringLiteral("Poster")));
    EXPECT_EQ(s.screen, Screen::Editor);
    EXPECT_EQ(s.docH, 9999);
    ASSERT_EQ(s.projects.size(), 1u);
    EXPECT_EQ(s.projects[0].name, QStringLiteral("Poster"));
    EXPECT_EQ(s.history.back().label, QStringLiteral("New Document"));
    ASSERT_EQ(getRecent(kv).size(), 1u);
    const QString posterId = activeProjectId(s);
    EXPECT_EQ(getRecent(kv)[0].id, posterId);

    // Paint, auto-save, duplicate the card, delete the original.
    s.layers[0].canvas.setPixel(3, 4, 0xff0000ffu);
    {
        // The saver is scoped so it is gone before the cards are changed below.
        AutoSaver saver(s, &kv, db, 10000);
        saver.saveNow();
        saver.waitForIdle();
    }
    // The copy is inserted at index 1, so deleting card 0 leaves the copy at the front.
    const auto copy = duplicateRecent(kv, 0, db);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(deleteRecent(kv, 0, db));

    // A fresh editor opens the copy with the painted pixel.
    EditorState t;
    t.platform = &platform;
    // A fresh editor opens card 0, which is now the copy.
    ASSERT_TRUE(openRecentProject(t, kv, 0, db));
    EXPECT_EQ(t.docW, 640);
    EXPECT_EQ(vltest::pixel(t.layers[0].canvas, 3, 4), (vltest::Rgba{0, 0, 255, 255}));
    EXPECT_EQ(t.history.back().label, QStringLiteral("Restore Project"));
    EXPECT_EQ(t.projects[0].name, QStringLiteral("Poster Copy"));
    EXPECT_EQ(activeProjectId(t), copy->id);

    // An element without a stored record opens blank at its size.
    addRecent(kv, QStringLiteral("Lost"), 50, 40, {}, QStringLiteral("proj_lost"));
    ASSERT_TRUE(openRecentProject(t, kv, 0, db));
    EXPECT_EQ(t.docW, 50);
    EXPECT_EQ(t.docH, 40);
    EXPECT_EQ(t.projects[0].name, QStringLiteral("Lost"));
    EXPECT_EQ(activeProjectId(t), QStringLiteral("proj_lost"));
    // An index outside the list opens nothing and returns false.
    EXPECT_FALSE(openRecentProject(t, kv, 9, db));
}
