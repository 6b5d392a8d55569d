// The recent-projects list of the welcome screen, kept as JSON in the
// key-value store under "vl_recent_projects": most recent first, at most 30
// elements, one per project id; and the card actions on it (rename,
// duplicate, delete) with their stored records.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace vl {

class KeyValueStore;
struct EditorState;

inline constexpr int kMaxRecentProjects = 30;
inline constexpr char kRecentProjectsKey[] = "vl_recent_projects";

struct RecentProject {
    QString id;
    QString name;
    int width = 0;
    int height = 0;
    QString thumb; // JPEG data URL or ""
    qint64 date = 0; // milliseconds since 1970
    bool operator==(const RecentProject&) const = default;
};

// The list a stored value holds; unreadable text or elements without an id
// give what is readable (an empty list at worst).
std::vector<RecentProject> parseRecentList(const QString& json);
// JSON array of at most kMaxRecentProjects elements (the first ones).
QString serializeRecentList(const std::vector<RecentProject>& list);

// wsGetRecent / wsSaveRecent: empty when the store fails; a failing write is
// ignored (false).
std::vector<RecentProject> getRecent(const KeyValueStore& store);
bool saveRecent(KeyValueStore& store, const std::vector<RecentProject>& list);

// wsAddRecent: drops any element with the same id and puts the new one first,
// dated `now` (the current time when 0).
void addRecent(KeyValueStore& store, const QString& name, int width, int height, const QString& thumb,
               const QString& id, qint64 now = 0);

// Card menu actions on element `index`; false for an index outside the list.
// Rename takes a trimmed, non-empty name (the stored record is untouched).
bool renameRecent(KeyValueStore& store, int index, const QString& name);
// A copy under a new id named "<name> Copy", dated now, right after the
// original; the stored record, when there is one, is copied too. Returns the
// new element.
std::optional<RecentProject> duplicateRecent(KeyValueStore& store, int index, const QString& dbPath);
// Deletes the stored record and the element.
bool deleteRecent(KeyValueStore& store, int index, const QString& dbPath);

// wsCreateProject: a new project id; a width x height document with a white
// "Background" in the active tab (no snapshot of what was there; the first
// tab when there is none); history "New Document"; the tab takes `name`; the
// recent list gets the project. A size outside the document limits is
// refused with a toast and nothing changes (false).
bool createProject(EditorState& state, KeyValueStore* recent, int width, int height, const QString& name);

// wsOpenProject: opens element `index` from its stored record under its id
// (history "Restore Project"), or a blank document of its size when no
// record is stored; the active tab is named after the element. A stored
// record that does not load opens nothing. Returns whether it opened.
bool openRecentProject(EditorState& state, KeyValueStore& recent, int index, const QString& dbPath);

// The card's age: "just now" under a minute, "<m>m ago", "<h>h ago",
// "<d>d ago" under 30 days, else the date in the user's locale.
QString recentAgeText(qint64 date, qint64 now);

} // namespace vl
