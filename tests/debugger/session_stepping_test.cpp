/// @file
/// Stepping a state under construction: where an advance by stage pauses, what a choice of
/// transition or of duration gets while nothing is planned yet, and what going back to the
/// first state leaves of it.
#include "debugger/sequence_ops.h"
#include "debugger/session_rows.h"
#include "debugger/simulation_session.h"
#include "exec/tlv_state.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "report_capture.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string rowsModel = std::string(FIXTURES_DIR) + "/debugger/rows.tv";
const std::string exportModel = std::string(FIXTURES_DIR) + "/debugger/export/export.tv";
const std::string firstStateModel = std::string(FIXTURES_DIR) + "/debugger/first_state.tv";

const char* const beingBuilt = "Error   : The current state is still being built: advance to "
                               "its end before choosing a transition or a duration.\n";

class STEPPING_TEST : public ::testing::Test {
protected:
    void TearDown() override {
        session.reset();
        platform::remove_file(options.compiledFile);
        set_process_language(LANG_NONE);
    }
    void start(const std::string& file, bool interactive) {
        set_process_language(LANG_ENGLISH);
        registerSessionMessages();
        CAPTURE capture;
        ASSERT_TRUE(load(model, file.c_str())) << capture.text();
        session = std::make_unique<CSimulationSession>(model, LANG_ENGLISH);
        options.groups = modelGroupNames(model);
        options.interactive = interactive;
        options.optimiseRuleOrder = false;
        options.compiledFile = platform::join_path(
            platform::temp_dir(), "talven_stepping_" + std::to_string(::getpid()) + ".rir");
        ASSERT_TRUE(session->start(options)) << capture.text();
    }
    void advance(CStepMode mode) {
        CAPTURE capture;
        ASSERT_TRUE(session->advance(mode)) << capture.text();
    }
    std::string value(const char* object, const char* attribute) {
        const CStateRows rows(*session);
        const long row =
            rows.rowOf(static_cast<std::size_t>(session->attributeNamed(attribute, object)));
        EXPECT_GE(row, 0) << object << "." << attribute;
        return row < 0 ? std::string()
                       : rows.valueText(static_cast<std::size_t>(row), CBooleanWords::english);
    }

    PARSE_PARAM model;
    std::unique_ptr<CSimulationSession> session;
    CStartOptions options;
};

// By stage, the call that leaves a complete state fires its transition and runs the new
// state's first stage without pausing before it; each later call runs one stage, pausing
// before the next one that has rules, and the last one plans the state.
TEST_F(STEPPING_TEST, ByStageTheFiringAndTheFirstStageGoTogether) {
    start(rowsModel, false);
    // A breakpoint on the first stage's rule and on the fired rule stop neither.
    session->setInteractionBreakpoint(session->interactionRuleNamed("stop", "P1"), true);
    session->setOccurrenceBreakpoint(session->occurrenceRuleNamed("failure", "P1"), true);
    ASSERT_FALSE(session->status().building);

    advance(CStepMode::stage);
    EXPECT_EQ(session->status().stateNumber, 2u);
    EXPECT_TRUE(session->status().building);
    EXPECT_EQ(value("P1", "running"), "FALSE"); // fired
    EXPECT_EQ(value("P1", "no_flow"), "TRUE");  // propagation ran
    EXPECT_EQ(value("GLOBAL", "fed"), "TRUE");  // synthesis has not
    CPausePlace place = pausePlace(*session);
    EXPECT_EQ(place.stageName, "synthesis");
    EXPECT_EQ(place.rule, 0u); // between the stages, before any rule of the second
    EXPECT_EQ(session->lastStop().kind, CAdvanceStop::Kind::none);

    // The last stage ends the state: no pause after it, the state is planned.
    advance(CStepMode::stage);
    EXPECT_EQ(session->status().stateNumber, 2u);
    EXPECT_FALSE(session->status().building);
    EXPECT_EQ(session->status().kind, STATE_INSTANTANEOUS);
    EXPECT_EQ(value("GLOBAL", "fed"), "FALSE");

    // From the next complete state, the same again.
    advance(CStepMode::stage);
    EXPECT_EQ(session->status().stateNumber, 3u);
    EXPECT_TRUE(session->status().building);
    EXPECT_EQ(pausePlace(*session).stageName, "synthesis");
}

// The first state held before its interaction rules starts a new phase as well: its first
// stage is not preceded by a pause.
TEST_F(STEPPING_TEST, ByStageTheHeldFirstStateRunsItsFirstStageAtOnce) {
    start(rowsModel, true);
    ASSERT_TRUE(pausePlace(*session).beforePhase);
    advance(CStepMode::stage);
    EXPECT_EQ(session->status().stateNumber, 1u);
    EXPECT_TRUE(session->status().building);
    EXPECT_EQ(pausePlace(*session).stageName, "synthesis");
    EXPECT_FALSE(pausePlace(*session).beforePhase);
    advance(CStepMode::stage);
    EXPECT_FALSE(session->status().building);
    EXPECT_EQ(session->status().kind, STATE_TIMED);
}

struct BUILDING_CASE {
    const char* what;
    const std::string* model;
    bool interactive;
    /// How the state under construction is reached from the start (none: the held first
    /// state).
    std::optional<CStepMode> pause;
    /// A choice the state's copied records would take, or refuse, while it is built.
    const char* object;
    const char* rule;
    const char* transition;
    int ruleIndex;
    /// A choice the complete state accepts.
    const char* laterObject;
    const char* laterRule;
    const char* laterTransition;
};

void PrintTo(const BUILDING_CASE& c, std::ostream* os) {
    *os << c.what;
}

class BUILDING_TEST : public STEPPING_TEST, public ::testing::WithParamInterface<BUILDING_CASE> {};

TEST_P(BUILDING_TEST, NothingIsChosenBeforeTheStateIsComplete) {
    const BUILDING_CASE& c = GetParam();
    start(*c.model, c.interactive);
    if (c.pause)
        advance(*c.pause);
    ASSERT_TRUE(session->status().building);
    {
        CAPTURE capture;
        EXPECT_FALSE(session->chooseTransition(c.object, c.rule, c.transition));
        EXPECT_EQ(capture.text(), beingBuilt);
    }
    {
        CAPTURE capture;
        EXPECT_FALSE(session->chooseTransition(c.ruleIndex, 1));
        EXPECT_EQ(capture.text(), beingBuilt);
    }
    {
        CAPTURE capture;
        EXPECT_FALSE(session->enterDuration(1.0));
        EXPECT_EQ(capture.text(), beingBuilt);
    }
    EXPECT_TRUE(session->status().building);

    // Complete, it is planned and the choice is the engineer's.
    while (session->status().building)
        advance(CStepMode::state);
    CAPTURE capture;
    EXPECT_TRUE(session->chooseTransition(c.laterObject, c.laterRule, c.laterTransition))
        << capture.text();
}

const BUILDING_CASE buildingCases[] = {
    // The held first state has never been planned: it once passed for absorbing.
    {"HeldFirstState", &exportModel, true, std::nullopt, "V1", "timer", "opens", 1, "V1", "timer",
     "opens"},
    {"HeldFirstStateOfRows", &rowsModel, true, std::nullopt, "P1", "failure", "breaks", 2, "V1",
     "timer", "opens"},
    // A successor holds its predecessor's records: the pump's failure would pass, and be
    // dropped by the planning at the end.
    {"BeforeTheFiring", &rowsModel, false, CStepMode::rule, "P1", "failure", "breaks", 2, "P1",
     "start", "refuses"},
    {"BetweenStages", &rowsModel, false, CStepMode::stage, "P1", "failure", "breaks", 2, "P1",
     "start", "refuses"},
};

INSTANTIATE_TEST_SUITE_P(States, BUILDING_TEST, ::testing::ValuesIn(buildingCases),
                         [](const ::testing::TestParamInfo<BUILDING_CASE>& info) {
                             return std::string(info.param.what);
                         });

// --- back to the first state ---

/// Where the first state of first_state.tv is held when the engineer goes back to it.
struct HELD_CASE {
    const char* what;
    /// The advances from the interactive start that reach the place (none: held before the
    /// phase as started).
    std::vector<CStepMode> advances;
    /// A watch on x, so that the advance by breakpoint pauses after the rule that sets it.
    bool watchX;
    /// The values the pause leaves, which going back must not plan from.
    const char* x;
    const char* ready;
};

void PrintTo(const HELD_CASE& c, std::ostream* os) {
    *os << c.what;
}

class HELD_FIRST_TEST : public STEPPING_TEST, public ::testing::WithParamInterface<HELD_CASE> {};

// Going back to a first state still being built leaves it held where it was: the values its
// phase has not saturated yet are not planned as a complete state, and the next advance
// resumes the phase, which ends in the state a start without stepping gives.
TEST_P(HELD_FIRST_TEST, BackToTheFirstStateKeepsItsPhaseHeld) {
    const HELD_CASE& c = GetParam();
    start(firstStateModel, true);
    if (c.watchX) {
        ASSERT_TRUE(
            session->setWatched(static_cast<std::size_t>(session->attributeNamed("x", "L")), true));
    }
    for (CStepMode mode : c.advances)
        advance(mode);
    ASSERT_TRUE(session->status().building);
    const CPausePlace before = pausePlace(*session);

    {
        CAPTURE capture;
        ASSERT_TRUE(session->first()) << capture.text();
    }
    EXPECT_EQ(session->status().stateNumber, 1u);
    EXPECT_TRUE(session->status().building);
    const CPausePlace after = pausePlace(*session);
    EXPECT_EQ(after.beforePhase, before.beforePhase);
    EXPECT_EQ(after.stage, before.stage);
    EXPECT_EQ(after.rule, before.rule);
    EXPECT_EQ(value("L", "x"), c.x);
    EXPECT_EQ(value("L", "ready"), c.ready);
    // Nothing is planned from it yet.
    {
        CAPTURE capture;
        EXPECT_FALSE(session->chooseTransition("L", "startup", "starts"));
        EXPECT_EQ(capture.text(), beingBuilt);
    }
    // Going to state 1, no back step at all, leaves it as it is too.
    {
        CAPTURE capture;
        ASSERT_TRUE(session->goToState(1)) << capture.text();
    }
    EXPECT_TRUE(session->status().building);
    EXPECT_EQ(pausePlace(*session).rule, before.rule);

    advance(CStepMode::state);
    EXPECT_FALSE(session->status().building);
    EXPECT_EQ(session->status().stateNumber, 1u);
    EXPECT_EQ(value("L", "x"), "1");
    EXPECT_EQ(value("L", "ready"), "TRUE");
    EXPECT_EQ(session->status().kind, STATE_TIMED);
    CAPTURE capture;
    EXPECT_TRUE(session->chooseTransition("L", "startup", "starts")) << capture.text();
}

const HELD_CASE heldCases[] = {
    // Planned at once, the unprimed line was absorbing.
    {"BeforeItsPhase", {}, false, "0", "FALSE"},
    {"BeforeItsFirstRule", {CStepMode::rule}, false, "0", "FALSE"},
    // Planned at once, the start-up was planned with ready never set.
    {"BeforeItsSecondRule", {CStepMode::rule, CStepMode::rule}, false, "1", "FALSE"},
    {"AfterAWatchedRule", {CStepMode::breakpoint}, true, "1", "FALSE"},
};

INSTANTIATE_TEST_SUITE_P(Places, HELD_FIRST_TEST, ::testing::ValuesIn(heldCases),
                         [](const ::testing::TestParamInfo<HELD_CASE>& info) {
                             return std::string(info.param.what);
                         });

// A later state held in the middle of its phase is left like any successor: back at the
// complete first state, planned from its saturated values, the next advance builds a new
// successor from there.
TEST_F(STEPPING_TEST, BackToTheFirstStateFromALaterHeldStateDropsIt) {
    start(firstStateModel, false);
    advance(CStepMode::rule); // before the firing
    advance(CStepMode::rule); // fired, before prime
    advance(CStepMode::rule); // before follow
    ASSERT_TRUE(session->status().building);
    ASSERT_EQ(session->status().stateNumber, 2u);
    ASSERT_EQ(value("L", "started"), "TRUE");

    {
        CAPTURE capture;
        ASSERT_TRUE(session->first()) << capture.text();
    }
    EXPECT_FALSE(session->status().building);
    EXPECT_EQ(session->status().stateNumber, 1u);
    EXPECT_EQ(session->status().kind, STATE_TIMED);
    EXPECT_EQ(value("L", "x"), "1");
    EXPECT_EQ(value("L", "ready"), "TRUE");
    EXPECT_EQ(value("L", "started"), "FALSE");

    advance(CStepMode::breakpoint);
    EXPECT_FALSE(session->status().building);
    EXPECT_EQ(session->status().stateNumber, 2u);
    EXPECT_EQ(value("L", "started"), "TRUE");
    EXPECT_EQ(value("L", "ready"), "FALSE");
    EXPECT_EQ(session->status().kind, STATE_ABSORBING);

    // The same by state numbers, from state 2 held again: state 0 is none, state 1 one back
    // step.
    ASSERT_TRUE(session->back());
    advance(CStepMode::rule);
    advance(CStepMode::rule);
    ASSERT_TRUE(session->status().building);
    {
        CAPTURE capture;
        EXPECT_FALSE(session->goToState(0));
        EXPECT_EQ(capture.text(), "Error   : There is no state 0: the sequence has 2.\n");
    }
    EXPECT_FALSE(session->goToState(3));
    CAPTURE capture;
    ASSERT_TRUE(session->goToState(1)) << capture.text();
    EXPECT_FALSE(session->status().building);
    EXPECT_EQ(value("L", "ready"), "TRUE");
}

// A replay begins in the saturated first state, also when the session holds the first
// state's phase for stepping: it once chose from an unprimed, absorbing first state.
TEST_F(STEPPING_TEST, AReplayFromAHeldFirstStateStartsFromItsSaturatedValues) {
    start(firstStateModel, true);
    advance(CStepMode::state);
    advance(CStepMode::state);
    ASSERT_EQ(session->status().stateNumber, 2u);
    const std::optional<CRecordedSequence> sequence = sequenceFromSession(*session);
    ASSERT_TRUE(sequence.has_value());
    ASSERT_EQ(sequence->branches.size(), 1u);

    for (int steps : {0, 2}) {
        SCOPED_TRACE(steps);
        ASSERT_TRUE(session->restart(true));
        for (int i = 0; i < steps; ++i)
            advance(CStepMode::rule);
        ASSERT_TRUE(session->status().building);
        CAPTURE capture;
        const CReplayStop stop = replaySequence(*session, *sequence, true);
        EXPECT_EQ(stop.kind, CReplayStop::Kind::none) << capture.text();
        EXPECT_EQ(session->status().stateNumber, 2u);
        EXPECT_FALSE(session->status().building);
        EXPECT_EQ(value("L", "started"), "TRUE");
    }
}

} // namespace
