/// @file
/// The small maps of the explanation against a standard map, through random edits that cross
/// the boundary between the entries kept in place and the hash table.
#include "tree/ft_small_map.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <unordered_map>
#include <unordered_set>

namespace {

TEST(FT_SMALL_MAP_TEST, RandomEditsGiveWhatAStandardMapGives) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        FT_SMALL_MAP<int> mine;
        std::unordered_map<std::uint32_t, int> reference;
        // Few keys, so that the same ones come back after being erased; more with the seed,
        // so that some maps stay in place and others outgrow it.
        const std::uint32_t keys = 2 + seed;
        for (int step = 0; step < 400; ++step) {
            const std::uint32_t key = random() % keys;
            switch (random() % 3) {
            case 0:
                ASSERT_EQ(mine.insert(key, step), reference.emplace(key, step).second) << key;
                break;
            case 1:
                mine.erase(key);
                reference.erase(key);
                break;
            default:
                break;
            }
            for (std::uint32_t k = 0; k < keys; ++k) {
                const int* found = mine.find(k);
                const auto it = reference.find(k);
                ASSERT_EQ(found != nullptr, it != reference.end()) << "key " << k;
                if (found != nullptr) {
                    ASSERT_EQ(*found, it->second) << "key " << k;
                }
            }
        }
    }
}

TEST(FT_SMALL_MAP_TEST, SetsKeepTheirKeysOnceAcrossTheGrowth) {
    FT_SMALL_SET set;
    std::unordered_set<std::uint32_t> reference;
    for (std::uint32_t key = 0; key < 100; key += 3) {
        EXPECT_TRUE(set.insert(key));
        EXPECT_FALSE(set.insert(key));
        reference.insert(key);
    }
    for (std::uint32_t key = 0; key < 100; ++key)
        EXPECT_EQ(set.contains(key), reference.count(key) == 1) << key;
}

} // namespace
