/// @file
/// Lists kept one after the other in one table: empty lists among full ones, the list being
/// filled, and the last lists dropped.
#include "foundations/flat_lists.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<int> items(const FLAT_LISTS<int>& lists, std::size_t list) {
    const std::span<const int> span = lists[list];
    return {span.begin(), span.end()};
}

TEST(FLAT_LISTS_TEST, ListsComeBackAsFilled) {
    FLAT_LISTS<int> lists;
    lists.close(); // empty, first
    lists.push(1);
    lists.push(2);
    EXPECT_EQ(lists.open(), 2u);
    lists.back() = 3; // the list being filled can still change
    lists.close();
    EXPECT_EQ(lists.open(), 0u);
    lists.close(); // empty, between two full ones
    lists.push(4);
    lists.close();
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists.items(), 3u);
    EXPECT_TRUE(items(lists, 0).empty());
    EXPECT_EQ(items(lists, 1), (std::vector<int>{1, 3}));
    EXPECT_TRUE(items(lists, 2).empty());
    EXPECT_EQ(items(lists, 3), (std::vector<int>{4}));

    lists.dropLast(2);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists.items(), 2u);
    lists.push(5);
    lists.close();
    EXPECT_EQ(items(lists, 1), (std::vector<int>{1, 3}));
    EXPECT_EQ(items(lists, 2), (std::vector<int>{5}));

    lists.dropLast(3);
    EXPECT_EQ(lists.size(), 0u);
    EXPECT_EQ(lists.items(), 0u);
    lists.clear();
    EXPECT_EQ(lists.open(), 0u);
}

} // namespace
