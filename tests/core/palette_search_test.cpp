// The command palette's ranking, entry list and recent list.
#include "editor/core/palette_search.h"

#include <gtest/gtest.h>

namespace {

using vl::PaletteEntry;

// Builds entries whose only content is the label and a fifth field set to "noop"; every other
// field stays default-constructed, so ranking can depend on nothing but the label.
std::vector<PaletteEntry> entries(const QStringList& labels)
{
    std::vector<PaletteEntry> out;
    for (const QString& l : labels)
        out.push_back({l, {}, {}, {}, QStringLiteral("noop"), {}});
    return out;
}

// Runs the real list builder and maps each row back to its label through the row's entry index, so
// tests compare order as plain strings; recent defaults to none.
QStringList ranked(const std::vector<PaletteEntry>& list, const QString& query, const QStringList& recent = {})
{
    QStringList out;
    for (const vl::PaletteRow& r : vl::paletteList(list, query, recent).rows)
        out << list[size_t(r.entry)].label;
    return out;
}

TEST(PaletteSearch, ScoresByStartContainsAndInOrderMatch)
{
    struct Case {
        const char* label;
        const char* query;
        double score; // < 0: no match
        std::vector<int> positions;
    };
    // Reading the table: a query at the label's start scores 3 and one found inside it scores 2,
    // ignoring case. In-order matches score below 1. "gb" pairs G at 0 with B at 9 for 2/24, and
    // "gsb" adds s at 3 for 3/24. "bg" fails because no g follows the b.
    const Case cases[] = {
        {"Blur Brush", "blur", 3, {0, 1, 2, 3}},
        {"Gaussian Blur…", "BLUR", 2, {9, 10, 11, 12}},
        {"Gaussian Blur…", "gb", 2.0 / 24, {0, 9}},
        {"Gaussian Blur…", "gsb", 3.0 / 24, {0, 3, 9}},
        {"Gaussian Blur…", "bg", -1, {}},
        {"Zoom In", "zoom in", 3, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        // Tags every failure in the loop with its label and query.
        SCOPED_TRACE(std::string(c.label) + " / " + c.query);
        const auto m = vl::scoreLabel(QString::fromUtf8(c.label), QString::fromUtf8(c.query));
        // A negative score in the table means no match is expected, and the case ends there.
        if (c.score < 0) {
            EXPECT_FALSE(m.has_value());
            continue;
        }
        // ASSERT stops this case before m is dereferenced on the lines below.
        ASSERT_TRUE(m.has_value());
        // The floating-point check tolerates rounding in fractional scores such as 2/24.
        EXPECT_DOUBLE_EQ(m->score, c.score);
        EXPECT_EQ(m->positions, c.positions);
    }
}

TEST(PaletteSearch, ListsRankTrimAndFillTheEmptyQuery)
{
    const auto list = entries({"Motion Blur…", "Gaussian Blur…", "Grayscale", "Blur Brush", "Sharpen…"});
    // Starts-with above contains; equals keep their order; non-matches go.
    EXPECT_EQ(ranked(list, QStringLiteral("  blur ")), (QStringList{"Blur Brush", "Motion Blur…", "Gaussian Blur…"}));
    // In-order matches rank by length: the shorter label wins.
    EXPECT_EQ(ranked(list, QStringLiteral("gb")), (QStringList{"Gaussian Blur…"}));
    // Both labels match g…l in order; Grayscale has 9 characters against 14, so it ranks first.
    EXPECT_EQ(ranked(list, QStringLiteral("gl")), (QStringList{"Grayscale", "Gaussian Blur…"}));

    std::vector<PaletteEntry> many;
    // All 30 labels contain "item", so the row count can only equal the cap if the list is
    // trimmed.
    for (int i = 0; i < 30; ++i)
        many.push_back({QStringLiteral("Item %1").arg(i), {}, {}, {}, QStringLiteral("noop"), {}});
    EXPECT_EQ(vl::paletteList(many, QStringLiteral("item"), {}).rows.size(), size_t(vl::kPaletteMaxResults));
    // Empty query: recent labels that still exist first, 16 rows in all.
    const vl::PaletteList empty = vl::paletteList(many, {}, {"Item 7", "Gone", "Item 2"});
    ASSERT_EQ(empty.rows.size(), size_t(vl::kPaletteEmptyRows));
    // "Gone" names no entry and is dropped, leaving two recent rows.
    EXPECT_EQ(empty.recentCount, 2);
    EXPECT_EQ(many[size_t(empty.rows[0].entry)].label, QStringLiteral("Item 7"));
    EXPECT_EQ(many[size_t(empty.rows[1].entry)].label, QStringLiteral("Item 2"));
    // After the recents, the rest fill in list order, skipping ones already shown: Item 0, Item 1,
    // then Item 3 because Item 2 is taken.
    EXPECT_EQ(many[size_t(empty.rows[2].entry)].label, QStringLiteral("Item 0"));
    EXPECT_EQ(many[size_t(empty.rows[4].entry)].label, QStringLiteral("Item 3"));
}

TEST(PaletteSearch, RecentListKeepsFiveLatestAndReadsBadTextAsEmpty)
{
    QStringList recent;
    // Each push puts the label at the front of a new list capped at five, so after six pushes A
    // has fallen off.
    for (const char* label : {"A", "B", "C", "D", "E", "F"})
        recent = vl::pushRecent(recent, QString::fromLatin1(label));
    EXPECT_EQ(recent, (QStringList{"F", "E", "D", "C", "B"}));
    // Pushing a label already present moves it to the front without duplicating it.
    recent = vl::pushRecent(recent, QStringLiteral("C"));
    EXPECT_EQ(recent, (QStringList{"C", "F", "E", "D", "B"}));

    struct Stored {
        const char* text;
        QStringList read;
    };
    const Stored stored[] = {
        {"[\"Zoom In\",\"New\"]", {"Zoom In", "New"}},
        {"", {}},
        {"not json", {}},
        {"{\"a\":1}", {}},
        {"[1, \"New\", null]", {"New"}},
    };
    // Only a JSON array is read, and only its string elements are kept; empty, malformed or
    // non-array text gives an empty list.
    for (const Stored& s : stored)
        EXPECT_EQ(vl::parseRecent(QString::fromLatin1(s.text)), s.read) << s.text;
}

TEST(PaletteSearch, EntriesComeFromAvailableItemsToolsAndExtrasWithoutDuplicates)
{
    vl::CommandRegistry registry;
    vl::registerCoreCommands(registry);
    // The tool's title "Brush (B)" is split into the "Tool: Brush" label and the shortcut in
    // parentheses.
    const PaletteEntry brush = vl::toolEntry(QStringLiteral("brush"), QStringLiteral("Brush (B)"));
    EXPECT_EQ(brush.label, QStringLiteral("Tool: Brush"));
    EXPECT_EQ(brush.shortcut, QStringLiteral("B"));
    EXPECT_EQ(brush.category, QStringLiteral("Tools"));
    const std::vector<PaletteEntry> all = vl::paletteEntries(registry, {brush});
    auto count = [&](const QString& label) {
        return std::count_if(all.begin(), all.end(), [&](const PaletteEntry& e) { return e.label == label; });
    };
    // The menu's "Toggle Rulers" and the extra of the same label and
    // shortcut are one entry; "Zoom to Fit" differs from "Fit to Screen".
    EXPECT_EQ(count(QStringLiteral("Toggle Rulers")), 1);
    EXPECT_EQ(count(QStringLiteral("Zoom to Fit")), 1);
    EXPECT_EQ(count(QStringLiteral("Swap Colors")), 1);
    EXPECT_EQ(count(QStringLiteral("Tool: Brush")), 1);
    // A registered extra shows once; unregistered commands bring nothing
    // (the FX sheet is the window's; Remove Background is not built).
    EXPECT_EQ(count(QStringLiteral("Auto Enhance")), 1);
    EXPECT_EQ(count(QStringLiteral("FX — Presets & Effects")), 0);
    EXPECT_EQ(count(QStringLiteral("✦ Remove Background…")), 0);
    // Entries are built from the registry at call time, so removing a command removes it from the
    // next list.
    registry.remove(QStringLiteral("autoEnhance"));
    {
        const std::vector<PaletteEntry> without = vl::paletteEntries(registry, {brush});
        EXPECT_TRUE(std::none_of(without.begin(), without.end(),
                                 [](const PaletteEntry& e) { return e.label == QStringLiteral("Auto Enhance"); }));
    }
    const auto zoomIn = std::find_if(all.begin(), all.end(), [](const PaletteEntry& e) { return e.label == "Zoom In"; });
    ASSERT_NE(zoomIn, all.end());
    EXPECT_EQ(zoomIn->category, QStringLiteral("View"));
    EXPECT_EQ(zoomIn->icon, QStringLiteral("👁"));
    EXPECT_EQ(zoomIn->shortcut, QStringLiteral("Ctrl++"));
}

} // namespace
