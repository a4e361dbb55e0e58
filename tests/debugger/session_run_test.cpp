/// @file
/// Runs, conditional breaks, the break list, jumps back and differences of states, on a
/// counter raised every 2 time units until it reaches 5, with a stage that marks it high from
/// 3 on and then grades it.
#include "debugger/configuration.h"
#include "debugger/sequence_ops.h"
#include "debugger/session_rows.h"
#include "debugger/session_run.h"
#include "debugger/simulation_session.h"
#include "debugger_test_support.h"
#include "exec/tlv_model.h"
#include "exec/tlv_state.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "report_capture.h"
#include "simulation/sequence.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string runsModel = std::string(FIXTURES_DIR) + "/debugger/runs.tv";

CBreakSetting condition(const char* text) {
    CBreakSetting setting;
    setting.kind = CBreakKind::condition;
    setting.expression = text;
    return setting;
}

CBreakSetting named(CBreakKind kind, const char* name, const char* object = "GLOBAL") {
    CBreakSetting setting;
    setting.kind = kind;
    setting.name = name;
    setting.object = object;
    return setting;
}

class RUN_TEST : public ::testing::Test {
protected:
    void SetUp() override {
        set_process_language(LANG_ENGLISH);
        registerSessionMessages();
        CAPTURE capture;
        ASSERT_TRUE(load(model, runsModel.c_str())) << capture.text();
        session = std::make_unique<CSimulationSession>(model, LANG_ENGLISH);
        options.groups = modelGroupNames(model);
        options.interactive = false;
        options.optimiseRuleOrder = false;
        options.compiledFile = platform::join_path(
            platform::temp_dir(), "talven_runs_" + std::to_string(::getpid()) + ".rir");
    }
    void TearDown() override {
        session.reset();
        platform::remove_file(options.compiledFile);
        set_process_language(LANG_NONE);
    }
    void start() {
        CAPTURE capture;
        ASSERT_TRUE(session->start(options)) << capture.text();
    }
    CRunStop run(CRunGoal goal) {
        CAPTURE capture;
        CSessionRun running(*session, std::move(goal));
        EXPECT_TRUE(running.ready());
        return running.advance();
    }
    /// The value of a GLOBAL attribute in the current state, as the state view writes it.
    std::string value(const char* attribute) {
        const CStateRows rows(*session);
        const long row =
            rows.rowOf(static_cast<std::size_t>(session->attributeNamed(attribute, "GLOBAL")));
        EXPECT_GE(row, 0) << attribute;
        return row < 0 ? std::string()
                       : rows.valueText(static_cast<std::size_t>(row), CBooleanWords::english);
    }
    /// Everything a view shows of the current state.
    std::string snapshot() {
        const CStateStatus s = session->status();
        std::string text = std::to_string(s.stateNumber) + " " + std::to_string(s.date) + " " +
                           std::to_string(s.nextDate) + " " + std::to_string(s.kind) + " " +
                           std::to_string(s.cumulativeProbability) + " " +
                           std::to_string(s.building);
        for (const char* name : {"count", "high", "level"})
            text += std::string(" ") + value(name);
        for (const CPlanningRule& rule : planningRows(*session).candidates)
            text += " " + rule.text + "@" + std::to_string(rule.date);
        text += " steps " + std::to_string(session->recordedSteps().size());
        return text;
    }

    PARSE_PARAM model;
    std::unique_ptr<CSimulationSession> session;
    CStartOptions options;
};

TEST_F(RUN_TEST, ARunOfStatesTakesTheDefaultChoicesAndStopsAtTheAbsorbingState) {
    start();
    CRunGoal goal;
    goal.states = 3;
    CRunStop stop = run(goal);
    EXPECT_EQ(stop.kind, CRunStopKind::states);
    EXPECT_EQ(stop.states, 3u);
    EXPECT_EQ(session->status().date, 6.0);
    EXPECT_EQ(value("count"), "3");

    goal.states = 100;
    stop = run(goal);
    EXPECT_EQ(stop.kind, CRunStopKind::absorbing);
    EXPECT_EQ(stop.states, 2u); // the fourth and fifth ticks, then nothing can occur
    EXPECT_EQ(session->status().stateNumber, 6u);
    EXPECT_EQ(session->status().date, 10.0);
    EXPECT_EQ(value("count"), "5");
    EXPECT_EQ(value("level"), "'high'");
}

TEST_F(RUN_TEST, ARunUntilADateStopsInTheStateInWhichTheDateFalls) {
    start();
    struct CASE {
        double date;
        std::size_t states;
        double reached;
    };
    for (const CASE c : {CASE{5.0, 2, 4.0}, CASE{6.0, 3, 6.0}, CASE{0.5, 0, 0.0}}) {
        ASSERT_TRUE(session->first());
        CRunGoal goal;
        goal.date = c.date;
        const CRunStop stop = run(goal);
        EXPECT_EQ(stop.kind, CRunStopKind::date) << c.date;
        EXPECT_EQ(stop.states, c.states) << c.date;
        EXPECT_EQ(session->status().date, c.reached) << c.date;
    }
}

TEST_F(RUN_TEST, ARunUntilAConditionStopsAtTheFirstStateInWhichItHolds) {
    start();
    CRunGoal goal;
    goal.condition = "level = 'high' AND count >= 4";
    const CRunStop stop = run(goal);
    EXPECT_EQ(stop.kind, CRunStopKind::condition);
    EXPECT_EQ(stop.states, 4u);

    // A condition that is no boolean expression refuses the run, with the parser's reasons.
    CSessionRun refused(*session, CRunGoal{0, std::nullopt, "count + 1"});
    EXPECT_FALSE(refused.ready());
    EXPECT_NE(session->expressions()->lastMessages().find("BOOLEAN"), std::string::npos);
    EXPECT_EQ(refused.advance().kind, CRunStopKind::failed);
    EXPECT_EQ(session->status().stateNumber, 5u);
}

TEST_F(RUN_TEST, AConditionalBreakStopsMidStageOnTheRuleThatMadeItTrue) {
    start();
    ASSERT_EQ(session->addBreak(condition("high")), 1u);
    for (CStepMode mode : {CStepMode::breakpoint, CStepMode::rule}) {
        ASSERT_TRUE(session->first());
        // Advanced until the break stops it: mark made it true, grade has not graded yet.
        int advances = 0;
        while (session->lastStop().kind != CAdvanceStop::Kind::condition && advances < 100) {
            CAPTURE capture;
            ASSERT_TRUE(session->advance(mode)) << capture.text();
            ++advances;
        }
        const CPausePlace place = pausePlace(*session);
        EXPECT_EQ(session->status().stateNumber, 4u);
        EXPECT_TRUE(place.paused);
        EXPECT_EQ(place.ruleName, "mark");
        EXPECT_TRUE(place.after);
        EXPECT_EQ(place.stageName, "alarms");
        EXPECT_EQ(session->lastStop().breaks, std::vector<std::size_t>{1});
        EXPECT_EQ(value("high"), "TRUE");
        EXPECT_EQ(value("level"), "'low'");
    }
    EXPECT_EQ(session->breaks()[0].hits, 2u);

    // By state, it is checked once the state is complete.
    ASSERT_TRUE(session->first());
    for (int i = 0; i < 3; ++i) {
        CAPTURE capture;
        ASSERT_TRUE(session->advance(CStepMode::state)) << capture.text();
    }
    EXPECT_EQ(session->lastStop().kind, CAdvanceStop::Kind::condition);
    EXPECT_FALSE(session->status().building);
    EXPECT_EQ(value("level"), "'high'");

    // While it stays true it does not stop again: the run goes on to the end.
    CRunGoal goal;
    EXPECT_EQ(run(goal).kind, CRunStopKind::absorbing);
}

TEST_F(RUN_TEST, ABreakOnAnAttributeTheStepDoesNotChangeCostsNoPause) {
    start();
    // The condition reads count only: the stage's rules, which change high and level, never
    // stop the engine for it.
    ASSERT_EQ(session->addBreak(condition("count = 2")), 1u);
    CAPTURE capture;
    ASSERT_TRUE(session->advance(CStepMode::breakpoint));
    EXPECT_FALSE(session->status().building);
    ASSERT_TRUE(session->advance(CStepMode::breakpoint));
    EXPECT_EQ(session->lastStop().kind, CAdvanceStop::Kind::condition);
    EXPECT_EQ(pausePlace(*session).ruleName, "tick");
    EXPECT_EQ(pausePlace(*session).stage, 0u); // after the firing, before the stage
    // Watched for the condition only: no watch of the list says so.
    EXPECT_FALSE(
        session->watched(static_cast<std::size_t>(session->attributeNamed("count", "GLOBAL"))));
}

// A "->|" or a "-> état" enters one state at most: from the counter at 2, the first one ends
// with the state at 3, which the break does not stop, and the second stops at 4 (after the
// tick by breakpoint, once the state is complete by stage or by state), as a run does.
TEST_F(RUN_TEST, AConditionalBreakIsCheckedInEveryStateAnAdvanceEnters) {
    start();
    ASSERT_EQ(session->addBreak(condition("count = 4")), 1u);
    for (CStepMode mode : {CStepMode::breakpoint, CStepMode::stage, CStepMode::state}) {
        const int m = static_cast<int>(mode);
        ASSERT_TRUE(session->first());
        CRunGoal goal;
        goal.states = 2;
        ASSERT_EQ(run(goal).kind, CRunStopKind::states) << m;
        ASSERT_EQ(value("count"), "2") << m;
        CAPTURE capture;
        ASSERT_TRUE(session->advance(mode)) << m << capture.text();
        EXPECT_EQ(value("count"), "3") << m;
        EXPECT_FALSE(session->status().building) << m;
        EXPECT_EQ(session->lastStop().kind, CAdvanceStop::Kind::none) << m;
        ASSERT_TRUE(session->advance(mode)) << m << capture.text();
        EXPECT_EQ(session->lastStop().kind, CAdvanceStop::Kind::condition) << m;
        EXPECT_EQ(value("count"), "4") << m;
        EXPECT_EQ(session->status().stateNumber, 5u) << m;
        EXPECT_EQ(session->status().building, mode == CStepMode::breakpoint) << m;
    }
    // The run from the counter at 2 stops at the same place as the "->|".
    ASSERT_TRUE(session->goToState(3));
    EXPECT_EQ(run(CRunGoal{}).kind, CRunStopKind::breakWhen);
    EXPECT_EQ(value("count"), "4");
    EXPECT_EQ(pausePlace(*session).ruleName, "tick");
}

struct CONDITION_CASE {
    const char* what;
    const char* condition;
    /// Leaves the session, once the break has stopped it, in a complete state from which one
    /// "->|" makes the condition true again.
    void (*bringBack)(CSimulationSession& session, const CRecordedSequence& before,
                      const CStartOptions& options);
    const char* count; ///< the counter where the "->|" stops
};

class CONDITION_TEST : public RUN_TEST, public ::testing::WithParamInterface<CONDITION_CASE> {};

void PrintTo(const CONDITION_CASE& c, std::ostream* os) {
    *os << c.what;
}

// A condition stops an advance when it becomes true in it: where it stood before is that of
// the state the advance leaves, however that state was reached.
TEST_P(CONDITION_TEST, AConditionalBreakStopsAgainOnceBroughtBackBeforeIt) {
    const CONDITION_CASE& c = GetParam();
    start();
    // The sequence to the state before the one the condition stops in.
    CRunGoal goal;
    goal.condition = std::string("NOT (") + c.condition +
                     ") AND count >= " + std::to_string(std::stoi(c.count) - 1);
    ASSERT_EQ(run(goal).kind, CRunStopKind::condition);
    const std::optional<CRecordedSequence> before = sequenceFromSession(*session);
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(session->first());
    ASSERT_EQ(session->addBreak(condition(c.condition)), 1u);
    ASSERT_EQ(run(CRunGoal{}).kind, CRunStopKind::breakWhen);
    ASSERT_EQ(value("count"), c.count);
    while (session->status().building)
        ASSERT_TRUE(session->advance(CStepMode::state));

    c.bringBack(*session, *before, options);
    ASSERT_TRUE(session->running());
    ASSERT_FALSE(session->status().building);
    ASSERT_EQ(std::stoi(value("count")), std::stoi(c.count) - 1);
    CAPTURE capture;
    ASSERT_TRUE(session->advance(CStepMode::breakpoint)) << capture.text();
    EXPECT_EQ(session->lastStop().kind, CAdvanceStop::Kind::condition) << capture.text();
    EXPECT_EQ(value("count"), c.count);
    EXPECT_EQ(pausePlace(*session).ruleName, "tick");
}

const CONDITION_CASE conditionCases[] = {
    {"BackOneState", "count = 4",
     [](CSimulationSession& session, const CRecordedSequence&, const CStartOptions&) {
         ASSERT_TRUE(session.back());
     },
     "4"},
    {"Replayed", "count = 4",
     [](CSimulationSession& session, const CRecordedSequence& before, const CStartOptions&) {
         CAPTURE capture;
         EXPECT_EQ(replaySequence(session, before, true).kind, CReplayStop::Kind::none)
             << capture.text();
     },
     "4"},
    // The engineer's own change is where the condition stands: the advance after it stops
    // when the condition becomes true in it.
    {"ChangedByHand", "count = 4",
     [](CSimulationSession& session, const CRecordedSequence&, const CStartOptions&) {
         ValueRecord three;
         three.payload.integer = 3;
         ASSERT_TRUE(session.setValue(
             static_cast<std::size_t>(session.attributeNamed("count", "GLOBAL")), three));
     },
     "4"},
    {"StartedAgain", "count = 1",
     [](CSimulationSession& session, const CRecordedSequence&, const CStartOptions& options) {
         session.stop();
         CAPTURE capture;
         ASSERT_TRUE(session.start(options)) << capture.text();
     },
     "1"},
};

INSTANTIATE_TEST_SUITE_P(Returns, CONDITION_TEST, ::testing::ValuesIn(conditionCases),
                         [](const ::testing::TestParamInfo<CONDITION_CASE>& info) {
                             return std::string(info.param.what);
                         });

TEST_F(RUN_TEST, ARunIsStoppedByAWatchAndByABreakpoint) {
    start();
    ASSERT_EQ(session->addBreak(named(CBreakKind::watch, "level")), 1u);
    CRunStop stop = run(CRunGoal{});
    EXPECT_EQ(stop.kind, CRunStopKind::watch);
    EXPECT_EQ(stop.states, 2u); // in the fourth state, not complete yet
    EXPECT_EQ(stop.stop.breaks, std::vector<std::size_t>{1});
    EXPECT_EQ(pausePlace(*session).ruleName, "grade");
    ASSERT_EQ(triggeredWatches(*session).size(), 1u);

    ASSERT_EQ(session->addBreak(named(CBreakKind::interaction, "mark")), 2u);
    ASSERT_TRUE(session->enableBreak(1, false));
    stop = run(CRunGoal{});
    EXPECT_EQ(stop.kind, CRunStopKind::breakpoint);
    // Before mark again, in the turn that finds the stage stable.
    EXPECT_EQ(stop.states, 0u);
    EXPECT_EQ(session->status().stateNumber, 4u);
    EXPECT_EQ(stop.stop.breaks, std::vector<std::size_t>{2});
    EXPECT_FALSE(pausePlace(*session).after);
    EXPECT_EQ(session->breaks()[0].hits, 1u);
    EXPECT_EQ(session->breaks()[1].hits, 1u);
}

TEST_F(RUN_TEST, ARunStopsOnDemandAndRunsInSlices) {
    start();
    CSessionRun running(*session, CRunGoal{});
    EXPECT_EQ(running.advance(2).kind, CRunStopKind::unfinished);
    EXPECT_EQ(running.states(), 2u);
    int asked = 0;
    running.cancel = [&asked] { return ++asked > 1; };
    const CRunStop stop = running.advance(10);
    EXPECT_EQ(stop.kind, CRunStopKind::cancelled);
    EXPECT_EQ(stop.states, 3u);
    EXPECT_EQ(session->status().stateNumber, 4u);
    running.cancel = nullptr;
    EXPECT_EQ(running.advance().kind, CRunStopKind::absorbing);
    EXPECT_EQ(running.states(), 5u);
}

TEST_F(RUN_TEST, AJumpBackFiveStatesIsFiveBackSteps) {
    start();
    ASSERT_EQ(run(CRunGoal{}).kind, CRunStopKind::absorbing);
    ASSERT_TRUE(session->goToState(1));
    const std::string jumped = snapshot();
    ASSERT_EQ(run(CRunGoal{}).kind, CRunStopKind::absorbing);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(session->back());
    EXPECT_EQ(snapshot(), jumped);
    EXPECT_EQ(session->status().stateNumber, 1u);

    // A state the sequence does not have is refused, and nothing moves.
    ASSERT_EQ(run(CRunGoal{}).kind, CRunStopKind::absorbing);
    CAPTURE capture;
    EXPECT_FALSE(session->goToState(7));
    EXPECT_FALSE(session->goToState(0));
    EXPECT_NE(capture.text().find("There is no state 7: the sequence has 6."), std::string::npos);
    EXPECT_EQ(session->status().stateNumber, 6u);
}

TEST_F(RUN_TEST, TheDifferenceOfTwoStatesListsWhatDiffersWithBothValues) {
    start();
    ASSERT_EQ(run(CRunGoal{}).kind, CRunStopKind::absorbing);
    bool ok = false;
    std::vector<CStateDifference> d = session->stateDifferences(3, 4, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].name, "count");
    EXPECT_EQ(d[0].first.payload.integer, 2);
    EXPECT_EQ(d[0].second.payload.integer, 3);
    EXPECT_EQ(d[1].name, "high");
    EXPECT_EQ(d[2].name, "level");
    d = session->stateDifferences(4, 5, ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].name, "count");
    EXPECT_TRUE(session->stateDifferences(5, 5, ok).empty());
    EXPECT_TRUE(ok);
    CAPTURE capture;
    EXPECT_TRUE(session->stateDifferences(1, 7, ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(RUN_TEST, TheBreakListKeepsOneEntryPerBreakAndFollowsTheOlderSetters) {
    start();
    const RECORD_NUMBER mark = session->interactionRuleNamed("mark", "GLOBAL");
    session->setInteractionBreakpoint(mark, true);
    EXPECT_TRUE(session->interactionBreakpoint(mark));
    EXPECT_EQ(session->addBreak(named(CBreakKind::interaction, "mark")), 1u); // not twice
    ASSERT_EQ(session->breaks().size(), 1u);
    ASSERT_TRUE(session->enableBreak(1, false));
    EXPECT_FALSE(session->interactionBreakpoint(mark));
    EXPECT_EQ(session->addBreak(named(CBreakKind::interaction, "nothing")), 0u);
    EXPECT_EQ(session->addBreak(named(CBreakKind::watch, "nothing")), 0u);
    EXPECT_EQ(session->addBreak(condition("count +")), 0u);
    EXPECT_EQ(session->breaks().size(), 1u);
    session->setInteractionBreakpoint(mark, false);
    EXPECT_TRUE(session->breaks().empty());

    // The hits are those of the current simulation: a new start counts from 0.
    ASSERT_EQ(session->addBreak(named(CBreakKind::occurrence, "tick")), 1u);
    EXPECT_EQ(run(CRunGoal{}).kind, CRunStopKind::breakpoint);
    EXPECT_EQ(session->breaks()[0].hits, 1u);
    session->stop();
    start();
    EXPECT_EQ(session->breaks()[0].hits, 0u);
    EXPECT_EQ(session->breaks()[0].resolved, 1u);
    EXPECT_TRUE(session->clearBreakpoints());
    EXPECT_TRUE(session->breaks().empty());
    EXPECT_FALSE(session->occurrenceBreakpoint(1));
}

TEST_F(RUN_TEST, BreaksAndExpressionsAreKeptPerModelFileThroughTheConfiguration) {
    TEST_REPORTER messages;
    SCRATCH_FOLDER scratch;
    std::vector<CBreakSetting> kept;
    {
        CConfiguration configuration({}, scratch.path(), messages.reporter);
        configuration.selectFile(runsModel);
        session->configuration = &configuration;
        start();
        // What XML must escape comes back as it was.
        ASSERT_EQ(session->addBreak(condition("count > 2 AND count < 4")), 1u);
        ASSERT_EQ(session->addBreak(named(CBreakKind::watch, "level")), 2u);
        ASSERT_EQ(session->addBreak(named(CBreakKind::occurrence, "tick")), 3u);
        ASSERT_TRUE(session->enableBreak(3, false));
        session->setEvaluationTexts({"count + 1", "level = 'high'"});
        kept = session->breakSettings();
        session->stop();
        session->configuration = nullptr;
        ASSERT_TRUE(configuration.save()) << messages.take();
    }
    CConfiguration again({}, scratch.path(), messages.reporter);
    const CFileSettings& record = again.selectFile(runsModel);
    EXPECT_EQ(record.breaks, kept);
    EXPECT_EQ(record.expressions, (std::vector<std::string>{"count + 1", "level = 'high'"}));
    EXPECT_EQ(messages.take(), "");

    // Restored on another session of the model, they stop it as they did; a session given
    // none takes the record's at its start instead of writing none over them.
    session = std::make_unique<CSimulationSession>(model, LANG_ENGLISH);
    session->configuration = &again;
    start();
    EXPECT_EQ(session->breakSettings(), kept);
    EXPECT_EQ(session->evaluationTexts(), record.expressions);
    session->stop();
    session->configuration = nullptr;
    EXPECT_EQ(again.current().breaks, kept);

    session = std::make_unique<CSimulationSession>(model, LANG_ENGLISH);
    session->restoreBreaks(record.breaks);
    start();
    ASSERT_EQ(session->breaks().size(), 3u);
    EXPECT_FALSE(session->breaks()[2].enabled);
    const CRunStop stop = run(CRunGoal{});
    EXPECT_EQ(stop.kind, CRunStopKind::breakWhen);
    EXPECT_EQ(session->status().stateNumber, 4u);
}

// The window gives the texts of its rows as soon as a model is loaded, before any start: the
// record's breaks must still be those restored at the start, and stay in the record.
TEST_F(RUN_TEST, TextsGivenBeforeAStartLeaveTheRecordedBreaks) {
    TEST_REPORTER messages;
    SCRATCH_FOLDER scratch;
    CConfiguration configuration({}, scratch.path(), messages.reporter);
    configuration.selectFile(runsModel);
    configuration.setBreaks({named(CBreakKind::watch, "level")});
    session->configuration = &configuration;
    session->setEvaluationTexts({"count + 1"});
    EXPECT_EQ(configuration.current().breaks.size(), 1u);
    EXPECT_EQ(configuration.current().expressions, std::vector<std::string>{"count + 1"});
    start();
    ASSERT_EQ(session->breaks().size(), 1u);
    EXPECT_EQ(session->breaks()[0].name, "level");
    EXPECT_EQ(session->evaluationTexts(), std::vector<std::string>{"count + 1"});
    session->stop();
    session->configuration = nullptr;
    EXPECT_EQ(configuration.current().breaks.size(), 1u);
    EXPECT_EQ(messages.take(), "");
}

} // namespace
