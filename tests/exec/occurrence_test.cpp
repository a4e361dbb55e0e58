/// @file
/// States and occurrence rules: planning and classification, default choices and their
/// probabilities, designations, constant-time delays across states, firing and the
/// simultaneity and dependence checks.
#include "engine_test_support.h"
#include "exec/tlv_state.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// Base of the tests below. start() builds the first state, step() fires from a state and prepares
// its successor, and both leave what was reported in `messages`, replacing the earlier text. The
// fixture owns the first state only through `first`; successors are handled as plain pointers
// linked from their predecessor.
class OCCURRENCE_TEST : public ENGINE_TEST {
protected:
    void SetUp() override {
        ENGINE_TEST::SetUp();
        // Runs once for each test, not for each case of a loop. A test that expects the same
        // report in several cases has to set both flags again itself, as the simultaneity and
        // dependence tests do.
        occurrenceReports() = OCCURRENCE_REPORTS{true, true};
    }

    /// Compiles `text` and makes its planned first state.
    bool start(const std::string& text) {
        // The capture starts after this line, so `messages` covers the completion of the model,
        // the first interaction phase and the planning, but nothing from loading.
        if (!load(text) || !prepare())
            return false;
        REPORT_CAPTURE capture;
        const bool ok = model->completeModel(true);
        EXPECT_TRUE(ok) << capture.text();
        if (!ok)
            return false;
        // The order matters: the state is made from a completed model, the interaction rules then
        // settle its attributes, and the planning reads those values to decide which occurrence
        // rules are possible.
        first = std::make_unique<TLV_STATE_INT>(*model);
        EXPECT_TRUE(first->runInteractionRules()) << capture.text();
        EXPECT_TRUE(first->computePlanning());
        messages = capture.text();
        return true;
    }

    /// Selected-rule index (from 1) of an occurrence rule.
    std::uint32_t ruleIndex(const char* name) const {
        const SYMBOL symbol = model->symbols.find(name);
        for (std::size_t i = 0; i < model->selectedOccurrences.size(); ++i)
            if (model->occurrences[model->selectedOccurrences[i] - 1].name == symbol)
                return static_cast<std::uint32_t>(i + 1);
        ADD_FAILURE() << "no rule " << name;
        return 0;
    }

    /// Fires from `state` into a successor, runs its phase and plans it.
    TLV_STATE_INT* step(TLV_STATE_INT& state) {
        REPORT_CAPTURE capture;
        // A refused firing gives a null pointer; the phase and the planning are then skipped, yet
        // `messages` still receives the reason. The result of the successor's planning is not
        // checked here, so tests look at the planned fields instead.
        TLV_STATE_INT* next = state.fireAndLink(false);
        if (next != nullptr) {
            EXPECT_TRUE(next->runInteractionRules());
            next->computePlanning();
        }
        messages = capture.text();
        return next;
    }

    // Reads the integer member of the value without looking at its kind, so it suits only
    // attributes of GLOBAL declared in the INTEGER domain.
    std::int32_t integer(TLV_STATE& state, const char* name) {
        return state.storedValue(attribute("GLOBAL", name)).payload.integer;
    }

    std::unique_ptr<TLV_STATE_INT> first;
    std::string messages;
};

// The condition `ok` is FALSE, so no rule can occur. The state then has no next date (-1), no
// active rule and no choice, and none of the ways to leave it creates a successor: createSuccessor
// and fireNext give null, and a designation by names is refused with a message.
TEST_F(OCCURRENCE_TEST, AStateWithoutPossibleRuleIsAbsorbing) {
    ASSERT_TRUE(start("GLOBAL\n"
                      "  ATTRIBUTE ok = FALSE DOMAIN BOOLEAN ;\n"
                      "  OCCURRENCE o IF ok MAY_OCCUR FAULT f DIST EXP (1.0) ;\n"));
    EXPECT_EQ(first->stateKind, STATE_ABSORBING);
    EXPECT_EQ(first->nextDate, -1.0);
    EXPECT_TRUE(first->active().empty());
    EXPECT_EQ(first->records().at(0).choice, 0u);
    EXPECT_EQ(first->createSuccessor(), nullptr);
    {
        REPORT_CAPTURE capture;
        EXPECT_FALSE(first->chooseTransitionByNames("GLOBAL", "o", "f"));
        EXPECT_EQ(capture.text(), "Error   : Absorbing state : transition is not applied.\n");
    }
    EXPECT_EQ(first->successor, nullptr);
    EXPECT_EQ(first->fireNext(false), nullptr);
}

const char* const twoRates = "GLOBAL\n"
                             "  ATTRIBUTE n = 0 DOMAIN INTEGER ;\n"
                             "  OCCURRENCE\n"
                             "    slow MAY_OCCUR FAULT a DIST EXP (1.0) INDUCING n <-- 1 ;\n"
                             "    fast MAY_OCCUR FAULT b DIST EXP (3.0) INDUCING n <-- 3 ;\n";

// A NaN compares false with everything, so limits alone would not stop it. Each refusal must also
// leave the planned dates as they were, at 0, and write one message.
TEST_F(OCCURRENCE_TEST, ADurationThatIsNoFiniteNumberIsRefused) {
    ASSERT_TRUE(start(twoRates));
    REPORT_CAPTURE capture;
    for (double duration : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(duration);
        EXPECT_FALSE(first->setTransitionDuration(duration, true));
        EXPECT_EQ(first->nextDate, 0.0);
        EXPECT_EQ(first->records()[0].date, 0.0);
    }
    EXPECT_EQ(capture.text(), "Error   : Error while modifying the transition duration.\n"
                              "Error   : Error while modifying the transition duration.\n"
                              "Error   : Error while modifying the transition duration.\n");
    // With no constant-time rule in the model nothing bounds a finite duration, so even a million
    // is accepted.
    EXPECT_TRUE(first->setTransitionDuration(1e6, true));
    EXPECT_EQ(first->nextDate, 1e6);
}

TEST_F(OCCURRENCE_TEST, TheFirstExponentialIsChosenByDefaultAndAnotherCanBeDesignated) {
    ASSERT_TRUE(start(twoRates));
    EXPECT_EQ(first->stateKind, STATE_TIMED);
    EXPECT_EQ(first->timedCount, 2);
    EXPECT_EQ(first->constantTimeCount, 0);
    // The sum of the rates 1 and 3. A rule's probability is its rate over this sum: 1 / 4 = 0.25
    // for `slow`, the default, and 3 / 4 = 0.75 once `fast` is designated.
    EXPECT_EQ(first->rateSum, 4.0);
    EXPECT_DOUBLE_EQ(first->stepProbability, 0.25);
    EXPECT_EQ(first->records()[0].date, 0.0);
    EXPECT_EQ(first->records()[1].date, excludedDate);
    // One firing: rule 1 with its transition 1. The other exponential rule is marked by
    // excludedDate in its record and does not appear here.
    EXPECT_EQ(first->firingSet().firings,
              (std::vector<std::pair<RECORD_NUMBER, std::uint32_t>>{{1, 1}}));

    REPORT_CAPTURE capture;
    ASSERT_TRUE(first->setTransition(ruleIndex("fast"), 1));
    EXPECT_DOUBLE_EQ(first->stepProbability, 0.75);
    EXPECT_EQ(first->records()[0].date, excludedDate);
    EXPECT_EQ(first->records()[1].date, 0.0);
    EXPECT_TRUE(first->setTransition(0, 0)); // one rule due: the default is unambiguous
    EXPECT_FALSE(first->setTransition(ruleIndex("fast"), 2)); // a timed rule has one transition
    EXPECT_EQ(capture.text(), "Error   : You have to choose a transition.\n");

    // Only `fast` fires, so n becomes 3 and not 1. The successor's cumulative probability is the
    // 0.75 of the designated step.
    TLV_STATE_INT* next = step(*first);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(integer(*next, "n"), 3);
    EXPECT_EQ(next->predecessor, first.get());
    EXPECT_DOUBLE_EQ(next->cumulativeProbability, 0.75);
    EXPECT_DOUBLE_EQ(next->cumulativeMeanDate, 0.25); // 1 / rate sum
    // The designation does not outlive its state: the successor has the default again.
    EXPECT_DOUBLE_EQ(next->stepProbability, 0.25);
    EXPECT_EQ(next->records()[0].date, 0.0);
    EXPECT_EQ(next->records()[1].date, excludedDate);
}

// A null rule name matches whichever rule of the object has the transition, and three nulls ask
// for the default. A named rule with a null transition is refused, and the message shows the
// missing name as empty.
TEST_F(OCCURRENCE_TEST, DesignationByNames) {
    ASSERT_TRUE(start(twoRates));
    const struct {
        const char *object, *rule, *transition;
        bool ok;
        double probability;
        const char* messages;
    } cases[] = {
        {"GLOBAL", "fast", "b", true, 0.75, ""},
        {"GLOBAL", nullptr, "b", true, 0.75, ""}, // any rule of the object
        {"GLOBAL", "slow", "a", true, 0.25, ""},
        {nullptr, nullptr, nullptr, true, 0.25, ""}, // the default, unambiguous here
        {"pump", "fast", "b", false, 0.25, "Error   : The object'pump' is not defined.\n"},
        {"GLOBAL", "slow", "b", false, 0.25,
         "Error   : The transition 'b' can't be applied in this state.\n"},
        {"GLOBAL", "fast", nullptr, false, 0.25,
         "Error   : The transition '' can't be applied in this state.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.messages);
        // Plans again before each case, which brings back the default choice. Without it the 0.75
        // left by designating `fast` would still be there when a refused case expects 0.25.
        ASSERT_TRUE(first->computePlanning());
        REPORT_CAPTURE capture;
        EXPECT_EQ(first->chooseTransitionByNames(c.object, c.rule, c.transition), c.ok);
        EXPECT_EQ(capture.text(), c.messages);
        EXPECT_DOUBLE_EQ(first->stepProbability, c.probability);
    }
}

TEST_F(OCCURRENCE_TEST, AnInstantaneousRulePreemptsTimedOnesAndItsMostProbableAlternativeIsChosen) {
    ASSERT_TRUE(start("GLOBAL\n"
                      "  ATTRIBUTE go = FALSE DOMAIN BOOLEAN ;\n"
                      "            n = 0 DOMAIN INTEGER ;\n"
                      "  OCCURRENCE\n"
                      "    e MAY_OCCUR FAULT f DIST EXP (1.0) INDUCING go <-- TRUE ;\n"
                      "    c MAY_OCCUR TRANSITION late DIST C_T (5.0) ;\n"
                      "    i IF go MAY_OCCUR TRANSITION t1 DIST INS (0.3) INDUCING n <-- 1\n"
                      "      OR_ELSE TRANSITION t2 DIST INS (0.6) INDUCING n <-- 2\n"
                      "      OR_ELSE TRANSITION t3 DIST INS (0.1) INDUCING n <-- 3 ;\n"));
    // Before `go` is set the rule `i` is not possible. The constant-time rule counts in
    // constantTimeCount and gives the date 5; timedCount holds the exponential rule alone.
    EXPECT_EQ(first->stateKind, STATE_TIMED);
    EXPECT_EQ(first->nextConstantDate, 5.0);
    EXPECT_EQ(first->constantTimeCount, 1);
    EXPECT_EQ(first->timedCount, 1);

    // Firing `e` sets `go`, which makes the instantaneous rule possible. It displaces both timed
    // rules, which are still possible themselves: the active list holds `i` alone, as an index
    // from 0.
    TLV_STATE_INT* next = step(*first);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->stateKind, STATE_INSTANTANEOUS);
    const std::uint32_t i = ruleIndex("i");
    EXPECT_EQ(next->active(), (std::vector<std::uint32_t>{i - 1}));
    // Alternatives are numbered from 1, and t2 has the greatest probability of 0.3, 0.6 and 0.1.
    EXPECT_EQ(next->records()[i - 1].choice, 2u);
    EXPECT_DOUBLE_EQ(next->stepProbability, 0.6);
    EXPECT_EQ(next->timedCount, 0);
    // One, though the rule offers three transitions: the count does not go up with each
    // alternative.
    EXPECT_EQ(next->alternativesCount, 1);

    REPORT_CAPTURE capture;
    // An instantaneous state lasts no time, so 0 is the one duration tried here that is accepted;
    // 1.0 is refused, as is alternative 4 of a rule with three.
    EXPECT_TRUE(next->setTransitionDuration(0.0, true));
    EXPECT_FALSE(next->setTransitionDuration(1.0, true));
    EXPECT_FALSE(next->setTransition(i, 4));
    ASSERT_TRUE(next->setTransition(i, 3));
    EXPECT_DOUBLE_EQ(next->stepProbability, 0.1);
    EXPECT_EQ(capture.text(), "Error   : Error while modifying the transition duration.\n"
                              "Error   : You have to choose a transition.\n"
                              "Info    : The transition 't3' successfully set\n");
    TLV_STATE_INT* after = step(*next);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(integer(*after, "n"), 3);
    EXPECT_EQ(after->date, 0.0); // an instantaneous transition takes no time
}

// Firing `e` copies newDelay into `delay`, the argument of the constant-time rule `c`. A test can
// thus choose beforehand whether the delay changes while it is running: with newDelay at 5 the
// copy alters nothing.
const char* const delayModel = "GLOBAL\n"
                               "  ATTRIBUTE delay = 5.0 DOMAIN REAL ;\n"
                               "            done = FALSE DOMAIN BOOLEAN ;\n"
                               "            fired = FALSE DOMAIN BOOLEAN ;\n"
                               "            newDelay = 5.0 DOMAIN REAL ;\n"
                               "  OCCURRENCE\n"
                               "    c MAY_OCCUR TRANSITION t DIST C_T (delay)\n"
                               "      INDUCING fired <-- TRUE ;\n"
                               "    e IF NOT done MAY_OCCUR FAULT f DIST EXP (1.0)\n"
                               "      INDUCING done <-- TRUE, delay <-- newDelay ;\n";

TEST_F(OCCURRENCE_TEST, AConstantTimeDelayRunsAcrossStatesAndRestartsWhenItChanges) {
    // Both cases fire `e` at date 2. With a new delay of 5 the value is unchanged, the running
    // delay goes on and `c` fires at 5. With 4 the delay starts again from the date of the change,
    // so `c` fires at 2 + 4 = 6.
    const struct { double newDelay, fireDate; } cases[] = {{5.0, 5.0}, {4.0, 6.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newDelay);
        ASSERT_TRUE(start(delayModel));
        // Set after the planning of the first state, which does not depend on newDelay: its
        // constant date stays at 5 in both cases.
        first->setAttributeValue(attribute("GLOBAL", "newDelay"), ValueRecord::ofReal(c.newDelay));
        EXPECT_EQ(first->nextConstantDate, 5.0);
        EXPECT_EQ(first->nextDate, 0.0);
        REPORT_CAPTURE capture;
        EXPECT_FALSE(first->setTransitionDuration(6.0, true)); // beyond the constant-time date
        // The second argument decides whether a refusal is reported. Two calls fail here, but the
        // capture holds one message, from the call with true.
        EXPECT_FALSE(first->setTransitionDuration(-1.0, false));
        EXPECT_EQ(capture.text(), "Error   : Error while modifying the transition duration.\n");
        ASSERT_TRUE(first->setTransitionDuration(2.0, true));
        EXPECT_EQ(first->nextDate, 2.0);

        TLV_STATE_INT* atTwo = step(*first);
        ASSERT_NE(atTwo, nullptr);
        EXPECT_EQ(atTwo->date, 2.0);
        // The mean date uses the expected stay, 1 / 1, and not the 2.0 chosen for this run, so it
        // differs from the state's date.
        EXPECT_DOUBLE_EQ(atTwo->cumulativeMeanDate, 1.0); // 1 / rate sum of the first state
        EXPECT_EQ(atTwo->stateKind, STATE_TIMED);
        EXPECT_EQ(atTwo->nextDate, c.fireDate);
        EXPECT_EQ(atTwo->timedCount, 0);
        EXPECT_EQ(atTwo->stepProbability, 1.0);
        // Durations count from the date of the state, here 2. One unit past the constant-time date
        // is refused and exactly reaching it is accepted: 4 and 3 in the first case, 5 and 4 in
        // the second.
        EXPECT_FALSE(atTwo->setTransitionDuration(c.fireDate - 2.0 + 1.0, false));
        EXPECT_TRUE(atTwo->setTransitionDuration(c.fireDate - 2.0, false));
        TLV_STATE_INT* fired = step(*atTwo);
        ASSERT_NE(fired, nullptr);
        EXPECT_EQ(fired->date, c.fireDate);
        EXPECT_TRUE(fired->storedValue(attribute("GLOBAL", "fired")).payload.boolean);
        // With no exponential rule left the stay itself is added: 1 + 3 = 4 in the first case and
        // 1 + 4 = 5 in the second.
        EXPECT_DOUBLE_EQ(fired->cumulativeMeanDate, 1.0 + c.fireDate - 2.0);
    }
}

// The constant-time rule falls due at 2, so the state cannot be made to last 3.
TEST_F(OCCURRENCE_TEST, ADurationBeyondAPendingConstantTimeDateIsRefused) {
    ASSERT_TRUE(start("GLOBAL\n"
                      "  ATTRIBUTE x = 0 DOMAIN INTEGER ;\n"
                      "  OCCURRENCE\n"
                      "    c MAY_OCCUR TRANSITION t DIST C_T (2.0) ;\n"
                      "    e MAY_OCCUR FAULT f DIST EXP (1.0) ;\n"));
    REPORT_CAPTURE capture;
    EXPECT_FALSE(first->setTransitionDuration(3.0, true));
    EXPECT_EQ(capture.text(), "Error   : Error while modifying the transition duration.\n");
    EXPECT_TRUE(first->setTransitionDuration(2.0, true)); // within the tolerance of the date
    // Designating the constant-time rule excludes the exponential one.
    ASSERT_TRUE(first->setTransition(ruleIndex("c"), 1));
    EXPECT_EQ(first->nextDate, 2.0);
    EXPECT_EQ(first->records()[ruleIndex("e") - 1].date, excludedDate);
    // No probability is given when a constant-time rule is designated while an exponential one was
    // possible. Compare the 1.0 of a state whose constant-time rule is the sole candidate, in the
    // test above.
    EXPECT_EQ(first->stepProbability, -1.0);
}

const char* const simultaneousModel = "GLOBAL\n"
                                      "  ATTRIBUTE a = 0 DOMAIN INTEGER ;\n"
                                      "            b = 0 DOMAIN INTEGER ;\n"
                                      "  OCCURRENCE\n"
                                      "    c1 MAY_OCCUR TRANSITION t DIST C_T (2.0)\n"
                                      "      INDUCING a <-- a + 1 ;\n"
                                      "    c2 MAY_OCCUR TRANSITION u DIST C_T (2.0)\n"
                                      "      INDUCING b <-- b + 1 ;\n";

// Two constant-time rules fall due at 2. Mode 0 fires both; modes 1 and 2 keep the first and
// differ in the message, a warning or an error. Even the error does not make the planning or the
// firing fail.
TEST_F(OCCURRENCE_TEST, SimultaneousConstantTimeRules) {
    const struct {
        std::int32_t mode;
        std::int32_t b;
        const char* messages;
    } cases[] = {
        {0, 1, ""}, // both fire together
        {1, 0,
         "Warning : Folowing rules are simultaneous ; only the first one has been fired :  "
         "GLOBAL(c1) GLOBAL(c2).\n"},
        {2, 0, "Error   : Folowing rules are simultaneous :  GLOBAL(c1) GLOBAL(c2).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        occurrenceReports() = OCCURRENCE_REPORTS{true, true};
        ASSERT_TRUE(load(simultaneousModel) && prepare());
        // The mode must be in place before the planning, which is where the rules are compared and
        // reported. start() plans at once, so this test goes through its steps by hand.
        model->simultaneityMode = c.mode;
        ASSERT_TRUE(model->completeModel(true));
        first = std::make_unique<TLV_STATE_INT>(*model);
        REPORT_CAPTURE capture;
        ASSERT_TRUE(first->runInteractionRules());
        EXPECT_TRUE(first->computePlanning()); // the planning goes on in every mode
        EXPECT_EQ(capture.text(), c.messages);
        TLV_STATE_INT* next = step(*first);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(integer(*next, "a"), 1);
        EXPECT_EQ(integer(*next, "b"), c.b);
        if (c.mode == 0)
            continue;
        // The second rule is due at once in the successor: dropped again, not reported again.
        EXPECT_EQ(messages, "");
        // The rule that fired starts again at date 2 and is due at 2 + 2 = 4. The dropped one does
        // not hold the successor at date 2.
        EXPECT_EQ(next->nextDate, 4.0);
    }
}

// Both rules are planned for date 2 while `on` is true, but firing c1 clears it before c2 has its
// turn. Mode 0 fires c2 silently, mode 1 fires it with a warning, and mode 2 reports an error and
// gives no state, with b still 0.
TEST_F(OCCURRENCE_TEST, AnOccurrenceInvalidatedByAnEarlierOneOfTheSameStep) {
    const struct {
        std::int32_t mode;
        bool fires;
        const char* messages;
    } cases[] = {
        {0, true, ""},
        {1, true,
         "Warning : Folowing occurrence is invalidateted by previous occurences : "
         "GLOBAL(c2).\n"},
        {2, false,
         "Error   : Folowing occurrence is invalidateted by previous occurences : "
         "GLOBAL(c2).\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        occurrenceReports() = OCCURRENCE_REPORTS{true, true};
        ASSERT_TRUE(start("GLOBAL\n"
                          "  ATTRIBUTE on = TRUE DOMAIN BOOLEAN ;\n"
                          "            b = 0 DOMAIN INTEGER ;\n"
                          "  OCCURRENCE\n"
                          "    c1 MAY_OCCUR TRANSITION t DIST C_T (2.0) INDUCING on <-- FALSE ;\n"
                          "    c2 IF on MAY_OCCUR TRANSITION u DIST C_T (2.0)\n"
                          "      INDUCING b <-- 1 ;\n"));
        // Dependence is checked during the firing, so unlike the simultaneity mode this can be set
        // once the first state is planned.
        model->dependenceMode = c.mode;
        TLV_STATE_INT* next = step(*first);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(next != nullptr, c.fires);
        ASSERT_NE(first->successor, nullptr); // a failed firing leaves its successor linked
        EXPECT_EQ(first->successor->storedValue(attribute("GLOBAL", "b")).payload.integer,
                  c.fires ? 1 : 0);
    }
}

// The room of the used-rules list at the start of a phase decides which rule entries it
// keeps: 2000, whatever the list grew to in the phase it was copied from or in its own last
// phase. Here the first stage applies 2 500 rules, so its entries stop at the room, and the
// second stage's marker is written beyond it, without the entries of that stage's rules.
TEST_F(OCCURRENCE_TEST, EveryPhaseStartsItsUsedRulesWithTheSameRoom) {
    std::string text = "STEPS_ORDER s1 1 ; s2 1 ;\nGLOBAL\n  ATTRIBUTE\n";
    for (int i = 0; i < 2500; ++i)
        text += "    a" + std::to_string(i) + " REINITIALISATION FALSE DOMAIN BOOLEAN ;\n";
    for (int j = 0; j < 10; ++j)
        text += "    b" + std::to_string(j) + " REINITIALISATION FALSE DOMAIN BOOLEAN ;\n";
    text += "  OCCURRENCE o MAY_OCCUR FAULT f DIST EXP (1.0) ;\n  INTERACTION\n";
    for (int i = 0; i < 2500; ++i)
        text +=
            "    r" + std::to_string(i) + " STEP s1 THEN a" + std::to_string(i) + " <-- TRUE ;\n";
    for (int j = 0; j < 10; ++j)
        text +=
            "    q" + std::to_string(j) + " STEP s2 THEN b" + std::to_string(j) + " <-- TRUE ;\n";
    ASSERT_TRUE(start(text));
    // Counts the entries between the first marker and that of stage 2. It begins at 1 because
    // entry 0 is the marker of stage 1.
    const auto firstStageEntries = [](const USED_RULES& used) {
        std::size_t count = 0;
        for (std::size_t k = 1; k < used.size() && used[k] != stageMarker(2); ++k)
            ++count;
        return count;
    };
    // A copy is needed: the list is compared further down with the one of the same state after its
    // phase has run again, and a reference would then compare that list with itself.
    const USED_RULES firstPhase = first->usedRules();
    ASSERT_FALSE(firstPhase.empty());
    EXPECT_EQ(firstPhase.front(), stageMarker(1));
    // The marker of the first stage takes one place of the room of 2000, so 1999 of its 2500 rules
    // are recorded and the other 501 leave no entry. The marker of stage 2 then brings the size to
    // 2001.
    EXPECT_EQ(firstStageEntries(firstPhase), usedRulesReserve - 1);
    EXPECT_EQ(firstPhase.size(), usedRulesReserve + 1); // the second marker alone
    EXPECT_EQ(firstPhase.back(), stageMarker(2));

    TLV_STATE_INT* next = step(*first);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->usedRules(), firstPhase);
    // The same state's phase run again.
    ASSERT_TRUE(first->runInteractionRules());
    EXPECT_EQ(first->usedRules(), firstPhase);
}

// A phase keeps the rule entries that fit in the list's room at its start and then only one
// marker a turn, however many turns its stages run: the markers beyond the room make room for
// themselves alone. Here a stage of ten rules that each change their value at every turn runs
// its turn count.
class USED_RULES_ROOM : public OCCURRENCE_TEST, public ::testing::WithParamInterface<int> {};

TEST_P(USED_RULES_ROOM, RuleEntriesStopAtTheRoomWhateverTheTurns) {
    const int turns = GetParam();
    constexpr int rules = 10;
    // The number after the step name is its turn count. Each rule below negates its own attribute,
    // so the values change in every turn and the stage uses up all the turns it is given.
    std::string text = "STEPS_ORDER s " + std::to_string(turns) + " ;\nGLOBAL\n  ATTRIBUTE\n";
    for (int i = 1; i <= rules; ++i)
        text += "    b" + std::to_string(i) + " = FALSE DOMAIN BOOLEAN ;\n";
    text += "  OCCURRENCE o MAY_OCCUR FAULT f DIST EXP (1.0) ;\n  INTERACTION\n";
    for (int i = 1; i <= rules; ++i)
        text += "    r" + std::to_string(i) + " STEP s THEN b" + std::to_string(i) + " <-- NOT b" +
                std::to_string(i) + " ;\n";
    ASSERT_TRUE(start(text));
    const USED_RULES& used = first->usedRules();
    const std::int32_t marker = stageMarker(1);
    // Every turn writes its marker and then rules 1 to 10, as long as the room lasts.
    const std::size_t whole = static_cast<std::size_t>(turns) * (rules + 1);
    std::size_t markersInRoom = 0;
    for (std::size_t k = 0; k < std::min(used.size(), usedRulesReserve); ++k) {
        // A turn fills 11 entries, so the remainder of k by 11 tells what belongs there: 0 is the
        // marker and 1 to 10 is the rule of that number. Entry 25, for example, has remainder 3
        // and holds rule 3.
        const auto expected =
            k % (rules + 1) == 0 ? marker : static_cast<std::int32_t>(k % (rules + 1));
        ASSERT_EQ(used[k], expected) << "entry " << k;
        markersInRoom += used[k] == marker ? 1 : 0;
    }
    for (std::size_t k = usedRulesReserve; k < used.size(); ++k)
        ASSERT_EQ(used[k], marker) << "entry " << k << " of " << used.size();
    // With 100 turns the 1100 entries fit and the list is complete. With 2000 turns the room holds
    // 182 markers (entries 0, 11, up to 1991) and the remaining 1818 follow it, which gives 3818
    // entries. With 20000 turns the same sum gives 21818.
    const std::size_t expectedSize =
        whole <= usedRulesReserve
            ? whole
            : usedRulesReserve + static_cast<std::size_t>(turns) - markersInRoom;
    EXPECT_EQ(used.size(), expectedSize);
    // The same from a successor's phase.
    TLV_STATE_INT* next = step(*first);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->usedRules().size(), expectedSize);
}

// The first value stays within the room, the other two go beyond it by very different numbers of
// markers.
INSTANTIATE_TEST_SUITE_P(Turns, USED_RULES_ROOM, ::testing::Values(100, 2000, 20000));

// A dry run gives a state in which no action was applied: n is still 0 and the record shows no
// choice. Resetting the planning afterwards unlinks the successor, so `dry` must not be used past
// that call, and puts the dates back to -1, the value of an unplanned state.
TEST_F(OCCURRENCE_TEST, ADryRunFiresNothingAndResetPlanningDropsTheSuccessors) {
    ASSERT_TRUE(start(twoRates));
    TLV_STATE* dry = first->fireNext(true);
    ASSERT_NE(dry, nullptr);
    EXPECT_EQ(integer(*dry, "n"), 0);
    EXPECT_EQ(dry->records()[0].choice, 0u);
    first->resetPlanning();
    EXPECT_EQ(first->successor, nullptr);
    EXPECT_EQ(first->nextDate, -1.0);
    EXPECT_TRUE(first->active().empty());
    EXPECT_EQ(first->records()[0].date, -1.0);
}

// The final values show what ran: both firings set a and b to 1, stage one then gives x = 2 and
// stage two y = 20. A missed firing or a stage run out of order would give another y.
const char* const advanceModel = "STEPS_ORDER one ; two ;\n"
                                 "GLOBAL\n"
                                 "  ATTRIBUTE a = 0 DOMAIN INTEGER ;\n"
                                 "            b = 0 DOMAIN INTEGER ;\n"
                                 "            x = 0 DOMAIN INTEGER ;\n"
                                 "            y = 0 DOMAIN INTEGER ;\n"
                                 "  OCCURRENCE\n"
                                 "    c1 MAY_OCCUR TRANSITION t DIST C_T (2.0) INDUCING a <-- 1 ;\n"
                                 "    c2 MAY_OCCUR TRANSITION u DIST C_T (2.0) INDUCING b <-- 1 ;\n"
                                 "  INTERACTION\n"
                                 "    r1 STEP one THEN x <-- a + b ;\n"
                                 "    r2 STEP two THEN y <-- x * 10 ;\n";

class ADVANCE_TEST : public OCCURRENCE_TEST {
protected:
    /// Advances from the first state in `mode` until done, noting at each pause the
    /// occurrence rule (stage 0) or the stage and interaction rule of the position.
    std::vector<std::string> advance(std::int32_t mode) {
        std::vector<std::string> pauses;
        // The new state has not fired its occurrence rules yet; advanceInteractive does that
        // first, as stage 0, and then goes through the interaction stages. Each further call
        // resumes from the position kept in the state.
        TLV_STATE_INT* next = first->createSuccessor();
        EXPECT_NE(next, nullptr);
        if (next == nullptr)
            return pauses;
        state = next;
        // A bound against an advance that would never finish. The longest sequence expected below
        // has four pauses, so 50 calls leave ample room.
        for (int calls = 0; calls < 50; ++calls) {
            EXPECT_TRUE(next->advanceInteractive(mode));
            if (!next->paused())
                return pauses;
            pauses.push_back(std::to_string(next->position.stage) + ":" +
                             std::to_string(next->position.rule));
        }
        ADD_FAILURE() << "no end";
        return pauses;
    }
    TLV_STATE_INT* state = nullptr;
};

TEST_F(ADVANCE_TEST, PausesAndResumptionsByMode) {
    const struct {
        std::int32_t mode;
        bool breakpoints;
        std::vector<std::string> pauses;
    } cases[] = {
        // Every firing and every rule, but the rule resumed does not pause again in the
        // later turns of the same call.
        {0, false, {"0:1", "0:2", "1:1", "2:2"}},
        {1, false, {}},
        {1, true, {"0:2", "2:2"}}, // breakpoints on c2 and r2
        {2, true, {"2:0"}},        // only between stages
        {3, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(start(advanceModel));
        if (c.breakpoints) {
            // One flag for each rule, in rule order: the first rule has none and the second has a
            // breakpoint.
            model->occurrenceBreakpoints = {0, 1};
            model->interactionBreakpoints = {0, 1};
        }
        EXPECT_EQ(advance(c.mode), c.pauses);
        // The mode changes where the advance stops, never its outcome: the values, the cleared
        // position and the list of used rules are the same in each case.
        EXPECT_EQ(integer(*state, "y"), 20);
        EXPECT_EQ(state->position.rule, 0u);
        EXPECT_EQ(state->records()[0].choice, 0u);
        const std::int32_t m1 = stageMarker(1), m2 = stageMarker(2);
        // Each stage appears with two turns. The first turn changes the value, and the second
        // applies the rule again without changing anything, which ends the stage.
        EXPECT_EQ(state->usedRules(), (USED_RULES{m1, 1, m1, 1, m2, 2, m2, 2}));
    }
}

// The breakpoint on c2 stops the advance between two firings of the same date. a is already 1, b
// is still 0 and no interaction rule has run, so x is 0. The next call fires c2 and completes the
// phase, giving x = 1 + 1.
TEST_F(ADVANCE_TEST, APauseBeforeAFiringLeavesTheEarlierFiringsApplied) {
    ASSERT_TRUE(start(advanceModel));
    model->occurrenceBreakpoints = {0, 1};
    TLV_STATE_INT* next = first->createSuccessor();
    ASSERT_NE(next, nullptr);
    // The date and the mean date are set when the successor is created, before its first firing.
    EXPECT_EQ(next->date, 2.0);
    EXPECT_EQ(next->cumulativeMeanDate, 2.0); // no exponential candidate: the sojourn itself
    ASSERT_TRUE(next->advanceInteractive(1));
    EXPECT_TRUE(next->paused());
    EXPECT_EQ(integer(*next, "a"), 1);
    EXPECT_EQ(integer(*next, "b"), 0);
    EXPECT_EQ(integer(*next, "x"), 0);
    ASSERT_TRUE(next->advanceInteractive(1));
    EXPECT_FALSE(next->paused());
    EXPECT_EQ(integer(*next, "b"), 1);
    EXPECT_EQ(integer(*next, "x"), 2);
}

// Mode 3 passes over the breakpoints in the test above, yet a change of a watched attribute still
// stops it. The position 0:1 names the firing that made the change, and resuming goes on to c2 and
// both stages as usual.
TEST_F(ADVANCE_TEST, AWatchedAttributeChangedByAFiringPausesInEveryMode) {
    ASSERT_TRUE(start(advanceModel));
    model->attributes.setWatched(attribute("GLOBAL", "a"), true);
    EXPECT_EQ(advance(3), (std::vector<std::string>{"0:1"}));
    EXPECT_EQ(integer(*state, "b"), 1);
    EXPECT_EQ(integer(*state, "y"), 20);
}

} // namespace
