// The command palette's headless side: its entries built from the menus,
// the ranking of labels against a typed query, the empty-query list and the
// recent list kept in the settings store.
#pragma once

#include "editor/core/command_registry.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vl {

class KeyValueStore;

struct PaletteEntry {
    QString label;
    QString shortcut;
    QString category;
    QString icon;
    QString commandId;
    CommandArgs args;
};

// The palette's entries in order: every available menu-bar item (its menu's
// title and icon), then `tools` (built by the shell from its visible tool
// buttons), then the extras whose command is registered. An entry whose
// label and shortcut equal an earlier one's is dropped.
std::vector<PaletteEntry> paletteEntries(const CommandRegistry& registry, const std::vector<PaletteEntry>& tools);

// "Tool: Brush" from a button title "Brush (B)", with "B" as its shortcut.
PaletteEntry toolEntry(const QString& toolId, const QString& buttonTitle);

struct PaletteMatch {
    double score = 0;
    std::vector<int> positions; // matched characters of the label
};

// How `label` matches `query` (already trimmed, not empty), case-insensitive:
// 3 when it starts with the query, 2 when it contains it elsewhere, else the
// in-order (greedy, first occurrence) matched count / (label length + 10);
// nothing when the query's characters do not all appear in order.
std::optional<PaletteMatch> scoreLabel(const QString& label, const QString& query);

struct PaletteRow {
    int entry = -1;               // index into the entries
    std::vector<int> highlight;   // matched characters of its label
};

struct PaletteList {
    std::vector<PaletteRow> rows;
    int recentCount = 0; // the first rows are the "Recent" group
};

inline constexpr int kPaletteMaxResults = 20;
inline constexpr int kPaletteEmptyRows = 16;
inline constexpr int kPaletteRecentSize = 5;

// The list for `query`: matches best first (stable among equals), at most 20;
// for an empty (or blank) query the recent labels that still name an entry,
// then the other entries, 16 rows in all.
PaletteList paletteList(const std::vector<PaletteEntry>& entries, const QString& query, const QStringList& recent);

// The stored recent list: a JSON array of labels. Missing or unreadable text
// reads as empty.
QStringList parseRecent(const QString& json);
// `label` first, an older copy removed, at most five kept.
QStringList pushRecent(QStringList recent, const QString& label);

// The recent list under "vl_cmd_recent" (empty without a store); storing
// ignores failures.
QStringList loadRecent(const KeyValueStore* store);
void storeRecent(KeyValueStore* store, const QStringList& recent);

} // namespace vl
