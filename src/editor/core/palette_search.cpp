// The command palette's entries, ranking and recent list; see palette_search.h.
#include "editor/core/palette_search.h"

#include "editor/core/kv_store.h"
#include "editor/core/menu_layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

namespace vl {

namespace {

// The settings key under which loadRecent reads and storeRecent writes the recent list.
const QString kRecentKey = QStringLiteral("vl_cmd_recent");

// A palette-only entry. Label and icon are read as UTF-8 and the other fields as Latin-1. It is
// added only when its command is registered with a run function.
struct Extra {
    const char* label;
    const char* shortcut;
    const char* category;
    const char* icon;
    const char* command;
};

// Quick ways to frequent commands, beside their menu items.
constexpr Extra kExtras[] = {
    {"Auto Enhance", "", "Quick", "✨", "autoEnhance"},
    {"Toggle Rulers", "", "View", "📏", "toggleRulers"},
    {"Toggle Grid", "", "View", "🔲", "toggleGrid"},
    {"Zoom to Fit", "Ctrl+0", "View", "🔍", "zoomFit"},
    {"Zoom 100%", "Ctrl+1", "View", "🔍", "zoom100"},
    {"Swap Colors", "X", "Edit", "🔄", "swapColors"},
    {"FX — Presets & Effects", "", "Filter", "✦", "_openFxSheet"},
    {"Back to Home", "", "File", "🏠", "backToLanding"},
};

} // namespace

PaletteEntry toolEntry(const QString& toolId, const QString& buttonTitle)
{
    // Matches a trailing parenthesised hint without nested brackets, with the whitespace around
    // it. For "Brush (B)" it captures "B", and cutting at the match start leaves "Brush". A title
    // with no hint keeps an empty shortcut.
    static const QRegularExpression keyHint(QStringLiteral("\\s*\\(([^()]+)\\)\\s*$"));
    PaletteEntry e;
    QString title = buttonTitle.trimmed();
    const QRegularExpressionMatch m = keyHint.match(title);
    if (m.hasMatch()) {
        e.shortcut = m.captured(1);
        title = title.left(m.capturedStart());
    }
    e.label = QStringLiteral("Tool: ") + title;
    e.category = QStringLiteral("Tools");
    e.icon = QStringLiteral("🔧");
    e.commandId = QStringLiteral("setTool");
    e.args[QStringLiteral("tool")] = toolId;
    return e;
}

std::vector<PaletteEntry> paletteEntries(const CommandRegistry& registry, const std::vector<PaletteEntry>& tools)
{
    // Menu items go in first, so when a tool or extra has the same label and shortcut as a menu
    // item, the dedupe below drops the later one.
    std::vector<PaletteEntry> all;
    for (const MenuDef& menu : menuBarLayout())
        for (const MenuItem& item : availableItems(menu, registry))
            all.push_back({item.label, item.shortcut, menu.title, menu.icon, item.commandId, item.args});
    all.insert(all.end(), tools.begin(), tools.end());
    for (const Extra& x : kExtras)
        if (const Command* c = registry.find(QString::fromLatin1(x.command)); c && c->run)
            all.push_back({QString::fromUtf8(x.label), QString::fromLatin1(x.shortcut), QString::fromLatin1(x.category),
                           QString::fromUtf8(x.icon), c->id, {}});
    std::vector<PaletteEntry> out;
    for (PaletteEntry& e : all) {
        // This is a linear scan per entry, and the first entry with a given label and shortcut
        // wins. Entries with equal labels but different shortcuts are both kept.
        const bool seen = std::any_of(out.begin(), out.end(), [&](const PaletteEntry& o) {
            return o.label == e.label && o.shortcut == e.shortcut;
        });
        if (!seen)
            out.push_back(std::move(e));
    }
    return out;
}

std::optional<PaletteMatch> scoreLabel(const QString& label, const QString& query)
{
    const QString l = label.toLower();
    const QString q = query.toLower();
    // An empty query matches nothing. paletteList only passes trimmed, non-empty queries.
    if (q.isEmpty())
        return std::nullopt;
    PaletteMatch m;
    if (const qsizetype at = l.indexOf(q); at >= 0) {
        // A contiguous match scores 3 at the start and 2 elsewhere, highlighting the first
        // occurrence. For example, "zoom" in "Zoom to Fit" gives score 3 and positions 0 to 3.
        m.score = at == 0 ? 3 : 2;
        for (qsizetype i = 0; i < q.size(); ++i)
            m.positions.push_back(int(at + i));
        return m;
    }
    // Otherwise each query character is taken at its first occurrence after the previous match,
    // greedily, with no backtracking.
    qsizetype from = 0;
    for (const QChar ch : q) {
        const qsizetype at = l.indexOf(ch, from);
        if (at < 0)
            return std::nullopt;
        m.positions.push_back(int(at));
        from = at + 1;
    }
    // The score is the count over length plus ten, which stays below 1 and so under any substring
    // score. For "ztf" against "Zoom to Fit", the positions are 0, 5 and 8, and the score is 3/21,
    // about 0.14.
    m.score = double(m.positions.size()) / double(label.size() + 10);
    return m;
}

PaletteList paletteList(const std::vector<PaletteEntry>& entries, const QString& query, const QStringList& recent)
{
    PaletteList list;
    // Trimming here makes a query of spaces take the empty-query path.
    const QString q = query.trimmed();
    if (q.isEmpty()) {
        // used stops one entry from filling two rows when a recent label repeats. A recent label
        // takes the first unused entry with that label.
        std::vector<bool> used(entries.size(), false);
        for (const QString& label : recent) {
            for (size_t i = 0; i < entries.size(); ++i)
                if (!used[i] && entries[i].label == label) {
                    used[i] = true;
                    list.rows.push_back({int(i), {}});
                    break;
                }
        }
        list.recentCount = int(list.rows.size());
        // Filling stops at 16 rows. Entries whose label appears in recent are skipped even if no
        // recent row took them.
        for (size_t i = 0; i < entries.size() && int(list.rows.size()) < kPaletteEmptyRows; ++i)
            if (!used[i] && !recent.contains(entries[i].label))
                list.rows.push_back({int(i), {}});
        // This matters only when a caller passes more than 16 recent labels that match entries.
        if (int(list.rows.size()) > kPaletteEmptyRows)
            list.rows.resize(kPaletteEmptyRows);
        list.recentCount = std::min(list.recentCount, int(list.rows.size()));
        return list;
    }
    std::vector<std::pair<double, PaletteRow>> scored;
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::optional<PaletteMatch> m = scoreLabel(entries[i].label, q))
            scored.push_back({m->score, {int(i), std::move(m->positions)}});
    // The sort is descending by score. Stable sorting keeps entry order among equal scores, so
    // menu order breaks ties.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < scored.size() && int(i) < kPaletteMaxResults; ++i)
        list.rows.push_back(std::move(scored[i].second));
    return list;
}

QStringList parseRecent(const QString& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    QStringList out;
    if (!doc.isArray())
        return out;
    // Non-string values are skipped and do not count towards the five. Later strings are ignored
    // once five are read.
    for (const QJsonValue& v : doc.array())
        if (v.isString() && int(out.size()) < kPaletteRecentSize)
            out << v.toString();
    return out;
}

QStringList pushRecent(QStringList recent, const QString& label)
{
    // Removing and then prepending moves an existing label to the front. For example,
    // ["A","B","C"] with "B" becomes ["B","A","C"].
    recent.removeAll(label);
    recent.prepend(label);
    while (recent.size() > kPaletteRecentSize)
        recent.removeLast();
    return recent;
}

QStringList loadRecent(const KeyValueStore* store)
{
    if (!store)
        return {};
    // A missing key reads as an empty string, which does not parse as an array, so the list is
    // empty.
    return parseRecent(store->get(kRecentKey).value_or(QString()));
}

void storeRecent(KeyValueStore* store, const QStringList& recent)
{
    if (!store)
        return;
    // The list is written as a compact JSON array, the form parseRecent reads back.
    store->set(kRecentKey, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(recent)).toJson(QJsonDocument::Compact)));
}

} // namespace vl
