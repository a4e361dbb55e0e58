/// @file
/// The calculation options of a start: the given ones win over the model's record, which wins
/// over the defaults, and the record is found under the name the debugger gave the model.
#include "debugger/calculation_options.h"
#include "debugger_test_support.h"

#include <filesystem>
#include <ostream>

namespace {

// One row of the merge table: the two inputs, then the five values the merged start options must
// hold. Rows are filled by position, so a field added or moved here shifts the meaning of each
// entry of mergeCases.
struct MERGE_CASE {
    const char* name;
    std::optional<CFileSettings> record;
    CCalculationChoices given;
    /// maxTurns, maxTurnsFixed, optimise, forbid simultaneous, check independence
    int turns;
    int fixedTurns;
    bool optimise;
    bool simultaneous;
    bool independence;
};

// GoogleTest finds this through the namespace of its argument, so it has to stay in the same
// namespace as MERGE_CASE. Without it a failing case would be shown as raw bytes.
void PrintTo(const MERGE_CASE& c, std::ostream* os) {
    *os << c.name;
}

// The last two numbers of a record become switches in the start options: the cases expect altarica
// 1 to forbid simultaneous firing and dependence 1 to ask for the independence check, while 0
// leaves both off.
CFileSettings record(int turns, int fixedTurns, bool optimise, int altarica, int dependence) {
    CFileSettings r;
    r.name = "/models/warmup.tv";
    r.maxTurn = turns;
    r.maxTurnFix = fixedTurns;
    r.optimRI = optimise;
    r.altarica = altarica;
    r.occDependence = dependence;
    return r;
}

// An empty optional means that nothing was chosen, which is not the same as choosing false: false
// would override the record, an empty one lets the record's value through. The last two parameters
// default to empty so that a row can leave them out.
CCalculationChoices given(std::optional<int> turns, std::optional<int> fixedTurns,
                          std::optional<bool> optimise, std::optional<bool> simultaneous = {},
                          std::optional<bool> independence = {}) {
    CCalculationChoices c;
    c.maxTurns = turns;
    c.maxTurnsFixed = fixedTurns;
    c.optimiseRuleOrder = optimise;
    c.forbidSimultaneous = simultaneous;
    c.checkIndependence = independence;
    return c;
}

class CALCULATION_MERGE : public ::testing::TestWithParam<MERGE_CASE> {};

TEST_P(CALCULATION_MERGE, GivenOptionsWinOverTheRecordWhichWinsOverTheDefaults) {
    const MERGE_CASE& c = GetParam();
    CCalculationOptions options;
    options.record = c.record;
    options.given = c.given;
    const CStartOptions start = options.startOptions(nullptr);
    EXPECT_EQ(start.maxTurns, c.turns);
    EXPECT_EQ(start.maxTurnsFixed, c.fixedTurns);
    EXPECT_EQ(start.optimiseRuleOrder, c.optimise);
    EXPECT_EQ(start.forbidSimultaneous, c.simultaneous);
    EXPECT_EQ(start.checkIndependence, c.independence);
}

// GivenWinsFieldByField shows that the choice is made for each field and not for the whole set: 50
// turns come from the given options, 20 fixed turns from the record because none were given,
// optimise is the given true over the recorded false, and altarica 1 and dependence 0 yield true
// and false.
const MERGE_CASE mergeCases[] = {
    {"DefaultsWithoutRecordOrChoice", std::nullopt, {}, 200, 10, true, false, false},
    {"RecordAlone", record(1000, 20, false, 1, 1), {}, 1000, 20, false, true, true},
    {"GivenAlone", std::nullopt, given(1000, 3, false, true, true), 1000, 3, false, true, true},
    {"GivenWinsFieldByField", record(1000, 20, false, 1, 0), given(50, std::nullopt, true), 50, 20,
     true, true, false},
    // A record written by hand may hold counts no stage could be saturated within.
    {"RecordCountsBelowOneKeepTheDefaults",
     record(0, -4, true, 0, 0),
     {},
     200,
     10,
     true,
     false,
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, CALCULATION_MERGE, ::testing::ValuesIn(mergeCases),
                         [](const ::testing::TestParamInfo<MERGE_CASE>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name and needs each to be unique within the suite, hence
                             // the replacement of spaces.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

// The three checks build on one object. A given list replaces the recorded one as a whole: with
// "pumps" and "repairs" recorded and "valves" given, only "valves" remains. An empty result stands
// for no restriction.
TEST(CALCULATION_OPTIONS, GroupsAreTheGivenOnesElseTheRecordsElseAll) {
    CCalculationOptions options;
    EXPECT_TRUE(options.startOptions(nullptr).groups.empty());
    options.record = record(200, 10, true, 0, 0);
    options.record->groups = {"pumps", "repairs"};
    EXPECT_EQ(options.startOptions(nullptr).groups, (std::vector<std::string>{"pumps", "repairs"}));
    options.given.groups = {"valves"};
    EXPECT_EQ(options.startOptions(nullptr).groups, (std::vector<std::string>{"valves"}));
}

TEST(CALCULATION_OPTIONS, ConstantsAreTheGivenOnes) {
    CCalculationOptions options;
    options.record = record(200, 10, true, 0, 0);
    options.given.constants = {{"GLOBAL", "lambda", "0.5"}, {"GLOBAL", "mu", "2 * lambda"}};
    // Constants keep their order and their text: "2 * lambda" arrives as written and is not
    // evaluated at this stage.
    const CStartOptions start = options.startOptions(nullptr);
    ASSERT_EQ(start.constants.size(), 2u);
    EXPECT_EQ(start.constants[1].attribute, "mu");
    EXPECT_EQ(start.constants[1].value, "2 * lambda");
}

TEST(CALCULATION_OPTIONS, RecordIsFoundUnderTheRelativeOrAbsoluteNameWithoutCreatingOne) {
    TEST_REPORTER messages;
    SCRATCH_FOLDER scratch;
    const std::string model = scratch / "Models/Warmup.tv";
    writeWholeFile(model, "");
    {
        // This configuration lives in a scope of its own, so that the one below can know the
        // record only from the saved file.
        CConfiguration configuration({}, scratch / "user", messages.reporter);
        configuration.selectFile(model);
        configuration.setMaxTurn(1000);
        ASSERT_TRUE(configuration.save()) << messages.take();
    }
    CConfiguration configuration({}, scratch / "user", messages.reporter);
    const std::optional<CFileSettings> absolute =
        CCalculationOptions::findRecord(configuration, model);
    ASSERT_TRUE(absolute.has_value());
    EXPECT_EQ(absolute->maxTurn, 1000);

    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(scratch.path());
    // Only "Models" was created in the scratch folder, so on a case-sensitive file system the step
    // through "models/.." can be resolved on the text of the path alone.
    const std::optional<CFileSettings> relative =
        CCalculationOptions::findRecord(configuration, "./models/../Models/Warmup.tv");
    const std::optional<CFileSettings> other =
        CCalculationOptions::findRecord(configuration, "Models/other.tv");
    // Another file here, whose name differs in letter case only.
    const std::optional<CFileSettings> otherCase =
        CCalculationOptions::findRecord(configuration, "Models/WARMUP.tv");
    // The current folder belongs to the whole process. It is put back before the assertions
    // because a failing ASSERT leaves the function at once, and later tests would then run from a
    // folder that has been removed.
    std::filesystem::current_path(saved);
    ASSERT_TRUE(relative.has_value());
    EXPECT_EQ(relative->maxTurn, 1000);
    EXPECT_FALSE(other.has_value());
    EXPECT_FALSE(otherCase.has_value());
    // Four lookups, two of them for unknown names, leave the single record that was saved:
    // searching must not add one as selectFile does.
    EXPECT_EQ(configuration.files().size(), 1u);
    EXPECT_EQ(messages.take(), "");
}

} // namespace
