/// @file
/// The debugging session on a real model: what refuses a start, the entered constant values
/// reaching the simulated model and leaving the loaded one as it was, the interactive start,
/// and an advance that has nothing to fire.
#include "debugger/configuration.h"
#include "debugger/simulation_session.h"
#include "exec/tlv_model.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/scanner.h"
#include "model_text.h"
#include "report_capture.h"
#include "simulation/simulation.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// `spare` is declared without a value, so every start on this model needs one entered. `lambda`
// carries its own, 0.001. The failure is the only transition, and it clears the attribute it
// depends on.
const char* const pumps =
    "GROUP_NAMES\n"
    "  pumps ;\n"
    "GLOBAL\n"
    "  CONSTANT\n"
    "    lambda = 0.001 DOMAIN REAL ;\n"
    "    spare DOMAIN REAL ;\n"
    "  ATTRIBUTE\n"
    "    running = TRUE DOMAIN BOOLEAN ;\n"
    "  OCCURRENCE\n"
    "    failure GROUP pumps IF running\n"
    "      MAY_OCCUR FAULT breaks DIST EXP (lambda) INDUCING running <-- FALSE ;\n";

// GoogleTest builds a new fixture for each test, so each one begins with a freshly loaded model,
// its own options and a session that has not started.
class SESSION_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        set_process_language(LANG_ENGLISH);
        // Opened before the load so that the messages of a failed load appear in the assertion.
        CAPTURE capture;
        ASSERT_TRUE(load_model_text(model, pumps)) << capture.text();
        registerSessionMessages();
        options.groups = modelGroupNames(model);
        options.interactive = false;
        // The process id in the name keeps test processes running at the same time from writing
        // over each other's compiled file.
        options.compiledFile = platform::join_path(
            platform::temp_dir(), "talven_session_" + std::to_string(::getpid()) + ".rir");
        // Supplies the value the model text leaves out. Without this entry the start is refused,
        // as the second case of WhatRefusesAStart shows.
        options.constants = {{"GLOBAL", "spare", "2.0"}};
    }
    void TearDown() override {
        // The session goes first, while the model and the compiled file it was started with still
        // exist. The language is process-wide and would otherwise carry over into the next test.
        session.reset();
        platform::remove_file(options.compiledFile);
        set_process_language(LANG_NONE);
    }

    // Reads a real value from the current state of the running simulation. Call it only after a
    // successful start: a refused one leaves currentModel() null, and it is dereferenced here. The
    // payload is read as a real without a look at the domain, and the match is on the name alone,
    // whatever the object.
    double real(const char* attribute) {
        TLV_MODEL& engine = *currentModel();
        const SYMBOL name = engine.symbols.find(attribute);
        for (const ATTRIBUTE_INFO& info : engine.attributes)
            if (info.name == name)
                return currentSequence()->currentState()->storedValue(info).payload.real;
        // An unknown name marks the test as failed but lets it go on, with 0.0 as a filler value.
        ADD_FAILURE() << attribute;
        return 0.0;
    }

    PARSE_PARAM model;
    CStartOptions options;
    // Declared after `model`, which it is built on, so that it is also destroyed before it.
    std::unique_ptr<CSimulationSession> session =
        std::make_unique<CSimulationSession>(model, LANG_ENGLISH);
};

TEST_F(SESSION_TEST, WhatRefusesAStart) {
    struct CASE {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(CStartOptions&);
        const char* message;
    };
    const CASE cases[] = {
        {"no group", [](CStartOptions& o) { o.groups.clear(); },
         "Error   : No group is selected\n"},
        {"a constant without value", [](CStartOptions& o) { o.constants.clear(); },
         "Error   : The constant GLOBAL(spare) has no initial value\n"},
        {"an unknown group", [](CStartOptions& o) { o.groups = {"valves"}; }, "valves"},
    };
    for (const CASE& c : cases) {
        // Each case changes a fresh copy, so exactly one thing is wrong with the options at a
        // time.
        CStartOptions changed = options;
        c.change(changed);
        CAPTURE capture;
        EXPECT_FALSE(session->start(changed)) << c.what;
        // A search rather than an equality, since the last case gives only the group name that
        // must appear in the message.
        EXPECT_NE(capture.text().find(c.message), std::string::npos) << c.what << capture.text();
        EXPECT_FALSE(session->running()) << c.what;
        EXPECT_EQ(currentModel(), nullptr) << c.what;
    }
    // The same session accepts the untouched options after three refusals, so a refused start
    // leaves nothing behind that blocks the next one.
    ASSERT_TRUE(session->start(options));
    CAPTURE capture;
    EXPECT_FALSE(session->start(options));
    // Compared whole: the second start may say nothing but this, and it must leave the first
    // simulation running.
    EXPECT_EQ(capture.text(),
              "Error   : The simulation can't start: a simulation is already running\n");
    EXPECT_TRUE(session->running());
}

TEST_F(SESSION_TEST, AStartRemembersItsOptionsForTheModel) {
    const std::string folder = platform::join_path(
        platform::temp_dir(), "talven_session_config_" + std::to_string(::getpid()));
    CConfiguration configuration({}, folder);
    // The file is selected before the start because the options are recorded in the settings of
    // the current file, read back below through current().
    configuration.selectFile("pumps.tv");
    session->configuration = &configuration;
    options.groups = {"pumps"};
    options.maxTurns = 50;
    options.maxTurnsFixed = 4;
    options.forbidSimultaneous = true;
    options.checkIndependence = true;
    options.optimiseRuleOrder = false;
    ASSERT_TRUE(session->start(options));
    const CFileSettings& record = configuration.current();
    EXPECT_EQ(record.groups, std::vector<std::string>{"pumps"});
    EXPECT_EQ(record.maxTurn, 50);
    EXPECT_EQ(record.maxTurnFix, 4);
    // The switches are stored as integers here: forbidSimultaneous set gives altarica 1, and
    // checkIndependence set gives occDependence 1. The engine model below holds -1 for the same
    // two choices.
    EXPECT_EQ(record.altarica, 1);
    EXPECT_EQ(record.occDependence, 1);
    EXPECT_FALSE(record.optimRI);
    EXPECT_EQ(currentModel()->maxTurns, 50);
    EXPECT_EQ(currentModel()->simultaneityMode, -1); // the warning form, at every occurrence
    EXPECT_EQ(currentModel()->dependenceMode, -1);
}

TEST_F(SESSION_TEST, EnteredConstantsReachTheSimulationOnly) {
    // Added last, so that the pop_back further down removes this entry and keeps the one for
    // `spare`.
    options.constants.push_back({"GLOBAL", "lambda", "0.5"});
    {
        CAPTURE capture;
        ASSERT_TRUE(session->start(options)) << capture.text();
        // Entering a value for a constant that already has one is reported, yet the start goes
        // through and the entered 0.5 replaces 0.001 in the simulation.
        EXPECT_NE(capture.text().find("The constant has already an initial value"),
                  std::string::npos);
    }
    EXPECT_EQ(real("lambda"), 0.5);
    EXPECT_EQ(real("spare"), 2.0);
    // Measured while the simulation runs and before an expression is added, as the upper limit for
    // what may remain after the stop.
    const std::size_t pool = model.symbols.pool_size();
    ASSERT_NE(session->expressions(), nullptr);
    EXPECT_NE(session->expressions()->add("lambda * 2"), 0u);
    session->stop();
    EXPECT_LE(model.symbols.pool_size(), pool);

    // The loaded model kept its own value: a start with the file's value simulates it.
    options.constants.pop_back();
    // `spare` is still entered, `lambda` no longer is. Had the first start written 0.5 into the
    // loaded model, that value would show up here.
    ASSERT_TRUE(session->start(options));
    EXPECT_EQ(real("lambda"), 0.001);
}

TEST_F(SESSION_TEST, AnInteractiveStartWaitsBeforeTheInitialRules) {
    // Both rules belong to the same step and have no condition, so there is a point between them
    // where the simulation can pause. With no occurrence in the model, nothing is left to fire
    // once they have run.
    const char* const staged = "STEPS_ORDER s ;\n"
                               "GLOBAL\n"
                               "  ATTRIBUTE\n"
                               "    a = FALSE DOMAIN BOOLEAN ;\n"
                               "    b = FALSE DOMAIN BOOLEAN ;\n"
                               "  INTERACTION\n"
                               "    first STEP s THEN a <-- TRUE ;\n"
                               "    second STEP s THEN b <-- TRUE ;\n";
    PARSE_PARAM stagedModel;
    ASSERT_TRUE(load_model_text(stagedModel, staged));
    // Replaces the fixture's session by one on a model local to this test, which is why the test
    // has to drop it itself at the end.
    session = std::make_unique<CSimulationSession>(stagedModel, LANG_ENGLISH);
    options.groups = modelGroupNames(stagedModel);
    // The fixture's entry is for `spare`, which this model does not declare.
    options.constants.clear();
    options.interactive = true;
    options.optimiseRuleOrder = false; // which would merge the two rules into one
    CAPTURE capture;
    ASSERT_TRUE(session->start(options)) << capture.text();
    TLV_STATE_INT& first = *session->currentState();
    EXPECT_TRUE(first.paused());
    // The breakpoint served the start only.
    EXPECT_FALSE(currentModel()->interactionBreakpoint(1));
    ASSERT_TRUE(session->advanceSimulation(0)); // into the phase, before the first rule
    ASSERT_TRUE(session->advanceSimulation(0)); // the first rule, before the second
    // Stepping through the rules works on the same state object. The address is compared, so a
    // successor made in between would be noticed.
    EXPECT_EQ(session->currentState(), &first);
    EXPECT_TRUE(first.paused());
    ASSERT_TRUE(session->advanceSimulation(3));
    EXPECT_FALSE(first.paused());
    EXPECT_EQ(first.stateKind, STATE_ABSORBING);

    // Nothing can fire from an absorbing state: the advance is refused and says why.
    CAPTURE refusal;
    EXPECT_FALSE(session->advanceSimulation(3));
    EXPECT_NE(refusal.text().find("Choose a transition to fire"), std::string::npos)
        << refusal.text();
    EXPECT_EQ(session->currentState(), &first);
    session.reset(); // before the model it was bound to
}

TEST_F(SESSION_TEST, TheDurationAskedForIsTheSojourn) {
    ASSERT_TRUE(session->start(options));
    bool asked = false;
    // The callback receives the longest sojourn allowed, negative when there is no limit, and
    // returns the duration to use. The first state is at date 0, so 42 becomes the date of the
    // successor.
    ASSERT_TRUE(session->advanceSimulation(3, [&asked](double bound) {
        asked = true;
        EXPECT_LT(bound, 0.0); // nothing bounds an exponential sojourn
        return std::optional<double>(42.0);
    }));
    // Without this check the test could pass with the callback, and the expectation inside it,
    // left unrun.
    EXPECT_TRUE(asked);
    EXPECT_EQ(session->currentState()->date, 42.0);
    // A cancel leaves the state as it is.
    ASSERT_TRUE(session->goToBeginning());
    TLV_STATE_INT* first = session->currentState();
    // An empty optional stands for the cancel. The call still returns true, so a caller must
    // compare the states to learn whether anything moved.
    ASSERT_TRUE(session->advanceSimulation(3, [](double) { return std::optional<double>(); }));
    EXPECT_EQ(session->currentState(), first);
}

TEST_F(SESSION_TEST, RulesAreFoundInTheSelectionOfEachStart) {
    // Started again with another selection, the rules come at other places, wherever the
    // new selection is made.
    const char* const plant =
        "GROUP_NAMES\n"
        "  pumps ;\n"
        "  valves ;\n"
        "OBJECT P1 ;\n"
        "  ATTRIBUTE running = TRUE DOMAIN BOOLEAN ;\n"
        "  OCCURRENCE\n"
        "    failure GROUP pumps IF running\n"
        "      MAY_OCCUR FAULT breaks DIST EXP (0.001) INDUCING running <-- FALSE ;\n"
        "OBJECT V1 ;\n"
        "  ATTRIBUTE open = TRUE DOMAIN BOOLEAN ;\n"
        "  OCCURRENCE\n"
        "    failure GROUP valves IF open\n"
        "      MAY_OCCUR FAULT sticks DIST EXP (0.002) INDUCING open <-- FALSE ;\n"
        "    repair GROUP valves IF NOT open\n"
        "      MAY_OCCUR REPAIR frees DIST EXP (0.1) INDUCING open ;\n";
    PARSE_PARAM two;
    CAPTURE capture;
    ASSERT_TRUE(load_model_text(two, plant)) << capture.text();
    CSimulationSession plantSession(two, LANG_ENGLISH);
    // The copy keeps the fixture's compiled file path, so TearDown removes that file for this
    // session too.
    CStartOptions start = options;
    start.constants.clear();
    start.groups = {"pumps", "valves"};
    ASSERT_TRUE(plantSession.start(start)) << capture.text();
    // Rule numbers start at 1 and count only the rules of the selected groups. With both groups
    // the failure of V1 is number 2; with valves alone it moves up to 1, and the failure of P1
    // gives -1.
    EXPECT_EQ(plantSession.findRule("failure", "P1"), 1);
    EXPECT_EQ(plantSession.findRule("failure", "V1"), 2);
    EXPECT_EQ(plantSession.findRule("repair", "V1"), 3);
    EXPECT_EQ(plantSession.findRule("repair", "P1"), -1);
    EXPECT_EQ(plantSession.findRule("failure", "P9"), -1);
    // A start is refused while a simulation runs, so each new selection needs a stop first.
    plantSession.stop();
    start.groups = {"valves"};
    ASSERT_TRUE(plantSession.start(start)) << capture.text();
    EXPECT_EQ(plantSession.findRule("failure", "P1"), -1);
    EXPECT_EQ(plantSession.findRule("failure", "V1"), 1);
    EXPECT_EQ(plantSession.findRule("repair", "V1"), 2);
    plantSession.stop();
    start.groups = {"pumps"};
    ASSERT_TRUE(plantSession.start(start)) << capture.text();
    EXPECT_EQ(plantSession.findRule("failure", "P1"), 1);
    EXPECT_EQ(plantSession.findRule("failure", "V1"), -1);
}

} // namespace

namespace {

TEST_F(SESSION_TEST, EachSessionCompilesIntoAFolderOfItsOwnWhateverTheTemporaryFolderHolds) {
    // What another user's run left under the usual name, and could never be replaced.
    const std::filesystem::path shared = std::filesystem::path(platform::temp_dir()) /
                                         ("talven_session_tmp_" + std::to_string(::getpid()));
    std::filesystem::remove_all(shared);
    // A folder, not a file, stands under the name model.rir, so a compiled model cannot be written
    // at that path.
    std::filesystem::create_directories(shared / "model.rir");
    const char* saved = std::getenv("TMPDIR");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("TMPDIR", shared.c_str(), 1);
    options.compiledFile.clear();
    CAPTURE capture;
    // The results are kept and checked later: a failing ASSERT here would leave the test before
    // TMPDIR is put back.
    const bool started = session->start(options);
    // The comma runs the stop and then takes the result of the second start. Neither happens if
    // the first start failed.
    const bool restarted = started && (session->stop(), session->start(options));
    if (saved != nullptr)
        ::setenv("TMPDIR", previous.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(started) << capture.text();
    EXPECT_TRUE(restarted) << capture.text();
    EXPECT_NEAR(real("lambda"), 0.001, 1e-12);
    // Loaded, the compiled copy is gone with its folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shared))
        names.push_back(entry.path().filename().string());
    // The obstacle must be the only entry left and still be empty, so both starts compiled
    // elsewhere and removed what they made.
    EXPECT_EQ(names, std::vector<std::string>{"model.rir"});
    EXPECT_TRUE(std::filesystem::is_empty(shared / "model.rir"));
    std::filesystem::remove_all(shared);
}

} // namespace
