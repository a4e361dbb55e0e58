/// @file
/// The finished tree, read as a boolean function of its basic events, against what the engine
/// computes when those transitions fire: for small models whose failure logic is known, every
/// combination of failures, in every simplification and coherency mode that keeps the logic;
/// and for random models of the class whose tree is exact, in every simplification mode, the
/// tree of total coherency covering the function.
#include "ft_random_model.h"
#include "ft_tree_test_support.h"

#include <cstdlib>

namespace {

struct LOGIC_CASE {
    const char* fixture;
    const char* object; // the tested attribute
    const char* attribute;
    std::int32_t simplification;
    std::int32_t coherency;
    bool unloop = false;
};

std::string mode(std::int32_t m) {
    return m == FT_MODE_NONE ? "none" : m == FT_MODE_PARTIAL ? "partial" : "total";
}

/// The passes a random model's tree is built under.
struct PASS_MODE {
    std::int32_t simplification;
    std::int32_t coherency;
    std::int32_t maxSonsGate;
    bool unloop;

    TREE_OPTIONS options() const {
        TREE_OPTIONS o;
        o.simplification = simplification;
        o.coherency = coherency;
        o.maxSonsGate = maxSonsGate;
        o.unloop = unloop;
        return o;
    }
    std::string text() const {
        return ", simplification " + std::to_string(simplification) + ", coherency " +
               std::to_string(coherency) + ", sons at most " + std::to_string(maxSonsGate) +
               (unloop ? ", loops cut" : ", loops kept");
    }
};

class LOGIC_CHECK : public TREE_TEST, public ::testing::WithParamInterface<LOGIC_CASE> {};

TEST_P(LOGIC_CHECK, TreeIsTheFunctionTheEngineComputes) {
    const LOGIC_CASE& c = GetParam();
    const std::string text = tree_fixture(c.fixture);
    TREE_OPTIONS options;
    options.simplification = c.simplification;
    options.coherency = c.coherency;
    options.unloop = c.unloop;
    ASSERT_TRUE(run(text, {std::string(c.object) + "." + c.attribute}, options));
    ASSERT_TRUE(built) << messages_;

    ENGINE_ORACLE oracle;
    ASSERT_TRUE(oracle.load(text));
    const std::vector<std::string> events = oracle.events();
    ASSERT_FALSE(events.empty());
    ASSERT_LE(events.size(), 10u);
    // Every basic event of the tree is a failure of the model.
    for (FT_TREE_ELT* e : reachableOfType(topGate(), FT_TYPE_BASIC_EVENT))
        EXPECT_NE(std::find(events.begin(), events.end(), eventKey(e)), events.end())
            << eventKey(e);

    bool someTrue = false;
    bool someFalse = false;
    for (unsigned mask = 0; mask < (1u << events.size()); ++mask) {
        std::string combination;
        const std::map<std::string, bool> fired = fired_failures(events, mask, &combination);
        const bool expected = oracle.outcome(fired, c.object, c.attribute);
        (expected ? someTrue : someFalse) = true;
        EXPECT_EQ(evaluateTest(0, fired), expected) << "failures: " << combination;
    }
    // A model whose test never changes would check nothing.
    EXPECT_TRUE(someTrue && someFalse);
}

const LOGIC_CASE logicCases[] = {
    {"series.tv", "GLOBAL", "failed", FT_MODE_NONE, FT_MODE_NONE},
    {"series.tv", "GLOBAL", "failed", FT_MODE_TOTAL, FT_MODE_PARTIAL},
    {"series.tv", "GLOBAL", "failed", FT_MODE_PARTIAL, FT_MODE_NONE},
    {"parallel.tv", "GLOBAL", "failed", FT_MODE_NONE, FT_MODE_NONE},
    {"parallel.tv", "GLOBAL", "failed", FT_MODE_TOTAL, FT_MODE_PARTIAL},
    {"parallel.tv", "GLOBAL", "failed", FT_MODE_TOTAL, FT_MODE_TOTAL},
    {"two_of_three.tv", "GLOBAL", "failed", FT_MODE_NONE, FT_MODE_NONE},
    {"two_of_three.tv", "GLOBAL", "failed", FT_MODE_TOTAL, FT_MODE_PARTIAL},
    {"two_of_three.tv", "GLOBAL", "failed", FT_MODE_TOTAL, FT_MODE_TOTAL},
    {"bridge.tv", "GLOBAL", "lost", FT_MODE_NONE, FT_MODE_NONE},
    {"bridge.tv", "GLOBAL", "lost", FT_MODE_PARTIAL, FT_MODE_PARTIAL},
    {"bridge.tv", "GLOBAL", "lost", FT_MODE_TOTAL, FT_MODE_PARTIAL},
    {"bridge.tv", "GLOBAL", "lost", FT_MODE_TOTAL, FT_MODE_TOTAL},
    {"pumps_two_stages.tv", "GLOBAL", "unfed", FT_MODE_NONE, FT_MODE_NONE},
    {"pumps_two_stages.tv", "GLOBAL", "unfed", FT_MODE_TOTAL, FT_MODE_PARTIAL},
    {"pumps_two_stages.tv", "GLOBAL", "unfed", FT_MODE_TOTAL, FT_MODE_TOTAL},
    // Occurrence rules whose condition does not hold before the transitions.
    {"conditional.tv", "GLOBAL", "lost", FT_MODE_NONE, FT_MODE_NONE},
    {"conditional.tv", "GLOBAL", "lost", FT_MODE_TOTAL, FT_MODE_PARTIAL},
    {"conditional.tv", "GLOBAL", "unsupplied", FT_MODE_TOTAL, FT_MODE_PARTIAL},
    {"conditional.tv", "GLOBAL", "unsupplied", FT_MODE_TOTAL, FT_MODE_TOTAL},
    // A loop cut: the copy standing for x inside its own explanation is explained from the
    // values before the stage.
    {"loop.tv", "GLOBAL", "x", FT_MODE_NONE, FT_MODE_NONE, true},
    {"loop.tv", "GLOBAL", "x", FT_MODE_TOTAL, FT_MODE_PARTIAL, true},
    {"loop.tv", "GLOBAL", "z", FT_MODE_TOTAL, FT_MODE_PARTIAL, true},
};

INSTANTIATE_TEST_SUITE_P(KnownModels, LOGIC_CHECK, ::testing::ValuesIn(logicCases),
                         [](const ::testing::TestParamInfo<LOGIC_CASE>& info) {
                             std::string name = info.param.fixture;
                             name = name.substr(0, name.find('.')) + "_" + info.param.attribute +
                                    "_" + mode(info.param.simplification) + "_" +
                                    mode(info.param.coherency);
                             return name;
                         });

/// Each instance builds its own block of models, so that the blocks run side by side.
class RANDOM_LOGIC : public TREE_TEST, public ::testing::WithParamInterface<int> {
protected:
    /// `models` models from the seed `first`, or from the environment's: a seed there explores
    /// further, while the suite runs the same models always.
    void checkModels(std::uint32_t first, int models, RANDOM_MODEL_KIND kind);
};

constexpr int randomModelsPerBlock = 75;

TEST_P(RANDOM_LOGIC, TreesOfRandomModelsAreTheFunctionTheEngineComputes) {
    checkModels(20270102u, randomModelsPerBlock, {});
}

// Failures that may occur only while other components work or nodes hold, as the values
// stand before the failures.
TEST_P(RANDOM_LOGIC, TreesOfRandomModelsWithConditionalFailuresAreTheFunctionTheEngineComputes) {
    checkModels(6000000u, randomModelsPerBlock / 3, {.conditions = true});
}

// Nodes that get their reinitialisation value back before each phase of rules.
TEST_P(RANDOM_LOGIC, TreesOfRandomModelsWithReinitialisedNodesAreTheFunctionTheEngineComputes) {
    checkModels(7000000u, randomModelsPerBlock / 3, {.reinitialised = true});
}

// Components failing in two ways, and leaks that a failure sets.
TEST_P(RANDOM_LOGIC, TreesOfRandomModelsWithSeveralFailureModesAreTheFunctionTheEngineComputes) {
    checkModels(8000000u, randomModelsPerBlock / 6, {.failureModes = true});
}

// Integer nodes assigned sums, differences and products, compared with each other, and
// counts whose threshold is a node.
TEST_P(RANDOM_LOGIC, TreesOfRandomModelsWithArithmeticAreTheFunctionTheEngineComputes) {
    checkModels(9000000u, randomModelsPerBlock / 3, {.arithmetic = true});
}

TEST_P(RANDOM_LOGIC, TreesOfRandomModelsWithAllOfThatAreTheFunctionTheEngineComputes) {
    // Up to twelve failures each, every combination of them checked: fewer models.
    checkModels(
        10000000u, randomModelsPerBlock / 12,
        {.conditions = true, .reinitialised = true, .failureModes = true, .arithmetic = true});
}

void RANDOM_LOGIC::checkModels(std::uint32_t seed, int count, RANDOM_MODEL_KIND kind) {
    const auto [first, models] = random_block(seed, count, GetParam());
    // Partial coherency keeps the negated failures, so the function stays the same; without a
    // loop in the model, cutting loops changes nothing. Total coherency takes a negated
    // failure for certain once the negations are pushed down to the failures: the tree then
    // holds wherever the function does, and maybe elsewhere.
    const PASS_MODE modes[] = {
        {FT_MODE_NONE, FT_MODE_NONE, 0, false},     {FT_MODE_PARTIAL, FT_MODE_NONE, 0, false},
        {FT_MODE_TOTAL, FT_MODE_NONE, 0, false},    {FT_MODE_TOTAL, FT_MODE_NONE, 2, false},
        {FT_MODE_TOTAL, FT_MODE_NONE, 0, true},     {FT_MODE_NONE, FT_MODE_PARTIAL, 0, false},
        {FT_MODE_TOTAL, FT_MODE_PARTIAL, 0, false}, {FT_MODE_TOTAL, FT_MODE_PARTIAL, 3, true},
        {FT_MODE_NONE, FT_MODE_TOTAL, 0, false},    {FT_MODE_TOTAL, FT_MODE_TOTAL, 2, false}};
    for (int m = 0; m < models; ++m) {
        RANDOM_MODEL generator(first + static_cast<std::uint32_t>(m), kind);
        const std::string text = generator.text();
        ENGINE_ORACLE oracle;
        ASSERT_TRUE(oracle.load(text)) << text;
        const std::vector<std::string> events = oracle.events();
        // One run builds the trees of several tests, which share their explanations.
        std::vector<std::string> tests;
        for (int node : generator.tested())
            tests.push_back("n" + std::to_string(node));
        const std::vector<std::vector<bool>> expected = oracle.outcomes(events, tests);
        std::vector<std::string> names;
        for (const std::string& t : tests)
            names.push_back("GLOBAL." + t);
        for (const PASS_MODE& mode : modes) {
            SCOPED_TRACE("model " + std::to_string(first + static_cast<std::uint32_t>(m)) +
                         mode.text() + "\n" + text);
            ASSERT_TRUE(run(text, names, mode.options()));
            ASSERT_TRUE(built) << messages_;
            for (std::size_t t = 0; t < tests.size(); ++t) {
                int wrong = 0;
                std::string firstWrong;
                for (unsigned mask = 0; mask < (1u << events.size()); ++mask) {
                    std::string combination;
                    const std::map<std::string, bool> fired =
                        fired_failures(events, mask, &combination);
                    const bool tree = evaluateTest(t, fired);
                    const bool differs = mode.coherency == FT_MODE_TOTAL
                                             ? expected[t][mask] && !tree
                                             : tree != expected[t][mask];
                    if (differs && wrong++ == 0)
                        firstWrong = combination;
                }
                EXPECT_EQ(wrong, 0) << tests[t] << ": " << wrong
                                    << " combinations differ, the first of them: " << firstWrong;
            }
            if (HasFailure())
                return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, RANDOM_LOGIC, ::testing::Range(0, 4));

/// Random models with loops: whatever the loops, the construction ends, and once they are cut
/// the tree is a function of the failures alone whose links agree both ways. Run in blocks.
class RANDOM_LOOPS : public TREE_TEST, public ::testing::WithParamInterface<int> {};

TEST_P(RANDOM_LOOPS, TreesOfModelsWithLoopsAreBuiltAndCutLoopsLeaveAFunction) {
    const auto [first, models] = random_block(3000000u, 15, GetParam());
    // The explanation does not depend on the passes: once the loops are cut, the tree as
    // built is the function every pass keeps, but total coherency, which covers it.
    const PASS_MODE modes[] = {
        {FT_MODE_NONE, FT_MODE_NONE, 0, true},     {FT_MODE_PARTIAL, FT_MODE_NONE, 0, true},
        {FT_MODE_TOTAL, FT_MODE_NONE, 0, true},    {FT_MODE_TOTAL, FT_MODE_NONE, 2, true},
        {FT_MODE_NONE, FT_MODE_PARTIAL, 0, true},  {FT_MODE_TOTAL, FT_MODE_PARTIAL, 0, true},
        {FT_MODE_NONE, FT_MODE_TOTAL, 0, true},    {FT_MODE_TOTAL, FT_MODE_TOTAL, 3, true},
        {FT_MODE_NONE, FT_MODE_NONE, 0, false},    {FT_MODE_TOTAL, FT_MODE_PARTIAL, 0, false},
        {FT_MODE_PARTIAL, FT_MODE_TOTAL, 0, false}};
    std::vector<std::string> events;
    // Every combination of failures, or beyond 256 of them, the same 256 for every mode.
    auto truthTables = [&](std::size_t tests) {
        std::vector<std::vector<bool>> out(tests);
        const std::uint64_t all = std::uint64_t{1} << events.size();
        std::uint64_t mask = 0;
        for (std::uint64_t n = 0; n < std::min<std::uint64_t>(all, 256); ++n) {
            mask = all <= 256 ? n : (mask * 6364136223846793005u + 1442695040888963407u);
            std::map<std::string, bool> fired;
            for (std::size_t i = 0; i < events.size(); ++i)
                fired[events[i]] = ((mask >> (i + (all <= 256 ? 0 : 20))) & 1u) != 0;
            for (std::size_t t = 0; t < tests; ++t)
                out[t].push_back(evaluateTest(t, fired));
        }
        return out;
    };
    for (int m = 0; m < models; ++m) {
        // The odd blocks hold most of what a random model may hold besides its loops; integer
        // sums through a loop make trees that grow with every value the loop can take.
        const bool all = GetParam() % 2 == 1;
        RANDOM_MODEL generator(
            first + static_cast<std::uint32_t>(m),
            {.loops = true, .conditions = all, .reinitialised = all, .failureModes = all});
        const std::string text = generator.text();
        ENGINE_ORACLE failures;
        ASSERT_TRUE(failures.load(text)) << text;
        events = failures.events();
        std::vector<std::string> names;
        for (int node : generator.tested())
            names.push_back("GLOBAL.n" + std::to_string(node));
        std::vector<std::vector<bool>> asBuilt;
        for (const PASS_MODE& mode : modes) {
            SCOPED_TRACE("model " + std::to_string(first + static_cast<std::uint32_t>(m)) +
                         mode.text() + "\n" + text);
            ASSERT_TRUE(run(text, names, mode.options()));
            // A construction that stops says why.
            if (!built) {
                EXPECT_NE(messages_, "");
                asBuilt.clear();
                continue;
            }
            EXPECT_EQ(linkDisagreement(), "");
            if (!mode.unloop)
                continue;
            EXPECT_FALSE(builder->loopKept());
            // The expansion of a condition on each attribute it reads doubles the tree at
            // each one: a few models make a tree too large to evaluate a few hundred times.
            if (builder->tree().elements().size() > 20000) {
                asBuilt.clear();
                continue;
            }
            // A cycle, a pending gate or a flag fails the evaluation.
            const std::vector<std::vector<bool>> tables = truthTables(names.size());
            if (mode.simplification == FT_MODE_NONE && mode.coherency == FT_MODE_NONE) {
                asBuilt = tables;
                continue;
            }
            if (asBuilt.empty())
                continue;
            for (std::size_t t = 0; t < names.size(); ++t)
                for (std::size_t i = 0; i < tables[t].size(); ++i) {
                    const bool differs = mode.coherency == FT_MODE_TOTAL
                                             ? asBuilt[t][i] && !tables[t][i]
                                             : asBuilt[t][i] != tables[t][i];
                    ASSERT_FALSE(differs) << names[t] << ", combination " << i;
                }
        }
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, RANDOM_LOOPS, ::testing::Range(0, 4));

} // namespace
