/// @file
/// RAND and the random law functions: draws from the current generator through the law
/// sampler, parameters evaluated left to right, sampler messages.
#include "engine_test_support.h"
#include "exec/laws.h"

#include <vector>

namespace {

class RandomFunctions : public ENGINE_TEST {
protected:
    /// Evaluates `expression` (a real) once from the generator's default seeds.
    double evaluate(const std::string& expression, std::string& messages) {
        // The expression becomes the initial value of the attribute e, so it goes through loading
        // and preparation like other model text before it is evaluated.
        const std::string text = "GLOBAL\n  ATTRIBUTE e = " + expression + " DOMAIN REAL ;\n";
        // A model that cannot be loaded, prepared or completed gives -1.0 and leaves `messages` as
        // it was, so a test expecting no message notices the failure by the value alone.
        if (!load(text) || !prepare() || !model->completeModel(false))
            return -1.0;
        // Each call starts again from the default seeds, and the generator is left just after the
        // draws of the expression, which lets a test count them by drawing once more.
        resetRngs();
        REPORT_CAPTURE capture;
        const double value =
            model->referenceValues.evaluateNumber(attribute("GLOBAL", "e").initialValue)
                .payload.real;
        messages = capture.text();
        return value;
    }
};

/// What the sampler draws for these parameters from a generator on the default seeds, after
/// `skipped` uniform draws.
double expectedDraw(int law, const std::vector<double>& parameters, int skipped = 0) {
    KISS_RNG g;
    for (int k = 0; k < skipped; ++k)
        g.uniform();
    // The sampler receives this variable by reference; it starts at zero because the law functions
    // are expected to start their accumulator there too.
    double draw = 0.0;
    EXPECT_EQ(
        sampleLaw(g, law, parameters.data(), static_cast<int>(parameters.size()), false, draw),
        nullptr);
    return draw;
}

TEST_F(RandomFunctions, EachLawFunctionDrawsItsLaw) {
    const struct {
        const char* expression;
        int law;
        // The arguments as the sampler takes them, all reals: the integer 1 that opens RAND_WEI is
        // 1.0 here.
        std::vector<double> parameters;
    } cases[] = {
        {"RAND_EXP(2.0)", RANDOM_EXP, {2.0}},
        {"RAND_WEI(1, 0.0, 7.0, 1.0)", RANDOM_WEIBULL, {1.0, 0.0, 7.0, 1.0}},
        {"RAND_POINT(1.0, 0.5, 2.0, 1.0)", RANDOM_POINT, {1.0, 0.5, 2.0, 1.0}},
        {"RAND_UNI(2.0, 6.0)", RANDOM_UNIFORM, {2.0, 6.0}},
        {"RAND_UNI(-2.0, -1.0)", RANDOM_UNIFORM, {-2.0, -1.0}}, // negative bounds allowed
        {"RAND_TRIANG(0.0, 10.0, 5.0)", RANDOM_TRIANGLE, {0.0, 10.0, 5.0}},
        {"RAND_GUMBEL(1.0, 2.0)", RANDOM_GUMBEL, {1.0, 2.0}},
        {"RAND_FRECHET(1.0, 2.0, 1.0)", RANDOM_FRECHET, {1.0, 2.0, 1.0}},
        {"RAND_PARETO(2.0, 3.0, 1.0, 1.0)", RANDOM_PARETO, {2.0, 3.0, 1.0, 1.0}},
        {"RAND_NORMAL(5.0, 2.0)", RANDOM_NORMAL, {5.0, 2.0}},
        {"RAND_ERL(2.0, 1.0, 0.5, 2.0)", RANDOM_ERLANG, {2.0, 1.0, 0.5, 2.0}},
        {"RAND_LGN(2, 5.0, 3.0)", RANDOM_LGN, {2.0, 5.0, 3.0}},
        {"RAND_GAMMA(2, 1.0, 2.0, 1.0)", RANDOM_GAMMA, {2.0, 1.0, 2.0, 1.0}},
        {"RAND_BETA(2.0, 3.0, 0.0, 1.0)", RANDOM_BETA, {2.0, 3.0, 0.0, 1.0}},
        {"RAND_UNI(2 * 1.5, 2.0 ** 3)", RANDOM_UNIFORM, {3.0, 8.0}}, // computed parameters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        std::string messages;
        const double value = evaluate(c.expression, messages);
        EXPECT_EQ(messages, "");
        EXPECT_DOUBLE_EQ(value, expectedDraw(c.law, c.parameters));
    }
}

TEST_F(RandomFunctions, TheCycleLawStartsFromZero) {
    std::string messages;
    // The results differ from the second parameter by whole periods: 3 - 10 = -7, and -25 + 3 * 10
    // = 5.
    EXPECT_EQ(evaluate("RAND_CYCLE(10.0, 3.0)", messages), -7.0);
    EXPECT_EQ(evaluate("RAND_CYCLE(10.0, -25.0)", messages), 5.0);
    EXPECT_EQ(messages, "");
}

TEST_F(RandomFunctions, RandIsOneUniformDraw) {
    KISS_RNG g;
    const double u1 = g.uniform(), u2 = g.uniform(), u3 = g.uniform();
    std::string messages;
    EXPECT_EQ(evaluate("RAND", messages), u1);
    EXPECT_EQ(currentRng().uniform(), u2);
    // The right operand of + draws first: the RAND multiplied by 10 gets u1 and the leading RAND
    // gets u2. Parameters of a law function go the other way, left to right.
    EXPECT_DOUBLE_EQ(evaluate("RAND + 10.0 * RAND", messages), u2 + 10.0 * u1);
    EXPECT_EQ(currentRng().uniform(), u3);
}

TEST_F(RandomFunctions, ParametersAreEvaluatedLeftToRightBeforeTheDraw) {
    KISS_RNG g;
    const double u1 = g.uniform(), u2 = g.uniform();
    std::string messages;
    const double value = evaluate("RAND_UNI(RAND, RAND + 1.0)", messages);
    EXPECT_EQ(messages, "");
    // The two parameters use up u1 and u2, so the law itself draws from the third position, hence
    // the 2 skipped draws. Evaluated right to left, the bounds would be u2 and u1 + 1.0 instead.
    EXPECT_DOUBLE_EQ(value, expectedDraw(RANDOM_UNIFORM, {u1, u2 + 1.0}, 2));
}

TEST_F(RandomFunctions, ASamplerRefusalIsReportedAndItsAccumulatorReturned) {
    const struct {
        const char* expression;
        double expected;
        const char* message;
    } cases[] = {
        {"RAND_EXP(-1.0)", 0.0,
         "Error   : Bad value for the failure rate in exponential law: lambda<=0.\n"},
        {"RAND_UNI(3.0, 1.0)", 0.0,
         "Error   : Bad value for parameters A and B in uniform law: A>B.\n"},
        // The first pair is drawn before the second is refused.
        {"RAND_ERL(2.0, 1.0, -1.0, 1.0)", expectedDraw(RANDOM_ERLANG, {2.0, 1.0}),
         "Error   : Bad value for one parameter lambda in Erlang law: negative value.\n"},
        {"5.0 + RAND_CYCLE(0.0, 1.0)", 5.0,
         "Error   : Bad value for the parameter T in cycle law: T<=0.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        std::string messages;
        // A refusal does not stop the evaluation: in the last case the refused draw counts 0.0 and
        // the addition still gives 5.0.
        EXPECT_DOUBLE_EQ(evaluate(c.expression, messages), c.expected);
        EXPECT_EQ(messages, c.message);
    }
}

} // namespace
