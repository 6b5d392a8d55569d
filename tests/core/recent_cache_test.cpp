// RecentCache keeps the most recently used values within its entry count
// and cost budget.
#include "editor/core/recent_cache.h"

#include <gtest/gtest.h>

using namespace vl;

TEST(RecentCache, EvictsTheLeastRecentlyUsedByCountAndCost)
{
    RecentCache<int> cache(3, 10);
    cache.insert("a", 1, 2);
    cache.insert("b", 2, 2);
    cache.insert("c", 3, 2);
    EXPECT_EQ(cache.find("a"), 1); // now the most recent
    cache.insert("d", 4, 2);       // four entries: "b" goes
    EXPECT_FALSE(cache.find("b"));
    cache.insert("e", 5, 7);       // cost 2 + 2 + 2 + 7 > 10: "c" then "a" go
    EXPECT_FALSE(cache.find("c"));
    EXPECT_FALSE(cache.find("a"));
    EXPECT_EQ(cache.find("d"), 4);
    EXPECT_EQ(cache.find("e"), 5);
    cache.insert("e", 6, 1); // already kept: unchanged
    EXPECT_EQ(cache.find("e"), 5);
    cache.insert("huge", 7, 11); // over the whole budget: not kept
    EXPECT_FALSE(cache.find("huge"));
    int made = 0;
    const auto make = [&] { return ++made; };
    const auto cost = [](int) { return qsizetype(1); };
    EXPECT_EQ(cache.get("f", make, cost), 1);
    EXPECT_EQ(cache.get("f", make, cost), 1);
    EXPECT_EQ(made, 1);
}
