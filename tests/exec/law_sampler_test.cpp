/// @file
/// The RAND_xxx sampler on scripted draws: every parameter check in its order with its key,
/// what the accumulator holds afterwards, and which generator slots each law draws from.
#include "exec/exec_messages.h"
#include "exec/laws.h"
#include "foundations/error_reporter.h"
#include "scripted_rng.h"

#include <cctype>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// Draws chosen so that -ln(u) is a round number.
const double e1 = std::exp(-1.0); // -ln = 1
const double e2 = std::exp(-2.0); // -ln = 2
// Makes the radius of a normal draw exactly 1. With mean 5 and deviation 2, a second draw of 0
// (angle 0) gives 5 + 2 = 7, and 0.5 (angle pi) gives 5 - 2 = 3.
const double eh = std::exp(-0.5); // sqrt(-2 ln) = 1

// One call of the sampler: its law index and parameters, the generator values it may use, and what
// must come back. The last two members have defaults, so a row names a starting accumulator or the
// non-negative mode only when it matters.
struct SAMPLE_CASE {
    const char* label;
    int law;
    std::vector<double> parameters;
    std::vector<double> draws;
    const char* key; // nullptr: success
    double result;   // the accumulator afterwards
    double start = 0.0;
    bool nonNegativeOnly = false;
};

// A null key is how sampleLaw reports success, so it can be compared in the same way as an error
// key.
const char* const OK = nullptr;
// The key is spelt out, not taken from LAW_PARAMETER_COUNT_KEY, so that a change to the sampler's
// key is noticed.
const char* const COUNT = "TLV_law_nb_parameters_error";

// Rows with several bad parameters fix the order of the checks: {4, -1, -1, 0} for law 2 must give
// the S key although T, A and beta are wrong too. An error does not always leave the accumulator
// alone. The point law adds its last T before reporting a draw past the last F (0.5 + 2 = 2.5),
// and the Erlang law keeps the pairs already summed. In the Erlang row with k = 2.6, k rounds to 3
// and the draws give 1 + 2 + 1 = 4.
const SAMPLE_CASE cases[] = {
    // 1 exponential
    {"exp rate 2", 1, {2}, {e1}, OK, 0.5},
    {"exp adds to the accumulator", 1, {2}, {e1}, OK, 3.5, 3.0},
    {"exp rate 0", 1, {0}, {}, "TLV_exp_error", 1.5, 1.5},
    {"exp rate -1", 1, {-1}, {}, "TLV_exp_error", 0.0},
    // 2 Weibull: S, T, A, beta
    {"wei S=1, A is the mean", 2, {1, 0, 7, 1}, {e1}, OK, 7.0},
    {"wei S=2, A is the median", 2, {2, 0, 3, 1}, {0.5}, OK, 3.0},
    {"wei S=3, A is the scale", 2, {3, 1, 4, 2}, {e1}, OK, 5.0},
    {"wei S truncated", 2, {3.9, 1, 4, 2}, {e1}, OK, 5.0},
    {"wei S=4", 2, {4, 0, 10, 2}, {}, "TLV_weibull_S_error", 0.0},
    {"wei S=0.5 truncates to 0", 2, {0.5, 0, 10, 2}, {}, "TLV_weibull_S_error", 0.0},
    {"wei S=-1", 2, {-1, 0, 10, 2}, {}, "TLV_weibull_S_error", 0.0},
    {"wei S checked first", 2, {4, -1, -1, 0}, {}, "TLV_weibull_S_error", 0.0},
    {"wei T<0", 2, {1, -1, 10, 2}, {}, "TLV_weibull_TAbeta_error", 0.0},
    {"wei A<0", 2, {1, 0, -1, 2}, {}, "TLV_weibull_TAbeta_error", 0.0},
    {"wei beta=0", 2, {1, 0, 10, 0}, {}, "TLV_weibull_TAbeta_error", 0.0},
    {"wei beta before A<=T", 2, {1, 5, 3, 0}, {}, "TLV_weibull_TAbeta_error", 0.0},
    {"wei A=T", 2, {1, 5, 5, 2}, {}, "TLV_weibull_AT_error", 0.0},
    {"wei A<T", 2, {3, 6, 5, 2}, {}, "TLV_weibull_AT_error", 0.0},
    // 3 cycle: period, phase; replaces the accumulator
    {"cycle 10 0", 3, {10, 0}, {}, OK, 10.0},
    {"cycle 10 -25", 3, {10, -25}, {}, OK, 5.0},
    {"cycle 10 3", 3, {10, 3}, {}, OK, -7.0},
    {"cycle from 23", 3, {10, 0}, {}, OK, 30.0, 23.0},
    {"cycle on the phase", 3, {10, 5}, {}, OK, 15.0, 5.0},
    {"cycle T=0", 3, {0, 0}, {}, "TLV_cycle_T_error", 4.0, 4.0},
    {"cycle T<0", 3, {-1, 0}, {}, "TLV_cycle_T_error", 0.0},
    // 4 point: pairs (T, F)
    {"point first pair", 4, {1, 0.5, 2, 1.0}, {0.3}, OK, 1.0},
    {"point second pair", 4, {1, 0.5, 2, 1.0}, {0.7}, OK, 2.0},
    {"point just below the last F", 4, {1, 0.5, 2, 0.8}, {0.79}, OK, 2.0},
    {"point draw on the last F", 4, {1, 0.5, 2, 0.8}, {0.8}, "TLV_point_F_error", 2.0},
    {"point draw past the last F", 4, {1, 0.5, 2, 0.8}, {0.9}, "TLV_point_F_error", 2.5, 0.5},
    {"point T decreasing, reached", 4, {2, 0.5, 1, 1}, {0.6}, "TLV_point_T_error", 0.0},
    {"point T decreasing, not reached", 4, {2, 0.5, 1, 1}, {0.4}, OK, 2.0},
    {"point F above 1", 4, {1, 1.5}, {0.2}, "TLV_point_F_error", 0.0},
    {"point F decreasing", 4, {1, 0.5, 2, 0.3}, {0.6}, "TLV_point_F_error", 0.0},
    {"point T below 0", 4, {-1, 0.5}, {0.2}, "TLV_point_T_error", 0.0},
    {"point T at 0", 4, {0, 1}, {0.2}, OK, 0.0},
    // 5 uniform
    {"uni 3 3", 5, {3, 3}, {0.7}, OK, 3.0},
    {"uni 2 6", 5, {2, 6}, {0.25}, OK, 3.0},
    {"uni 4 3", 5, {4, 3}, {}, "TLV_uniform_AB_error", 0.0},
    {"uni negative A allowed", 5, {-1, 1}, {0.25}, OK, -0.5},
    {"uni negative A refused", 5, {-1, 1}, {}, "TLV_uniform_AB_error", 0.0, 0.0, true},
    // 6 triangle: A, B, M
    {"triangle on the mode", 6, {0, 10, 5}, {0.5}, OK, 5.0},
    {"triangle mode at B", 6, {0, 4, 4}, {0.25}, OK, 2.0},
    {"triangle mode at A", 6, {0, 4, 0}, {0.75}, OK, 2.0},
    {"triangle negative A allowed", 6, {-1, 10, 5}, {0.5}, OK, std::sqrt(33.0) - 1.0},
    {"triangle negative A refused", 6, {-1, 10, 5}, {}, "TLV_triang_ABM_error", 0, 0, true},
    {"triangle A>M", 6, {6, 10, 5}, {}, "TLV_triang_ABM_error", 0.0},
    {"triangle M>B", 6, {0, 4, 5}, {}, "TLV_triang_ABM_error", 0.0},
    // 7 Gumbel
    {"gumbel p1<0", 7, {-1, 1}, {}, "TLV_gumbel_error", 0.0},
    {"gumbel p2=0", 7, {1, 0}, {}, "TLV_gumbel_error", 0.0},
    // 8 Frechet: T, A, beta
    {"frechet", 8, {1, 2, 1}, {e1}, OK, 3.0},
    {"frechet T<0", 8, {-1, 1, 1}, {}, "TLV_frechet_error", 0.0},
    {"frechet A=0", 8, {0, 0, 1}, {}, "TLV_frechet_error", 0.0},
    {"frechet beta=0", 8, {0, 1, 0}, {}, "TLV_frechet_error", 0.0},
    // 9 Pareto: T, A, b, c
    {"pareto", 9, {2, 3, 1, 1}, {0.5}, OK, 5.0},
    {"pareto A=0 allowed", 9, {2, 0, 1, 1}, {0.5}, OK, 2.0},
    {"pareto T<0", 9, {-1, 1, 1, 1}, {}, "TLV_pareto_error", 0.0},
    {"pareto A<0", 9, {0, -1, 1, 1}, {}, "TLV_pareto_error", 0.0},
    {"pareto b=0", 9, {0, 1, 0, 1}, {}, "TLV_pareto_error", 0.0},
    {"pareto c=0", 9, {0, 1, 1, 0}, {}, "TLV_pareto_error", 0.0},
    // 10 normal: the radius draw comes first
    {"normal, angle 0", 10, {5, 2}, {eh, 0.0}, OK, 7.0},
    {"normal, angle pi", 10, {5, 2}, {eh, 0.5}, OK, 3.0},
    {"normal kept below 0", 10, {1, 1}, {e2, 0.5}, OK, -1.0},
    {"normal redrawn below 0", 10, {1, 1}, {e2, 0.5, eh, 0.0}, OK, 2.0, 0.0, true},
    {"normal mean<0", 10, {-1, 1}, {}, "TLV_normal_error", 0.0},
    {"normal sd=0", 10, {0, 0}, {}, "TLV_normal_error", 0.0},
    // 11 Erlang: pairs (lambda, k), k rounded
    {"erlang k rounds up from 0.5", 11, {1, 0.5}, {e1}, OK, 1.0},
    {"erlang 1 2.6 is three draws", 11, {1, 2.6}, {e1, e2, e1}, OK, 4.0},
    {"erlang two pairs", 11, {2, 1, 0.5, 2}, {e2, e1, e1}, OK, 5.0},
    {"erlang k=0", 11, {1, 0}, {}, "TLV_erlang_k_error", 0.0},
    {"erlang k rounds down to 0", 11, {1, 0.4}, {}, "TLV_erlang_k_error", 0.0},
    {"erlang k infinite",
     11,
     {1, std::numeric_limits<double>::infinity()},
     {},
     "TLV_erlang_k_error",
     0.0},
    {"erlang lambda=0", 11, {0, 1}, {}, "TLV_erlang_lambda_error", 0.0},
    {"erlang lambda checked before k", 11, {-1, 0}, {}, "TLV_erlang_lambda_error", 0.0},
    {"erlang keeps the first pair", 11, {2, 1, -1, 1}, {e2}, "TLV_erlang_lambda_error", 1.0},
    {"erlang keeps the first pair (k)", 11, {1, 1, 1, 0}, {e1}, "TLV_erlang_k_error", 1.0},
    // 12 log-normal: S, A, B
    {"lgn S=2: median and error factor",
     12,
     {2, 5, std::exp(1.645)},
     {eh, 0.0},
     OK,
     5.0 * std::exp(1.0)},
    {"lgn S=0", 12, {0, 1, 2}, {}, "TLV_lgn_S_error", 0.0},
    {"lgn S=4", 12, {4, 1, 2}, {}, "TLV_lgn_S_error", 0.0},
    {"lgn S checked first", 12, {0, 0, 0}, {}, "TLV_lgn_S_error", 0.0},
    {"lgn A=0", 12, {1, 0, 2}, {}, "TLV_lgn_AT_error", 0.0},
    {"lgn A before B", 12, {1, -1, 0}, {}, "TLV_lgn_AT_error", 0.0},
    {"lgn B=0", 12, {1, 1, 0}, {}, "TLV_lgn_ABT_error", 0.0},
    // 13 gamma: S, T, A, B
    {"gamma S=2, shape 1", 13, {2, 1, 2, 1}, {e1}, OK, 3.0},
    {"gamma S=3", 13, {3, 0, 1, 1}, {}, "TLV_gamma_S_error", 0.0},
    {"gamma S=0", 13, {0, 0, 1, 1}, {}, "TLV_gamma_S_error", 0.0},
    {"gamma A=T", 13, {1, 2, 2, 1}, {}, "TLV_gamma_AT_error", 0.0},
    {"gamma A<T", 13, {2, 3, 1, 1}, {}, "TLV_gamma_AT_error", 0.0},
    // 14 beta: a, b, A, B
    {"beta on a point", 14, {2, 2, 4, 4}, {0.5, 0.5}, OK, 4.0},
    {"beta middle", 14, {2, 2, 0, 1}, {0.5, 0.5}, OK, 0.5},
    {"beta B<A", 14, {2, 2, 5, 4}, {}, "TLV_beta_ab_error", 0.0},
    // Short lists are refused before any parameter is read.
    {"exp without parameter", 1, {}, {}, COUNT, 2.0, 2.0},
    {"wei with 3", 2, {1, 0, 10}, {}, COUNT, 0.0},
    {"cycle with 1", 3, {10}, {}, COUNT, 0.0},
    {"point with 1", 4, {1}, {}, COUNT, 0.0},
    {"point with 3", 4, {1, 0.5, 2}, {}, COUNT, 0.0},
    {"erlang with 3", 11, {1, 1, 1}, {}, COUNT, 0.0},
    {"lgn with 2", 12, {1, 1}, {}, COUNT, 0.0},
    {"beta with 3", 14, {1, 1, 1}, {}, COUNT, 0.0},
};

// Shows the label in failure output; GoogleTest would otherwise print the bytes of the row. It
// must stay in the namespace of SAMPLE_CASE to be found.
void PrintTo(const SAMPLE_CASE& c, std::ostream* os) {
    *os << c.label;
}

class SamplerChecks : public ::testing::TestWithParam<SAMPLE_CASE> {};

// Runs one row and checks the three effects of a call together: the key returned, the accumulator
// left behind and the number of draws taken. A refused row without scripted draws thus also proves
// that the parameters are checked before the generator is touched.
TEST_P(SamplerChecks, KeyAccumulatorAndDrawsUsed) {
    const SAMPLE_CASE& c = GetParam();
    SCRIPTED_RNG rng(c.draws);
    // Rows with a start value tell adding from replacing: the exponential row starts at 3 and ends
    // at 3.5, while the cycle row starts at 23 and ends at 30 with a period of 10.
    double r = c.start;
    const char* key = sampleLaw(rng, c.law, c.parameters.data(),
                                static_cast<int>(c.parameters.size()), c.nonNegativeOnly, r);
    // EXPECT_STREQ accepts null pointers: two nulls are equal, and a null against a text is a
    // failure. Success rows therefore need no branch of their own.
    EXPECT_STREQ(key, c.key);
    // Compared for refused rows too, because the accumulator after an error is part of what the
    // sampler promises.
    EXPECT_NEAR(r, c.result, 1e-9);
    // A draw left over fails the row. This is what shows, for example, that the normal law in
    // non-negative mode threw away its first pair and drew a second one.
    EXPECT_EQ(rng.consumed(), rng.available()) << "slots drawn: " << rng.slots();
    if (key != nullptr) {
        // The caller raises the key: it must be a catalogued error.
        DISPLAY_CATALOGUE catalogue;
        ERROR_REPORTER reporter(catalogue, engine_message_rows(), nullptr);
        // Ties the sampler to the message table: a key it returns must have a row of error level,
        // or the caller would raise an undefined message.
        EXPECT_EQ(reporter.message(key).criticity, 6);
        EXPECT_STRNE(reporter.message(key).english, UNDEFINED_MESSAGE) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(AllLaws, SamplerChecks, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<SAMPLE_CASE>& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             // The index is needed because different labels can turn into the same
                             // name: "wei A=T" and "wei A<T" both become wei_A_T, and GoogleTest
                             // refuses duplicate names.
                             return name + "_" + std::to_string(info.index);
                         });

TEST(Sampler, UnknownLawIndexIsAnInternalInconsistency) {
    // 0 and 15 lie just outside the indices 1 to 14 used in the table above; -3 covers negative
    // values.
    for (int law : {0, 15, -3}) {
        SCRIPTED_RNG rng;
        // Four valid-looking values are passed, so that neither the count nor the parameters give
        // another reason to refuse.
        const double p[4] = {1, 1, 1, 1};
        double r = 2.0;
        ::testing::internal::CaptureStderr();
        // An unknown index comes back as null, the same as success. The caller cannot tell it from
        // the return value; only the assertion text on stderr shows it.
        EXPECT_EQ(sampleLaw(rng, law, p, 4, false, r), nullptr);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("Assertion <unknown_law> failed"),
                  std::string::npos);
        // The accumulator keeps its start value and nothing is drawn, so such a call does not
        // shift the sequence of the draws that follow.
        EXPECT_EQ(r, 2.0);
        EXPECT_EQ(rng.consumed(), 0u);
    }
}

TEST(Sampler, UsesTheCurrentGenerator) {
    // Both halves start from a reset generator, so they see the same first value.
    resetRngs();
    const double p[2] = {0.0, 1.0};
    double first = 0.0;
    // The overload without a generator argument. Law 5 on [0, 1] with an accumulator of 0 returns
    // the raw uniform draw, so the result can be compared exactly with the generator's own first
    // value.
    ASSERT_EQ(sampleLaw(5, p, 2, false, first), nullptr);
    resetRngs();
    EXPECT_EQ(first, currentRng().uniform());
    // Puts the shared generator back at its start, so that later tests do not depend on the draws
    // made here.
    resetRngs();
}

/// Which uniform slots a draw uses decides whether it can meet 0 or 1; the order of the draws
/// decides the sequence a run reproduces.
TEST(LawDraws, SlotsUsedInOrder) {
    // The draw member is a plain function pointer, which the lambdas convert to because they
    // capture nothing. slots has one digit per draw, in order: "42" means slot 4 and then slot 2.
    // The values follow from the scripted draws: the normal row's 0.25 is a quarter turn, so its
    // cosine is 0 and the mean 1 remains; the Weibull row gives 3 * 2^(1 / 0.5) = 12; the pareto
    // core row gives 2 * (0.25^(-1/2) - 1) = 2.
    struct CASE {
        const char* label;
        std::vector<double> draws;
        double (*draw)(RNG&);
        const char* slots;
        double value;
    } cases[] = {
        {"exponential", {e1}, [](RNG& g) { return g.exponential(4); }, "4", 0.25},
        {"normal", {eh, 0.25}, [](RNG& g) { return g.normal(1, 3); }, "42", 1.0},
        {"log-normal", {eh, 0.0}, [](RNG& g) { return g.logNormal(0, 1); }, "42", std::exp(1.0)},
        {"uniform", {0.5}, [](RNG& g) { return g.uniformBetween(2, 4); }, "2", 3.0},
        {"triangular", {0.5}, [](RNG& g) { return g.triangular(0, 5, 10); }, "2", 5.0},
        {"gamma shape 1", {e1}, [](RNG& g) { return g.gamma(3, 1); }, "4", 3.0},
        {"gamma below 1, one rejection",
         {0.9, 0.9, 0.5, 0.5, e1},
         [](RNG& g) { return g.gamma(4, 0.5); },
         "22224",
         2.0},
        {"gamma above 1", {0.5, 0.01}, [](RNG& g) { return g.gamma(2, 3); }, "32", 6.0},
        {"beta", {0.5, 0.5}, [](RNG& g) { return g.beta(2, 2, 0, 2); }, "54", 1.0},
        {"beta, both shapes above 1",
         {0.8, 0.5},
         [](RNG& g) { return g.beta(2, 2, 0, 1); },
         "54",
         0.727159434644773},
        {"beta, a shape at most 1",
         {0.6, 0.3},
         [](RNG& g) { return g.beta(0.5, 0.7, 0, 1); },
         "54",
         0.6164383561643835},
        {"gumbel",
         {std::exp(-1.0)},
         [](RNG& g) { return g.gumbel(1, 1.282549830162); },
         "5",
         1.0 - 0.57721566},
        {"frechet", {e2}, [](RNG& g) { return g.frechet(3, 1); }, "4", 1.5},
        {"pareto core", {0.25}, [](RNG& g) { return g.paretoCore(2, 1, 2); }, "4", 2.0},
        {"weibull", {e2}, [](RNG& g) { return g.weibull(3, 0.5); }, "4", 12.0},
    };
    for (const CASE& c : cases) {
        SCRIPTED_RNG rng(c.draws);
        EXPECT_NEAR(c.draw(rng), c.value, 1e-9) << c.label;
        // Comparing the whole string catches a changed order as well as a changed slot. Swapping
        // the two draws of the normal law would keep its distribution but alter every sequence
        // made from it.
        EXPECT_EQ(rng.slots(), c.slots) << c.label;
    }
    // The point law's draw is the one that never reaches 1.
    SCRIPTED_RNG rng({0.2});
    // A single pair with T = 1 and F = 1: a draw below 1 selects it, and only a draw of exactly 1
    // could fall past the last F.
    const double p[2] = {1, 1};
    double r = 0.0;
    // The returned key is not looked at; this call is made only to see which slot it draws from.
    sampleLaw(rng, RANDOM_POINT, p, 2, false, r);
    EXPECT_EQ(rng.slots(), "3");
}

} // namespace
