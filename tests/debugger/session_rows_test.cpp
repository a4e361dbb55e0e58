/// @file
/// The panels' rows and the session's operations on a small model: a constant-time timer, an
/// exponential failure and an instantaneous start-up with two outcomes, two stages.
#include "debugger/session_rows.h"
#include "debugger/simulation_session.h"
#include "exec/tlv_state.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/model/model_keywords.h"
#include "report_capture.h"
#include "simulation/sequence.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Drives a simulation session over one small model and checks what the debugger's panels would
// show of it: planning, stack, attribute values, rules tree, rules used, pauses and status. The
// fixture loads the model and builds the session, but each ROWS_TEST case has to call start()
// before it reads rows or advances. From there a case steps with next(), which hands refusals back
// as a result with messages, and reads the rows again. With nothing chosen, the first step fires
// the pump's failure at date 0 and the second its successful start-up, and most expected values
// follow from that path.
const std::string rowsModel = std::string(FIXTURES_DIR) + "/debugger/rows.tv";

class ROWS_TEST : public ::testing::Test {
protected:
    // Stops short of starting the session, since a case may want it interactive. A fatal failure
    // here makes the test body be skipped, so the cases can rely on a loaded model and an existing
    // session.
    void SetUp() override {
        set_process_language(LANG_ENGLISH);
        registerSessionMessages();
        CAPTURE capture;
        ASSERT_TRUE(load(model, rowsModel.c_str())) << capture.text();
        session = std::make_unique<CSimulationSession>(model, LANG_ENGLISH);
        options.groups = modelGroupNames(model);
        options.interactive = false;
        options.optimiseRuleOrder = false;
        // The process id in the name keeps test processes running side by side from writing to, or
        // removing, each other's compiled file.
        options.compiledFile = platform::join_path(
            platform::temp_dir(), "talven_rows_" + std::to_string(::getpid()) + ".rir");
    }
    // The session goes first, before its compiled file is removed and before the process language
    // set in SetUp is put back to none for the next test.
    void TearDown() override {
        session.reset();
        platform::remove_file(options.compiledFile);
        set_process_language(LANG_NONE);
    }
    void start(bool interactive = false) {
        options.interactive = interactive;
        CAPTURE capture;
        ASSERT_TRUE(session->start(options)) << capture.text();
    }
    /// Advances the whole state, collecting what it reports.
    CActionResult next(CStepMode mode = CStepMode::state) {
        // A refused action comes back as a value with its messages instead of ending the test, so
        // the same helper serves steps that must succeed and steps that must fail.
        return runCollecting([this, mode] { return session->advance(mode); });
    }

    // Members are destroyed in reverse order of declaration, so the model, declared before the
    // session built from it, goes after it. Keep this order.
    PARSE_PARAM model;
    std::unique_ptr<CSimulationSession> session;
    CStartOptions options;
};

TEST_F(ROWS_TEST, TheTimedPlanningGroupsItsCandidatesByDate) {
    start();
    const CPlanningRows rows = planningRows(*session);
    EXPECT_FALSE(rows.building);
    ASSERT_EQ(rows.candidates.size(), 2u);
    const CPlanningRule& timer = rows.candidates[0];
    // Rule indices count from 1 while positions in candidates count from 0: the timer is rule 1 at
    // candidates[0].
    EXPECT_EQ(timer.ruleIndex, 1);
    EXPECT_EQ(timer.text, "C_T timer(V1) / opens");
    EXPECT_EQ(timer.date, 5.0);
    EXPECT_FALSE(timer.checkable); // due later: nothing to choose there now
    const CPlanningRule& failure = rows.candidates[1];
    EXPECT_EQ(failure.text, "EXP failure(P1) / breaks");
    EXPECT_TRUE(failure.checkable);
    EXPECT_TRUE(failure.checked);
    EXPECT_EQ(failure.chosen, 1);
    // A rule with a single transition carries it in its own text, "/ breaks", and has no outcomes
    // below it; chosen still counts that transition as number 1.
    EXPECT_TRUE(failure.outcomes.empty());

    ASSERT_EQ(rows.dates.size(), 2u);
    EXPECT_EQ(rows.dates[0].text, "Date : 0");
    EXPECT_TRUE(rows.dates[0].current);
    // These numbers are positions in candidates, not rule indices: 1 is candidates[1], the
    // failure, possible from date 0, and 0 is candidates[0], the timer due at 5.
    EXPECT_EQ(rows.dates[0].rules, std::vector<std::size_t>{1});
    EXPECT_EQ(rows.dates[1].text, "Date : 5");
    EXPECT_FALSE(rows.dates[1].current);
    EXPECT_EQ(rows.dates[1].rules, std::vector<std::size_t>{0});
}

TEST_F(ROWS_TEST, AnInstantaneousPlanningShowsItsOutcomesAndTheirProbabilities) {
    start();
    // The failure checked by default fires at date 0 and stops the pump, which makes its start-up
    // due at once.
    ASSERT_TRUE(next().ok);
    CPlanningOptions shown;
    shown.showProbabilities = true;
    shown.collapseCertain = true;
    const CPlanningRows rows = planningRows(*session, shown);
    ASSERT_EQ(rows.candidates.size(), 1u); // the timed rules wait
    const CPlanningRule& startUp = rows.candidates[0];
    EXPECT_TRUE(startUp.instantaneous);
    EXPECT_EQ(startUp.text, "start(P1)");
    // The outcomes stay unfolded although collapseCertain is set: at 0.1 and 0.9, neither of them
    // is certain.
    EXPECT_TRUE(startUp.expanded);
    ASSERT_EQ(startUp.outcomes.size(), 2u);
    EXPECT_EQ(startUp.outcomes[0].text, "(0.1) refuses");
    EXPECT_EQ(startUp.outcomes[0].probability, 0.1);
    EXPECT_FALSE(startUp.outcomes[0].checked);
    EXPECT_EQ(startUp.outcomes[1].text, "(0.9) succeeds");
    EXPECT_TRUE(startUp.outcomes[1].checked); // the most probable by default
    EXPECT_TRUE(startUp.outcomes[1].checkable);
    // By names, a transition of another object or of no name is refused.
    {
        CAPTURE capture;
        EXPECT_FALSE(session->chooseTransition("V1", "start", "refuses"));
        EXPECT_FALSE(session->chooseTransition("P1", "start", ""));
        EXPECT_NE(capture.text().find("can't be applied"), std::string::npos) << capture.text();
        EXPECT_TRUE(session->chooseTransition("P1", "start", "succeeds"));
    }
    // Without probabilities, the names alone; a choice moves the check.
    ASSERT_TRUE(session->chooseTransition(startUp.ruleIndex, 1));
    // The planning has to be asked for again: the rows made earlier describe the moment before the
    // choice.
    const CPlanningRows chosen = planningRows(*session);
    EXPECT_EQ(chosen.candidates[0].outcomes[0].text, "refuses");
    EXPECT_TRUE(chosen.candidates[0].outcomes[0].checked);
    EXPECT_FALSE(chosen.candidates[0].outcomes[1].checked);
}

TEST_F(ROWS_TEST, TheStackListsTheStatesLeftWithWhatFired) {
    start();
    // The stack holds states already left, so the current one is not in it and a fresh session has
    // no row.
    EXPECT_TRUE(stackRows(*session).empty());
    ASSERT_TRUE(next().ok);
    ASSERT_TRUE(next().ok);
    const std::vector<CStackRow> rows = stackRows(*session);
    ASSERT_EQ(rows.size(), 2u);
    // The timer counts for no choice, the failure for one.
    EXPECT_EQ(rows[0].text, "1 Date 0 - 0 ; Etat Tangible Nb de choix : 1");
    ASSERT_EQ(rows[0].fired.size(), 1u);
    EXPECT_EQ(rows[0].fired[0].text, "breaks DE failure DE P1");
    // The start-up's two outcomes count as two choices, unlike the failure's single transition in
    // the row above. The accented letter is one ISO-8859-1 byte, as in the other French texts
    // here.
    EXPECT_EQ(rows[1].text, "2 Date 0 - 0 ; Etat Instantan\xE9 Nb de choix : 2");
    ASSERT_EQ(rows[1].fired.size(), 1u);
    EXPECT_EQ(rows[1].fired[0].text, "succeeds DE start DE P1");
    CStackRow last;
    // Must give the same row as the last one of the full list, so a caller can append it after a
    // step without building the whole stack again.
    ASSERT_TRUE(lastStackRow(*session, last));
    EXPECT_EQ(last.text, rows[1].text);
    // Back one state, the stack loses its newest row.
    ASSERT_TRUE(session->back());
    EXPECT_EQ(stackRows(*session).size(), 1u);
}

TEST_F(ROWS_TEST, StateRowsAreMadeOnceAndTellWhatChanged) {
    start();
    // One view serves the whole test: its row list is fixed when it is made, while values and
    // changes are read from the session's current state at each call.
    const CStateRows view(*session);
    const std::vector<CStateRow>& rows = view.rows();
    ASSERT_EQ(rows.size(), 7u);
    // Types in the order of their first objects (the global object is of its own type),
    // natures in their order within each object.
    const char* const expected[][5] = {
        {"GLOBAL", "GLOBAL", "CONSTANTE", "gamma", "REEL"},
        {"GLOBAL", "GLOBAL", "ATTRIBUT", "fed", "BOOLEEN"},
        {"GLOBAL", "GLOBAL", "ATTRIBUT", "mode", "SYMBOLIQUE : 'normal' 'degraded'"},
        {"Objets sans type", "V1", "ATTRIBUT", "open", "BOOLEEN"},
        {"Pump", "P1", "ATTRIBUT", "running", "BOOLEEN"},
        {"Pump", "P1", "ATTRIBUT", "starts", "ENTIER"},
        {"Pump", "P1", "ATTRIBUT", "no_flow", "BOOLEEN"},
    };
    // The size check above is fatal, so this loop can't run past the seven expected lines.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].type, expected[i][0]);
        EXPECT_EQ(rows[i].object, expected[i][1]);
        EXPECT_EQ(rows[i].nature, expected[i][2]);
        EXPECT_EQ(rows[i].name, expected[i][3]);
        EXPECT_EQ(rows[i].domain, expected[i][4]);
        // rowOf undoes the row's attribute index: going from row to attribute and back must end on
        // the same row.
        EXPECT_EQ(view.rowOf(rows[i].attribute), static_cast<long>(i));
    }
    // The first state against the initial values: its saturation changed nothing.
    EXPECT_FALSE(view.hasPredecessor());
    EXPECT_TRUE(view.changed().empty());
    EXPECT_EQ(view.valueText(2, CBooleanWords::english), "'normal'");

    ASSERT_TRUE(next().ok);
    // The same rows, read in the new state.
    EXPECT_TRUE(view.hasPredecessor());
    // The failure stops the pump, and the rules then update the rest: fed (1), mode (2), running
    // (4) and no_flow (6). The constant gamma (0), the valve's open (3) and starts (5) keep their
    // values.
    EXPECT_EQ(view.changed(), (std::vector<std::size_t>{1, 2, 4, 6}));
    const std::vector<CModifiedRow> modified = modifiedRows(view, CBooleanWords::english);
    // Modified rows follow the order of changed(), so entry 2 is row 4, "running", not row 2.
    ASSERT_EQ(modified.size(), 4u);
    EXPECT_EQ(modified[0].object, "GLOBAL");
    EXPECT_EQ(modified[0].name, "fed");
    EXPECT_EQ(modified[0].value, "FALSE");
    EXPECT_EQ(modified[0].previous, "TRUE");
    EXPECT_EQ(modified[1].value, "'degraded'");
    EXPECT_EQ(modified[1].previous, "'normal'");
    EXPECT_EQ(modified[2].name, "running");
    // Still 0, because the start-up is due in this state but has not fired yet.
    EXPECT_EQ(view.value(5).payload.integer, 0);
}

TEST_F(ROWS_TEST, TheRulesTreePrintsConditionsLawsAndBranches) {
    start();
    // In this tree a rule's name and its condition are kept apart, in name and value, while a
    // transition's kind, name and law are all in its name.
    const CRulesTree tree = rulesTree(*session);
    EXPECT_EQ(tree.occurrences.name, "R\xE8gles d'occurrence");
    ASSERT_EQ(tree.occurrences.children.size(), 3u);
    const CRuleItem& timer = tree.occurrences.children[0];
    EXPECT_EQ(timer.name, "timer DE V1");
    EXPECT_EQ(timer.value, "SI NOT open(V1)");
    EXPECT_TRUE(timer.occurrence);
    ASSERT_EQ(timer.children.size(), 1u);
    EXPECT_EQ(timer.children[0].name, "TRANSITION opens LOI C_T(5)");
    const CRuleItem& startUp = tree.occurrences.children[2];
    ASSERT_EQ(startUp.children.size(), 2u);
    // The law prints its argument as the model expression gamma(GLOBAL), not as the value 0.1 that
    // the planning shows for the same outcome.
    EXPECT_EQ(startUp.children[0].name, "TRANSITION refuses LOI INS(gamma(GLOBAL))");
    EXPECT_EQ(tree.occurrences.children[1].children[0].name, "DEFAILLANCE breaks LOI EXP(0.001)");

    ASSERT_EQ(tree.stages.size(), 2u);
    EXPECT_EQ(tree.stages[0].name, "Etape propagation");
    ASSERT_EQ(tree.stages[0].children.size(), 1u);
    EXPECT_EQ(tree.stages[0].children[0].name, "stop DE P1");
    const CRuleItem& balance = tree.stages[1].children.at(0);
    EXPECT_EQ(balance.name, "balance DE GLOBAL");
    EXPECT_EQ(balance.value, "SI no_flow(P1)");
    ASSERT_EQ(balance.children.size(), 2u);
    EXPECT_EQ(balance.children[0].name, "ALORS");
    // A branch's assignments are joined by a bare comma, with no blank or line end after it.
    EXPECT_EQ(balance.children[0].value, "fed(GLOBAL)<--FALSE,mode(GLOBAL)<--'degraded'");
    EXPECT_EQ(balance.children[1].name, "SINON");
    EXPECT_EQ(balance.children[1].value, "fed(GLOBAL)<--TRUE");
}

TEST_F(ROWS_TEST, RulesUsedGoByStageAndBranch) {
    start();
    ASSERT_TRUE(next().ok);
    const std::vector<CUsedStage> merged = usedRows(*session, true);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].name, "propagation");
    // The stage's every turn applies the rule again, in the rule order the start kept.
    ASSERT_FALSE(merged[0].rules.empty());
    // How many times the rule was applied depends on the number of turns, so the loop checks that
    // each use is the same rule and branch without fixing a count.
    for (const CUsedRule& rule : merged[0].rules) {
        EXPECT_EQ(rule.name, "stop");
        EXPECT_EQ(rule.object, "P1");
        EXPECT_TRUE(rule.thenBranch);
    }
    EXPECT_EQ(merged[1].name, "synthesis");
    ASSERT_FALSE(merged[1].rules.empty());
    EXPECT_EQ(merged[1].rules[0].name, "balance");
    EXPECT_TRUE(merged[1].rules[0].thenBranch);
    // Each turn opens its item; the last turn of each stage, stable, applies what it did again.
    const std::vector<CUsedStage> turns = usedRows(*session);
    // Merged, the turns of a stage share one item, giving two here. Unmerged there are more items
    // than stages, since at least one stage took several turns.
    EXPECT_GT(turns.size(), merged.size());
}

TEST_F(ROWS_TEST, PausesNameTheRuleAsDeclared) {
    start(true);
    // An interactive start holds the first state before its interaction rules run. That is told by
    // beforePhase; once the state is finished, paused is false as well.
    EXPECT_TRUE(pausePlace(*session).beforePhase);
    ASSERT_TRUE(next(CStepMode::state).ok);
    EXPECT_FALSE(pausePlace(*session).paused);

    const RECORD_NUMBER balance = session->interactionRuleNamed("balance", "GLOBAL");
    ASSERT_NE(balance, 0u);
    // Interaction rules are numbered from 1, so 0 can mean that no rule has this name on this
    // object. Attribute indices start at 0, hence the -1 expected of attributeNamed further down.
    EXPECT_EQ(session->interactionRuleNamed("balance", "P1"), 0u);
    session->setInteractionBreakpoint(balance, true);
    EXPECT_TRUE(session->interactionBreakpoint(balance));
    // The default failure fires, propagation runs, and the advance stops in synthesis just before
    // balance. The new state is then half made, which is why the planning below reports that it is
    // still building.
    ASSERT_TRUE(next(CStepMode::breakpoint).ok);
    CPausePlace place = pausePlace(*session);
    ASSERT_TRUE(place.paused);
    EXPECT_EQ(place.stageName, "synthesis");
    EXPECT_EQ(place.ruleName, "balance");
    EXPECT_EQ(place.object, "GLOBAL");
    EXPECT_FALSE(place.after);
    // Both item positions count from 0: stage item 1 is synthesis, after the single propagation
    // turn's item, and rule item 0 is the first rule in it.
    EXPECT_EQ(place.stageItem, 1);
    EXPECT_EQ(place.ruleItem, 0);
    EXPECT_TRUE(planningRows(*session).building);

    // A watch stops after the rule that changed the attribute.
    session->clearBreakpoints();
    EXPECT_FALSE(session->interactionBreakpoint(balance));
    // Finishes the state left half made at the breakpoint; the start-up chosen below belongs to
    // the completed state.
    ASSERT_TRUE(next(CStepMode::state).ok);
    const long fed = session->attributeNamed("fed", "GLOBAL");
    ASSERT_GE(fed, 0);
    EXPECT_EQ(session->attributeNamed("fed", "P1"), -1);
    session->setWatched(static_cast<std::size_t>(fed), true);
    EXPECT_TRUE(session->watched(static_cast<std::size_t>(fed)));
    // The start-up succeeds: P1 runs again, and the tank is fed again.
    ASSERT_TRUE(session->chooseTransition(session->findRule("start", "P1"), 2));
    ASSERT_TRUE(next(CStepMode::breakpoint).ok);
    place = pausePlace(*session);
    ASSERT_TRUE(place.paused);
    EXPECT_EQ(place.ruleName, "balance");
    // A breakpoint stops before its rule, a watch after it, because the change is known only once
    // the rule has been applied.
    EXPECT_TRUE(place.after);
}

TEST_F(ROWS_TEST, AnEnteredDurationIsTheSojournRecorded) {
    start();
    // The timer bounds the sojourn: 5 from the state's date.
    EXPECT_EQ(session->durationBound(), 5.0);
    // 6 is beyond the bound of 5, as the timer would have fired first. The refusal comes at entry,
    // before any step is tried.
    CActionResult refused = runCollecting([this] { return session->enterDuration(6.0); });
    EXPECT_FALSE(refused.ok);
    ASSERT_FALSE(refused.messages.empty());
    EXPECT_EQ(refused.messages[0].key, "TLVSEQ_error_trans_duration");
    EXPECT_EQ(refused.messages[0].criticity, 6);

    ASSERT_TRUE(session->enterDuration(3.0));
    ASSERT_TRUE(next().ok);
    EXPECT_EQ(session->currentState()->date, 3.0);
    const std::vector<CRecordedStep> steps = session->recordedSteps();
    // One step gives two records, and the entered 3 is read from the first one, that of the state
    // in which it was entered.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].date, 3.0);
    // The next state takes the default again.
    ASSERT_TRUE(session->first());
    ASSERT_TRUE(next().ok);
    EXPECT_EQ(session->currentState()->date, 0.0);

    // A choice made after the entry replans the dates; the duration entered is kept all the
    // same, or refused with its bound when what is designated cannot take it.
    ASSERT_TRUE(session->first());
    ASSERT_TRUE(session->enterDuration(4.0));
    ASSERT_TRUE(session->chooseTransition(2, 1));
    // The choice has put the planned date back to 0, yet the step below still lands on 4: the
    // entered duration is kept apart from the planned date.
    EXPECT_EQ(session->currentState()->nextDate, 0.0);
    ASSERT_TRUE(next().ok);
    EXPECT_EQ(session->currentState()->date, 4.0);
    ASSERT_TRUE(session->first());
    ASSERT_TRUE(session->enterDuration(4.0));
    // A constant-time rule due at 5 can't fire after 4. Neither the entry nor the choice is
    // refused; the step is, and it leaves the session in state 1 at date 0.
    ASSERT_TRUE(session->chooseTransition(1, 1)); // the timer, due at 5
    const CActionResult timer = next();
    EXPECT_FALSE(timer.ok);
    ASSERT_FALSE(timer.messages.empty());
    EXPECT_EQ(timer.messages.back().key, "FS_duration_bound");
    EXPECT_EQ(session->currentState()->date, 0.0);
    EXPECT_EQ(session->status().stateNumber, 1u);
}

TEST_F(ROWS_TEST, TheDurationAskedForIsBoundFromTheStatesDate) {
    start();
    ASSERT_TRUE(session->enterDuration(2.0)); // the failure at 2
    ASSERT_TRUE(next().ok);
    ASSERT_TRUE(next().ok); // the start-up succeeds: the pump may fail again, the timer waits
    ASSERT_EQ(session->currentState()->date, 2.0);
    double asked = -1.0;
    // Makes the callback that advance() calls for a duration: it notes the bound it is given, then
    // answers with a fixed value. The value is captured by copy because the inner lambda outlives
    // this call.
    const auto ask = [&asked](double entered) {
        return [&asked, entered](double bound) {
            asked = bound;
            return std::optional<double>(entered);
        };
    };
    const CActionResult refused =
        runCollecting([&] { return session->advance(CStepMode::state, ask(4.0)); });
    // The bound is a duration counted from the state's own date, not a date: 5 - 2 = 3. So 4 is
    // refused, while 2.5 is accepted further down and leads to 4.5.
    EXPECT_EQ(asked, 3.0); // the timer is due at 5
    EXPECT_FALSE(refused.ok);
    ASSERT_EQ(refused.messages.size(), 3u) << refused.text; // the choice's own, then the two
    EXPECT_EQ(refused.messages[2].key, "FS_duration_bound");
    EXPECT_NE(refused.messages[2].text.find(" 3."), std::string::npos) << refused.messages[2].text;
    EXPECT_EQ(session->currentState()->date, 2.0);
    ASSERT_TRUE(runCollecting([&] { return session->advance(CStepMode::state, ask(2.5)); }).ok);
    EXPECT_EQ(session->currentState()->date, 4.5);
}

TEST_F(ROWS_TEST, ARestartMayHoldTheNewFirstStateBeforeItsRules) {
    start();
    ASSERT_TRUE(next().ok);
    CAPTURE capture;
    ASSERT_TRUE(session->restart(true));
    EXPECT_TRUE(pausePlace(*session).beforePhase);
    EXPECT_EQ(session->status().stateNumber, 1u);
    // The breakpoint served the restart only.
    EXPECT_FALSE(session->interactionBreakpoint(1));
    // On a state held before its rules, this step completes that same state instead of leaving it,
    // so building turns false.
    ASSERT_TRUE(session->advance(CStepMode::state));
    EXPECT_FALSE(session->status().building);
    ASSERT_TRUE(session->restart(false));
    EXPECT_FALSE(session->status().building);
    // A restart begins a new sequence, so the state left before it is no longer on the stack.
    EXPECT_TRUE(stackRows(*session).empty());
}

TEST_F(ROWS_TEST, CollectedMessagesKeepTheirKeysAndTheStatusTellsTheState) {
    start();
    const CActionResult back = runCollecting([this] { return session->back(); });
    EXPECT_FALSE(back.ok);
    ASSERT_EQ(back.messages.size(), 1u);
    EXPECT_EQ(back.messages[0].key, "TLVSEQ_error_no_backtrack");
    EXPECT_EQ(back.messages[0].criticity, 6);
    EXPECT_EQ(back.messages[0].text, "Already at the beginning of the sequence.");
    // Going to the first state succeeds even when already there, whereas going back one state from
    // it is an error.
    const CActionResult first = runCollecting([this] { return session->first(); });
    EXPECT_TRUE(first.ok);
    ASSERT_EQ(first.messages.size(), 1u);
    EXPECT_EQ(first.messages[0].key, "TLVSEQ_info_action_completed");
    EXPECT_EQ(first.messages[0].criticity, 2);
    // The collected text has the "Error   : " prefix, which the separate message's own text does
    // not.
    EXPECT_NE(back.text.find("Error   : Already at the beginning"), std::string::npos);

    EXPECT_EQ(statusText(*session, 0.0), "Etat tangible\nDate moyenne : 0\nProba s\xE9quence : 1");
    const CStateStatus status = session->status();
    EXPECT_EQ(status.kind, STATE_TIMED);
    EXPECT_FALSE(status.building);
    ASSERT_TRUE(next().ok);
    EXPECT_EQ(session->status().kind, STATE_INSTANTANEOUS);
    // 16 bytes reach just past the line end, since the accented letter takes a single byte.
    EXPECT_EQ(statusText(*session, 0.0).substr(0, 16), "Etat instantan\xE9\n");
}

// The window built in English writes its rows with English words; the French words stay those
// the console stepper writes.
TEST_F(ROWS_TEST, TheRowsSpeakTheWindowsLanguage) {
    const CPanelWords& english = panelWords(LANG_ENGLISH);
    // Compares addresses: the same word table is returned. Without a language, or with LANG_NONE,
    // the words are French, even though SetUp has set the process language to English.
    EXPECT_EQ(&panelWords(), &panelWords(LANG_FRENCH));
    EXPECT_EQ(&panelWords(LANG_NONE), &panelWords(LANG_FRENCH));
    start();
    EXPECT_EQ(statusText(*session, 0.0, english),
              "State timed\nMean date : 0\nSequence probability : 1");
    ASSERT_TRUE(next().ok);
    EXPECT_EQ(statusText(*session, 0.0, english).substr(0, 20), "State instantaneous\n");
    ASSERT_TRUE(next().ok);
    const std::vector<CStackRow> rows = stackRows(*session, english);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "1 Date 0 - 0 ; State Timed Number of choices : 1");
    ASSERT_EQ(rows[0].fired.size(), 1u);
    EXPECT_EQ(rows[0].fired[0].text, "breaks OF failure OF P1");
    EXPECT_EQ(rows[1].text, "2 Date 0 - 0 ; State Instantaneous Number of choices : 2");
    CStackRow last;
    ASSERT_TRUE(lastStackRow(*session, last, english));
    EXPECT_EQ(last.text, rows[1].text);
    ASSERT_EQ(last.fired.size(), 1u);
    EXPECT_EQ(last.fired[0].text, "succeeds OF start OF P1");
    // The same rows in French, whatever the English ones did.
    EXPECT_EQ(stackRows(*session, panelWords(LANG_FRENCH))[0].text,
              "1 Date 0 - 0 ; Etat Tangible Nb de choix : 1");

    const CRulesTree tree = rulesTree(*session, english);
    EXPECT_EQ(tree.occurrences.name, "Occurrence rules");
    ASSERT_EQ(tree.occurrences.children.size(), 3u);
    const CRuleItem& timer = tree.occurrences.children[0];
    EXPECT_EQ(timer.name, "timer OF V1");
    EXPECT_EQ(timer.value, "IF NOT open(V1)");
    ASSERT_EQ(timer.children.size(), 1u);
    EXPECT_EQ(timer.children[0].name, "TRANSITION opens LAW C_T(5)");
    EXPECT_EQ(tree.occurrences.children[1].children.at(0).name, "FAULT breaks LAW EXP(0.001)");
    ASSERT_EQ(tree.stages.size(), 2u);
    EXPECT_EQ(tree.stages[0].name, "Step propagation");
    EXPECT_EQ(tree.stages[0].children.at(0).name, "stop OF P1");
    const CRuleItem& balance = tree.stages[1].children.at(0);
    EXPECT_EQ(balance.name, "balance OF GLOBAL");
    EXPECT_EQ(balance.value, "IF no_flow(P1)");
    ASSERT_EQ(balance.children.size(), 2u);
    EXPECT_EQ(balance.children[0].name, "THEN");
    EXPECT_EQ(balance.children[1].name, "ELSE");
}

// The rules tree names a transition's kind with the model language's own keyword, in each
// language.
TEST(PANEL_WORDS, TransitionKindsAreTheModelKeywords) {
    const struct {
        std::int32_t kind;
        const char* key;
    } kinds[] = {{TRANSITION_TRANSITION, "TLV0_transition_transition"},
                 {TRANSITION_DEFAILLANCE, "TLV0_failure_transition"},
                 {TRANSITION_REPARATION, "TLV0_repair_transition"},
                 {4, "TLV0_indispo_transition"}};
    for (const auto& k : kinds) {
        const DISPLAY_MESSAGE_ROW* row = model_keyword_rows();
        // The keyword table ends with a null key. The search stops there if the key is absent, and
        // the fatal check below then ends the test before the row's words are read.
        while (row->key != nullptr && std::strcmp(row->key, k.key) != 0)
            ++row;
        ASSERT_NE(row->key, nullptr) << k.key;
        // The expected text ends with a blank because the kind is put straight in front of the
        // transition's name, as in "TRANSITION opens".
        EXPECT_EQ(panelWords(LANG_FRENCH).transitionKind(k.kind), std::string(row->french) + " ");
        EXPECT_EQ(panelWords(LANG_ENGLISH).transitionKind(k.kind), std::string(row->english) + " ");
    }
    // A kind outside the table gives an error word instead of failing. STREQ is needed here:
    // EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(panelWords(LANG_FRENCH).transitionKind(9), "ERREUR ");
    EXPECT_STREQ(panelWords(LANG_ENGLISH).transitionKind(9), "ERROR ");
}

} // namespace

TEST_F(ROWS_TEST, AValueEnteredInTheStateIsPlannedAgainAndAConstantIsRefused) {
    start();
    const CStateRows view(*session);
    // setValue takes the attribute's index, while valueText and changed work with row numbers, so
    // the index is read from row 4 first.
    const std::size_t running = view.rows()[4].attribute;
    ASSERT_EQ(view.rows()[4].name, "running");
    // The pump stops by hand: its failure is no longer possible and its start-up is due now.
    ASSERT_TRUE(session->setValue(running, ValueRecord::ofBoolean(false)));
    EXPECT_EQ(view.valueText(4, CBooleanWords::english), "FALSE");
    // Only the edited row differs from the initial values. When the failure stopped the pump,
    // no_flow, fed and mode changed too; a value set by hand replans the state without applying
    // those interaction rules.
    EXPECT_EQ(view.changed(), std::vector<std::size_t>{4});
    EXPECT_EQ(session->status().kind, 1); // instantaneous
    const CPlanningRows rows = planningRows(*session);
    ASSERT_EQ(rows.candidates.size(), 1u);
    EXPECT_EQ(rows.candidates[0].text, "start(P1)");
    EXPECT_TRUE(rows.candidates[0].outcomes[1].checked);

    // A constant's value is the model's, shared by every state: it stays as it was.
    const std::size_t gamma = view.rows()[0].attribute;
    const CActionResult refused =
        runCollecting([&] { return session->setValue(gamma, ValueRecord::ofReal(0.5)); });
    EXPECT_FALSE(refused.ok);
    ASSERT_EQ(refused.messages.size(), 1u);
    EXPECT_EQ(refused.messages[0].key, "FS_constant_not_editable");
    EXPECT_EQ(refused.messages[0].text, "The constant GLOBAL(gamma) can't be changed in a state");
    // Row 0 is gamma: the refused 0.5 has left the model's 0.1 in place.
    EXPECT_EQ(view.valueText(0), "0.1");
}
