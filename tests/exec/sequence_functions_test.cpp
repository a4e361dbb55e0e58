/// @file
/// The sequence-dependent functions over a chain of states, the base diagnostics of values
/// that are no state, and the other extension slots of the evaluator.
#include "engine_test_support.h"
#include "exec/sequence_state.h"

namespace {

/// A state of a sequence, reduced to what the sequence functions read.
class FAKE_STATE : public ATTR_VALUES, public SEQUENCE_STATE {
public:
    // The values are copied, so later changes to one state leave its predecessor alone. The
    // predecessor is only pointed to and must outlive this state; null marks the first state of
    // the chain.
    FAKE_STATE(const ATTR_VALUES& values, FAKE_STATE* previous, double date, double exit)
        : ATTR_VALUES(values), previous_(previous), date_(date), exit_(exit) {}

    SEQUENCE_STATE* sequenceState() override { return this; }
    ATTR_VALUES& stateValues() override { return *this; }
    SEQUENCE_STATE* previousState() const override { return previous_; }
    double stateDate() const override { return date_; }
    // The date of entry serves as the current date too, so a state has spent no time in itself
    // when it is evaluated.
    double stateCurrentDate() const override { return date_; }
    double stateExitDate() const override { return exit_; }

private:
    FAKE_STATE* previous_;
    double date_;
    double exit_;
};

// The tests pick expressions by their position in this THEN list, from 0 for INTEGRAL(x) to 5 for
// ALREADY_REALIZED(x > 10.0), so a new action belongs after those. The last two make x and b
// attributes that a rule writes. The rule itself is not run here; its expressions are evaluated
// directly.
const char* const sequenceModel =
    "STEPS_ORDER s ;\n"
    "GLOBAL\n"
    "  ATTRIBUTE x = 0.0 DOMAIN REAL ;\n"
    "            b = FALSE DOMAIN BOOLEAN ;\n"
    "            out = 0.0 DOMAIN REAL ;\n"
    "            done = FALSE DOMAIN BOOLEAN ;\n"
    "  INTERACTION r STEP s THEN out <-- INTEGRAL(x), out <-- STATE_TIME(b),\n"
    "      done <-- ALREADY_REALIZED(b), out <-- CURRENT_DATE, out <-- INTEGRAL(x * 2.0),\n"
    "      done <-- ALREADY_REALIZED(x > 10.0), x <-- 1.0, b ;\n";

class SequenceFunctions : public ENGINE_TEST {
protected:
    void SetUp() override {
        ENGINE_TEST::SetUp();
        ASSERT_TRUE(load(sequenceModel));
        ASSERT_TRUE(prepare());
        // The states below copy the reference values, so the model must be complete before they
        // are made.
        ASSERT_TRUE(model->completeModel(true));
        // s0 [0, 3) x = 2, s1 [3, 7) x = 5 and b, s2 from 7 with x = 11.
        s0 = std::make_unique<FAKE_STATE>(model->referenceValues, nullptr, 0.0, 3.0);
        // Each exit date equals the entry date of the next state, so the sojourns leave no gap: 3
        // for s0 and 4 for s1. The last state has not been left and carries -1.0.
        s1 = std::make_unique<FAKE_STATE>(*s0, s0.get(), 3.0, 7.0);
        s2 = std::make_unique<FAKE_STATE>(*s1, s1.get(), 7.0, -1.0);
        set(*s0, 2.0, false);
        set(*s1, 5.0, true);
        set(*s2, 11.0, false);
    }

    void set(FAKE_STATE& state, double x, bool b) {
        state.setAttributeValue(attribute("GLOBAL", "x"), ValueRecord::ofReal(x));
        state.setAttributeValue(attribute("GLOBAL", "b"), ValueRecord::ofBoolean(b));
    }

    /// The assigned value of the rule's action number `k` (from 0).
    const TLV_EXPR& action(std::size_t k) {
        // Action numbers count from 1 while the table of actions counts from 0, hence the a - 1
        // below; the operand indexes the expressions as it stands. A `k` past the end of the list
        // throws.
        const RECORD_NUMBER a = model->interactions[0].then_actions.at(k);
        return model->evalExpressions[model->actions[a - 1].operand];
    }

    // Members are destroyed in reverse order, so each state goes before the predecessor it points
    // to.
    std::unique_ptr<FAKE_STATE> s0, s1, s2;
};

TEST_F(SequenceFunctions, IntegralsAndSojournTimesSumOverThePredecessors) {
    REPORT_CAPTURE capture;
    // x in each state times the time spent there; the current state counts 0.
    EXPECT_EQ(s2->evaluateReal(action(0)), 11.0 * 0.0 + 5.0 * 4.0 + 2.0 * 3.0);
    EXPECT_EQ(s1->evaluateReal(action(0)), 2.0 * 3.0);
    EXPECT_EQ(s0->evaluateReal(action(0)), 0.0);
    // The expression is integrated as a whole: x * 2.0 is 10 during 4 and 4 during 3, so 40 + 12 =
    // 52.
    EXPECT_EQ(s2->evaluateReal(action(4)), 52.0);
    EXPECT_EQ(s2->evaluateReal(action(1)), 4.0); // b held during [3, 7)
    // b is true in s1 itself, but the current state adds no time and b was false in s0.
    EXPECT_EQ(s1->evaluateReal(action(1)), 0.0);
    EXPECT_EQ(s2->evaluateReal(action(3)), 7.0);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(SequenceFunctions, AlreadyRealizedLooksBackFromTheCurrentState) {
    EXPECT_TRUE(s2->evaluateBoolean(action(2)));
    EXPECT_TRUE(s1->evaluateBoolean(action(2)));
    // The search does not look forward: b becomes true only in s1, after s0.
    EXPECT_FALSE(s0->evaluateBoolean(action(2)));
    EXPECT_TRUE(s2->evaluateBoolean(action(5))); // x > 10 in s2 itself
    EXPECT_FALSE(s1->evaluateBoolean(action(5)));
}

TEST_F(SequenceFunctions, ValuesThatAreNoStateGiveTheBaseDiagnostics) {
    ATTR_VALUES& reference = model->referenceValues;
    testing::internal::CaptureStderr();
    // The reference values are plain ATTR_VALUES with no chain behind them, so a sequence operator
    // falls to the base evaluator, which reports it and gives 0.0 or false.
    EXPECT_EQ(reference.evaluateReal(action(0)), 0.0);
    EXPECT_FALSE(reference.evaluateBoolean(action(2)));
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_NE(diagnostics.find("eval_expr line "), std::string::npos) << diagnostics;
    EXPECT_NE(diagnostics.find(": Assertion <not_real_operator> failed\n"), std::string::npos);
    EXPECT_NE(diagnostics.find(": Assertion <not_boolean_operator> failed\n"), std::string::npos);
}

TEST_F(SequenceFunctions, AnotherOperatorReachingTheSequenceSlots) {
    // CURRENT_DATE asked for as a boolean comes to the boolean slot of the state.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s2->evaluateBoolean(action(3)));
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, so the first text written
    // must be the state's own message and not the eval_expr one of the base evaluator.
    EXPECT_EQ(diagnostics.rfind("tlv_state line ", 0), 0u) << diagnostics;
    EXPECT_NE(diagnostics.find(": Assertion <unknown_foreign_operator> failed\n"),
              std::string::npos);
}

/// Values that add an operand form of their own through slot 3.
class EXTENDED_VALUES : public ATTR_VALUES {
public:
    explicit EXTENDED_VALUES(const ATTR_VALUES& values) : ATTR_VALUES(values) {}

protected:
    double unknownRealOperand(const TLV_OPERAND& operand) override {
        // Reads the integer member of the payload, the one foreignOperandSum fills: 4 becomes
        // 40.0.
        return static_cast<double>(operand.payload.integer) * 10.0;
    }
};

class EvaluatorSlots : public ENGINE_TEST {
protected:
    void SetUp() override {
        ENGINE_TEST::SetUp();
        ASSERT_TRUE(load("GLOBAL\n  ATTRIBUTE r = 2.5 DOMAIN REAL ;\n"));
        ASSERT_TRUE(prepare());
        ASSERT_TRUE(model->completeModel(true));
    }

    /// A node no verified model holds: r + an operand of form 6.
    TLV_EXPR foreignOperandSum() {
        // The node is a copy, so the changes below do not reach the model's own table.
        TLV_EXPR node = model->evalExpressions[attribute("GLOBAL", "r").initialValue];
        node.code = OP_REAL_ADD;
        node.operand1.form = OperandForm::Constant;
        node.operand1.payload.real = 2.5;
        // The cast makes a form the evaluator does not handle itself, which sends the operand to
        // the slot for unknown ones.
        node.operand2.form = static_cast<OperandForm>(6);
        node.operand2.payload.integer = 4;
        return node;
    }
};

TEST_F(EvaluatorSlots, AnUnknownOperandFormGoesToTheSlotOfItsDomain) {
    const TLV_EXPR node = foreignOperandSum();
    EXTENDED_VALUES extended(model->referenceValues);
    // The slot supplies 40.0 for the second operand, added to the constant 2.5.
    EXPECT_EQ(extended.evaluateReal(node), 42.5);

    testing::internal::CaptureStderr();
    // The base slot reports the operand and counts it as 0, so the sum keeps its first term.
    EXPECT_EQ(model->referenceValues.evaluateReal(node), 2.5);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Assertion <unknown_nature> failed"),
              std::string::npos);
}

TEST_F(EvaluatorSlots, AnOperatorOfAnotherDomainOrOfNoneGivesANeutralValue) {
    const TLV_EXPR sum = foreignOperandSum();
    TLV_EXPR untyped = sum;
    // With this code the node has no domain to evaluate in, so `evaluate` reports it and returns a
    // record marked not present.
    untyped.code = UOP_ADD;
    testing::internal::CaptureStderr();
    EXPECT_EQ(model->referenceValues.evaluateInteger(sum), 0);
    EXPECT_FALSE(model->referenceValues.evaluateBoolean(sum));
    EXPECT_EQ(model->referenceValues.evaluateSymbol(sum), 0u);
    const ValueRecord none = model->referenceValues.evaluate(untyped);
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(none.present, 0);
    // One capture spans the four evaluations, so each tag is looked for anywhere in the text,
    // whatever the order.
    for (const char* tag : {"not_integer_operator", "not_boolean_operator", "not_symbolic_operator",
                            "incorrect_domain"})
        EXPECT_NE(diagnostics.find(std::string("Assertion <") + tag + "> failed"),
                  std::string::npos)
            << tag;
}

} // namespace
