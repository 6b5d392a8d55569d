// The recent-projects list; see recent_projects.h.
#include "editor/core/recent_projects.h"

#include "editor/core/compositor.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/kv_store.h"
#include "editor/core/project_db.h"
#include "editor/core/project_tabs.h"
#include "editor/io/project_file.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace vl {

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A missing, non-numeric, NaN or infinite value reads as 0; the rest is clamped to 0..1e6 then
// truncated: -5 gives 0, 1234.7 gives 1234, 2.5e6 gives 1000000.
int readSide(const QJsonValue& v)
{
    const double d = v.toDouble(0);
    return std::isfinite(d) ? int(std::clamp(d, 0.0, 1e6)) : 0;
}

} // namespace

std::vector<RecentProject> parseRecentList(const QString& json)
{
    std::vector<RecentProject> list;
    // Text that is not JSON, or JSON that is not an array, gives an empty array; elements that are
    // not objects read as empty objects and fall to the id check.
    const QJsonArray array = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue& v : array) {
        const QJsonObject o = v.toObject();
        RecentProject p;
        p.id = o.value(QLatin1String("id")).toString();
        if (p.id.isEmpty())
            continue;
        p.name = o.value(QLatin1String("name")).toString();
        p.width = readSide(o.value(QLatin1String("width")));
        p.height = readSide(o.value(QLatin1String("height")));
        p.thumb = o.value(QLatin1String("thumb")).toString();
        const double date = o.value(QLatin1String("date")).toDouble(0);
        // Negative dates become 0 and larger ones are capped at 1e15, below 2^53, so whole
        // milliseconds survive the round trip through a JSON double exactly.
        p.date = std::isfinite(date) ? qint64(std::clamp(date, 0.0, 1e15)) : 0;
        list.push_back(std::move(p));
    }
    return list;
}

QString serializeRecentList(const std::vector<RecentProject>& list)
{
    QJsonArray array;
    // Only the first kMaxRecentProjects elements are written, so with 31 the 31st is dropped.
    for (size_t i = 0; i < list.size() && i < size_t(kMaxRecentProjects); ++i) {
        const RecentProject& p = list[i];
        QJsonObject o;
        o.insert(QLatin1String("id"), p.id);
        o.insert(QLatin1String("name"), p.name);
        o.insert(QLatin1String("width"), p.width);
        o.insert(QLatin1String("height"), p.height);
        o.insert(QLatin1String("thumb"), p.thumb);
        o.insert(QLatin1String("date"), double(p.date));
        array.append(o);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::vector<RecentProject> getRecent(const KeyValueStore& store)
{
    const std::optional<QString> value = store.get(QLatin1String(kRecentProjectsKey));
    return value ? parseRecentList(*value) : std::vector<RecentProject>();
}

bool saveRecent(KeyValueStore& store, const std::vector<RecentProject>& list)
{
    return store.set(QLatin1String(kRecentProjectsKey), serializeRecentList(list));
}

void addRecent(KeyValueStore& store, const QString& name, int width, int height, const QString& thumb,
               const QString& id, qint64 now)
{
    std::vector<RecentProject> list = getRecent(store);
    // Removing the same id first keeps one element per project, and the front insert makes it
    // first; past 30 elements, saving drops the last one.
    std::erase_if(list, [&](const RecentProject& p) { return p.id == id; });
    list.insert(list.begin(), RecentProject{id, name, width, height, thumb, now ? now : nowMs()});
    saveRecent(store, list);
}

bool renameRecent(KeyValueStore& store, int index, const QString& name)
{
    std::vector<RecentProject> list = getRecent(store);
    const QString trimmed = name.trimmed();
    // The list is read fresh from the store, so the index is checked against what is stored at
    // this moment.
    if (index < 0 || index >= int(list.size()) || trimmed.isEmpty())
        return false;
    list[size_t(index)].name = trimmed;
    return saveRecent(store, list);
}

std::optional<RecentProject> duplicateRecent(KeyValueStore& store, int index, const QString& dbPath)
{
    std::vector<RecentProject> list = getRecent(store);
    if (index < 0 || index >= int(list.size()))
        return std::nullopt;
    RecentProject copy = list[size_t(index)];
    const QString from = copy.id;
    // The copy needs its own id so it gets its own stored record; duplicateProjectData copies from
    // the original id to the new one, and the copy goes in at index + 1, right after the original.
    copy.id = newProjectId();
    copy.name += QStringLiteral(" Copy");
    copy.date = nowMs();
    duplicateProjectData(from, copy.id, dbPath);
    list.insert(list.begin() + index + 1, copy);
    saveRecent(store, list);
    return copy;
}

bool deleteRecent(KeyValueStore& store, int index, const QString& dbPath)
{
    std::vector<RecentProject> list = getRecent(store);
    if (index < 0 || index >= int(list.size()))
        return false;
    // The stored record is deleted by the element's id before the element leaves the list; true is
    // returned whenever the index was valid.
    deleteProjectData(list[size_t(index)].id, dbPath);
    list.erase(list.begin() + index);
    saveRecent(store, list);
    return true;
}

namespace {

void nameActiveTab(EditorState& state, const QString& name)
{
    if (state.activeTabIdx >= 0 && state.activeTabIdx < int(state.projects.size())) {
        state.projects[size_t(state.activeTabIdx)].name = name;
        state.notify().tabsChanged();
    }
}

// A blank document with a white Background in the active tab, under `id`.
void blankDocument(EditorState& state, int width, int height, const QString& name, const QString& id)
{
    state.notify().leavingDocument();
    // Sides are clamped, so 0 x 20000 becomes 1 x 16384; createProject has already refused such
    // sizes, but openRecentProject passes stored sizes that readSide allows up to 1e6.
    state.docW = std::clamp(width, kMinDocSide, kMaxDocSide);
    state.docH = std::clamp(height, kMinDocSide, kMaxDocSide);
    state.layers.clear();
    state.layers.push_back(whiteBackground(state.docW, state.docH));
    state.activeLayerIdx = 0;
    state.selectedLayerIdxs = {0};
    state.editingMask = false;
    state.history.clear();
    state.historyIdx = -1;
    launchEditor(state);
    // setActiveProjectId acts only on an active index inside the tab list, so the id is set after
    // launchEditor has run.
    setActiveProjectId(state, id);
    updateCanvasSize(state);
    state.notify().layersChanged();
    composite(state);
    pushHistory(state, QStringLiteral("New Document"));
    state.notify().fitRequested();
    nameActiveTab(state, name);
}

} // namespace

bool createProject(EditorState& state, KeyValueStore* recent, int width, int height, const QString& name)
{
    // Checked before anything changes, so a refused size leaves the open document and the recent
    // list as they were.
    if (!documentSizeAllowed(width, height)) {
        state.toast(documentSizeRefusal(width, height));
        return false;
    }
    const QString id = newProjectId();
    blankDocument(state, width, height, name, id);
    if (recent)
        addRecent(*recent, name, state.docW, state.docH, QString(), id);
    return true;
}

bool openRecentProject(EditorState& state, KeyValueStore& recent, int index, const QString& dbPath)
{
    // The list is held by value so element stays valid here, and the completion lambda copies
    // element rather than referring to it.
    const std::vector<RecentProject> list = getRecent(recent);
    if (index < 0 || index >= int(list.size()))
        return false;
    const RecentProject& element = list[size_t(index)];
    state.notify().leavingDocument();
    // A large project is read and decoded off the interface thread.
    const qint64 bytes = state.backgroundRunner ? storedProjectBytes(element.id, dbPath) : 0;
    return loadAndParseProject(
        state, bytes, element.name, [id = element.id, dbPath] { return loadProjectData(id, dbPath); },
        [element](EditorState& s, std::optional<ProjectParseResult> parsed) {
            if (!parsed) {
                // No stored record: a blank document of the element's size, under the element's id
                // and name.
                blankDocument(s, element.width, element.height, element.name, element.id);
                return true;
            }
            // A record that parses but fails to open returns false before the tab is renamed.
            if (!openParsedProject(s, std::move(*parsed), QStringLiteral("Restore Project"), QString(), element.id))
                return false;
            nameActiveTab(s, element.name);
            return true;
        });
}

QString recentAgeText(qint64 date, qint64 now)
{
    // Future dates count as 0 minutes. 5,400,000 ms apart is 90 minutes, giving "1h ago"; from
    // 43,200 minutes (30 days) on, the locale's short date is shown.
    const qint64 minutes = std::max<qint64>(0, now - date) / 60000;
    if (minutes < 1)
        return QStringLiteral("just now");
    if (minutes < 60)
        return QStringLiteral("%1m ago").arg(minutes);
    if (minutes < 24 * 60)
        return QStringLiteral("%1h ago").arg(minutes / 60);
    if (minutes < 30 * 24 * 60)
        return QStringLiteral("%1d ago").arg(minutes / (24 * 60));
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(date).date(), QLocale::ShortFormat);
}

} // namespace vl
