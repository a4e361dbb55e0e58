/// @file
/// Interaction-rule saturation and rule actions: assignments, equation systems, stage turns,
/// turn limits, the used-rules record and the pausing phase.
#include "engine_test_support.h"
#include "exec/actions.h"
#include "exec/stages.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Compiles small rule models from text, applies their actions, equation systems or whole phases,
// and compares the resulting attribute values, messages and pause points with worked-out
// expectations. A test first calls compile, which completes the model and gives it a fresh
// `state`; the value readers and both phase runners work on that state. runPhase goes through all
// the stages in one call, while runInteractive may return early and be called again, with
// `position` carrying the place to resume and `used` gathering the record across the calls. Stage,
// rule, system and action numbers count from 1, so they are reduced by one before indexing a model
// table. The linear solver is tested separately on bare matrices, without the fixture.
class STAGE_TEST : public ENGINE_TEST {
protected:
    /// Loads `text`, builds the sub-model of every group and completes the model.
    bool compile(const std::string& text) {
        // A failed load or preparation returns before `state` is replaced, so callers wrap compile
        // in ASSERT_TRUE to avoid running on a missing or stale state.
        if (!load(text) || !prepare())
            return false;
        // The capture starts after loading, so its text holds the messages of completion alone and
        // explains a failed check.
        REPORT_CAPTURE capture;
        const bool ok = model->completeModel(true);
        EXPECT_TRUE(ok) << capture.text();
        // The state is built from the reference values of the completed model. Compiling again
        // therefore puts the attributes back to their declared starting values, which the tests
        // that loop over cases rely on.
        if (ok)
            state = std::make_unique<ATTR_VALUES>(model->referenceValues);
        return ok;
    }

    // Needs a successful compile beforehand, since it dereferences `state`. It returns the whole
    // record; the three readers below take one payload member for an attribute of GLOBAL.
    ValueRecord value(const char* object, const char* name) {
        return state->storedValue(attribute(object, name));
    }
    // The payload member is read without checking the type of the record, so the reader must match
    // the declared DOMAIN: real for REAL, integer for INTEGER, boolean for BOOLEAN.
    double real(const char* name) { return value("GLOBAL", name).payload.real; }
    std::int32_t integer(const char* name) { return value("GLOBAL", name).payload.integer; }
    bool boolean(const char* name) { return value("GLOBAL", name).payload.boolean != 0; }

    // Looks the name up as a symbol, then scans the table for it. The result is the index plus
    // one; 0 means not found and also marks the test as failed.
    RECORD_NUMBER systemNumber(const char* name) const {
        const SYMBOL symbol = model->symbols.find(name);
        for (std::size_t s = 0; s < model->systems.size(); ++s)
            if (model->systems[s].name == symbol)
                return static_cast<RECORD_NUMBER>(s + 1);
        ADD_FAILURE() << "no system " << name;
        return 0;
    }
    RECORD_NUMBER ruleNumber(const char* name) const {
        const SYMBOL symbol = model->symbols.find(name);
        for (std::size_t r = 0; r < model->interactions.size(); ++r)
            if (model->interactions[r].name == symbol)
                return static_cast<RECORD_NUMBER>(r + 1);
        ADD_FAILURE() << "no rule " << name;
        return 0;
    }
    // The flags run parallel to the interactions, one per rule, so the table is sized first. The
    // name must be that of an existing rule, because its number minus one is used as the index: r5
    // sets flag 4.
    void setBreakpoint(const char* rule) {
        model->interactionBreakpoints.resize(model->interactions.size());
        model->interactionBreakpoints[ruleNumber(rule) - 1] = 1;
    }

    /// The one-go phase, its messages in `messages`.
    bool runPhase() {
        REPORT_CAPTURE capture;
        const bool ok = runInteractionRules(model->actionTable, *state);
        messages = capture.text();
        return ok;
    }
    /// One call of the pausing phase, recording into `used`.
    int runInteractive() {
        // A new capture is opened for each call, so after a resumed phase `messages` holds only
        // what the last call reported, whereas `used` keeps growing.
        REPORT_CAPTURE capture;
        const int result =
            runInteractionRulesInteractive(model->actionTable, *state, position, &used);
        messages = capture.text();
        return result;
    }
    // The room has to be reserved before a run, because rule entries are written only while the
    // list has spare capacity. Clearing alone drops the entries but does not set that room.
    void startRecording() {
        used.clear();
        used.reserve(usedRulesReserve);
    }

    std::unique_ptr<ATTR_VALUES> state;
    // Kept between calls of runInteractive: after a pause it says where to go on, and after a
    // finished phase its stage and rule are back to 0. The mode is set by the test, and compile
    // does not reset any of it.
    STEPPING_POSITION position;
    USED_RULES used;
    std::string messages;
};

// --- actions ---

TEST_F(STAGE_TEST, ActionsOfAListApplyInOrderAndAllRunAfterAFailure) {
    ASSERT_TRUE(compile("STEPS_ORDER s ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE a = 1 DOMAIN INTEGER ;\n"
                        "            b = 0 DOMAIN INTEGER ;\n"
                        "            d = 0.0 DOMAIN REAL ;\n"
                        "            r = 5.0 DOMAIN REAL ;\n"
                        "            c = 0 DOMAIN INTEGER ;\n"
                        "  INTERACTION\n"
                        "    ok STEP s THEN a <-- a + 10, b <-- a * 2 ;\n"
                        "    bad STEP s THEN d <-- 0.0, r <-- 1.0 / d, c <-- 3 ;\n"));
    // The action lists are applied directly, without a phase, so neither stage turns nor rule
    // conditions take part in the result.
    const RIR_INTERACTION& ok = model->interactions[ruleNumber("ok") - 1];
    const RIR_INTERACTION& bad = model->interactions[ruleNumber("bad") - 1];
    REPORT_CAPTURE capture;
    // With a starting at 1, the first action gives 1 + 10 = 11 and the second 11 * 2 = 22.
    // Evaluating both right-hand sides beforehand would give b = 2 instead.
    EXPECT_TRUE(model->actionTable.applyActions(ok.then_actions, *state));
    EXPECT_EQ(integer("a"), 11);
    EXPECT_EQ(integer("b"), 22); // reads the value the first action assigned
    // The result is false as soon as one action of the list fails, even though the last one
    // succeeds. A caller cannot conclude from false that nothing was changed.
    EXPECT_FALSE(model->actionTable.applyActions(bad.then_actions, *state));
    EXPECT_EQ(capture.text(), "Error   : Zero divide.\n");
    EXPECT_EQ(real("r"), 5.0);  // the failing assignment leaves its target alone
    EXPECT_EQ(integer("c"), 3); // the later action is applied all the same
}

TEST_F(STAGE_TEST, AnActionOfUnknownKindFailsWithAnAssertionLine) {
    ASSERT_TRUE(compile("STEPS_ORDER s ;\n"
                        "GLOBAL\n  ATTRIBUTE a = 1 DOMAIN INTEGER ;\n"
                        "  INTERACTION r STEP s THEN a <-- 2 ;\n"));
    const RECORD_NUMBER action = model->interactions[0].then_actions.at(0);
    // The kind is overwritten in the compiled table with a value that the dispatch does not
    // handle, as the test builds the action from an ordinary assignment.
    model->actions[action - 1].kind = static_cast<ACTION_KIND>(7);
    // The assertion line goes to standard error and not through the reporter, so it needs this
    // capture instead of a REPORT_CAPTURE.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(model->actionTable.applyAction(action, *state));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tlv_action"), std::string::npos) << err;
    EXPECT_NE(err.find("Assertion <affectation_nature_unknown> failed"), std::string::npos) << err;
    EXPECT_EQ(integer("a"), 1);
}

// --- equation systems ---

const char* const systemsModel =
    "SYSTEM_NAMES square ; pivot ; dropped ; incoherent ; wide ; proportional ; chosen ;\n"
    "STEPS_ORDER s ;\n"
    "GLOBAL\n"
    "  ATTRIBUTE x = 0.0 DOMAIN REAL ;\n"
    "            y = 0.0 DOMAIN REAL ;\n"
    "            z = 0.0 DOMAIN REAL ;\n"
    "            zero = 0.0 DOMAIN REAL ;\n"
    "            on = FALSE DOMAIN BOOLEAN ;\n"
    "  EQUATION\n"
    "    q1 EQUATION_SYSTEM square FORMULA 2 * ?x + 3 * ?y = 5 ;\n"
    "    q2 EQUATION_SYSTEM square FORMULA ?x - ?y = 0.5 ;\n"
    "    p1 EQUATION_SYSTEM pivot FORMULA ?x + ?y + ?z = 6 ;\n"
    "    p2 EQUATION_SYSTEM pivot FORMULA ?x + ?y + 2 * ?z = 7 ;\n"
    "    p3 EQUATION_SYSTEM pivot FORMULA 2 * ?x + 3 * ?y - ?z = 5 ;\n"
    "    d1 EQUATION_SYSTEM dropped FORMULA 4 * ?x = 2 ;\n"
    "    d2 EQUATION_SYSTEM dropped FORMULA zero * ?y = 0 ;\n"
    "    i1 EQUATION_SYSTEM incoherent FORMULA 4 * ?x = 2 ;\n"
    "    i2 EQUATION_SYSTEM incoherent FORMULA zero * ?y = 3 ;\n"
    "    w1 EQUATION_SYSTEM wide FORMULA ?x + ?y = 1 ;\n"
    "    w2 EQUATION_SYSTEM wide FORMULA ?y + ?z = 2 ;\n"
    "    s1 EQUATION_SYSTEM proportional FORMULA ?x + ?y = 1 ;\n"
    "    s2 EQUATION_SYSTEM proportional FORMULA 2 * ?x + 2 * ?y = 2 ;\n"
    "    c1 EQUATION_SYSTEM chosen FORMULA ?x = 8 ;\n"
    "    c2 EQUATION_SYSTEM chosen IF on FORMULA ?x + ?y = 1 ;\n"
    "  INTERACTION solve STEP s THEN SOLVE_SYSTEM (square) ;\n";

// The systems share the unknowns x, y and z, but only those left with a coefficient count as
// columns. For `square`, 2 * 1.3 + 3 * 0.8 = 5 and 1.3 - 0.8 = 0.5. For `pivot`, subtracting p1
// from p2 leaves only z, hence the zero second pivot. In `dropped`, the attribute zero cancels y
// when the coefficients are evaluated, leaving one equation in x. In `proportional`, the matrix is
// square but s2 is twice s1, so the failure comes from the solver and not from the shape check.
TEST_F(STAGE_TEST, EquationSystemsSolveOrReportWhyNot) {
    const struct {
        const char* system;
        bool ok;
        double x, y, z; // values after the call (unchanged ones stay 0)
        const char* messages;
    } cases[] = {
        {"square", true, 1.3, 0.8, 0.0, ""},
        {"pivot", true, 9.0, -4.0, 1.0, ""},  // second pivot of the natural order is 0
        {"dropped", true, 0.5, 0.0, 0.0, ""}, // 0 = 0 is left out silently
        {"incoherent", false, 0.0, 0.0, 0.0,
         "Error   : Uncoherent equation : i2(GLOBAL).\n"}, // i1 alone is square, not solved
        {"wide", false, 0.0, 0.0, 0.0,
         "Error   : The matrix of the system wide is not square : 2 lines, 3 columns.\n"},
        {"proportional", false, 0.0, 0.0, 0.0,
         "Error   : Error while resolving the system proportional.\n"},
        {"chosen", true, 8.0, 0.0, 0.0, ""}, // the equation whose condition is false is ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        // Compiled anew for each case so that x, y and z start at 0; otherwise a solution from the
        // previous case could hide a failing system that had changed its targets.
        ASSERT_TRUE(compile(systemsModel));
        REPORT_CAPTURE capture;
        EXPECT_EQ(model->actionTable.solveSystem(systemNumber(c.system), *state), c.ok);
        EXPECT_EQ(capture.text(), c.messages);
        EXPECT_NEAR(real("x"), c.x, 1e-12);
        EXPECT_NEAR(real("y"), c.y, 1e-12);
        EXPECT_NEAR(real("z"), c.z, 1e-12);
    }
}

TEST_F(STAGE_TEST, TheFrenchTextsAreLatin1) {
    ASSERT_TRUE(compile(systemsModel));
    set_process_language(LANG_FRENCH);
    REPORT_CAPTURE capture;
    // The three failures are reported into a single capture, so the texts are searched for one by
    // one rather than compared as a whole.
    EXPECT_FALSE(model->actionTable.solveSystem(systemNumber("proportional"), *state));
    EXPECT_FALSE(model->actionTable.solveSystem(systemNumber("incoherent"), *state));
    EXPECT_FALSE(model->actionTable.solveSystem(systemNumber("wide"), *state));
    const std::string text = capture.text();
    EXPECT_NE(text.find("Erreur \xe0 la r\xe9solution du syst\xe8"
                        "me proportional."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Equation i2(GLOBAL) incoh\xe9"
                        "rente."),
              std::string::npos)
        << text;
    // Accented letters are single Latin-1 bytes written as hexadecimal escapes. The literal must
    // be split after \xe9 here, because the e that follows is itself a hexadecimal digit and would
    // be taken into the escape.
    EXPECT_NE(text.find("La matrice du syst\xe8"
                        "me wide n'est pas carr\xe9"
                        "e : 2 lignes, 3 "
                        "colonnes."),
              std::string::npos)
        << text;
}

TEST_F(STAGE_TEST, ASolveActionStoresTheSolutionWithChangeDetection) {
    ASSERT_TRUE(compile(systemsModel));
    // The watch is put on y before the phase runs, so that storing 0.8 over 0.0 counts as a change
    // of a watched attribute.
    model->attributes.setWatched(attribute("GLOBAL", "y"), true);
    // Success also shows that the stage settles: the second turn solves the same system and stores
    // the same values, which must not count as a change, or the phase would run into the turn
    // limit.
    ASSERT_TRUE(runPhase());
    EXPECT_EQ(messages, "");
    EXPECT_NEAR(real("x"), 1.3, 1e-12);
    EXPECT_NEAR(real("y"), 0.8, 1e-12);
    // The one-go phase does not pause on a watched change and leaves the flag set, unlike the
    // pausing phase, which clears it when it stops.
    EXPECT_TRUE(state->watchTriggered);
}

// Matrices are given row by row. In `permuted` the rows read 2z = 2, 3y = 6 and 4x = 12, so rows
// must be exchanged to get past the zeros on the diagonal. `zero row` has no largest element to
// scale by, and in `zero pivot` elimination leaves 4 - 2 * 2 = 0; both must be refused.
TEST(LinearSystem, CroutDecompositionWithImplicitPivoting) {
    const struct {
        const char* name;
        std::size_t n;
        std::vector<double> a, b, x;
        bool ok;
    } cases[] = {
        {"one", 1, {4.0}, {2.0}, {0.5}, true},
        // Scaling picks row 2 (0.5 / 1 > 1 / 1000) where plain pivoting would keep row 1.
        {"scaled", 2, {1.0, 1000.0, 0.5, 1.0}, {1001.0, 1.5}, {1.0, 1.0}, true},
        {"permuted", 3, {0, 0, 2, 0, 3, 0, 4, 0, 0}, {2, 6, 12}, {3, 2, 1}, true},
        {"zero row", 2, {1.0, 2.0, 0.0, 0.0}, {1.0, 0.0}, {}, false},
        {"zero pivot", 2, {1.0, 2.0, 2.0, 4.0}, {1.0, 2.0}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Working copies are needed because the solver overwrites its arguments: on success the
        // solution is returned in b. The scale and permutation vectors are handed over empty.
        std::vector<double> a = c.a, b = c.b, scale;
        std::vector<std::size_t> permutation;
        ASSERT_EQ(solveLinearSystem(c.n, a, b, scale, permutation), c.ok);
        // After a refusal b holds no solution, so its contents are not examined.
        if (!c.ok)
            continue;
        for (std::size_t i = 0; i < c.n; ++i)
            EXPECT_NEAR(b[i], c.x[i], 1e-12) << i;
    }
}

// --- the one-go phase ---

TEST_F(STAGE_TEST, AStageWhoseConditionIsFalseAppliesNoRule) {
    ASSERT_TRUE(compile("STEPS_ORDER s CONDITION go(GLOBAL) ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE go = FALSE DOMAIN BOOLEAN ;\n"
                        "            n = 0 DOMAIN INTEGER ;\n"
                        "  INTERACTION r STEP s THEN n <-- n + 1 ;\n"));
    position.mode = 1;
    startRecording();
    // The phase ends normally: a stage that is not entered is neither an error nor a reason to
    // pause.
    EXPECT_EQ(runInteractive(), PHASE_DONE);
    EXPECT_EQ(integer("n"), 0);
    EXPECT_TRUE(used.empty()); // the condition is tested before the turn's marker
}

// The condition is tested again in every turn: n goes from 0 to 5 in five turns, and in the sixth
// 5 < 5 is false, so nothing changes and the stage ends.
TEST_F(STAGE_TEST, AStageRunsUntilATurnChangesNothing) {
    ASSERT_TRUE(compile("STEPS_ORDER s ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE n = 0 DOMAIN INTEGER ;\n"
                        "  INTERACTION r STEP s IF n < 5 THEN n <-- n + 1 ;\n"));
    startRecording();
    EXPECT_EQ(runInteractive(), PHASE_DONE);
    EXPECT_EQ(integer("n"), 5);
    const std::int32_t m = stageMarker(1);
    // Five turns that count, one that finds the state stable; the empty ELSE is not recorded.
    EXPECT_EQ(used, (USED_RULES{m, 1, m, 1, m, 1, m, 1, m, 1, m}));
    // Stage and rule at 0 tell the next call that no phase is under way, so it starts from the
    // first stage instead of resuming.
    EXPECT_EQ(position.stage, 0u);
    EXPECT_EQ(position.rule, 0u);
}

// Rule t flips b in every turn, so stage flip can never become stable, and n counts the turns
// made. The turn count is inserted after the stage name, as in `flip 4 ;`, and ends the stage
// successfully after that many turns. The limit still applies to it: with a count of 9 and a limit
// of 3, the stage fails after 3 turns. A limit of 0 still lets one turn run, so n is 1 although
// the message says 0.
TEST_F(STAGE_TEST, TurnLimitsAndTurnCounts) {
    const char* const toggling = "STEPS_ORDER flip %s ; after ;\n"
                                 "GLOBAL\n"
                                 "  ATTRIBUTE b = FALSE DOMAIN BOOLEAN ;\n"
                                 "            n = 0 DOMAIN INTEGER ;\n"
                                 "            done = FALSE DOMAIN BOOLEAN ;\n"
                                 "  INTERACTION\n"
                                 "    t STEP flip THEN b <-- NOT b, n <-- n + 1 ;\n"
                                 "    a STEP after THEN done <-- TRUE ;\n";
    const struct {
        const char* turnCount;
        std::int32_t maxTurns;
        bool ok;
        std::int32_t turns;
        const char* messages;
    } cases[] = {
        {"", TLV_MODEL::defaultMaxTurns, false, 200000,
         "Error   : Stage flip is not stable after 200000 turns.\n"},
        {"", 7, false, 7, "Error   : Stage flip is not stable after 7 turns.\n"},
        {"", 0, false, 1, "Error   : Stage flip is not stable after 0 turns.\n"},
        {"1", TLV_MODEL::defaultMaxTurns, true, 1, ""}, // one turn, stable or not
        {"4", TLV_MODEL::defaultMaxTurns, true, 4, ""},
        {"9", 3, false, 3, "Error   : Stage flip is not stable after 3 turns.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.turnCount) + "/" + std::to_string(c.maxTurns));
        char text[1024];
        std::snprintf(text, sizeof text, toggling, c.turnCount);
        ASSERT_TRUE(compile(text));
        // The limit belongs to the model, so it has to be set after each compile and before the
        // phase.
        model->maxTurns = c.maxTurns;
        EXPECT_EQ(runPhase(), c.ok);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(integer("n"), c.turns);
        EXPECT_EQ(boolean("done"), c.ok); // a failing stage stops the phase
    }
}

TEST_F(STAGE_TEST, AnUnstableStageReportedAsAWarningLetsThePhaseGoOn) {
    // A catalogue that lowers the message to a warning keeps the values of the last turn and
    // goes on with the next stage.
    ASSERT_TRUE(compile("STEPS_ORDER flip ; after ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE b = FALSE DOMAIN BOOLEAN ;\n"
                        "            n = 0 DOMAIN INTEGER ;\n"
                        "            done = FALSE DOMAIN BOOLEAN ;\n"
                        "  INTERACTION\n"
                        "    t STEP flip THEN b <-- NOT b, n <-- n + 1 ;\n"
                        "    a STEP after THEN done <-- TRUE ;\n"));
    // This points to the message held by the reporter, so the restoring row below copies the
    // criticity before the warning is registered; read later, it might already be the lowered one.
    // The table passed to the reporter ends with a row whose name is null.
    const ERROR_MESSAGE* original = &process_reporter().message("TLV_stage_not_stable");
    const ERROR_MESSAGE_ROW warning[] = {
        {"TLV_stage_not_stable", 3, original->french, original->english},
        {nullptr, 0, nullptr, nullptr},
    };
    const ERROR_MESSAGE_ROW restore[] = {
        {"TLV_stage_not_stable", original->criticity, original->french, original->english},
        {nullptr, 0, nullptr, nullptr},
    };
    model->maxTurns = 5;
    process_reporter().register_messages(warning);
    const bool ok = runPhase();
    // The reporter is shared by the whole process, so the message is put back before the checks.
    // No ASSERT stands between the two registrations, as its early return would leave the warning
    // in place for later tests.
    process_reporter().register_messages(restore);
    EXPECT_TRUE(ok);
    EXPECT_EQ(messages, "Warning : Stage flip is not stable after 5 turns.\n");
    EXPECT_EQ(integer("n"), 5);
    EXPECT_TRUE(boolean("done"));
}

TEST_F(STAGE_TEST, ThePhaseRestoresTheReinitialisedAttributesFirst) {
    ASSERT_TRUE(compile("STEPS_ORDER s ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE flow REINITIALISATION 0 DOMAIN INTEGER ;\n"
                        "            seen = 0 DOMAIN INTEGER ;\n"
                        "            on = TRUE DOMAIN BOOLEAN ;\n"
                        "  INTERACTION\n"
                        "    r STEP s IF on THEN flow <-- flow + 1 ;\n"
                        "    m STEP s IF on THEN seen <-- flow ;\n"));
    // Both values are set directly in the state. With `on` false neither rule acts, so the change
    // of flow from 40 to 0 can only come from the restoration at the start of the phase.
    state->setAttributeValue(attribute("GLOBAL", "flow"), ValueRecord::ofInteger(40));
    state->setAttributeValue(attribute("GLOBAL", "on"), ValueRecord::ofBoolean(false));
    ASSERT_TRUE(runPhase());
    EXPECT_EQ(integer("flow"), 0);
    state->setAttributeValue(attribute("GLOBAL", "on"), ValueRecord::ofBoolean(true));
    state->setAttributeValue(attribute("GLOBAL", "flow"), ValueRecord::ofInteger(40));
    // Unstable as long as flow grows: the limit stops it, from the restored value.
    model->maxTurns = 3;
    EXPECT_FALSE(runPhase());
    // From the restored 0, three turns add one each. Without the restoration it would be 43, and
    // restoring in every turn instead of once per phase would leave 1.
    EXPECT_EQ(integer("flow"), 3);
    // Rule m comes after r in the stage and reads what r has just assigned in the same turn, so
    // seen keeps up with flow.
    EXPECT_EQ(integer("seen"), 3);
}

TEST_F(STAGE_TEST, AFailingActionStopsThePhaseAndKeepsEarlierEffects) {
    ASSERT_TRUE(compile("STEPS_ORDER one ; two ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE a = 0 DOMAIN INTEGER ;\n"
                        "            d = 0.0 DOMAIN REAL ;\n"
                        "            r = 0.0 DOMAIN REAL ;\n"
                        "            later = 0 DOMAIN INTEGER ;\n"
                        "  INTERACTION\n"
                        "    first STEP one THEN a <-- 1, d <-- 0.0 ;\n"
                        "    failing STEP one THEN r <-- 1.0 / d ;\n"
                        "    next STEP two THEN later <-- 1 ;\n"));
    // The actions of a list go on after a failure, but the phase does not: the rule's failure ends
    // the stage in its first turn, which is why the message appears only once and stage two is not
    // reached.
    EXPECT_FALSE(runPhase());
    EXPECT_EQ(messages, "Error   : Zero divide.\n");
    EXPECT_EQ(integer("a"), 1);
    EXPECT_EQ(integer("later"), 0);
}

// --- the used-rules record and the pausing phase ---

const char* const twoStagesModel = "STEPS_ORDER one ; two ; empty ; three ;\n"
                                   "GLOBAL\n"
                                   "  ATTRIBUTE j = 0 DOMAIN INTEGER ;\n"
                                   "            k = 0 DOMAIN INTEGER ;\n"
                                   "            m = 0 DOMAIN INTEGER ;\n"
                                   "            w = 0 DOMAIN INTEGER ;\n"
                                   "            u = 0 DOMAIN INTEGER ;\n"
                                   "  INTERACTION\n"
                                   "    r1 STEP one THEN j <-- 1 ;\n"
                                   "    r2 STEP one IF FALSE THEN j <-- 5 ;\n"
                                   "    r3 STEP two THEN k <-- 1 ;\n"
                                   "    r4 STEP two IF FALSE THEN k <-- 9 ;\n"
                                   "    r5 STEP two IF FALSE THEN k <-- 9 ELSE m <-- 2 ;\n"
                                   "    r6 STEP three THEN w <-- k + m ;\n"
                                   "    r7 STEP three THEN u <-- w ;\n";

// Stages one, two and three take two turns each, one that changes values and one that finds them
// stable, and the rules are recorded in both. A positive number means the THEN list was applied
// and a negative one the ELSE list, as for r5. Rules r2 and r4 are false without an ELSE and leave
// no entry. Stage `empty` has no rules and no marker, so the marker after stage 2 is that of stage
// 4. Finally w = 1 + 2 = 3 and u = 3.
TEST_F(STAGE_TEST, TheUsedRulesListHasAMarkerPerTurnAndSignedRuleNumbers) {
    ASSERT_TRUE(compile(twoStagesModel));
    startRecording();
    ASSERT_EQ(runInteractive(), PHASE_DONE);
    const std::int32_t m1 = stageMarker(1), m2 = stageMarker(2), m4 = stageMarker(4);
    EXPECT_EQ(used, (USED_RULES{m1, 1, m1, 1, m2, 3, -5, m2, 3, -5, m4, 6, 7, m4, 6, 7}));
    EXPECT_EQ(integer("u"), 3);
}

TEST_F(STAGE_TEST, RuleEntriesStopAtTheListsRoomButMarkersDoNot) {
    ASSERT_TRUE(compile("STEPS_ORDER s ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE a = 0 DOMAIN INTEGER ;\n"
                        "            b = 0 DOMAIN INTEGER ;\n"
                        "  INTERACTION\n"
                        "    ra STEP s THEN a <-- 1 ;\n"
                        "    rb STEP s THEN b <-- 1 ;\n"));
    // Assigning a new list gives up the old capacity, which clear() would keep; the room must be
    // tiny for the limit to be reached.
    used = USED_RULES();
    used.reserve(1);
    ASSERT_EQ(runInteractive(), PHASE_DONE);
    const std::int32_t m = stageMarker(1);
    // Only the first two entries are checked: writing the second marker makes the vector grow, and
    // how much room that adds for further rule entries depends on the standard library.
    ASSERT_GE(used.size(), 2u);
    // The first marker fills the room: the first turn's rule entries are lost, the second
    // turn's marker is written all the same.
    EXPECT_EQ(used[0], m);
    EXPECT_EQ(used[1], m);
    EXPECT_EQ(integer("b"), 1);
}

TEST_F(STAGE_TEST, ABreakpointPausesBeforeItsRuleAndResumesWithIt) {
    ASSERT_TRUE(compile(twoStagesModel));
    setBreakpoint("r5");
    startRecording();
    ASSERT_EQ(runInteractive(), PHASE_PAUSED);
    EXPECT_EQ(position.rule, ruleNumber("r5"));
    // The index is the rule's place within its stage, counted from 1: stage two holds r3, r4 and
    // r5, so r5 is the third, whereas its rule number counts over the whole model.
    EXPECT_EQ(position.index, 3u);
    EXPECT_EQ(position.stage, 2u);
    // False means that the rule at `position` is still to be applied, so the next call begins with
    // r5 itself and not with what follows it.
    EXPECT_FALSE(position.resumeAfter);
    EXPECT_EQ(integer("k"), 1);
    EXPECT_EQ(integer("m"), 0); // not applied yet
    // The resumed call applies r5 and does not stop at it in the second turn of stage two.
    ASSERT_EQ(runInteractive(), PHASE_DONE);
    EXPECT_EQ(integer("m"), 2);
    EXPECT_EQ(integer("u"), 3);
    const std::int32_t m1 = stageMarker(1), m2 = stageMarker(2), m4 = stageMarker(4);
    // The record equals that of an uninterrupted run: resuming in the middle of a turn must not
    // write a second marker for it or repeat r3.
    EXPECT_EQ(used, (USED_RULES{m1, 1, m1, 1, m2, 3, -5, m2, 3, -5, m4, 6, 7, m4, 6, 7}));
    // A new phase stops at the breakpoint again.
    EXPECT_EQ(runInteractive(), PHASE_PAUSED);
    EXPECT_EQ(position.rule, ruleNumber("r5"));
}

// Rule r6 changes w from 0 to 1 + 2 = 3, which triggers the pause. The next turn assigns 3 again,
// which is no change, so the second call runs to the end.
TEST_F(STAGE_TEST, AWatchpointPausesAfterTheRuleAndResumesWithTheNext) {
    ASSERT_TRUE(compile(twoStagesModel));
    model->attributes.setWatched(attribute("GLOBAL", "w"), true);
    startRecording();
    ASSERT_EQ(runInteractive(), PHASE_PAUSED);
    EXPECT_EQ(position.rule, ruleNumber("r6"));
    // True means that r6 has already been applied, so resuming goes on with r7; u is still 0 at
    // this point for the same reason.
    EXPECT_TRUE(position.resumeAfter);
    // The flag is cleared before the call returns. If it stayed set, the resumed phase could stop
    // again without any new change of w.
    EXPECT_FALSE(state->watchTriggered);
    EXPECT_EQ(integer("w"), 3);
    EXPECT_EQ(integer("u"), 0);
    ASSERT_EQ(runInteractive(), PHASE_DONE);
    EXPECT_EQ(integer("u"), 3);
    const std::int32_t m4 = stageMarker(4);
    // r6 is applied once in the paused turn, then again in the turn that finds stability.
    EXPECT_EQ(std::vector<std::int32_t>(used.end() - 6, used.end()),
              (USED_RULES{m4, 6, 7, m4, 6, 7}));
}

TEST_F(STAGE_TEST, SteppingByRuleAndByStage) {
    ASSERT_TRUE(compile(twoStagesModel));
    // By rule: one pause before every rule application, in order, turns included.
    position.mode = STEP_BY_RULE;
    startRecording();
    std::vector<RECORD_NUMBER> pauses;
    int result;
    // The bound of 100 keeps a phase that never finishes from looping forever; the loop then ends
    // with PHASE_PAUSED and the next check fails.
    while ((result = runInteractive()) == PHASE_PAUSED && pauses.size() < 100)
        pauses.push_back(position.rule);
    EXPECT_EQ(result, PHASE_DONE);
    // The pause comes before the condition is tested, so r2 and r4 appear although they do
    // nothing. Two turns of 2, 3 and 2 rules give 4 + 6 + 4 = 14 pauses.
    EXPECT_EQ(pauses, (std::vector<RECORD_NUMBER>{1, 2, 1, 2, 3, 4, 5, 3, 4, 5, 6, 7, 6, 7}));

    // By stage: no pause before the first stage, one before each later stage with rules.
    ASSERT_TRUE(compile(twoStagesModel));
    // Recompiling renews the model and the state but not the position, so it is cleared before the
    // new mode is set.
    position = STEPPING_POSITION{};
    position.mode = STEP_BY_STAGE;
    std::vector<RECORD_NUMBER> stages;
    while ((result = runInteractive()) == PHASE_PAUSED && stages.size() < 100) {
        stages.push_back(position.stage);
        // The pause lies at the start of the stage, before a rule has been chosen, so the rule
        // number is 0.
        EXPECT_EQ(position.rule, 0u);
    }
    EXPECT_EQ(result, PHASE_DONE);
    // Stage 3 has no rules and is passed over, and the second turn of a stage brings no further
    // pause.
    EXPECT_EQ(stages, (std::vector<RECORD_NUMBER>{2, 4}));
    EXPECT_EQ(integer("u"), 3);
}

} // namespace
