/// @file
/// Designations: a designation that goes through the candidates alone, where the records
/// outside the active list have nothing it could change, gives what going through every
/// record gives. Random models and random walks (designations of any candidate, durations,
/// firings, edits, going back) are run both ways and their whole traces compared.
#include "occurrence_walks.h"

namespace {

using DESIGNATION_TEST = OCCURRENCE_WALK_TEST;

TEST_F(DESIGNATION_TEST, GoingThroughTheCandidatesAloneChangesNothingThatCanBeSeen) {
    WALK_OPTIONS options;
    options.backOneIn = 3;
    options.editBehindOneIn = 10;
    options.readChain = WALK_OPTIONS::NEWEST_FIRST;
    for (unsigned seed = 1; seed <= 80; ++seed) {
        const std::string text = RANDOM_OCCURRENCES(seed).text();
        TLV_STATE::designationsThroughCandidates = false;
        const std::string everyRecord = walk(text, seed, 60, options);
        TLV_STATE::designationsThroughCandidates = true;
        const std::string candidates = walk(text, seed, 60, options);
        ASSERT_FALSE(everyRecord.empty()) << text;
        ASSERT_EQ(everyRecord, candidates) << "seed " << seed << "\n" << text;
    }
}

} // namespace
