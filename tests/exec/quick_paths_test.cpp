/// @file
/// The engine's quick ways against its general one: the boolean shapes of rule conditions
/// and assigned values read straight from the value bits, the copied values, and the rules a
/// stage saturation compiles. The general way is the whole evaluator on its work stack (a
/// direct evaluation depth of 0), which no quick way takes; each way runs on a model of its
/// own, so that initial values computed on demand by one do not change what the other sees.
#include "engine_test_support.h"
#include "exec/actions.h"
#include "exec/eval_expr.h"
#include "exec/stages.h"
#include "exec/tlv_state.h"

#include <string>
#include <vector>

namespace {

/// Sets the process-wide direct evaluation depth while it lives.
class DIRECT_DEPTH {
public:
    explicit DIRECT_DEPTH(int depth) : saved_(directEvaluationDepth()) {
        setDirectEvaluationDepth(depth);
    }
    ~DIRECT_DEPTH() { setDirectEvaluationDepth(saved_); }
    DIRECT_DEPTH(const DIRECT_DEPTH&) = delete;
    DIRECT_DEPTH& operator=(const DIRECT_DEPTH&) = delete;

private:
    int saved_;
};

/// What one way gives for one expression and one set of values.
struct OUTCOME {
    bool condition = false;
    bool checked = false;
    ValueRecord value;
    std::string messages;
    int phase = PHASE_FAILED;
    USED_RULES used;
    std::vector<ValueRecord> values; // every attribute after the phase, in model order
    std::string phaseMessages;
};

/// One model with the expression as a condition and as an assigned value, and the ways to
/// evaluate them.
class WAY {
public:
    /// False when the model does not load or complete.
    bool load(const std::string& text, bool computeInitial) {
        model_ = compile_model(text);
        if (model_ == nullptr || !model_->buildSubModel(std::vector<SYMBOL>{}, true) ||
            !model_->layoutReferenceValues())
            return false;
        REPORT_CAPTURE capture;
        return model_->completeModel(computeInitial);
    }

    TLV_MODEL& model() { return *model_; }

    ATTRIBUTE_INFO& attribute(const char* name) {
        const SYMBOL wanted = model_->symbols.find(name);
        for (ATTRIBUTE_INFO& info : model_->attributes)
            if (info.name == wanted)
                return info;
        ADD_FAILURE() << "no attribute " << name;
        static ATTRIBUTE_INFO none;
        return none;
    }

    /// The condition node of rule `rq` and the value number of rule `rv`'s action.
    const TLV_EXPR& condition() { return model_->evalExpressions[rule("rq").condition]; }
    EXPR_NUMBER value() { return model_->actions[rule("rv").then_actions.front() - 1].operand; }

    /// Evaluates both, then runs the phase on another copy, with `a`, `b` and `c` set from
    /// the bits of `combination`.
    OUTCOME run(unsigned combination) {
        OUTCOME out;
        ATTR_VALUES state(model_->referenceValues);
        set(state, combination);
        {
            REPORT_CAPTURE capture;
            out.condition = state.evaluateBoolean(condition());
            out.checked = state.evaluateChecked(value(), out.value);
            out.messages = capture.text();
        }
        ATTR_VALUES phase(model_->referenceValues);
        set(phase, combination);
        STEPPING_POSITION position;
        out.used.reserve(usedRulesReserve);
        {
            REPORT_CAPTURE capture;
            out.phase =
                runInteractionRulesInteractive(model_->actionTable, phase, position, &out.used);
            out.phaseMessages = capture.text();
        }
        for (const ATTRIBUTE_INFO& info : model_->attributes)
            out.values.push_back(phase.storedValue(info));
        return out;
    }

private:
    const RIR_INTERACTION& rule(const char* name) {
        const SYMBOL wanted = model_->symbols.find(name);
        for (const RIR_INTERACTION& r : model_->interactions)
            if (r.name == wanted)
                return r;
        ADD_FAILURE() << "no rule " << name;
        static RIR_INTERACTION none;
        return none;
    }

    void set(ATTR_VALUES& state, unsigned combination) {
        const char* const names[] = {"a", "b", "c"};
        for (unsigned k = 0; k < 3; ++k)
            state.setAttributeValue(attribute(names[k]),
                                    ValueRecord::ofBoolean(((combination >> k) & 1u) != 0));
    }

    std::unique_ptr<TLV_MODEL> model_;
};

struct SHAPE_CASE {
    const char* expression;
    /// Whether the stage saturation compiles it once linked: the shapes the quick ways are
    /// for.
    bool compiles;
    /// Unlinked references need their status looked at, so an expression that reads an
    /// attribute is not compiled before linking.
    bool readsAttributes = true;
};

std::string shapesModel(const char* expression) {
    return std::string("STEPS_ORDER s ;\n"
                       "GLOBAL\n"
                       "  ATTRIBUTE a = FALSE DOMAIN BOOLEAN ;\n"
                       "            b = FALSE DOMAIN BOOLEAN ;\n"
                       "            c = FALSE DOMAIN BOOLEAN ;\n"
                       "            u DOMAIN BOOLEAN ;\n"
                       "            x = 2 DOMAIN INTEGER ;\n"
                       "            z = 0.0 DOMAIN REAL ;\n"
                       "            h = FALSE DOMAIN BOOLEAN ;\n"
                       "            v = FALSE DOMAIN BOOLEAN ;\n"
                       "  INTERACTION\n"
                       "    rq STEP s IF ") +
           expression +
           " THEN h <-- TRUE ELSE h <-- FALSE ;\n"
           "    rv STEP s THEN v <-- " +
           expression + " ;\n";
}

void expectSame(const OUTCOME& quick, const OUTCOME& general, unsigned combination) {
    SCOPED_TRACE("a b c = " + std::to_string(combination & 1u) + " " +
                 std::to_string((combination >> 1) & 1u) + " " +
                 std::to_string((combination >> 2) & 1u));
    EXPECT_EQ(quick.condition, general.condition);
    EXPECT_EQ(quick.checked, general.checked);
    EXPECT_EQ(quick.value.present, general.value.present);
    EXPECT_EQ(quick.value.payload.raw, general.value.payload.raw);
    EXPECT_EQ(quick.messages, general.messages);
    EXPECT_EQ(quick.phase, general.phase);
    EXPECT_EQ(quick.used, general.used);
    EXPECT_EQ(quick.phaseMessages, general.phaseMessages);
    ASSERT_EQ(quick.values.size(), general.values.size());
    for (std::size_t k = 0; k < quick.values.size(); ++k)
        EXPECT_EQ(quick.values[k].payload.raw, general.values[k].payload.raw) << "attribute " << k;
}

class QuickBooleanShapes : public ENGINE_TEST, public ::testing::WithParamInterface<SHAPE_CASE> {
protected:
    /// Every combination of a, b and c, linked (value slots) or not (attribute references
    /// and initial values on demand), the quick ways against the general one.
    void compareWays(bool computeInitial) {
        const std::string text = shapesModel(GetParam().expression);
        for (unsigned combination = 0; combination < 8; ++combination) {
            WAY quick, general;
            ASSERT_TRUE(quick.load(text, computeInitial)) << text;
            ASSERT_TRUE(general.load(text, computeInitial)) << text;
            OUTCOME q, g;
            {
                DIRECT_DEPTH depth(defaultDirectEvaluationDepth);
                q = quick.run(combination);
            }
            {
                DIRECT_DEPTH depth(0);
                g = general.run(combination);
            }
            expectSame(q, g, combination);
            QUICK_BOOLEAN form;
            const bool compiled = compileQuickBoolean(quick.condition(), form);
            EXPECT_EQ(compiled,
                      GetParam().compiles && (computeInitial || !GetParam().readsAttributes));
            if (compiled) {
                ATTR_VALUES state(quick.model().referenceValues);
                const char* const names[] = {"a", "b", "c"};
                for (unsigned k = 0; k < 3; ++k)
                    state.setAttributeValue(quick.attribute(names[k]),
                                            ValueRecord::ofBoolean(((combination >> k) & 1u) != 0));
                EXPECT_EQ(form.evaluate(state), g.condition);
                EXPECT_EQ(g.messages, "");
            }
            // Below the depth the quick shapes span, the general way is taken.
            DIRECT_DEPTH shallow(1);
            EXPECT_FALSE(compileQuickBoolean(quick.condition(), form));
        }
    }
};

TEST_P(QuickBooleanShapes, LinkedValuesGiveWhatTheGeneralEvaluatorGives) {
    compareWays(true);
}

TEST_P(QuickBooleanShapes, ValuesOnDemandGiveWhatTheGeneralEvaluatorGives) {
    compareWays(false);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, QuickBooleanShapes,
    ::testing::Values(SHAPE_CASE{"a", true}, SHAPE_CASE{"NOT a", true}, SHAPE_CASE{"a AND b", true},
                      SHAPE_CASE{"a OR b", true}, SHAPE_CASE{"a OR NOT b", true},
                      SHAPE_CASE{"NOT a AND NOT b", true}, SHAPE_CASE{"NOT (NOT a)", true},
                      SHAPE_CASE{"TRUE", true, false}, SHAPE_CASE{"FALSE", true, false},
                      SHAPE_CASE{"a AND TRUE", true}, SHAPE_CASE{"FALSE OR NOT b", true},
                      // Never initialised: read as the general way reads it.
                      SHAPE_CASE{"u OR a", true}, SHAPE_CASE{"NOT u", true},
                      // A third level, or operands of other operators: the general way.
                      SHAPE_CASE{"NOT (a AND b)", false}, SHAPE_CASE{"(a AND b) OR c", false},
                      SHAPE_CASE{"a OR (b AND c)", false}, SHAPE_CASE{"a AND x > 1", false},
                      SHAPE_CASE{"x > 1 OR a", false}, SHAPE_CASE{"a = b", false},
                      // Errors when the first operand does not decide.
                      SHAPE_CASE{"a OR 1.0 / z > 0.0", false},
                      SHAPE_CASE{"NOT a AND 1.0 / z > 0.0", false}));

/// Values copied by an assignment: literals and value slots of each domain, quick; the same
/// operators over anything else, general.
struct COPY_CASE {
    const char* domain;
    const char* initial;
    const char* expression;
};

class QuickCopies : public ENGINE_TEST, public ::testing::WithParamInterface<COPY_CASE> {};

TEST_P(QuickCopies, GiveWhatTheGeneralEvaluatorGives) {
    const std::string text = std::string("STEPS_ORDER s ;\n"
                                         "GLOBAL\n"
                                         "  ATTRIBUTE i = 7 DOMAIN INTEGER ;\n"
                                         "            r = 2.5 DOMAIN REAL ;\n"
                                         "            k = 'blue' DOMAIN 'red' 'green' 'blue' ;\n"
                                         "            z = 0.0 DOMAIN REAL ;\n"
                                         "            t = ") +
                             GetParam().initial + " DOMAIN " + GetParam().domain +
                             " ;\n"
                             "  INTERACTION\n"
                             "    rv STEP s THEN t <-- " +
                             GetParam().expression + " ;\n";
    for (bool computeInitial : {true, false}) {
        SCOPED_TRACE(computeInitial ? "linked" : "on demand");
        std::vector<ValueRecord> results;
        std::vector<bool> checks;
        std::vector<std::string> messages;
        for (int way = 0; way < 2; ++way) {
            std::unique_ptr<TLV_MODEL> loaded = compile_model(text);
            ASSERT_NE(loaded, nullptr) << text;
            ASSERT_TRUE(loaded->buildSubModel(std::vector<SYMBOL>{}, true) &&
                        loaded->layoutReferenceValues());
            {
                REPORT_CAPTURE capture;
                ASSERT_TRUE(loaded->completeModel(computeInitial));
            }
            const EXPR_NUMBER number =
                loaded->actions[loaded->interactions.front().then_actions.front() - 1].operand;
            ATTR_VALUES state(loaded->referenceValues);
            DIRECT_DEPTH depth(way == 0 ? defaultDirectEvaluationDepth : 0);
            REPORT_CAPTURE capture;
            ValueRecord result;
            checks.push_back(state.evaluateChecked(number, result));
            results.push_back(result);
            messages.push_back(capture.text());
        }
        EXPECT_EQ(checks[0], checks[1]);
        EXPECT_EQ(results[0].present, results[1].present);
        EXPECT_EQ(results[0].payload.raw, results[1].payload.raw);
        EXPECT_EQ(messages[0], messages[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, QuickCopies,
    ::testing::Values(COPY_CASE{"INTEGER", "0", "3"}, COPY_CASE{"INTEGER", "0", "i"},
                      COPY_CASE{"INTEGER", "0", "-i"}, COPY_CASE{"REAL", "0.0", "1.25"},
                      COPY_CASE{"REAL", "0.0", "r"}, COPY_CASE{"REAL", "0.0", "r / z"},
                      COPY_CASE{"'red' 'green' 'blue'", "'red'", "'green'"},
                      COPY_CASE{"'red' 'green' 'blue'", "'red'", "k"}));

/// Whole phases whose rules mix compiled and general branches: lists of several actions,
/// empty branches, assignments of other domains, a failing action, watchpoints and
/// breakpoints. Each way runs the phase call after call until it is done, and the two must
/// pause at the same places with the same values.
struct PHASE_CASE {
    const char* name;
    const char* watched;    // attribute watched, or null
    const char* breakpoint; // rule with a breakpoint, or null
    std::int32_t mode;
};

const char* const mixedModel = "STEPS_ORDER one ; two ;\n"
                               "GLOBAL\n"
                               "  ATTRIBUTE a = TRUE DOMAIN BOOLEAN ;\n"
                               "            b = FALSE DOMAIN BOOLEAN ;\n"
                               "            c = FALSE DOMAIN BOOLEAN ;\n"
                               "            d = FALSE DOMAIN BOOLEAN ;\n"
                               "            n = 0 DOMAIN INTEGER ;\n"
                               "            z = 0.0 DOMAIN REAL ;\n"
                               "            q = 1.0 DOMAIN REAL ;\n"
                               "            e = FALSE DOMAIN BOOLEAN ;\n"
                               "  INTERACTION\n"
                               "    r1 STEP one IF a OR NOT b THEN b <-- a ELSE b <-- FALSE ;\n"
                               "    r2 STEP one IF b THEN c <-- TRUE ;\n"
                               "    r3 STEP one IF NOT c THEN n <-- n + 1 ELSE d <-- c AND a ;\n"
                               "    r4 STEP one THEN e <-- NOT d , n <-- 2 ;\n"
                               "    r5 STEP two IF c AND n > 1 THEN a <-- FALSE ;\n"
                               "    r6 STEP two IF NOT d THEN q <-- 1.0 / z ;\n"
                               "    r7 STEP two IF NOT a THEN b <-- a ;\n";

class QuickPhases : public ENGINE_TEST, public ::testing::WithParamInterface<PHASE_CASE> {};

TEST_P(QuickPhases, PauseAndEndAsTheGeneralWayDoes) {
    struct TRACE {
        std::vector<int> results;
        std::vector<RECORD_NUMBER> rules;
        std::vector<std::vector<ValueRecord>> values;
        USED_RULES used;
        std::string messages;
    };
    TRACE traces[2];
    for (int way = 0; way < 2; ++way) {
        WAY loaded;
        ASSERT_TRUE(loaded.load(mixedModel, true));
        TLV_MODEL& model = loaded.model();
        model.maxTurns = 50;
        if (GetParam().watched != nullptr)
            model.attributes.setWatched(loaded.attribute(GetParam().watched), true);
        if (GetParam().breakpoint != nullptr) {
            model.interactionBreakpoints.assign(model.interactions.size(), 0);
            const SYMBOL wanted = model.symbols.find(GetParam().breakpoint);
            for (std::size_t r = 0; r < model.interactions.size(); ++r)
                if (model.interactions[r].name == wanted)
                    model.interactionBreakpoints[r] = 1;
        }
        DIRECT_DEPTH depth(way == 0 ? defaultDirectEvaluationDepth : 0);
        ATTR_VALUES state(model.referenceValues);
        STEPPING_POSITION position;
        position.mode = GetParam().mode;
        TRACE& trace = traces[way];
        trace.used.reserve(usedRulesReserve);
        REPORT_CAPTURE capture;
        int result = PHASE_PAUSED;
        while (result == PHASE_PAUSED && trace.results.size() < 500) {
            result =
                runInteractionRulesInteractive(model.actionTable, state, position, &trace.used);
            trace.results.push_back(result);
            trace.rules.push_back(position.rule);
            std::vector<ValueRecord> now;
            for (const ATTRIBUTE_INFO& info : model.attributes)
                now.push_back(state.storedValue(info));
            trace.values.push_back(now);
        }
        trace.messages = capture.text();
    }
    EXPECT_EQ(traces[0].results, traces[1].results);
    EXPECT_EQ(traces[0].rules, traces[1].rules);
    EXPECT_EQ(traces[0].used, traces[1].used);
    EXPECT_EQ(traces[0].messages, traces[1].messages);
    ASSERT_EQ(traces[0].values.size(), traces[1].values.size());
    for (std::size_t call = 0; call < traces[0].values.size(); ++call)
        for (std::size_t k = 0; k < traces[0].values[call].size(); ++k)
            EXPECT_EQ(traces[0].values[call][k].payload.raw, traces[1].values[call][k].payload.raw)
                << "call " << call << ", attribute " << k;
    EXPECT_EQ(traces[0].results.back(), PHASE_DONE);
    // Every variant but the plain one pauses: each watched attribute changes, each rule with
    // a breakpoint is applied.
    const bool pausing =
        GetParam().watched != nullptr || GetParam().breakpoint != nullptr || GetParam().mode >= 0;
    EXPECT_EQ(traces[0].results.size() > 1, pausing);
}

INSTANTIATE_TEST_SUITE_P(Phases, QuickPhases,
                         ::testing::Values(PHASE_CASE{"Plain", nullptr, nullptr, -1},
                                           PHASE_CASE{"WatchedQuickTarget", "b", nullptr, -1},
                                           PHASE_CASE{"WatchedGeneralTarget", "n", nullptr, -1},
                                           PHASE_CASE{"BreakpointOnQuickRule", nullptr, "r2", -1},
                                           PHASE_CASE{"BreakpointOnGeneralRule", nullptr, "r4", -1},
                                           PHASE_CASE{"ByRule", nullptr, nullptr, STEP_BY_RULE},
                                           PHASE_CASE{"ByStage", "d", nullptr, STEP_BY_STAGE}),
                         [](const ::testing::TestParamInfo<PHASE_CASE>& info) {
                             return std::string(info.param.name);
                         });

/// One assignment of an integer, a real or a symbol, applied from its expression, against
/// each rule applied by hand through its action list, turn after turn: the same values, the
/// same used rules, the same messages, and the same failure when an assigned value reports
/// an error (then nothing is stored).
struct ASSIGNMENT_CASE {
    const char* name;
    const char* model;
};

/// A stage whose conditions are chains of `terms` comparisons, deeper than the direct
/// evaluation goes: an OR that only its last term decides, an AND that its middle ends, and
/// an AND of values that only its last term decides.
const char* longChainsModel(int terms) {
    static std::string text;
    text = "STEPS_ORDER one ;\nGLOBAL\n  ATTRIBUTE k = 0 DOMAIN INTEGER ;\n"
           "            n = 0 DOMAIN INTEGER ;\n  INTERACTION\n    r1 STEP one IF";
    for (int t = 1; t <= terms; ++t)
        text += (t > 1 ? " OR k = " : " k = ") + std::to_string(t == terms ? 0 : t);
    text += " THEN k <-- k + 1 ;\n    r2 STEP one IF";
    for (int t = 1; t <= terms; ++t)
        text += (t > 1 ? " AND n < " : " n < ") + std::to_string(t == terms / 2 ? 0 : t + 5);
    text += " THEN n <-- n + 1 ELSE n <-- n - 1 ;\n    r3 STEP one IF";
    // Values tested where they lie: an AND of trues that its last term ends.
    for (int t = 1; t <= terms; ++t)
        text += t > 1 ? " AND t" : " t";
    text += " AND k > 2 THEN n <-- 0 ;\n";
    text.insert(text.find("  INTERACTION"), "            t = TRUE DOMAIN BOOLEAN ;\n");
    return text.c_str();
}

class QuickAssignments : public ENGINE_TEST,
                         public ::testing::WithParamInterface<ASSIGNMENT_CASE> {};

TEST_P(QuickAssignments, DoWhatTheirActionsDo) {
    struct TRACE {
        int result = PHASE_FAILED;
        std::vector<ValueRecord> values;
        USED_RULES used;
        std::string messages;
        RECORD_NUMBER rule = 0; // where the phase stopped
        std::uint32_t index = 0;
    };
    TRACE traces[2];
    for (int way = 0; way < 2; ++way) {
        WAY loaded;
        ASSERT_TRUE(loaded.load(GetParam().model, true));
        TLV_MODEL& model = loaded.model();
        model.maxTurns = 20;
        ATTR_VALUES state(model.referenceValues);
        TRACE& trace = traces[way];
        trace.used.reserve(usedRulesReserve);
        REPORT_CAPTURE capture;
        if (way == 0) {
            STEPPING_POSITION position;
            trace.result =
                runInteractionRulesInteractive(model.actionTable, state, position, &trace.used);
            trace.rule = position.rule;
            trace.index = position.index;
        } else {
            ASSERT_EQ(model.stages.size(), 1u);
            const SUB_MODEL_STAGE& stage = model.stages.front();
            const TLV_EXPR_TAB& nodes = *state.expressions();
            ATTR_VALUES snapshot(state);
            trace.result = PHASE_DONE;
            for (std::int32_t turn = 1; trace.result == PHASE_DONE; ++turn) {
                trace.used.push_back(stageMarker(stage.number));
                snapshot.takeSnapshot(state);
                for (std::uint32_t i = 1; i <= stage.rules.size(); ++i) {
                    const RECORD_NUMBER number = stage.rules[i - 1];
                    const RIR_INTERACTION& rule = model.interactions[number - 1];
                    const bool then =
                        rule.condition == 0 || state.evaluateBoolean(nodes[rule.condition]);
                    const std::vector<RECORD_NUMBER>& list =
                        then ? rule.then_actions : rule.else_actions;
                    if (list.empty())
                        continue;
                    if (!model.actionTable.applyActions(list, state)) {
                        trace.result = PHASE_FAILED;
                        trace.rule = number;
                        trace.index = i;
                        break;
                    }
                    const auto n = static_cast<std::int32_t>(number);
                    trace.used.push_back(then ? n : -n);
                }
                if (trace.result != PHASE_DONE || state.sameVariableValues(snapshot))
                    break;
                if (turn >= model.maxTurns) {
                    process_reporter().report("TLV_stage_not_stable",
                                              model.symbols.text(stage.name),
                                              static_cast<int>(model.maxTurns));
                    trace.result = PHASE_FAILED;
                }
            }
        }
        for (const ATTRIBUTE_INFO& info : model.attributes)
            trace.values.push_back(state.storedValue(info));
        trace.messages = capture.text();
    }
    EXPECT_EQ(traces[0].result, traces[1].result);
    // A failed application leaves the position at its rule; a turn limit at no rule.
    EXPECT_EQ(traces[0].rule, traces[1].rule);
    EXPECT_EQ(traces[0].index, traces[1].index);
    EXPECT_EQ(traces[0].used, traces[1].used);
    EXPECT_EQ(traces[0].messages, traces[1].messages);
    ASSERT_EQ(traces[0].values.size(), traces[1].values.size());
    for (std::size_t k = 0; k < traces[0].values.size(); ++k)
        EXPECT_EQ(traces[0].values[k].payload.raw, traces[1].values[k].payload.raw)
            << "attribute " << k;
    // The failing value and the turn limit end the phase; the stable stage ends it well.
    if (std::string(GetParam().name) == "Stable") {
        EXPECT_EQ(traces[0].result, PHASE_DONE);
    }
    if (std::string(GetParam().name) == "SeveralActions") {
        EXPECT_EQ(traces[0].result, PHASE_FAILED);
        EXPECT_NE(traces[0].messages.find("division by zero"), std::string::npos)
            << traces[0].messages;
    }
    if (std::string(GetParam().name).find("Report") != std::string::npos) {
        EXPECT_EQ(traces[0].result, PHASE_FAILED);
        EXPECT_NE(traces[0].messages.find("sqrt"), std::string::npos) << traces[0].messages;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Assignments, QuickAssignments,
    ::testing::Values(
        ASSIGNMENT_CASE{"Stable", "STEPS_ORDER one ;\n"
                                  "GLOBAL\n"
                                  "  ATTRIBUTE k = 0 DOMAIN INTEGER ;\n"
                                  "            x = 0.0 DOMAIN REAL ;\n"
                                  "            s = 'red' DOMAIN 'red' 'green' 'blue' ;\n"
                                  "            b = FALSE DOMAIN BOOLEAN ;\n"
                                  "  INTERACTION\n"
                                  "    r1 STEP one IF k < 3 THEN k <-- k + 1 ELSE s <-- 'blue' ;\n"
                                  "    r2 STEP one IF x < 10.0 THEN x <-- x * 2.0 + 1.0 ;\n"
                                  "    r3 STEP one IF s = 'blue' THEN b <-- k > 2 ;\n"
                                  "    r4 STEP one THEN k <-- k ;\n"},
        ASSIGNMENT_CASE{"ErrorStoresNothing", "STEPS_ORDER one ;\n"
                                              "GLOBAL\n"
                                              "  ATTRIBUTE k = 5 DOMAIN INTEGER ;\n"
                                              "            z = 0 DOMAIN INTEGER ;\n"
                                              "            s = 'red' DOMAIN 'red' 'blue' ;\n"
                                              "  INTERACTION\n"
                                              "    r1 STEP one THEN s <-- 'blue' ;\n"
                                              "    r2 STEP one IF s = 'blue' THEN k <-- 7 % z ;\n"},
        // The operands of the compiled operations are taken in the evaluator's order, which
        // the order of their messages shows: the first operand of a subtraction first, the
        // second of an addition first.
        // A branch of several actions applies them all, those after a failing one too.
        ASSIGNMENT_CASE{"SeveralActions",
                        "STEPS_ORDER one ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE k = 5 DOMAIN INTEGER ;\n"
                        "            z = 1 DOMAIN INTEGER ;\n"
                        "            s = 'red' DOMAIN 'red' 'blue' ;\n"
                        "  INTERACTION\n"
                        "    r1 STEP one IF k > 4 THEN z <-- z - 1 , s <-- 'blue' "
                        "ELSE k <-- 7 % z , s <-- 'red' ;\n"
                        "    r2 STEP one IF s = 'blue' THEN k <-- k - 1 , s <-- 'red' ;\n"},
        ASSIGNMENT_CASE{"FirstOperandReportsFirst",
                        "STEPS_ORDER one ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE x = 0.0 DOMAIN REAL ;\n"
                        "            y = -1.0 DOMAIN REAL ;\n"
                        "  INTERACTION\n"
                        "    r1 STEP one IF y < 0.0 THEN x <-- SQRT(y) - LOG(y) ;\n"},
        ASSIGNMENT_CASE{"SecondOperandReportsFirst",
                        "STEPS_ORDER one ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE x = 0.0 DOMAIN REAL ;\n"
                        "            y = -1.0 DOMAIN REAL ;\n"
                        "  INTERACTION\n"
                        "    r1 STEP one IF y < 0.0 THEN x <-- SQRT(y) + LOG(y) ;\n"},
        ASSIGNMENT_CASE{
            "NestedOperands",
            "STEPS_ORDER one ;\n"
            "GLOBAL\n"
            "  ATTRIBUTE k = 1 DOMAIN INTEGER ;\n"
            "            x = 0.5 DOMAIN REAL ;\n"
            "            b = FALSE DOMAIN BOOLEAN ;\n"
            "  INTERACTION\n"
            "    r1 STEP one IF k - 3 < k * 2 - 5 THEN k <-- (k + 2) * (k - 1) "
            "ELSE k <-- -k ;\n"
            "    r2 STEP one IF x * 2.0 - 1.0 <= x + k THEN x <-- (x * 2.0) - (x + 1.0) "
            "+ k ;\n"
            "    r3 STEP one THEN b <-- x > k ;\n"},
        // A term past the one that decides an AND or an OR is not evaluated: its message
        // would show.
        ASSIGNMENT_CASE{"ShortCuts",
                        "STEPS_ORDER one ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE k = 1 DOMAIN INTEGER ;\n"
                        "            y = -1.0 DOMAIN REAL ;\n"
                        "            a = FALSE DOMAIN BOOLEAN ;\n"
                        "            b = FALSE DOMAIN BOOLEAN ;\n"
                        "            c = FALSE DOMAIN BOOLEAN ;\n"
                        "  INTERACTION\n"
                        "    r1 STEP one IF k > 0 OR SQRT(y) > 0.0 THEN a <-- TRUE ;\n"
                        "    r2 STEP one IF k < 0 AND LOG(y) > 0.0 THEN b <-- TRUE ;\n"
                        "    r3 STEP one IF (k < 0 OR LOG(y) > 0.0) AND (a OR k = 2) "
                        "THEN c <-- TRUE ;\n"
                        "    r4 STEP one THEN b <-- (k = 1 AND NOT a) OR (c AND k < 5) OR a ;\n"},
        ASSIGNMENT_CASE{"LongChains", longChainsModel(300)},
        ASSIGNMENT_CASE{"NeverStable",
                        "STEPS_ORDER one ;\n"
                        "GLOBAL\n"
                        "  ATTRIBUTE x = 0.0 DOMAIN REAL ;\n"
                        "            s = 'red' DOMAIN 'red' 'blue' ;\n"
                        "  INTERACTION\n"
                        "    r1 STEP one IF x < 1.0 THEN x <-- x * 2.0 + 1.0 "
                        "ELSE x <-- (x - 1.0) / 2.0 ;\n"
                        "    r2 STEP one IF s = 'red' THEN s <-- 'blue' ELSE s <-- 'red' ;\n"}),
    [](const ::testing::TestParamInfo<ASSIGNMENT_CASE>& info) {
        return std::string(info.param.name);
    });

class QuickRules : public ENGINE_TEST {};

/// The compiled rules last one call: expressions the debugger adds while a phase is paused
/// move the table, and the resumed call reads the moved nodes.
TEST_F(QuickRules, APausedPhaseResumesOnAMovedTable) {
    WAY loaded;
    ASSERT_TRUE(loaded.load(mixedModel, true));
    TLV_MODEL& model = loaded.model();
    model.interactionBreakpoints.assign(model.interactions.size(), 0);
    model.interactionBreakpoints[1] = 1; // r2
    ATTR_VALUES state(model.referenceValues);
    STEPPING_POSITION position;
    USED_RULES used;
    used.reserve(usedRulesReserve);
    REPORT_CAPTURE capture;
    ASSERT_EQ(runInteractionRulesInteractive(model.actionTable, state, position, &used),
              PHASE_PAUSED);
    const TLV_EXPR* before = &model.evalExpressions[1];
    const std::size_t size = model.evalExpressions.size();
    TLV_EXPR node;
    node.code = OP_BOOLEAN_VALUE;
    node.operand1.form = OperandForm::Constant;
    while (&model.evalExpressions[1] == before)
        model.evalExpressions.add(node);
    model.interactionBreakpoints.assign(model.interactions.size(), 0);
    const int resumed = runInteractionRulesInteractive(model.actionTable, state, position, &used);

    // The same phase on a table that never moved.
    WAY steady;
    ASSERT_TRUE(steady.load(mixedModel, true));
    ATTR_VALUES reference(steady.model().referenceValues);
    STEPPING_POSITION start;
    USED_RULES expected;
    expected.reserve(usedRulesReserve);
    EXPECT_EQ(
        runInteractionRulesInteractive(steady.model().actionTable, reference, start, &expected),
        resumed);
    EXPECT_GT(model.evalExpressions.size(), size);
    EXPECT_EQ(used, expected);
    for (std::size_t k = 0; k < model.attributes.size(); ++k)
        EXPECT_EQ(state.storedValue(model.attributes[k]).payload.raw,
                  reference.storedValue(steady.model().attributes[k]).payload.raw);
}

/// The law values of a rule record, kept in place up to a few and on the heap beyond, hold
/// what a plain vector holds through filling, copying, trading and clearing.
class LawValues : public ::testing::TestWithParam<int> {
protected:
    static void expectHolds(const LAW_VALUES& values, const std::vector<double>& expected) {
        ASSERT_EQ(values.size(), expected.size());
        EXPECT_EQ(values.empty(), expected.empty());
        EXPECT_EQ(std::vector<double>(values.begin(), values.end()), expected);
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(values[k], expected[k]);
        if (!expected.empty()) {
            EXPECT_EQ(values.front(), expected.front());
        }
    }
};

TEST_P(LawValues, HoldWhatAVectorHolds) {
    const int count = GetParam();
    LAW_VALUES values;
    std::vector<double> expected;
    for (int k = 0; k < count; ++k) {
        values.push_back(0.5 * k + 1.0);
        expected.push_back(0.5 * k + 1.0);
        expectHolds(values, expected);
    }
    const LAW_VALUES copy = values;
    expectHolds(copy, expected);

    // Traded with values of every other count, both ways.
    for (int other = 0; other <= 4; ++other) {
        LAW_VALUES second;
        std::vector<double> secondExpected;
        for (int k = 0; k < other; ++k) {
            second.push_back(-k - 1.0);
            secondExpected.push_back(-k - 1.0);
        }
        LAW_VALUES first = copy;
        first.swap(second);
        expectHolds(first, secondExpected);
        expectHolds(second, expected);
        second.swap(first);
        expectHolds(first, expected);
        expectHolds(second, secondExpected);
    }

    values.clear();
    expectHolds(values, {});
    values.push_back(7.0);
    expectHolds(values, {7.0});
    expectHolds(copy, expected);
}

INSTANTIATE_TEST_SUITE_P(Counts, LawValues, ::testing::Values(0, 1, 2, 3, 5));

} // namespace
