/// @file
/// Closure sizes and cycles of ordering units, against the closure listed unit by unit.
#include "frontend/model/unit_closure.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using LISTS = std::vector<std::vector<std::uint32_t>>; // unit u's dependencies at u - 1

// Adds the units in list order, so the list at index i stands for unit i + 1, the numbering that
// the expected closures use.
UNIT_GRAPH graphOf(const LISTS& lists) {
    UNIT_GRAPH graph;
    for (const auto& dependencies : lists)
        graph.addUnit(dependencies);
    return graph;
}

/// The closure of each unit walked from it alone: what the counting must agree with.
std::vector<UNIT_CLOSURE> listedClosures(const LISTS& lists) {
    const auto n = static_cast<std::uint32_t>(lists.size());
    // Slot 0 stays unused, because units are numbered from 1.
    std::vector<UNIT_CLOSURE> closures(n + 1);
    for (std::uint32_t u = 1; u <= n; ++u) {
        std::vector<bool> reached(n + 1, false);
        // The walk starts from the dependencies of u, not from u itself, so u is marked reached
        // only when some path leads back to it.
        std::vector<std::uint32_t> pending(lists[u - 1].begin(), lists[u - 1].end());
        while (!pending.empty()) {
            const std::uint32_t v = pending.back();
            pending.pop_back();
            // Numbers outside 1..n must be dropped before they index `reached` or `lists`.
            // Skipping units already reached counts each one once and ends the walk on a cycle.
            if (v == 0 || v > n || reached[v])
                continue;
            reached[v] = true;
            ++closures[u].size;
            pending.insert(pending.end(), lists[v - 1].begin(), lists[v - 1].end());
        }
        // A unit in a cycle is also counted in its own size: {{1}, {}} gives "1c 0 ".
        closures[u].cyclic = reached[u];
    }
    return closures;
}

// Starts at unit 1 and ends each entry with a space, so expected strings need their trailing
// space: sizes 2, 1, 0 print as "2 1 0 ".
std::string describe(const std::vector<UNIT_CLOSURE>& closures) {
    std::string text;
    for (std::size_t u = 1; u < closures.size(); ++u)
        text += std::to_string(closures[u].size) + (closures[u].cyclic ? "c " : " ");
    return text;
}

struct CASE {
    const char* what;
    LISTS lists;
    const char* closures; // "size" per unit, "c" when in a cycle
};

class UnitClosureCases : public ::testing::TestWithParam<CASE> {};

TEST_P(UnitClosureCases, SizesAndCycles) {
    const CASE& c = GetParam();
    const std::vector<UNIT_CLOSURE> closures = closeUnits(graphOf(c.lists));
    EXPECT_EQ(describe(closures), c.closures) << c.what;
    // Holds the listed walk to the handwritten answer too, since the random graphs have only that
    // walk to compare with.
    EXPECT_EQ(describe(closures), describe(listedClosures(c.lists))) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    UnitClosure, UnitClosureCases,
    ::testing::Values(CASE{"no units", {}, ""},
                      CASE{"units without dependencies", {{}, {}}, "0 0 "},
                      CASE{"a unit reading what it writes", {{1}, {}}, "1c 0 "},
                      CASE{"a chain, read from its end", {{}, {1}, {2}, {3}}, "0 1 2 3 "},
                      CASE{"a chain, read from its start", {{2}, {3}, {4}, {}}, "3 2 1 0 "},
                      CASE{"a two-unit cycle and a reader of it", {{2}, {1}, {1}}, "2c 2c 2 "},
                      CASE{"a diamond counts its base once", {{2, 3}, {4}, {4}, {}}, "3 1 1 0 "},
                      CASE{"two chains meeting, then a cycle below",
                           {{2, 4}, {3}, {6}, {5}, {6}, {7}, {6}},
                           "6 3 2 3 2 2c 2c "},
                      CASE{"a cycle reaching a unit reached again around it",
                           {{2, 4}, {3, 4}, {1}, {}},
                           "4c 4c 4c 0 "},
                      CASE{"repeated dependencies and dependencies outside the units",
                           {{2, 2, 0, 9}, {3, 3}, {}},
                           "2 1 0 "}),
    [](const ::testing::TestParamInfo<CASE>& info) { return "case" + std::to_string(info.index); });

TEST(UnitClosure, RandomGraphsAgreeWithTheListedClosures) {
    // The fixed seed draws the same graphs on each run, so the round number in a failure is enough
    // to find its graph again.
    std::mt19937 random(20261218);
    for (int round = 0; round < 300; ++round) {
        const std::uint32_t n = 1 + random() % 60;
        // From sparse chains to dense tangles; backward edges only in some rounds, so that
        // graphs without any cycle are drawn as well as graphs full of them.
        const std::uint32_t degree = random() % 4;
        const bool backward = random() % 2 == 0;
        LISTS lists(n);
        for (std::uint32_t u = 1; u <= n; ++u) {
            const std::uint32_t count = random() % (degree + 1);
            for (std::uint32_t e = 0; e < count; ++e) {
                std::uint32_t v = 1 + random() % n;
                // Redrawing v from 1..u - 1 makes each dependency point to a lower number, which
                // rules out cycles, self-dependencies included. Unit 1 has no lower unit and gets
                // 0.
                if (!backward && v >= u)
                    v = u > 1 ? 1 + random() % (u - 1) : 0; // 0 lies outside the units
                lists[u - 1].push_back(v);
            }
        }
        ASSERT_EQ(describe(closeUnits(graphOf(lists))), describe(listedClosures(lists)))
            << "round " << round;
    }
}

TEST(UnitClosure, LongChainsAndCyclesDoNotRecurse) {
    // A propagation chain along 200 000 units, closed into one cycle in the second case.
    const std::uint32_t n = 200000;
    LISTS lists(n);
    for (std::uint32_t u = 2; u <= n; ++u)
        lists[u - 1].push_back(u - 1);
    // Checked against known sizes, because listing each closure separately would take about n * n
    // / 2 steps here.
    std::vector<UNIT_CLOSURE> chain = closeUnits(graphOf(lists));
    EXPECT_EQ(chain[1].size, 0u);
    EXPECT_EQ(chain[n].size, n - 1);
    EXPECT_FALSE(chain[n].cyclic);
    // Unit 1 now depends on unit n, so each unit reaches all n units, itself included: the size of
    // unit n grows from n - 1 to n.
    lists[0].push_back(n);
    std::vector<UNIT_CLOSURE> cycle = closeUnits(graphOf(lists));
    EXPECT_EQ(cycle[1].size, n);
    EXPECT_EQ(cycle[n / 2].size, n);
    EXPECT_TRUE(cycle[n / 2].cyclic);
}

} // namespace
