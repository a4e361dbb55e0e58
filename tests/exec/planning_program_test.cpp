/// @file
/// Planning programs: a planning that settles without evaluating the occurrence rules whose
/// values did not change gives what evaluating every rule gives. Random models and random
/// walks along their sequences (firings, designations, durations, edits, going back) are run
/// both ways and their whole traces compared: records, active lists, dates, kinds, counts,
/// probabilities and messages.
#include "occurrence_walks.h"

namespace {

using PLANNING_PROGRAM_TEST = OCCURRENCE_WALK_TEST;

TEST_F(PLANNING_PROGRAM_TEST, SettlingUnchangedRulesWithoutEvaluatingChangesNothingThatCanBeSeen) {
    const std::uint64_t before = stageProgramCounts().unevaluated;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const std::string text = RANDOM_OCCURRENCES(seed).text();
        setStageProgramsEnabled(false);
        const std::string everyRule = walk(text, seed, 40);
        setStageProgramsEnabled(true);
        const std::string programs = walk(text, seed, 40);
        ASSERT_FALSE(everyRule.empty()) << text;
        ASSERT_EQ(everyRule, programs) << "seed " << seed << "\n" << text;
    }
    // The walks did settle rules without evaluating them.
    EXPECT_GT(stageProgramCounts().unevaluated, before);
}

} // namespace
