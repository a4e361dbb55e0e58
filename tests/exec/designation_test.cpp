/// @file
/// Designations and the candidates due: a designation that goes through the candidates
/// alone, where the records outside the active list have nothing it could change, and the
/// candidates due kept from one pass of a step to the next, give what going through every
/// record, and through every candidate at each pass, gives; and so do the rates summed by the
/// planning's own pass instead of a pass of their own, and the records settled by runs.
/// Random models and random walks (designations of any candidate or of the default,
/// durations, firings as the debugger's step makes them, edits, going back, states read
/// back) are run both ways and their whole traces compared.
#include "occurrence_walks.h"

namespace {

using DESIGNATION_TEST = OCCURRENCE_WALK_TEST;

/// The chain is read at the end from either end, then from the other, so that states kept
/// as differences come back both ways.
WALK_OPTIONS designating(bool interactive, unsigned seed) {
    WALK_OPTIONS options;
    options.backOneIn = 3;
    options.editBehindOneIn = 10;
    options.readBehindOneIn = 12;
    options.readChain = seed % 2 == 0 ? WALK_OPTIONS::NEWEST_FIRST : WALK_OPTIONS::OLDEST_FIRST;
    options.rereadChain = true;
    options.interactive = interactive;
    return options;
}

TEST_F(DESIGNATION_TEST, GoingThroughTheCandidatesAloneChangesNothingThatCanBeSeen) {
    for (bool interactive : {false, true})
        for (unsigned seed = 1; seed <= 80; ++seed) {
            const std::string text = RANDOM_OCCURRENCES(seed).text(interactive);
            TLV_STATE::designationsThroughCandidates = false;
            const std::string everyRecord = walk(text, seed, 60, designating(interactive, seed));
            TLV_STATE::designationsThroughCandidates = true;
            const std::string candidates = walk(text, seed, 60, designating(interactive, seed));
            ASSERT_FALSE(everyRecord.empty()) << text;
            ASSERT_EQ(everyRecord, candidates) << "seed " << seed << "\n" << text;
        }
}

TEST_F(DESIGNATION_TEST, TheCandidatesDueKeptBetweenPassesAreThoseEveryPassFinds) {
    for (bool interactive : {false, true})
        for (unsigned seed = 1; seed <= 80; ++seed) {
            const std::string text = RANDOM_OCCURRENCES(seed).text(interactive);
            TLV_STATE::dueListsKept = false;
            const std::string everyPass = walk(text, seed, 60, designating(interactive, seed));
            TLV_STATE::dueListsKept = true;
            const std::string kept = walk(text, seed, 60, designating(interactive, seed));
            ASSERT_FALSE(everyPass.empty()) << text;
            ASSERT_EQ(everyPass, kept) << "seed " << seed << "\n" << text;
        }
}

TEST_F(DESIGNATION_TEST, RatesMadeInThePlanningPassAreThoseOfAPassOfTheirOwn) {
    // Every simultaneity mode: a check of simultaneous candidates compares their dates.
    for (std::int32_t mode = 0; mode <= 3; ++mode)
        for (unsigned seed = 1; seed <= 40; ++seed) {
            const bool interactive = seed % 3 == 0;
            const std::string text = RANDOM_OCCURRENCES(seed).text(interactive);
            WALK_OPTIONS options = designating(interactive, seed);
            options.simultaneityMode = mode;
            TLV_STATE::ratesInPlanningPass = false;
            const std::string apart = walk(text, seed, 60, options);
            TLV_STATE::ratesInPlanningPass = true;
            const std::string together = walk(text, seed, 60, options);
            ASSERT_FALSE(apart.empty()) << text;
            ASSERT_EQ(apart, together) << "mode " << mode << " seed " << seed << "\n" << text;
        }
}

// The records nothing marked settled by runs, up to the next marked or unevaluated record
// or the next instantaneous or constant-time rule, in states timed, instantaneous or
// absorbing, interactive or not; with the rates made in the pass, the runs of exponential
// candidates after the first, which a rule of another timed law ends.
TEST_F(DESIGNATION_TEST, RecordsSettledByRunsAreThoseSettledOneByOne) {
    for (std::int32_t mode = 0; mode <= 3; mode += 3)
        for (unsigned seed = 1; seed <= 60; ++seed) {
            const bool interactive = seed % 2 == 0;
            const std::string text = RANDOM_OCCURRENCES(seed).text(interactive);
            WALK_OPTIONS options = designating(interactive, seed);
            options.simultaneityMode = mode;
            TLV_STATE::settledRuns = false;
            const std::string oneByOne = walk(text, seed, 60, options);
            TLV_STATE::settledRuns = true;
            const std::string runs = walk(text, seed, 60, options);
            ASSERT_FALSE(oneByOne.empty()) << text;
            ASSERT_EQ(oneByOne, runs) << "mode " << mode << " seed " << seed << "\n" << text;
        }
}

} // namespace
