/// @file
/// The window's decisions without a window: the command line, the enable table of the two
/// phases, the constants' states and filter, the form of a message, the message collection
/// and the reset of the process-wide state.
#include "debugger/configuration.h"
#include "debugger/process_state.h"
#include "debugger/startup_options.h"
#include "debugger/window_logic.h"
#include "debugger/window_messages.h"
#include "debugger_test_support.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

namespace {

// One row of the command-line table. The rows below are filled by position, so a field added or
// moved here shifts the values of the rows. An empty optional means that the scan found no such
// file.
struct ARGUMENT_CASE {
    const char* name;
    std::vector<std::string> arguments; // after the program path
    std::optional<std::string> model;
    std::optional<std::string> sequences;
    std::optional<std::string> verification;
    std::vector<std::string> groups;
    bool usage;
    bool console;
    bool wait;
    // Compared with the reporter's whole output, so an empty string demands that nothing was
    // reported.
    const char* messages; // what the scan reported, English
};

class StartupArguments : public ::testing::TestWithParam<ARGUMENT_CASE> {};

// Scans the same arguments twice: once with a reporter, where the options and the messages are
// checked, and once with none, where only the console mode is.
TEST_P(StartupArguments, AreReadAsTheCommandLineSays) {
    const ARGUMENT_CASE& c = GetParam();
    TEST_REPORTER out(LANG_ENGLISH);
    // The program path takes index 0, so the numbers in the messages count from the first real
    // argument: in "two_models", n.tv is at index 2 and is reported as parameter 2.
    std::vector<std::string> arguments{"Tlv0Debug"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CStartupOptions options = scanStartupArguments(arguments, &out.reporter);
    EXPECT_EQ(options.modelFile, c.model);
    EXPECT_EQ(options.sequenceFile, c.sequences);
    EXPECT_EQ(options.verificationFile, c.verification);
    EXPECT_EQ(options.groups, c.groups);
    EXPECT_EQ(options.usageRequested, c.usage);
    EXPECT_EQ(options.consoleMode, c.console);
    EXPECT_EQ(options.waitAtEnd, c.wait);
    EXPECT_EQ(out.take(), c.messages);
    // The first look, which reports nothing, chooses the same mode.
    const CStartupOptions quiet = scanStartupArguments(arguments, nullptr);
    EXPECT_EQ(quiet.consoleMode, c.console);
}

using S = std::optional<std::string>;
// A rejected argument or a missing value sets the usage flag but keeps what was already read:
// "two_models" still has m.tv as its model. A second file after -seq turns console mode on without
// -cons, while a lone sequence file does not; in "two_sequence_files" the third name then falls
// back to being the model.
const ARGUMENT_CASE argumentCases[] = {
    {"nothing", {}, {}, {}, {}, {}, false, false, false, ""},
    {"bare_model", {"m.tv"}, S("m.tv"), {}, {}, {}, false, false, false, ""},
    {"ftv0_model",
     {"-ftv0", "m.tv", "-grp", "a", "-grp", "b"},
     S("m.tv"),
     {},
     {},
     {"a", "b"},
     false,
     false,
     false,
     ""},
    {"two_models",
     {"m.tv", "n.tv"},
     S("m.tv"),
     {},
     {},
     {},
     true,
     false,
     false,
     "Error   : Error in the 2th parameter : n.tv\n"},
    {"ftv0_after_model",
     {"m.tv", "-ftv0", "n.tv"},
     S("m.tv"),
     {},
     {},
     {},
     true,
     false,
     false,
     "Error   : Error in the 3th parameter : n.tv\n"},
    {"one_sequence_file", {"-seq", "s.fds"}, {}, S("s.fds"), {}, {}, false, false, false, ""},
    {"two_sequence_files",
     {"-seq", "s.fds", "v.fds", "m.tv"},
     S("m.tv"),
     S("s.fds"),
     S("v.fds"),
     {},
     false,
     true,
     false,
     ""},
    // Whatever follows the sequence file is the verification file, an option too.
    {"wait_taken_as_file",
     {"-seq", "s.fds", "-wait"},
     {},
     S("s.fds"),
     S("-wait"),
     {},
     false,
     true,
     false,
     ""},
    {"wait", {"-cons", "-wait"}, {}, {}, {}, {}, false, true, true, ""},
    {"help", {"-h"}, {}, {}, {}, {}, true, false, false, ""},
    {"unknown_option",
     {"-x", "m.tv"},
     S("m.tv"),
     {},
     {},
     {},
     true,
     false,
     false,
     "Error   : Error in the 1th parameter : -x\n"},
    {"missing_value",
     {"m.tv", "-grp"},
     S("m.tv"),
     {},
     {},
     {},
     true,
     false,
     false,
     "Error   : Wainting for another parameter after -grp\n"},
    {"ignored_values",
     {"-tr", "a", "-ce", "b", "-wd", "c"},
     {},
     {},
     {},
     {},
     false,
     false,
     false,
     ""},
    {"bad_language",
     {"-lang", "x"},
     {},
     {},
     {},
     {},
     true,
     false,
     false,
     "Error   : Error in the 2th parameter : x\n"},
    // The scan goes on after an error.
    {"errors_go_on",
     {"-x", "-cons", "-grp", "g"},
     {},
     {},
     {},
     {"g"},
     true,
     true,
     false,
     "Error   : Error in the 1th parameter : -x\n"},
};

// The row's name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(CommandLine, StartupArguments, ::testing::ValuesIn(argumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The reporter starts in French, so an English message can only come from the scan having switched
// its language on the way.
TEST(StartupLanguage, FollowsTheCommandLineFromWhereItIsGiven) {
    TEST_REPORTER out(LANG_FRENCH);
    const CStartupOptions english =
        scanStartupArguments({"Tlv0Debug", "-lang", "english", "-y"}, &out.reporter);
    EXPECT_EQ(english.language, LANG_ENGLISH);
    // The error after -lang is already in English.
    EXPECT_EQ(out.take(), "Error   : Error in the 3th parameter : -y\n");
    // An empty value is accepted and gives LANG_NONE without asking for the usage, unlike the
    // unknown value "x" in the table above, which is an error.
    const CStartupOptions empty = scanStartupArguments({"Tlv0Debug", "-lang", ""}, &out.reporter);
    EXPECT_EQ(empty.language, LANG_NONE);
    EXPECT_FALSE(empty.usageRequested);
    // A single letter is enough to choose the language.
    const CStartupOptions e = scanStartupArguments({"Tlv0Debug", "-lang", "e"}, &out.reporter);
    EXPECT_EQ(e.language, LANG_ENGLISH);
}

// The configuration's LANG is read as -lang's value is; -lang, even empty, wins over it.
TEST(StartupLanguage, IsTheCommandLinesElseTheConfigurations) {
    // std::nullopt stands for a command line without -lang, which lets the configured text decide;
    // LANG_NONE stands for -lang with an empty value, which still hides a configured "en". An
    // unknown configured text such as "de" gives LANG_NONE.
    const struct {
        std::optional<LANGUAGE> commandLine;
        const char* configured;
        LANGUAGE expected;
    } cases[] = {
        {std::nullopt, "", LANG_NONE},           {std::nullopt, "en", LANG_ENGLISH},
        {std::nullopt, "anglais", LANG_ENGLISH}, {std::nullopt, "fr", LANG_FRENCH},
        {std::nullopt, "de", LANG_NONE},         {LANG_FRENCH, "en", LANG_FRENCH},
        {LANG_ENGLISH, "fr", LANG_ENGLISH},      {LANG_NONE, "en", LANG_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startLanguage(c.commandLine, c.configured), c.expected) << c.configured;
}

TEST(UnlockTable, SwitchesEveryControlOfBothPhasesOnce) {
    std::set<std::string> names;
    int unlocked = 0;
    for (const CUnlockEntry& entry : unlockTable()) {
        // insert() returns false in its second member for a name already in the set, so a control
        // listed twice fails here under its own name.
        EXPECT_TRUE(names.insert(entry.objectName).second) << entry.objectName;
        // An entry with the same state in both phases would switch nothing, so the two answers
        // must differ.
        EXPECT_NE(enabledInPhase(entry, true), enabledInPhase(entry, false));
        unlocked += entry.enabledWhenUnlocked ? 1 : 0;
    }
    // With 36 controls and 18 of them enabled when unlocked, the other 18 are enabled in the
    // opposite phase. Adding or removing an entry means updating these totals.
    EXPECT_EQ(names.size(), 36U);
    EXPECT_EQ(unlocked, 18);
    EXPECT_TRUE(names.count("actionArreter") == 1 && names.count("menuFichiersRecents") == 1);
}

TEST(ConstantStates, FollowTheValueCellAndTheFilter) {
    // A text in the value cell decides alone, whatever the flag; the flag only separates model
    // from none when the cell is empty.
    EXPECT_EQ(constantState("2.5", true), CConstantState::overridden);
    EXPECT_EQ(constantState("2.5", false), CConstantState::overridden);
    EXPECT_EQ(constantState("", true), CConstantState::model);
    EXPECT_EQ(constantState("", false), CConstantState::none);
    // The order here is the column order of the table below.
    const CConstantState states[] = {CConstantState::overridden, CConstantState::model,
                                     CConstantState::none};
    // Rows are filters 0 to 2. Filter 0 shows everything, filter 1 only the overridden constants,
    // and filter 2 hides only those whose value comes from the model, so shown[2][1] is the one
    // false in its row.
    const bool shown[3][3] = {{true, true, true}, {true, false, false}, {true, false, true}};
    for (int filter = 0; filter < 3; ++filter)
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(constantShown(filter, states[s]), shown[filter][s]) << filter << " " << s;
}

// The rows hold the texts on screen, the model file they belong to and whether that model's record
// already keeps them; the last decides whether they may be dropped when another file is loaded.
struct EVALUATION_ROWS_CASE {
    const char* what;
    CEvaluationRows rows;
    const char* file;
    std::vector<std::string> recorded;
    std::vector<std::string> shown;
};

class EvaluationRowsForModel : public ::testing::TestWithParam<EVALUATION_ROWS_CASE> {};

TEST_P(EvaluationRowsForModel, KeepWhatTheEngineerTyped) {
    const EVALUATION_ROWS_CASE& c = GetParam();
    EXPECT_EQ(evaluationRowsForModel(c.rows, c.file, c.recorded), c.shown) << c.what;
}

// Merging skips a recorded text that is already on screen: rows "x + 1", "z", "" with the record
// "w", "x + 1" gain only "w", at the end, and the empty row stays. With no rows to merge into, a
// text recorded twice comes back twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, EvaluationRowsForModel,
    ::testing::Values(
        EVALUATION_ROWS_CASE{"first model of the run: the record's texts, empty ones left out",
                             {{}, "", true},
                             "/m/a.tv",
                             {"x + 1", "", "x + 1", "gone"},
                             {"x + 1", "x + 1", "gone"}},
        EVALUATION_ROWS_CASE{"the same file again (a reload): the rows win",
                             {{"y", ""}, "/m/a.tv", true},
                             "/m/a.tv",
                             {"x + 1"},
                             {"y", ""}},
        EVALUATION_ROWS_CASE{"the same file, nothing left: the record does not bring back rows",
                             {{}, "/m/a.tv", true},
                             "/m/a.tv",
                             {"x + 1"},
                             {}},
        EVALUATION_ROWS_CASE{"another model's rows, kept in its record, give way",
                             {{"y"}, "/m/b.tv", true},
                             "/m/a.tv",
                             {"x + 1"},
                             {"x + 1"}},
        EVALUATION_ROWS_CASE{"rows kept nowhere stay, the record's others follow",
                             {{"x + 1", "z", ""}, "/m/b.tv", false},
                             "/m/a.tv",
                             {"w", "x + 1"},
                             {"x + 1", "z", "", "w"}},
        EVALUATION_ROWS_CASE{
            "rows typed before any model stay", {{"z"}, "", false}, "/m/a.tv", {}, {"z"}}));

TEST(EvaluationRows, TheRecordKeepsTheTextsInRowOrderWithoutEmptyOnes) {
    // Only empty texts are dropped; the second "b" survives because duplicates are legitimate
    // rows.
    EXPECT_EQ(recordedEvaluationTexts({"b", "", "a", "b"}),
              (std::vector<std::string>{"b", "a", "b"}));
    EXPECT_TRUE(recordedEvaluationTexts({"", ""}).empty());
}

TEST(MessageForm, ShortSingleLinesGoInABox) {
    // The limit lies between these two lengths: 199 characters still fit a box, 200 need the
    // viewer.
    EXPECT_EQ(messageForm(std::string(199, 'x')), CMessageForm::box);
    EXPECT_EQ(messageForm(std::string(200, 'x')), CMessageForm::viewer);
    // A line end that closes the text does not make it multi-line; one with text after it does.
    EXPECT_EQ(messageForm("one line\n"), CMessageForm::box);
    EXPECT_EQ(messageForm("two\nlines"), CMessageForm::viewer);
    EXPECT_EQ(messageForm("two\nlines\n"), CMessageForm::viewer);
    // The height does not grow in proportion to the lines: three line ends give 120, a hundred
    // give only 500.
    EXPECT_EQ(viewerHeight("no line end"), 75);
    EXPECT_EQ(viewerHeight("a\nb\nc\n"), 120);
    EXPECT_EQ(viewerHeight(std::string(100, '\n')), 500);
}

TEST(MessageCollection, CollectsOneActionAndForgetsItsCounts) {
    TEST_REPORTER out(LANG_ENGLISH);
    ERROR_REPORTER& reporter = out.reporter;
    // Reported before the collection begins, so it must be missing from the collected text and yet
    // count in the final total.
    reporter.report("FS_no_simulation");
    emptyMessageCollection(reporter);
    EXPECT_FALSE(collectedErrors(reporter));
    EXPECT_EQ(collectedMessages(reporter), "");
    reporter.report("FS_no_simulation");
    EXPECT_TRUE(collectedErrors(reporter));
    EXPECT_EQ(collectedMessages(reporter), "Error   : No simulation is running\n");
    // Ending the collection clears both its text and its error state, so the next action does not
    // inherit them.
    endMessageCollection(reporter);
    EXPECT_FALSE(collectedErrors(reporter));
    EXPECT_EQ(collectedMessages(reporter), "");
    // The reporter's own total is untouched by starting or ending a collection: one error came
    // before it and one during it.
    EXPECT_EQ(reporter.total_error_count(), 2);
}

TEST(ProcessState, AGuardPutsBackWhatARunChanged) {
    // Stands in for the user's configuration folder, so the test depends on no settings of the
    // account that runs it.
    SCRATCH_FOLDER folder;
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    {
        // The guard acts when the inner block ends, which is why the checks on the restored state
        // stand after that block.
        CProcessStateGuard guard;
        registerWindowMessages();
        set_process_language(LANG_ENGLISH);
        // Differs from the level 1 expected after the guard, so a level left unrestored would
        // show.
        process_reporter().set_minimum_criticity(6);
        emptyMessageCollection();
        // Deliberately has no matching pop: the guard must bring the depth back to 0 by itself.
        process_reporter().push_context("", 0, "INF_free_info", "context");
        debuggerConfiguration().selectFile("/a/model.tv");
        // Proves that a file was current inside the block; without this the last check on the
        // configuration could pass for nothing.
        EXPECT_TRUE(debuggerConfiguration().hasCurrent());
    }
    EXPECT_FALSE(process_reporter().has_accumulator());
    EXPECT_EQ(process_reporter().minimum_criticity(), 1);
    EXPECT_EQ(process_reporter().context_depth(), 0);
    EXPECT_EQ(message_catalogue().language(), LANG_NONE);
    EXPECT_EQ(model_keyword_catalogue().language(), LANG_NONE);
    // The configuration is read afresh: nothing was saved, so no file is current.
    EXPECT_FALSE(debuggerConfiguration().hasCurrent());
    ::unsetenv("XDG_CONFIG_HOME");
    // The check above used the configuration again while the variable still named the scratch
    // folder. Resetting after the variable is removed keeps that state from reaching later tests
    // in the same process.
    resetProcessState();
}

} // namespace
