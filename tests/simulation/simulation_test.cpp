/// @file
/// The simulation object through its facade: the order of its operations and its refusals,
/// the parameters, the groups, the actions, sequences walked forward and back, pausing and
/// resuming, the wait for a compiled file, and the probability of a walked sequence.
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "report_capture.h"
#include "rir/rir_file.h"
#include "simulation/simulation.h"
#include "simulation/simulation_messages.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string tempPath(const std::string& name) {
    return platform::join_path(platform::temp_dir(),
                               "talven_sim_" + std::to_string(::getpid()) + "_" + name);
}

/// Compiles a fixture model into a compiled file; empty on failure.
std::string compileFixture(const char* fixture, const std::string& name) {
    PARSE_PARAM source;
    CAPTURE capture;
    const std::string model = std::string(FIXTURES_DIR) + "/simulation/" + fixture;
    if (!load(source, model.c_str()))
        return std::string();
    const std::string path = tempPath(name);
    return write_rir(source, path.c_str()) ? path : std::string();
}

class SIMULATION_TEST : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rir = new std::string(compileFixture("two_pumps.tv", "two_pumps.rir"));
    }
    static void TearDownTestSuite() {
        platform::remove_file(*rir);
        delete rir;
    }

    void SetUp() override {
        ASSERT_FALSE(rir->empty());
        set_process_language(LANG_ENGLISH);
        register_simulation_messages();
    }
    void TearDown() override {
        unloadModel();
        set_process_language(LANG_NONE);
    }

    /// Loads, selects every group and starts; the messages of the start are kept.
    bool run(const std::vector<std::string>& groups = {}) {
        CAPTURE capture;
        const bool ok = loadRir(rir->c_str()) && selectGroups(groups, false) && startRun();
        started = capture.text();
        return ok;
    }

    TLV_STATE_INT& state() { return *currentSequence()->currentState(); }

    /// Selected-rule index (from 1) of the occurrence rule `rule` of `object`.
    std::uint32_t ruleIndex(const char* object, const char* rule) {
        TLV_MODEL& model = *currentModel();
        const SYMBOL o = model.symbols.find(object);
        const SYMBOL r = model.symbols.find(rule);
        for (std::size_t i = 0; i < model.selectedOccurrences.size(); ++i) {
            const RIR_OCCURRENCE& occ = model.occurrences[model.selectedOccurrences[i] - 1];
            if (occ.name == r && occ.object == o)
                return static_cast<std::uint32_t>(i + 1);
        }
        ADD_FAILURE() << "no rule " << rule << " of " << object;
        return 0;
    }

    bool boolean(TLV_STATE& s, const char* object, const char* attribute) {
        TLV_MODEL& model = *currentModel();
        const RECORD_NUMBER o = model.object_number(model.symbols.find(object));
        const RIR_OBJECT& record = model.objects.at(o - 1);
        const SYMBOL a = model.symbols.find(attribute);
        for (std::size_t i = 0; i < record.attributes.size(); ++i)
            if (record.attributes[i].name == a)
                return s.storedValue(*model.attributeInfo(o, static_cast<RECORD_NUMBER>(i + 1)))
                    .payload.boolean;
        ADD_FAILURE() << "no attribute " << attribute;
        return false;
    }

    static std::string* rir;
    std::string started;
};

std::string* SIMULATION_TEST::rir = nullptr;

TEST_F(SIMULATION_TEST, EveryOperationNeedsTheStepsBeforeIt) {
    static const std::int32_t turns = 10;
    struct CASE {
        const char* what;
        bool (*operation)();
    };
    const CASE withoutModel[] = {
        {"setParameter", [] { return setParameter(1, &turns); }},
        {"selectGroups", [] { return selectGroups({}, false); }},
        {"startRun", [] { return startRun(); }},
        {"doAction", [] { return doAction(ACTION_NONE); }},
    };
    for (const CASE& c : withoutModel) {
        CAPTURE capture;
        EXPECT_FALSE(c.operation()) << c.what;
        EXPECT_EQ(capture.text(), "Error   : Model not loaded.\n") << c.what;
    }

    ASSERT_TRUE(loadRir(rir->c_str()));
    {
        CAPTURE capture;
        EXPECT_FALSE(loadRir(rir->c_str()));
        EXPECT_EQ(capture.text(), "Error   : Model already loaded.\n");
    }
    {
        CAPTURE capture;
        EXPECT_FALSE(doAction(ACTION_NONE));
        EXPECT_EQ(capture.text(), "Error   : Model not complete.\n");
    }
    ASSERT_TRUE(selectGroups({}, false));
    {
        CAPTURE capture;
        EXPECT_FALSE(selectGroups({}, false));
        EXPECT_EQ(capture.text(), "Error   : Model already complete.\n");
    }
    {
        CAPTURE capture;
        ASSERT_TRUE(startRun());
        EXPECT_EQ(capture.text(), "Info    : Simulator sucessfully started\n");
    }
    {
        CAPTURE capture;
        EXPECT_FALSE(startRun());
        EXPECT_EQ(capture.text(), "Error   : A simulation is already running.\n");
    }
    unloadModel();
    EXPECT_EQ(currentModel(), nullptr);
    EXPECT_EQ(currentSequence(), nullptr);
    EXPECT_TRUE(run()) << started;
}

TEST_F(SIMULATION_TEST, ParametersReachTheModelOrAreStored) {
    ASSERT_TRUE(loadRir(rir->c_str()));
    TLV_MODEL& model = *currentModel();
    const std::int32_t fifty = 50, zero = 0, two = 2, one = 1, seven = 7;
    const double real = 2.5;
    EXPECT_TRUE(setParameter(1, &fifty));
    EXPECT_EQ(model.maxTurns, 50);
    EXPECT_TRUE(setParameter(1, &zero)); // a 0 keeps the previous maximum
    EXPECT_EQ(model.maxTurns, 50);
    EXPECT_TRUE(setParameter(10, &two));
    EXPECT_EQ(model.simultaneityMode, 2);
    EXPECT_TRUE(setParameter(11, &one));
    EXPECT_EQ(model.dependenceMode, 1);
    EXPECT_TRUE(setParameter(3, &real));
    EXPECT_EQ(simulation().realParameter, 2.5);
    EXPECT_TRUE(setParameter(5, &seven));
    EXPECT_EQ(simulation().ownParameters[1], 7);
    EXPECT_TRUE(setParameter(42, &seven));
    // The sub-model starts again from the default maximum, as every construction does.
    ASSERT_TRUE(selectGroups({}, false));
    EXPECT_EQ(model.maxTurns, TLV_MODEL::defaultMaxTurns);
}

TEST_F(SIMULATION_TEST, GroupNamesFollowTheMessageLanguage) {
    // English model: its group of everything is ALL, whatever the user typed.
    ASSERT_TRUE(run({"TOUT"})) << started;
    EXPECT_EQ(currentModel()->selectedOccurrences.size(), 4u);
    unloadModel();

    ASSERT_TRUE(run({"pumps"})) << started;
    EXPECT_EQ(currentModel()->selectedOccurrences.size(), 2u);
    unloadModel();

    // In French, TOUT stays TOUT, which this model does not have; every unknown name is told.
    set_process_language(LANG_FRENCH);
    ASSERT_TRUE(loadRir(rir->c_str()));
    CAPTURE capture;
    EXPECT_FALSE(selectGroups({"TOUT", "pumps", "nothing"}, false));
    const std::string text = capture.text();
    EXPECT_NE(text.find("TOUT"), std::string::npos) << text;
    EXPECT_NE(text.find("nothing"), std::string::npos) << text;
    EXPECT_EQ(currentModel()->kindFlags, 0u);
}

TEST_F(SIMULATION_TEST, EveryActionEndsWithItsCompletion) {
    ASSERT_TRUE(run()) << started;
    struct CASE {
        std::int32_t action;
        bool result;
        const char* messages;
    };
    const CASE cases[] = {
        {ACTION_NONE, true, ""},
        {ACTION_BACKTRACK, true, "Error   : Already at the beginning of the sequence.\n"},
        {ACTION_GO_TO_BEGINNING, true, ""},
        {ACTION_RESTART, true, ""},
        {4, true, ""},
        {9, true, ""},
        {99, true, "Error   : This function is not available in ZR5 V3 simulator.\n"},
        {ACTION_STEP, true, ""},
    };
    for (const CASE& c : cases) {
        CAPTURE capture;
        EXPECT_EQ(doAction(c.action), c.result) << c.action;
        EXPECT_EQ(capture.text(), std::string(c.messages) + "Info    : Action completed\n")
            << c.action;
    }
    EXPECT_EQ(currentSequence()->stepRecords.size(), 2u);

    ACTION_ARGUMENTS choose;
    choose.object = "P2";
    choose.rule = "failure";
    choose.transition = "breaks";
    {
        CAPTURE capture;
        EXPECT_TRUE(doAction(ACTION_GO_TO_BEGINNING));
        EXPECT_TRUE(doAction(ACTION_CHOOSE_TRANSITION, choose));
        EXPECT_EQ(capture.text(), "Info    : Action completed\n"
                                  "Info    : Action completed\n");
        EXPECT_EQ(state().records()[ruleIndex("P2", "failure") - 1].date, state().nextDate);
        EXPECT_EQ(state().records()[ruleIndex("P1", "failure") - 1].date, excludedDate);
    }
    choose.object = "P9";
    {
        CAPTURE capture;
        EXPECT_FALSE(doAction(ACTION_CHOOSE_TRANSITION, choose));
        EXPECT_EQ(capture.text(), "Error   : The object'P9' is not defined.\n"
                                  "Info    : Action completed\n");
    }
    ACTION_ARGUMENTS duration;
    duration.duration = 12.5;
    EXPECT_TRUE(doAction(ACTION_SET_DURATION, duration));
    EXPECT_EQ(state().nextDate, 12.5);
    ASSERT_TRUE(doAction(ACTION_STEP));
    EXPECT_EQ(state().date, 12.5);
    EXPECT_FALSE(boolean(state(), "P2", "running"));
    EXPECT_TRUE(boolean(state(), "P1", "running"));
}

TEST_F(SIMULATION_TEST, BacktrackingGivesBackTheStepRecords) {
    ASSERT_TRUE(run()) << started;
    TLV_SEQUENCE_INT& sequence = *currentSequence();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(sequence.advance(3));
    ASSERT_EQ(sequence.stepRecords.size(), 4u);
    // What fired first: P1's failure, the first exponential candidate.
    ASSERT_EQ(sequence.stepRecords[0].firings.size(), 1u);
    EXPECT_EQ(sequence.stepRecords[0].firings[0].second, 1u);
    EXPECT_TRUE(sequence.stepRecords[3].firings.empty());

    TLV_STATE* third = sequence.current->predecessor;
    ASSERT_TRUE(doAction(ACTION_BACKTRACK));
    EXPECT_EQ(sequence.current, third);
    EXPECT_EQ(third->successor, nullptr);
    ASSERT_EQ(sequence.stepRecords.size(), 3u);
    EXPECT_TRUE(sequence.stepRecords.back().firings.empty());
    EXPECT_EQ(sequence.stepRecords.back().date, 0.0);
    EXPECT_FALSE(sequence.stepRecords[1].firings.empty());

    ASSERT_TRUE(doAction(ACTION_GO_TO_BEGINNING));
    EXPECT_EQ(sequence.current, sequence.first);
    EXPECT_EQ(sequence.first->successor, nullptr);
    EXPECT_EQ(sequence.stepRecords.size(), 1u);
    EXPECT_EQ(state().stateKind, STATE_TIMED); // planned again
}

TEST_F(SIMULATION_TEST, AdvancePausesAndResumesWhereItStopped) {
    ASSERT_TRUE(loadRir(rir->c_str()) && selectGroups({}, false));
    TLV_MODEL& model = *currentModel();
    // A breakpoint on P1's stop rule, the first rule of the model.
    model.interactionBreakpoints.assign(model.interactions.size(), 0);
    RECORD_NUMBER stop = 0, balance = 0;
    for (std::size_t r = 0; r < model.interactions.size(); ++r) {
        const RIR_INTERACTION& rule = model.interactions[r];
        const char* object = model.symbols.text(rule.object);
        if (std::string(model.symbols.text(rule.name)) == "stop" && std::string(object) == "P1")
            stop = static_cast<RECORD_NUMBER>(r + 1);
        if (std::string(model.symbols.text(rule.name)) == "balance")
            balance = static_cast<RECORD_NUMBER>(r + 1);
    }
    ASSERT_NE(stop, 0u);
    ASSERT_NE(balance, 0u);
    model.interactionBreakpoints[stop - 1] = 1;
    ASSERT_NE(stop, 1u); // the initial phase runs whole
    ASSERT_TRUE(startRun());
    TLV_SEQUENCE_INT& sequence = *currentSequence();
    ASSERT_FALSE(state().paused());
    ASSERT_EQ(sequence.current, sequence.first);

    // By rule: the successor pauses before firing, then before each rule.
    ASSERT_TRUE(sequence.advance(STEP_BY_RULE));
    TLV_STATE_INT* second = &state();
    EXPECT_NE(second, sequence.firstState());
    EXPECT_TRUE(second->paused());
    EXPECT_TRUE(boolean(*second, "P1", "running")); // nothing fired yet
    ASSERT_TRUE(sequence.advance(STEP_BY_RULE));
    EXPECT_EQ(&state(), second);
    EXPECT_FALSE(boolean(*second, "P1", "running")); // fired, paused before the first rule
    EXPECT_NE(second->position.stage, 0u);
    int pauses = 0;
    while (second->paused() && pauses < 20) {
        ASSERT_TRUE(sequence.advance(STEP_BY_RULE));
        ++pauses;
    }
    EXPECT_FALSE(second->paused());
    EXPECT_GE(pauses, 3); // P1 stop, P2 stop, balance, in some turns
    EXPECT_EQ(sequence.stepRecords.size(), 2u);

    // By stage: one pause between the two stages.
    ASSERT_TRUE(doAction(ACTION_GO_TO_BEGINNING));
    ASSERT_TRUE(sequence.advance(STEP_BY_STAGE));
    TLV_STATE_INT& byStage = state();
    int stagePauses = 0;
    while (byStage.paused() && stagePauses < 10) {
        ASSERT_TRUE(sequence.advance(STEP_BY_STAGE));
        ++stagePauses;
    }
    EXPECT_GE(stagePauses, 1);

    // To the breakpoint: the stop rule of P1 stops the run.
    ASSERT_TRUE(doAction(ACTION_GO_TO_BEGINNING));
    ASSERT_TRUE(sequence.advance(1));
    EXPECT_TRUE(state().paused());
    EXPECT_EQ(state().position.rule, stop);
    ASSERT_TRUE(sequence.advance(1));
    EXPECT_FALSE(state().paused());
    EXPECT_TRUE(boolean(state(), "GLOBAL", "fed"));
}

TEST_F(SIMULATION_TEST, ARestartWithTheFirstRuleBrokenWaitsBeforeTheInitialPhase) {
    ASSERT_TRUE(run()) << started;
    TLV_MODEL& model = *currentModel();
    model.interactionBreakpoints.assign(model.interactions.size(), 0);
    model.interactionBreakpoints[0] = 1;
    ASSERT_TRUE(currentSequence()->advance(1));
    ASSERT_TRUE(state().paused());
    ASSERT_TRUE(doAction(ACTION_RESTART));
    TLV_SEQUENCE_INT& sequence = *currentSequence();
    EXPECT_EQ(sequence.current, sequence.first);
    EXPECT_EQ(sequence.first->successor, nullptr);
    EXPECT_EQ(state().position.stage, pausedBeforePhase);
    EXPECT_TRUE(state().paused());
    // To the breakpoint: into the phase, stopped before the rule; then the rest of it.
    ASSERT_TRUE(sequence.advance(1));
    EXPECT_TRUE(state().paused());
    EXPECT_EQ(state().position.rule, 1u);
    ASSERT_TRUE(sequence.advance(1));
    EXPECT_EQ(sequence.current, sequence.first);
    EXPECT_FALSE(state().paused());
    EXPECT_EQ(state().stateKind, STATE_TIMED);
}

TEST_F(SIMULATION_TEST, TheProbabilityOfAWalkedSequence) {
    ASSERT_TRUE(run()) << started;
    TLV_SEQUENCE_INT& sequence = *currentSequence();
    // One state: rate 0.003, P1's failure chosen with probability 1/3.
    const double r = 0.003, T = 100.0;
    EXPECT_NEAR(state().rateSum, r, 1e-15);
    const double one = sequence.sequenceProbability(T);
    const double expected = (1.0 / 3.0) * (1.0 - std::exp(-r * T));
    EXPECT_NEAR(one / expected, 1.0, 1e-9);
    EXPECT_EQ(sequence.sequenceProbability(-1.0), 0.0);

    // Two states of distinct rates: the hypoexponential distribution function.
    ASSERT_TRUE(sequence.advance(3));
    const double r2 = state().rateSum; // P2 may fail, P1 may be repaired
    EXPECT_NEAR(r2, 0.002 + 0.1, 1e-12);
    const double p2 = std::fabs(state().stepProbability);
    const double F = 1.0 - (r2 * std::exp(-r * T) - r * std::exp(-r2 * T)) / (r2 - r);
    EXPECT_NEAR(sequence.sequenceProbability(T) / ((1.0 / 3.0) * p2 * F), 1.0, 1e-9);
}

TEST_F(SIMULATION_TEST, ACompiledFileIsAwaitedThenRefused) {
    const std::string late = tempPath("late.rir");
    platform::remove_file(late);
    std::thread writer([&late] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ifstream in(*rir, std::ios::binary);
        std::ofstream out(late + ".part", std::ios::binary);
        out << in.rdbuf();
        out.close();
        std::rename((late + ".part").c_str(), late.c_str());
    });
    const bool loaded = loadRir(late.c_str());
    writer.join();
    platform::remove_file(late);
    EXPECT_TRUE(loaded);
    unloadModel();

    // A file that never comes: refused after the retries (shortened here).
    TLV_SIMULATION local;
    local.loadRetries = 3;
    local.loadRetryMilliseconds = 10;
    {
        CAPTURE capture;
        EXPECT_FALSE(local.loadRir(tempPath("never.rir").c_str()));
        EXPECT_EQ(capture.text(), "Error   : Error during the generation of the RIR file.\n");
        EXPECT_EQ(local.model(), nullptr);
    }
    // An empty file is refused the same way; a damaged one is not a compiled model.
    const std::string empty = tempPath("empty.rir");
    std::ofstream(empty).close();
    const std::string damaged = tempPath("damaged.rir");
    std::ofstream(damaged) << "not a compiled model";
    {
        CAPTURE capture;
        EXPECT_FALSE(local.loadRir(empty.c_str()));
        EXPECT_FALSE(local.loadRir(damaged.c_str()));
        EXPECT_EQ(capture.text(), "Error   : Error during the generation of the RIR file.\n"
                                  "Error   : Error during loading of the RIR file.\n");
        EXPECT_EQ(local.model(), nullptr);
    }
    platform::remove_file(empty);
    platform::remove_file(damaged);
}

TEST_F(SIMULATION_TEST, TheFirstAnalysisTargetMetByTheCurrentState) {
    ASSERT_TRUE(run()) << started;
    TLV_MODEL& model = *currentModel();
    // Conditions from the model's own expressions: the first rule's condition holds in the
    // first state (P1 runs), the second's (P1 stopped) does not.
    const EXPR_NUMBER running = model.occurrences[0].condition;
    const EXPR_NUMBER stopped = model.occurrences[1].condition;
    ASSERT_NE(running, 0u);
    ASSERT_NE(stopped, 0u);
    const auto target = [](EXPR_NUMBER condition, std::int32_t id, std::int32_t kind) {
        RIR_ANALYSIS_TARGET t;
        t.words[0] = static_cast<std::int32_t>(condition);
        t.words[1] = id;
        t.words[2] = kind;
        return t;
    };
    model.analysis_targets = {
        target(stopped, 7, 0), // 1: condition false
        target(running, 7, 1), // 2: instantaneous states only
        target(running, 8, 2), // 3: timed states only
        target(running, 7, 0), // 4: any kind
        target(99999, 7, 0),   // 5: a condition the table cannot name
    };
    TLV_SEQUENCE_INT& sequence = *currentSequence();
    ASSERT_EQ(state().stateKind, STATE_TIMED);
    EXPECT_EQ(sequence.firstTargetMet(1, 0), 3u);
    EXPECT_EQ(sequence.firstTargetMet(1, 7), 4u);
    EXPECT_EQ(sequence.firstTargetMet(4, 7), 4u);
    EXPECT_EQ(sequence.firstTargetMet(5, 7), 0u);
    EXPECT_EQ(sequence.firstTargetMet(1, 9), 0u);
    // Once P1 has failed, only the first target's condition holds.
    ASSERT_TRUE(sequence.advance(3));
    EXPECT_EQ(sequence.firstTargetMet(1, 0), 1u);
}

TEST_F(SIMULATION_TEST, DurationAccessorsOfStates) {
    ASSERT_TRUE(run()) << started;
    // Exponential candidates only: no constant-time date.
    EXPECT_EQ(nextConstantTimeDate(state()), -1.0);
    EXPECT_EQ(constantTimeSojourn(state()), 0.0);
    unloadModel();

    const std::string timer = compileFixture("timer.tv", "timer.rir");
    ASSERT_FALSE(timer.empty());
    {
        CAPTURE capture;
        ASSERT_TRUE(loadRir(timer.c_str()) && selectGroups({}, false) && startRun())
            << capture.text();
    }
    platform::remove_file(timer);
    // The valve's delay bounds the sojourn; another timed candidate leaves it free below.
    EXPECT_EQ(nextConstantTimeDate(state()), 5.0);
    EXPECT_EQ(constantTimeSojourn(state()), 0.0);
    // Once the alarm has rung, the delay alone decides when the state is left.
    ACTION_ARGUMENTS duration;
    duration.duration = 2.0;
    ASSERT_TRUE(doAction(ACTION_SET_DURATION, duration));
    ASSERT_TRUE(currentSequence()->advance(3));
    EXPECT_EQ(state().date, 2.0);
    EXPECT_EQ(nextConstantTimeDate(state()), 5.0);
    EXPECT_EQ(constantTimeSojourn(state()), 5.0);
    // Beyond the delay, a sojourn is refused.
    duration.duration = 4.0;
    CAPTURE capture;
    EXPECT_FALSE(doAction(ACTION_SET_DURATION, duration));
    EXPECT_NE(capture.text().find("Error while modifying the transition duration."),
              std::string::npos);
}

/// Starts a simulation of another fixture model; false (with a failure) when it does not start.
bool startFixture(const char* fixture, const std::string& compiled) {
    const std::string path = compileFixture(fixture, compiled);
    CAPTURE capture;
    const bool ok = !path.empty() && loadRir(path.c_str()) && selectGroups({}, false) && startRun();
    platform::remove_file(path);
    EXPECT_TRUE(ok) << fixture << ": " << capture.text();
    return ok;
}

TEST_F(SIMULATION_TEST, StatesThatTakeNoTimeAddNoSojourn) {
    // A fails (0.01, against B's 0.03), the switch-over succeeds at once (0.9), then B fails
    // (0.03) and nothing is left: 0.25 x 0.9 times the probability that Exp(0.04) + Exp(0.03)
    // is at most T. The instantaneous state and the last one have a rate sum of 1 for their
    // step probability; counted as sojourns, they took 31 % off the value at 5 hours.
    ASSERT_TRUE(startFixture("switch_over.tv", "switch_over.rir"));
    TLV_SEQUENCE_INT& sequence = *currentSequence();
    ASSERT_TRUE(sequence.advance(3));
    ASSERT_EQ(state().stateKind, STATE_INSTANTANEOUS);
    EXPECT_EQ(state().rateSum, 1.0);
    ASSERT_TRUE(sequence.advance(3));
    ASSERT_EQ(state().stateKind, STATE_TIMED);
    const double a = 0.04, b = 0.03;
    for (double T : {5.0, 50.0}) {
        const double F = 1.0 - (a * std::exp(-b * T) - b * std::exp(-a * T)) / (a - b);
        EXPECT_NEAR(sequence.sequenceProbability(T) / (0.225 * F), 1.0, 1e-12) << T;
    }
    ASSERT_TRUE(sequence.advance(3));
    ASSERT_EQ(state().stateKind, STATE_ABSORBING);
    EXPECT_EQ(state().rateSum, 1.0);
    for (double T : {5.0, 50.0}) {
        const double F = 1.0 - (a * std::exp(-b * T) - b * std::exp(-a * T)) / (a - b);
        EXPECT_NEAR(sequence.sequenceProbability(T) / (0.225 * F), 1.0, 1e-12) << T;
    }
}

TEST_F(SIMULATION_TEST, AStateOfConstantTimeCandidatesOnlyStaysForItsDelay) {
    // The alarm rings (0.01), then the valve opens 5 hours after the start: the sequence
    // happens before T when the alarm rings before T - 5.
    ASSERT_TRUE(startFixture("timer.tv", "timer.rir"));
    TLV_SEQUENCE_INT& sequence = *currentSequence();
    ASSERT_TRUE(sequence.advance(3));
    ASSERT_EQ(state().timedCount, 0);
    ASSERT_EQ(state().nextDate - state().date, 5.0);
    EXPECT_EQ(sequence.sequenceProbability(3.0), 0.0);
    EXPECT_NEAR(sequence.sequenceProbability(10.0) / -std::expm1(-0.01 * 5.0), 1.0, 1e-12);
    ASSERT_TRUE(sequence.advance(3));
    ASSERT_EQ(state().stateKind, STATE_ABSORBING);
    EXPECT_NEAR(sequence.sequenceProbability(10.0) / -std::expm1(-0.01 * 5.0), 1.0, 1e-12);
}

} // namespace
