/// @file
/// The small vectors of the tree elements against a standard vector, through random edits
/// that cross the boundary between the items kept in place and the heap, both ways.
#include "tree/ft_small_vector.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

struct LINK_LIKE {
    const void* element = nullptr;
    bool positive = true;
    bool operator==(const LINK_LIKE&) const = default;
};

template <typename T>
T item(std::uint32_t n) {
    if constexpr (std::is_same_v<T, LINK_LIKE>)
        return LINK_LIKE{reinterpret_cast<const void*>(std::uintptr_t{n} * 16), n % 3 != 0};
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(std::uintptr_t{n} * 8);
    else
        return static_cast<T>(n);
}

template <typename T, std::size_t IN_PLACE>
void randomEdits(unsigned seed) {
    std::mt19937 random(seed);
    FT_SMALL_VECTOR<T, IN_PLACE> mine;
    std::vector<T> reference;
    auto same = [&](const FT_SMALL_VECTOR<T, IN_PLACE>& v) {
        ASSERT_EQ(v.size(), reference.size());
        ASSERT_EQ(v.empty(), reference.empty());
        for (std::size_t i = 0; i < reference.size(); ++i)
            ASSERT_TRUE(v[i] == reference[i]) << "item " << i;
    };
    for (std::uint32_t step = 0; step < 3000; ++step) {
        const std::size_t at = reference.empty() ? 0 : random() % reference.size();
        switch (random() % 8) {
        case 0:
        case 1:
            mine.push_back(item<T>(step));
            reference.push_back(item<T>(step));
            break;
        case 2:
            if (!reference.empty()) {
                mine.pop_back();
                reference.pop_back();
            }
            break;
        case 3:
            if (random() % 2 == 0) {
                mine.insert(mine.begin() + at, item<T>(step));
                reference.insert(reference.begin() + static_cast<std::ptrdiff_t>(at),
                                 item<T>(step));
            } else {
                // A run of items, enough at times to move the list to the heap at once.
                std::vector<T> run;
                for (std::uint32_t k = 0; k < random() % (2 * IN_PLACE + 3); ++k)
                    run.push_back(item<T>(step + k));
                mine.insert(mine.begin() + at, run.data(), run.size());
                reference.insert(reference.begin() + static_cast<std::ptrdiff_t>(at), run.begin(),
                                 run.end());
            }
            break;
        case 4:
            if (!reference.empty()) {
                mine.erase(mine.begin() + at);
                reference.erase(reference.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 5: {
            // A copy, and a copy assigned over a list of another length.
            const FT_SMALL_VECTOR<T, IN_PLACE> copy = mine;
            same(copy);
            FT_SMALL_VECTOR<T, IN_PLACE> other;
            for (std::uint32_t k = 0; k < random() % (3 * IN_PLACE + 2); ++k)
                other.push_back(item<T>(k));
            const FT_SMALL_VECTOR<T, IN_PLACE> before = other;
            // Swapped twice over lists in place or on the heap, each gets its own back.
            mine.swap(other);
            same(other);
            ASSERT_EQ(mine.size(), before.size());
            for (std::size_t k = 0; k < before.size(); ++k)
                ASSERT_TRUE(mine[k] == before[k]) << "item " << k;
            mine.swap(other);
            same(mine);
            other = mine;
            same(other);
            break;
        }
        case 6:
            if (random() % 4 == 0) {
                mine.clear();
                reference.clear();
            } else {
                const std::size_t n = random() % (2 * IN_PLACE + 3);
                mine.resize(n);
                reference.resize(n);
            }
            if (random() % 2 == 0) {
                const std::size_t before = mine.capacity();
                mine.shrink_to_fit();
                EXPECT_EQ(mine.capacity(), mine.size() <= IN_PLACE ? IN_PLACE : before);
            }
            break;
        default:
            // An item of the list pushed onto it, which may move it.
            if (!reference.empty()) {
                mine.push_back(mine[at]);
                reference.push_back(reference[at]);
            }
            break;
        }
        same(mine);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_THROW(mine.at(mine.size()), std::out_of_range);
}

TEST(FT_SMALL_VECTOR_TEST, EditsGiveWhatAVectorGives) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        randomEdits<LINK_LIKE, 2>(seed);
        randomEdits<std::uint32_t, 1>(seed);
        randomEdits<std::uint32_t, 16>(seed);
        randomEdits<const void*, 2>(seed);
    }
}

TEST(FT_SMALL_VECTOR_TEST, ItemsInPlaceShareTheRoomOfTheHeapAddress) {
    // The sizes the tree elements rely on: their lists hold their first items in place.
    EXPECT_EQ(sizeof(FT_SMALL_VECTOR<LINK_LIKE, 2>), 2 * sizeof(LINK_LIKE) + 8);
    EXPECT_EQ(sizeof(FT_SMALL_VECTOR<const void*, 2>), 2 * sizeof(void*) + 8);
}

} // namespace
