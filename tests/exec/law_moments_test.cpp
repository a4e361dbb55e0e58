/// @file
/// Mean and spread of many draws of every law against the law's known moments, both for the
/// generator's draws and through the sampler's parameter conventions (S selectors, shifts,
/// pairs). A wrong formula moves the mean or the variance far outside the tolerances, which
/// are five standard errors of the estimates.
#include "exec/laws.h"
#include "exec/rng.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

// Sample size of each case. It sets how fine the test is: five standard errors of the mean are 5 /
// sqrt(100000), about 0.016 of the law's standard deviation. Lowering it widens the tolerances by
// the same square-root rule.
constexpr int draws = 100000;
const double pi = 3.141592653589793;
const double inf = std::numeric_limits<double>::infinity();

// One row of the suite: how to make a draw, and the exact mean and standard deviation it must
// show. Holding the draw as a std::function lets direct generator calls and sampler calls share
// one test body.
struct MOMENT_CASE {
    const char* label;
    std::function<double(RNG&)> draw;
    double mean;
    double sd;
};

/// One draw through the sampler; NaN (which fails every comparison) when it reports a key.
std::function<double(RNG&)> law(int index, std::vector<double> p, bool nonNegativeOnly = false) {
    // Everything is captured by value because the returned function outlives the arguments; the
    // parameter vector must still exist when the test runs the draw.
    return [index, p, nonNegativeOnly](RNG& rng) {
        // The sampler adds to its accumulator for most laws, so each draw starts again from zero.
        // Otherwise the draws would pile up.
        double r = 0.0;
        const char* key =
            sampleLaw(rng, index, p.data(), static_cast<int>(p.size()), nonNegativeOnly, r);
        return key == nullptr ? r : std::numeric_limits<double>::quiet_NaN();
    };
}

// Standard normal distribution function written with erfc, which keeps its precision for strongly
// negative x, where 1 + erf would cancel.
double normalCdf(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}
double normalPdf(double x) {
    return std::exp(-x * x / 2.0) / std::sqrt(2.0 * pi);
}

/// Normal (mu, sigma) truncated to [low, +inf).
MOMENT_CASE lowTruncated(const char* label, std::function<double(RNG&)> draw, double mu,
                         double sigma, double low) {
    // Closed form for a normal cut off below: lambda is the density at the bound divided by the
    // probability kept. For mu = 0, sigma = 2 and low = 0, alpha is 0 and lambda is 0.3989 / 0.5 =
    // 0.798, so the mean is 1.596 and the standard deviation 2 * sqrt(1 - 0.637) = 1.206.
    const double alpha = (low - mu) / sigma;
    const double lambda = normalPdf(alpha) / (1.0 - normalCdf(alpha));
    return {label, std::move(draw), mu + sigma * lambda,
            sigma * std::sqrt(1.0 + alpha * lambda - lambda * lambda)};
}

// The shift moves only the mean. The sampler's S=1 row gives mean 5 and deviation 2 above T = 1,
// so the part above the shift has mean 4, shape (4 / 2)^2 = 4 and scale 4 / 4 = 1, the values
// passed for it.
MOMENT_CASE gammaCase(const char* label, std::function<double(RNG&)> draw, double shift,
                      double scale, double shape) {
    return {label, std::move(draw), shift + shape * scale, std::sqrt(shape) * scale};
}

MOMENT_CASE weibullCase(const char* label, std::function<double(RNG&)> draw, double shift,
                        double scale, double shape) {
    // g1 and g2 are the first two raw moments at scale 1. With shape 1 they are 1 and 2, so the
    // deviation equals the scale, as for an exponential law.
    const double g1 = std::tgamma(1.0 + 1.0 / shape), g2 = std::tgamma(1.0 + 2.0 / shape);
    return {label, std::move(draw), shift + scale * g1, scale * std::sqrt(g2 - g1 * g1)};
}

MOMENT_CASE logNormalCase(const char* label, std::function<double(RNG&)> draw, double mu,
                          double sigma) {
    // mu and sigma belong to the logarithm of the draw, so the mean is exp(mu + sigma^2 / 2) and
    // not exp(mu), which is the median.
    const double mean = std::exp(mu + sigma * sigma / 2.0);
    return {label, std::move(draw), mean, mean * std::sqrt(std::exp(sigma * sigma) - 1.0)};
}

MOMENT_CASE betaCase(const char* label, std::function<double(RNG&)> draw, double a, double b,
                     double low, double high) {
    // Moments of the beta law on [0, 1], stretched to [low, high]. For a = 2, b = 3 on [1, 3] the
    // mean is 1 + 2 * 2 / 5 = 1.8 and the deviation 2 * sqrt(6 / 150) = 0.4.
    const double s = a + b;
    return {label, std::move(draw), low + (high - low) * a / s,
            (high - low) * std::sqrt(a * b / (s * s * (s + 1.0)))};
}

MOMENT_CASE frechetCase(const char* label, std::function<double(RNG&)> draw, double shift,
                        double scale, double shape) {
    // The variance exists only for a shape above 2; at or below that the second gamma argument is
    // no longer positive. The cases use 6.
    const double g1 = std::tgamma(1.0 - 1.0 / shape), g2 = std::tgamma(1.0 - 2.0 / shape);
    return {label, std::move(draw), shift + scale * g1, scale * std::sqrt(g2 - g1 * g1)};
}

/// scale × (U^(-1/c) - 1)^(1/b) is the Burr XII law: E[X^r] = scale^r c B(c - r/b, 1 + r/b).
MOMENT_CASE burrCase(const char* label, std::function<double(RNG&)> draw, double shift,
                     double scale, double b, double c) {
    // The beta function is expanded into gammas; its two arguments add up to c + 1 whatever r is,
    // hence the fixed divisor. Both moments exist only if b * c exceeds 2. For scale 1, b = 2 and
    // c = 3 they are about 0.589 and 0.5.
    auto raw = [&](double r) {
        return std::pow(scale, r) * c * std::tgamma(c - r / b) * std::tgamma(1.0 + r / b) /
               std::tgamma(c + 1.0);
    };
    const double m1 = raw(1.0), m2 = raw(2.0);
    return {label, std::move(draw), shift + m1, std::sqrt(m2 - m1 * m1)};
}

// The mode is the middle argument here, whereas the sampler takes its parameters as A, B, M. For
// (1, 2, 6) the mean is 3 and the variance 21 / 18.
MOMENT_CASE triangularCase(const char* label, std::function<double(RNG&)> draw, double a,
                           double mode, double c) {
    return {label, std::move(draw), (a + mode + c) / 3.0,
            std::sqrt((a * a + mode * mode + c * c - a * mode - a * c - mode * c) / 18.0)};
}

// Expected values written as plain numbers are worked out by hand. The Erlang row has three stages
// at rate 2 and one at rate 0.5: mean 3 / 2 + 2 = 3.5, variance 3 / 4 + 4 = 4.75. The point row
// has weights 0.2, 0.5 and 0.3, the differences of the cumulative values: mean 0.2 + 1 + 1.5 =
// 2.7, variance 9.7 - 2.7^2 = 2.41.
std::vector<MOMENT_CASE> cases() {
    // Sigma for an error factor of 3, about 0.668, used by the S=2 and S=3 log-normal rows.
    const double lgnSigma = std::log(3.0) / 1.645;
    // Variance of a standard normal kept to [-1, 1], about 0.291. The mean stays 0 because the cut
    // is symmetric.
    const double twoSidedVariance = 1.0 - 2.0 * normalPdf(1.0) / (normalCdf(1.0) - normalCdf(-1.0));
    return {
        // The generator's draws.
        {"exponential", [](RNG& g) { return g.exponential(2.0); }, 0.5, 0.5},
        {"normal", [](RNG& g) { return g.normal(3.0, 2.0); }, 3.0, 2.0},
        lowTruncated(
            "normal truncated at its mean", [](RNG& g) { return g.truncatedNormal(0, 2, 0, inf); },
            0.0, 2.0, 0.0),
        {"normal truncated on both sides", [](RNG& g) { return g.truncatedNormal(0, 1, -1, 1); },
         0.0, std::sqrt(twoSidedVariance)},
        logNormalCase(
            "log-normal", [](RNG& g) { return g.logNormal(0.5, 0.4); }, 0.5, 0.4),
        {"uniform", [](RNG& g) { return g.uniformBetween(2, 5); }, 3.5, 3.0 / std::sqrt(12.0)},
        triangularCase(
            "triangular", [](RNG& g) { return g.triangular(1, 2, 6); }, 1, 2, 6),
        triangularCase(
            "triangular, mode at the minimum", [](RNG& g) { return g.triangular(0, 0, 1); }, 0, 0,
            1),
        gammaCase(
            "gamma shape 0.5", [](RNG& g) { return g.gamma(2.0, 0.5); }, 0, 2.0, 0.5),
        gammaCase(
            "gamma shape 1", [](RNG& g) { return g.gamma(1.5, 1.0); }, 0, 1.5, 1.0),
        gammaCase(
            "gamma shape 4", [](RNG& g) { return g.gamma(0.5, 4.0); }, 0, 0.5, 4.0),
        gammaCase(
            "gamma shape 300", [](RNG& g) { return g.gamma(1.0, 300.0); }, 0, 1.0, 300.0),
        gammaCase(
            "gamma shape 5000", [](RNG& g) { return g.gamma(0.01, 5000.0); }, 0, 0.01, 5000.0),
        betaCase(
            "beta 2 3", [](RNG& g) { return g.beta(2, 3, 0, 1); }, 2, 3, 0, 1),
        betaCase(
            "beta 0.5 0.7", [](RNG& g) { return g.beta(0.5, 0.7, 1, 3); }, 0.5, 0.7, 1, 3),
        {"gumbel", [](RNG& g) { return g.gumbel(10.0, 3.0); }, 10.0, 3.0},
        frechetCase(
            "frechet", [](RNG& g) { return g.frechet(2.0, 6.0); }, 0, 2.0, 6.0),
        burrCase(
            "pareto core", [](RNG& g) { return g.paretoCore(1.0, 2.0, 3.0); }, 0, 1.0, 2.0, 3.0),
        weibullCase(
            "weibull", [](RNG& g) { return g.weibull(3.0, 1.5); }, 0, 3.0, 1.5),

        // The sampler's parameter conventions.
        {"RAND_EXP", law(RANDOM_EXP, {4}), 0.25, 0.25},
        {"RAND_WEI S=1: A is the mean", law(RANDOM_WEIBULL, {1, 2, 10, 1.5}), 10.0,
         8.0 * std::sqrt(std::tgamma(1 + 2 / 1.5) / std::pow(std::tgamma(1 + 1 / 1.5), 2) - 1)},
        weibullCase("RAND_WEI S=2: A is the median", law(RANDOM_WEIBULL, {2, 0, 5, 2}), 0,
                    5.0 / std::sqrt(std::log(2.0)), 2.0),
        weibullCase("RAND_WEI S=3: A is the scale", law(RANDOM_WEIBULL, {3, 1, 4, 2}), 1, 4.0, 2.0),
        {"RAND_UNI", law(RANDOM_UNIFORM, {-1, 3}), 1.0, 4.0 / std::sqrt(12.0)},
        triangularCase("RAND_TRIANGLE (A, B, M)", law(RANDOM_TRIANGLE, {0, 10, 1}), 0, 1, 10),
        {"RAND_GUMBEL", law(RANDOM_GUMBEL, {10, 3}), 10.0, 3.0},
        frechetCase("RAND_FRECHET", law(RANDOM_FRECHET, {1, 2, 6}), 1, 2.0, 6.0),
        burrCase("RAND_PARETO", law(RANDOM_PARETO, {0.5, 1, 2, 3}), 0.5, 1.0, 2.0, 3.0),
        {"RAND_NORMAL", law(RANDOM_NORMAL, {5, 2}), 5.0, 2.0},
        lowTruncated("RAND_NORMAL non-negative", law(RANDOM_NORMAL, {0.5, 1}, true), 0.5, 1.0, 0.0),
        {"RAND_ERLANG two stages", law(RANDOM_ERLANG, {2, 3, 0.5, 1}), 3.5, std::sqrt(4.75)},
        {"RAND_POINT", law(RANDOM_POINT, {1, 0.2, 2, 0.7, 5, 1.0}), 2.7, std::sqrt(2.41)},
        {"RAND_LGN S=1: mean and sd", law(RANDOM_LGN, {1, 5, 2}), 5.0, 2.0},
        logNormalCase("RAND_LGN S=2: median and error factor", law(RANDOM_LGN, {2, 5, 3}),
                      std::log(5.0), lgnSigma),
        logNormalCase("RAND_LGN S=3: mean and error factor", law(RANDOM_LGN, {3, 5, 3}),
                      std::log(5.0) - lgnSigma * lgnSigma / 2.0, lgnSigma),
        // S=1: mean A = 5 and standard deviation B = 2 above T = 1.
        gammaCase("RAND_GAMMA S=1: mean and deviation", law(RANDOM_GAMMA, {1, 1, 5, 2}), 1, 1.0,
                  4.0),
        gammaCase("RAND_GAMMA S=2: scale and shape", law(RANDOM_GAMMA, {2, 1, 2, 3}), 1, 2.0, 3.0),
        betaCase("RAND_BETA", law(RANDOM_BETA, {2, 3, 1, 3}), 2, 3, 1, 3),
    };
}

// GoogleTest finds this by argument type, so it must stay in the namespace of MOMENT_CASE. Without
// it a failure would show the raw bytes of the structure instead of the label.
void PrintTo(const MOMENT_CASE& c, std::ostream* os) {
    *os << c.label;
}

class LawMoments : public ::testing::TestWithParam<MOMENT_CASE> {};

TEST_P(LawMoments, MeanAndSpreadMatchTheLaw) {
    const MOMENT_CASE& c = GetParam();
    KISS_RNG rng;
    // The draws are kept because the deviations need the final mean, which a single pass does not
    // know yet.
    std::vector<double> x(draws);
    double sum = 0.0;
    for (double& v : x) {
        v = c.draw(rng);
        sum += v;
    }
    const double mean = sum / draws;
    double m2 = 0.0, m4 = 0.0;
    for (double v : x) {
        // d is already the squared deviation, so d * d below is the fourth power needed for the
        // tolerance on the variance.
        const double d = (v - mean) * (v - mean);
        m2 += d;
        m4 += d * d;
    }
    // Dividing by draws - 1 gives the unbiased variance. m4 serves only to size a tolerance, so
    // the plain average is enough.
    m2 /= draws - 1;
    m4 /= draws;
    // One NaN from a refused draw spreads to the whole sum and stops the case here, with a clearer
    // message than two failed comparisons.
    ASSERT_TRUE(std::isfinite(mean) && std::isfinite(m2)) << "a draw failed or overflowed";
    EXPECT_NEAR(mean, c.mean, 5.0 * c.sd / std::sqrt(double(draws)));
    // The standard error of a sample variance is sqrt((mu4 - sigma^4) / n).
    EXPECT_NEAR(m2, c.sd * c.sd, 5.0 * std::sqrt((m4 - m2 * m2) / draws));
}

INSTANTIATE_TEST_SUITE_P(AllLaws, LawMoments, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<MOMENT_CASE>& info) {
                             // Test names accept only letters, digits and underscores, so other
                             // characters become underscores: "beta 2 3" gives beta_2_3. Labels
                             // must still differ after that, since no index is added here.
                             std::string name;
                             for (const char* p = info.param.label; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
