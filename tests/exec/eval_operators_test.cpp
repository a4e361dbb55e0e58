/// @file
/// What every typed operator computes, the order in which operands are evaluated, and the
/// arithmetic messages, on expressions compiled by the real front end.
#include "engine_test_support.h"
#include "exec/laws.h"

#include <cmath>
#include <limits>

namespace {

/// Helpers every expression below may read, then the expression as the value of `e`.
std::string expressionModel(const std::string& expression, const std::string& domain) {
    // Parentheses keep the whole expression together as the initial value of `e`, whatever
    // operators it contains. EXP(1000.0) is past the largest double and gives infinity, so the
    // difference of two of them makes `nan` a NaN without needing a literal for it.
    return "GLOBAL\n"
           "  ATTRIBUTE\n"
           "    t = TRUE DOMAIN BOOLEAN ;\n"
           "    f = FALSE DOMAIN BOOLEAN ;\n"
           "    i4 = 4 DOMAIN INTEGER ;\n"
           "    i7 = 7 DOMAIN INTEGER ;\n"
           "    r = 2.5 DOMAIN REAL ;\n"
           "    nan = EXP(1000.0) - EXP(1000.0) DOMAIN REAL ;\n"
           "    colour = 'green' DOMAIN 'red' 'green' 'blue' ;\n"
           "    e = (" +
           expression + ") DOMAIN " + domain + " ;\n";
}

// Holds the same symbols as the domain of `colour` in the model above, so `e` can take any value
// that `colour` can.
const char* const symbolDomain = "'red' 'green' 'blue'";

/// Every case runs with direct evaluation (the default depth), on the work stack alone (0),
/// and with the two ways meeting at the first levels (1, 2).
class Operators : public ENGINE_TEST, public ::testing::WithParamInterface<int> {
protected:
    // The fixture's own SetUp is overridden here, so it has to be called explicitly for the
    // language and the generator to be set. The test parameter is then the evaluation depth.
    void SetUp() override {
        ENGINE_TEST::SetUp();
        setDirectEvaluationDepth(GetParam());
    }
    // The depth is set through a free function and outlives the fixture, so without this reset
    // later tests in the program would run at the depth of the last case.
    void TearDown() override {
        setDirectEvaluationDepth(defaultDirectEvaluationDepth);
        ENGINE_TEST::TearDown();
    }

    /// The value of `e` computed twice: on demand through attribute references, before
    /// anything is resolved, then by evaluating its expression again once the references
    /// are value slots. Both must agree and report nothing.
    bool twoWays(const std::string& expression, const std::string& domain, ValueRecord& onDemand,
                 ValueRecord& linked) {
        // `prepare` dereferences the model, so it may run only after a successful load. Callers
        // must stop on false, because `model` can then be null.
        if (!load(expressionModel(expression, domain)) || !prepare())
            return false;
        // The capture spans both evaluations and the steps between them, so a message from any of
        // these fails the comparison with the empty string below. Expressions meant to report an
        // error go through `once` instead.
        REPORT_CAPTURE capture;
        EXPECT_TRUE(model->completeModel(false));
        ATTRIBUTE_INFO& e = attribute("GLOBAL", "e");
        // Nothing has computed the initial values yet, so this call has to obtain those of the
        // attributes `e` reads as well. The status checked next shows that the result was also
        // recorded in `e`.
        onDemand = model->referenceValues.attributeValue(e);
        EXPECT_EQ(e.status, InitStatus::Initialised);
        // Values are computed before the references are linked: once a reference is a value slot,
        // evaluation reads what the slot holds, so the slots have to be filled first.
        EXPECT_TRUE(model->computeInitialValues(model->referenceValues, model->evalExpressions));
        EXPECT_TRUE(model->evalExpressions.linkReferences(true));
        // Evaluates the expression again instead of reading the value already stored for `e`;
        // otherwise the linked form would never be exercised.
        linked = model->referenceValues.evaluate(model->evalExpressions[e.initialValue]);
        EXPECT_EQ(capture.text(), "");
        return true;
    }

    /// Evaluates the expression of `e` once, unlinked, from the generator's default seeds;
    /// true when it reported no error.
    bool once(const std::string& expression, const std::string& domain, ValueRecord& value,
              std::string& messages) {
        if (!load(expressionModel(expression, domain)) || !prepare())
            return false;
        // Completing the model comes before the generator is reset and before the capture starts,
        // so neither draws nor messages from this step can mix with those of the single evaluation
        // under test.
        EXPECT_TRUE(model->completeModel(false));
        resetRngs();
        REPORT_CAPTURE capture;
        // `value` is meaningful even when this returns false: the tests of arithmetic errors read
        // the neutral result from it.
        const bool ok =
            model->referenceValues.evaluateChecked(attribute("GLOBAL", "e").initialValue, value);
        messages = capture.text();
        return ok;
    }
};

// AT_LEAST compares its count with the number of true operands: (t, f, t) has two, so 2 passes and
// 3 fails, and 0 passes even when the operand is false. A NaN makes each comparison tried here
// false except <>, which is true.
TEST_P(Operators, BooleanOperators) {
    const struct {
        const char* expression;
        bool expected;
    } cases[] = {
        {"t", true},
        {"NOT t", false},
        {"t AND f", false},
        {"t AND t", true},
        {"f OR t", true},
        {"f OR f", false},
        {"t = f", false},
        {"t <> f", true},
        {"f = f", true},
        {"AT_LEAST 2 WITHIN (t, f, t)", true},
        {"AT_LEAST 3 WITHIN (t, f, t)", false},
        {"AT_LEAST 2 WITHIN (f, f, t)", false},
        {"AT_LEAST 0 WITHIN f", true},
        {"1 ?= (t, f)", true},
        {"2 ?= (t, f)", false},
        {"0 ?= (t, f)", false}, // out of range: the last element
        {"t ?= (f, t)", false}, // TRUE selects the first
        {"f ?= (f, t)", true},  // FALSE selects element 0, so the last
        {"i4 = 4", true},
        {"i4 <> 4", false},
        {"i4 < i7", true},
        {"i7 <= i4", false},
        {"i4 <= 4", true},
        {"i4 > 3", true},
        {"i4 >= 5", false},
        {"r = 2.5", true},
        {"r <> 2.5", false},
        {"r < 3.0", true},
        {"r <= 2.5", true},
        {"r > 2.5", false},
        {"r >= 2.6", false},
        {"i4 < r * 2", true}, // integer widened to real
        {"nan = nan", false},
        {"nan <> nan", true},
        {"nan < 1.0", false},
        {"nan >= 1.0", false},
        {"colour = 'green'", true},
        {"colour <> 'green'", false},
        {"colour = 'red'", false},
        {"t * f", false}, // the product of booleans is the conjunction
    };
    // A failed ASSERT leaves the whole test, not just the case, and SCOPED_TRACE adds the
    // expression to the failure message, since the line number is the same for every row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        ValueRecord onDemand, linked;
        ASSERT_TRUE(twoWays(c.expression, "BOOLEAN", onDemand, linked));
        EXPECT_EQ(onDemand.present, 1);
        EXPECT_EQ(onDemand.payload.boolean != 0, c.expected);
        EXPECT_EQ(linked.payload.boolean != 0, c.expected);
    }
}

// Overflow keeps the low 32 bits: 65536 * 65536 is 2 to the power 32, which leaves 0. NINT adds
// 0.5 and truncates towards zero, so -2.7 becomes -2.2 and then -2, while 2.5 becomes 3.0 and
// gives 3. A boolean operand counts as 1 when true, so t + 1 is 2.
TEST_P(Operators, IntegerOperators) {
    const struct {
        const char* expression;
        std::int32_t expected;
    } cases[] = {
        {"i4", 4},
        {"t + 1", 2},
        {"i4 * i7", 28},
        {"i4 + i7", 11},
        {"i4 - i7", -3},
        {"i7 % i4", 3},
        {"-i7 % i4", -3}, // the sign follows the dividend
        {"i7 % -i4", 3},
        {"-i4", -4},
        {"2147483647 + 1", std::numeric_limits<std::int32_t>::min()}, // wraps, no message
        {"65536 * 65536", 0},
        {"2 ?= (10, 20, 30)", 20},
        {"3 ?= (10, 20, 30)", 30},
        {"0 ?= (10, 20, 30)", 30},
        {"4 ?= (10, 20, 30)", 30},
        {"(-1) ?= (10, 20, 30)", 30},
        {"-1 ?= (10, 20, 30)", -10}, // ?= binds tighter than the sign
        {"t ?= (10, 20)", 10},
        {"MIN(i7, i4)", 4},
        {"MAX(i4, i7, 5)", 7},
        {"MIN(i4, 9, -2, 5)", -2},
        {"ABS(-i7)", 7},
        {"ABS(i7)", 7},
        {"FACT(0)", 1},
        {"FACT(1)", 1},
        {"FACT(3)", 6},
        {"FACT(i4)", 24},
        {"CEIL(r)", 3},
        {"FLOOR(r)", 2},
        {"CEIL(-r)", -2},
        {"FLOOR(-r)", -3},
        {"NINT(r)", 3},
        {"NINT(2.5)", 3},
        {"NINT(-0.5)", 0},
        {"NINT(0.49)", 0},
        {"NINT(-2.7)", -2},
        {"CEIL(i4)", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        ValueRecord onDemand, linked;
        ASSERT_TRUE(twoWays(c.expression, "INTEGER", onDemand, linked));
        EXPECT_EQ(onDemand.payload.integer, c.expected);
        EXPECT_EQ(linked.payload.integer, c.expected);
    }
}

// Subtraction groups from the left: 1.0 - r - r is -1.5 - 2.5, or -4.0, where grouping from the
// right would give 1.0. A negative base is accepted with a whole exponent, as in (-8.0) ** 3. LN
// is the natural logarithm and LOG the decimal one.
TEST_P(Operators, RealOperators) {
    const struct {
        const char* expression;
        double expected;
    } cases[] = {
        {"r", 2.5},
        {"i4", 4.0}, // widened at the root
        {"t + 0.5", 1.5},
        {"i4 / 8", 0.5},
        {"r * 2.0", 5.0},
        {"r + 1", 3.5},
        {"r - 0.5", 2.0},
        {"1.0 - r - r", -4.0},
        {"r ** 2", 6.25},
        {"(-8.0) ** 3", -512.0},
        {"0.0 ** 2", 0.0},
        {"-r", -2.5},
        {"2 ?= (1.5, 2.5, 3.5)", 2.5},
        {"9 ?= (1.5, 2.5, 3.5)", 3.5},
        {"MIN(r, 1.0)", 1.0},
        {"MAX(r, 1.0)", 2.5},
        {"MAX(1.0, nan)", 1.0}, // a NaN is never greater
        {"ABS(-r)", 2.5},
        {"SIN(r)", std::sin(2.5)},
        {"COS(r)", std::cos(2.5)},
        {"TAN(r)", std::tan(2.5)},
        {"ATAN(r)", std::atan(2.5)},
        {"EXP(r)", std::exp(2.5)},
        {"LN(r)", std::log(2.5)},
        {"LOG(100.0)", 2.0},
        {"SQRT(6.25)", 2.5},
        {"LNFACT(3)", std::log(6.0)},
        {"LNFACT(1)", 0.0},
        {"LNFACT(0)", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        ValueRecord onDemand, linked;
        ASSERT_TRUE(twoWays(c.expression, "REAL", onDemand, linked));
        // EXPECT_DOUBLE_EQ tolerates a few units in the last place, so a result such as LNFACT(3)
        // need not match std::log(6.0) bit for bit.
        EXPECT_DOUBLE_EQ(onDemand.payload.real, c.expected);
        EXPECT_DOUBLE_EQ(linked.payload.real, c.expected);
    }
}

// An index outside the list selects the last element here too: `i4` is 4 with three symbols, which
// gives blue, and `f` counts as 0, which gives red.
TEST_P(Operators, SymbolOperators) {
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"colour", "green"},
        {"'blue'", "blue"},
        {"1 ?= ('red', 'green', 'blue')", "red"},
        {"i4 ?= ('red', 'green', 'blue')", "blue"},
        {"f ?= (colour, 'red')", "red"},
        {"t ?= (colour, 'red')", "green"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        ValueRecord onDemand, linked;
        ASSERT_TRUE(twoWays(c.expression, symbolDomain, onDemand, linked));
        // Symbols are compared by their number in the model's table. Each case compiles a new
        // model, so the expected name is looked up after `twoWays`, in the table of the model just
        // evaluated.
        EXPECT_EQ(onDemand.payload.symbol, model->symbols.find(c.expected));
        EXPECT_EQ(linked.payload.symbol, model->symbols.find(c.expected));
    }
}

// Negative zero is not less than zero, so it must pass the domain check of SQRT without a message.
// Since -0.0 == 0.0, the equality alone would accept either zero, and signbit is what tells them
// apart.
TEST_P(Operators, SquareRootOfNegativeZeroIsNegativeZero) {
    ValueRecord onDemand, linked;
    ASSERT_TRUE(twoWays("SQRT(-0.0)", "REAL", onDemand, linked));
    EXPECT_EQ(onDemand.payload.real, 0.0);
    EXPECT_TRUE(std::signbit(onDemand.payload.real));
}

TEST_P(Operators, FactorialOfAnAttributeEqualsTheFoldedConstant) {
    // A CONSTANTE's value is folded by the front end with the same arithmetic.
    ASSERT_TRUE(load("GLOBAL\n"
                     "  CONSTANT folded = FACT(4) DOMAIN INTEGER ;\n"
                     "  ATTRIBUTE n = 4 DOMAIN INTEGER ;\n"
                     "            computed = FACT(n) DOMAIN INTEGER ;\n"));
    ASSERT_TRUE(prepare());
    // Passing true has the initial values computed and stored, so both results can be read with
    // `storedValue` without evaluating anything here.
    ASSERT_TRUE(model->completeModel(true));
    const ValueRecord folded = model->referenceValues.storedValue(attribute("GLOBAL", "folded"));
    const ValueRecord computed =
        model->referenceValues.storedValue(attribute("GLOBAL", "computed"));
    EXPECT_EQ(folded.payload.integer, 24);
    EXPECT_EQ(computed.payload.integer, folded.payload.integer);
}

// A failing operator yields 0 and its parents carry on with it: FACT(i4 - 5) + 3 is FACT(-1) + 3,
// so 0 + 3. For NINT, 2147483647.0 plus 0.5 truncates back to 2147483647 and fits, whereas
// 2147483647.5 plus 0.5 is 2147483648, one past the largest integer.
TEST_P(Operators, ArithmeticErrorsReportAndGiveTheNeutralValue) {
    const struct {
        const char* expression;
        const char* domain;
        double expected; // read as the domain's value
        const char* message;
    } cases[] = {
        {"1.0 / 0.0", "REAL", 0.0, "Error   : Zero divide.\n"},
        {"r / (i4 - 4)", "REAL", 0.0, "Error   : Zero divide.\n"},
        {"1.0 / 0.0 + 5.0", "REAL", 5.0, "Error   : Zero divide.\n"}, // evaluation goes on
        {"LN(0.0)", "REAL", 0.0,
         "Error   : The parameter of log must be stricly greater than 0.\n"},
        {"LOG(-1.0)", "REAL", 0.0,
         "Error   : The parameter of log must be stricly greater than 0.\n"},
        {"SQRT(-1.0)", "REAL", 0.0, "Error   : The parameter of sqrt must be greater than 0.\n"},
        {"(-8.0) ** (1.0 / 3.0)", "REAL", 0.0, "Error   : Error on the parameters of **.\n"},
        {"0.0 ** 0.0", "REAL", 0.0, "Error   : Error on the parameters of **.\n"},
        {"0.0 ** -1.0", "REAL", 0.0, "Error   : Error on the parameters of **.\n"},
        {"LNFACT(-1)", "REAL", 0.0, "Error   : The parameter of fact must be greater than 0.\n"},
        {"FACT(-1)", "INTEGER", 0, "Error   : The parameter of fact must be greater than 0.\n"},
        {"FACT(i4 - 5) + 3", "INTEGER", 3,
         "Error   : The parameter of fact must be greater than 0.\n"},
        {"i7 % 0", "INTEGER", 0, "Error   : Remainder of an integer division by zero.\n"},
        {"CEIL(1.0E10)", "INTEGER", 0,
         "Error   : The value 1e+10 can't be converted to an integer.\n"},
        {"FLOOR(-3.0E9)", "INTEGER", 0,
         "Error   : The value -3e+09 can't be converted to an integer.\n"},
        // The 32-bit range is checked on the rounded value.
        {"NINT(2147483647.0)", "INTEGER", 2147483647, ""},
        {"NINT(2147483647.5)", "INTEGER", 0,
         "Error   : The value 2.14748e+09 can't be converted to an integer.\n"},
        {"1.0 / 0.0 + LN(0.0)", "REAL", 0.0,
         "Error   : The parameter of log must be stricly greater than 0.\n"
         "Error   : Zero divide.\n"}, // the second operand of + is evaluated first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        ValueRecord value;
        std::string messages;
        // An empty message in the table also means that the evaluation must succeed, so one column
        // drives both checks.
        EXPECT_EQ(once(c.expression, c.domain, value, messages), c.message[0] == '\0');
        EXPECT_EQ(messages, c.message);
        // Even after an error the value is marked present: the neutral value is a real result, not
        // a missing one.
        EXPECT_EQ(value.present, 1);
        if (std::string(c.domain) == "REAL")
            EXPECT_EQ(value.payload.real, c.expected);
        else
            EXPECT_EQ(value.payload.integer, static_cast<std::int32_t>(c.expected));
    }
}

TEST_P(Operators, OperandsAreEvaluatedInTheirOperatorsOrder) {
    // Draws u1, u2, ... of the generator tell which operand was evaluated first.
    KISS_RNG g;
    // Declarators in one declaration are initialised from left to right, so u1 is the first draw.
    // A default-constructed generator must follow the same sequence as the one `once` resets.
    const double u1 = g.uniform(), u2 = g.uniform();
    // Mirrors the engine's NINT, so integer expectations can be derived from the raw draws.
    auto n = [](double u, double scale) { return static_cast<int>(std::trunc(u * scale + 0.5)); };
    // Operands are scaled or shifted so that the result reveals the order: RAND - 2.0 * RAND gives
    // u1 - 2 * u2 when the left side goes first and u2 - 2 * u1 otherwise. In MIN(RAND, 2.0 +
    // RAND) the first operand is always the smaller, so a result of u1 means it took the first
    // draw. For ?=, evaluating an unselected element before the chosen one would shift u2 to a
    // later draw.
    const struct {
        const char* expression;
        const char* domain;
        double expected;
    } cases[] = {
        {"RAND - 2.0 * RAND", "REAL", u1 - 2.0 * u2},             // - : a first
        {"RAND + 2.0 * RAND", "REAL", u2 + 2.0 * u1},             // + : b first
        {"RAND * (RAND + 1.0)", "REAL", u2 * (u1 + 1.0)},         // * : b first
        {"RAND / (RAND + 1.0)", "REAL", u2 / (u1 + 1.0)},         // / : b first
        {"RAND ** (RAND + 1.0)", "REAL", std::pow(u1, u2 + 1.0)}, // ** : a first
        {"MIN(RAND, 2.0 + RAND)", "REAL", u1},                    // MIN : a first
        {"MAX(2.0 + RAND, RAND)", "REAL", 2.0 + u1},
        {"RAND < RAND", "BOOLEAN", u1 < u2 ? 1.0 : 0.0}, // real comparisons: a first
        {"NINT(1000.0 * RAND) < NINT(1000.0 * RAND)", "BOOLEAN",
         n(u2, 1000) < n(u1, 1000) ? 1.0 : 0.0}, // integer comparisons: b first
        {"NINT(1000.0 * RAND) - NINT(10.0 * RAND)", "INTEGER",
         static_cast<double>(n(u2, 1000) - n(u1, 10))}, // integer - : b first
        {"MIN(NINT(1000.0 * RAND), 2000 - NINT(1000.0 * RAND))", "INTEGER",
         static_cast<double>(n(u1, 1000))}, // integer MIN : a first
        // ?= : the test first, then only the chosen element
        {"(NINT(2.0 * RAND) + 1) ?= (RAND, 10.0 + RAND, 20.0 + RAND)", "REAL",
         10.0 * n(u1, 2.0) + u2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        ValueRecord value;
        std::string messages;
        ASSERT_TRUE(once(c.expression, c.domain, value, messages)) << messages;
        // Converted to std::string so that == compares the text and not the pointers.
        const std::string domain = c.domain;
        if (domain == "REAL")
            EXPECT_DOUBLE_EQ(value.payload.real, c.expected);
        else if (domain == "INTEGER")
            EXPECT_EQ(value.payload.integer, static_cast<std::int32_t>(c.expected));
        else
            EXPECT_EQ(value.payload.boolean, static_cast<std::uint8_t>(c.expected));
    }
}

// RAND < 2.0 is true for any draw, so the value of the expression cannot show whether that operand
// ran: t OR RAND < 2.0 is true either way. The state of the generator afterwards is what reveals
// it.
TEST_P(Operators, AndAndOrDoNotEvaluateTheirSecondOperandWhenTheFirstDecides) {
    KISS_RNG g;
    // Drawn from a separate generator object, which leaves the engine's current one untouched.
    const double u1 = g.uniform();
    const struct {
        const char* expression;
        bool expected;
        bool drawn; // whether RAND was evaluated
    } cases[] = {
        {"f AND RAND < 2.0", false, false},
        {"t AND RAND < 2.0", true, true},
        {"t OR RAND < 2.0", true, false},
        {"f OR RAND < 2.0", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        ValueRecord value;
        std::string messages;
        ASSERT_TRUE(once(c.expression, "BOOLEAN", value, messages));
        EXPECT_EQ(value.payload.boolean != 0, c.expected);
        // The next draw is the first of the sequence exactly when RAND was not evaluated.
        EXPECT_EQ(currentRng().uniform() == u1, !c.drawn);
    }
}

// Each test above runs once per depth. GoogleTest numbers the instances by position, not by value,
// so the suffix /0 is the default depth and /1 is depth 0, the work stack alone.
INSTANTIATE_TEST_SUITE_P(EvaluationDepths, Operators,
                         ::testing::Values(defaultDirectEvaluationDepth, 0, 1, 2));

} // namespace
