/// @file
/// The probability of a sequence over a mission time against the distribution functions of
/// sums of exponentials written out here (exponential, hypoexponential, Erlang, and a
/// uniformised chain for mixed multiplicities), and the effect of each safeguard.
#include "simulation/sequence_probability.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double relative = 1e-9;

::testing::AssertionResult close(double actual, double expected) {
    if (std::fabs(actual - expected) <= relative * std::fabs(expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "actual " << actual << " expected " << expected << " (relative error "
           << std::fabs(actual - expected) / std::fabs(expected) << ")";
}

/// 1 - sum over i of (product over j != i of r_j / (r_j - r_i)) e^(-r_i t); rates distinct.
double hypoexponential(const std::vector<double>& rates, double t) {
    double survival = 0.0;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        double weight = 1.0;
        for (std::size_t j = 0; j < rates.size(); ++j) {
            if (j != i) {
                weight *= rates[j] / (rates[j] - rates[i]);
            }
        }
        survival += weight * std::exp(-rates[i] * t);
    }
    return 1.0 - survival;
}

/// The Poisson probability of k events for a mean, from its logarithm: no overflow or
/// underflow before the value itself leaves the range of doubles.
double poissonMass(double mean, int k) {
    return std::exp(-mean + k * std::log(mean) - std::lgamma(k + 1.0));
}

/// The Poisson masses that count for a mean, up to a count of `atLeast`: far enough beyond
/// both that the rest is below 1e-30 of what comes before.
int poissonReach(double mean, int atLeast) {
    const double top = std::max(mean, static_cast<double>(atLeast));
    return static_cast<int>(top + 20.0 * std::sqrt(top) + 100.0);
}

/// Sum over k >= n of the Poisson(rt) masses: n events of rate r before t. Positive terms
/// only, so small values keep their digits.
double erlang(int n, double rate, double t) {
    const double mean = rate * t;
    double sum = 0.0;
    for (int k = n; k <= poissonReach(mean, n); ++k)
        sum += poissonMass(mean, k);
    return sum;
}

/// Absorption before t of the chain that visits the phases in turn, by uniformisation:
/// only positive terms, so any rates and repetitions are accurate.
double uniformised(const std::vector<double>& rates, double t) {
    double fastest = 0.0;
    for (double rate : rates) {
        fastest = std::max(fastest, rate);
    }
    const double mean = fastest * t;
    std::vector<double> phase(rates.size() + 1, 0.0);
    phase[0] = 1.0;
    double absorbed = 0.0;
    const int reach = poissonReach(mean, static_cast<int>(rates.size()));
    for (int k = 0; k <= reach; ++k) {
        if (k > 0) {
            std::vector<double> next(phase.size(), 0.0);
            next.back() = phase.back();
            for (std::size_t i = 0; i < rates.size(); ++i) {
                const double leave = rates[i] / fastest;
                next[i] += phase[i] * (1.0 - leave);
                next[i + 1] += phase[i] * leave;
            }
            phase = next;
        }
        absorbed += poissonMass(mean, k) * phase.back();
    }
    return absorbed;
}

double timeFactor(const std::vector<double>& rates, double t,
                  const SEQUENCE_PROBABILITY_BOUNDS& bounds = {}) {
    SEQUENCE_PROBABILITY_WORK work;
    return sequenceTimeFactor(t, rates, work, bounds);
}

struct CLOSED_FORM_CASE {
    const char* label;
    std::vector<double> rates;
    double missionTime;
    double expected;
};

TEST(SequenceProbability, MatchesTheClosedFormsWithExactBounds) {
    const std::vector<CLOSED_FORM_CASE> cases = {
        {"one state", {0.5}, 3.0, 1.0 - std::exp(-1.5)},
        {"one fast state", {40.0}, 1.0, 1.0 - std::exp(-40.0)},
        {"one slow state", {1e-3}, 2.0, -std::expm1(-2e-3)},
        {"two distinct", {1.0, 3.0}, 0.7, hypoexponential({1.0, 3.0}, 0.7)},
        {"two distinct unordered", {3.0, 1.0}, 0.7, hypoexponential({1.0, 3.0}, 0.7)},
        {"three distinct", {0.2, 1.5, 4.0}, 2.0, hypoexponential({0.2, 1.5, 4.0}, 2.0)},
        {"four distinct", {5.0, 0.3, 2.0, 1.1}, 1.3, hypoexponential({0.3, 1.1, 2.0, 5.0}, 1.3)},
        {"two equal", {2.0, 2.0}, 0.9, erlang(2, 2.0, 0.9)},
        {"three equal", {0.7, 0.7, 0.7}, 4.0, erlang(3, 0.7, 4.0)},
        {"five equal", {1.0, 1.0, 1.0, 1.0, 1.0}, 3.0, erlang(5, 1.0, 3.0)},
        {"repeated and distinct",
         {1.0, 2.0, 1.0, 3.0, 3.0, 3.0},
         2.5,
         uniformised({1.0, 1.0, 2.0, 3.0, 3.0, 3.0}, 2.5)},
        {"two pairs", {0.5, 2.5, 0.5, 2.5}, 1.7, uniformised({0.5, 0.5, 2.5, 2.5}, 1.7)},
    };
    for (const CLOSED_FORM_CASE& c : cases) {
        EXPECT_TRUE(close(timeFactor(c.rates, c.missionTime), c.expected)) << c.label;
    }
}

TEST(SequenceProbability, HighMultiplicitiesAgreeWithTheChainAndTheErlangForm) {
    // A sequence that keeps coming back to the same states: poles of multiplicity 12 and 60.
    std::vector<double> rates;
    for (int i = 0; i < 24; ++i)
        rates.push_back(i % 2 == 0 ? 0.9 : 2.2);
    EXPECT_TRUE(close(timeFactor(rates, 12.0), uniformised(rates, 12.0)));
    EXPECT_TRUE(close(timeFactor(std::vector<double>(60, 1.5), 45.0), erlang(60, 1.5, 45.0)));
    const std::vector<std::vector<double>> small = {
        {1.0, 2.0, 1.0, 3.0, 3.0, 3.0}, {0.5, 2.5, 0.5, 2.5}, {0.7, 0.7, 0.7, 0.7, 1.9}};
    for (const std::vector<double>& r : small)
        EXPECT_TRUE(close(timeFactor(r, 2.0), uniformised(r, 2.0)));
}

TEST(SequenceProbability, ManyNearlyEqualRateSumsStayBetweenTheirErlangBounds) {
    // One component failing after the other: every state's rate sum within one per cent of
    // the others, all distinct. Summed residue by residue, such a sequence of 20 states or
    // more gave negative values, NaN or values off by orders of magnitude. The distribution
    // function grows with every rate, so it lies between the Erlang forms of the slowest and
    // of the fastest rate.
    for (int states : {20, 200, 1000}) {
        std::vector<double> rates;
        for (int i = 0; i < states; ++i)
            rates.push_back(0.1 * (1.0 + 0.01 * i / states));
        for (double t : {states * 5.0, states * 10.0, states * 15.0}) {
            const double value = timeFactor(rates, t);
            EXPECT_GE(value, erlang(states, 0.1, t) * (1.0 - relative))
                << states << " states, t = " << t;
            EXPECT_LE(value, erlang(states, 0.101, t) * (1.0 + relative))
                << states << " states, t = " << t;
            EXPECT_TRUE(close(value, uniformised(rates, t))) << states << " states, t = " << t;
        }
    }
    // Far in the tail the value is tiny but still a probability, not a cancellation's rest.
    std::vector<double> rates(30);
    for (int i = 0; i < 30; ++i)
        rates[i] = 0.1 + 1e-4 * i;
    const double tail = timeFactor(rates, 10.0);
    EXPECT_GT(tail, 0.0);
    EXPECT_GE(tail, erlang(30, 0.1, 10.0));
    EXPECT_LE(tail, erlang(30, 0.1029, 10.0));
}

TEST(SequenceProbability, AFastStateAmongManyCloseOnesCostsOnlyItsPassage) {
    // Thirty close rate sums, whose residues cancel, and one a billion times faster: its
    // sojourn adds a billionth of the mean time, so the value lies between the Erlang forms
    // of the slow rates, the lower one a ten-millionth earlier.
    std::vector<double> rates;
    for (int i = 0; i < 30; ++i)
        rates.push_back(0.1 * (1.0 + 0.001 * i));
    rates.push_back(1e8);
    for (double t : {100.0, 300.0, 1000.0}) {
        const double value = timeFactor(rates, t);
        EXPECT_GE(value, erlang(30, 0.1, t - 1e-7) * (1.0 - relative)) << t;
        EXPECT_LE(value, erlang(30, 0.1029, t) * (1.0 + relative)) << t;
    }
}

TEST(SequenceProbability, StatesSpreadOverManyDecadesGiveTheirValueAndTheFastStateBoundDrops) {
    // 3 000 states whose rate sums spread over ten decades, all fast enough for the mission:
    // each passes its weight on at its own pace. The chain once gave up on them (NaN).
    std::vector<double> rates;
    for (int i = 0; i < 3000; ++i)
        rates.push_back(1e3 * std::pow(10.0, i / 300.0));
    SEQUENCE_PROBABILITY_WORK work;
    // Their mean times add up to 1.3e-4 of the mission: certain to end within it.
    EXPECT_EQ(sequenceTimeFactor(1.0, rates, work, {}), 1.0);
    // Within a mission of their mean total time the value is a probability of that order.
    double mean = 0.0;
    for (double rate : rates)
        mean += 1.0 / rate;
    const double atMean = sequenceTimeFactor(mean, rates, work, {});
    EXPECT_GT(atMean, 0.3);
    EXPECT_LT(atMean, 0.7);
    EXPECT_TRUE(close(sequenceProbability(mean, {rates, 0.5, 1.0}, work, {}), 0.5 * atMean));
    // The fast-state bound drops the fastest states until their mean times reach it.
    const double dropped = sequenceTimeFactor(1.0, rates, work, {1.2, 0.0, 0.0});
    EXPECT_EQ(dropped, 1.0);
    EXPECT_LT(work.scaledValues.size(), rates.size());
}

/// The rates of the reference file's families, made as its script makes them.
std::vector<double> referenceRates(const std::string& family, int n) {
    std::vector<double> rates;
    for (int i = 0; i < n; ++i) {
        if (family == "alternating")
            rates.push_back(i % 2 == 0 ? 0.01 : 0.1);
        else if (family == "close")
            rates.push_back(0.01 / n * (n + i));
        else if (family == "spread")
            rates.push_back(0.001 * (i + 1));
    }
    return rates;
}

namespace {

/// The lines of the 60-digit reference file, comments and empty lines left out; none when it
/// cannot be read (the test that reads them then fails on its count of cases).
std::vector<std::string> referenceLines() {
    std::ifstream in(std::string(FIXTURES_DIR) + "/simulation/sequence_probability_reference.txt");
    EXPECT_TRUE(in.good());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

} // namespace

TEST(SequenceProbability, LongSequencesAgreeWithTheHighPrecisionReference) {
    // tests/fixtures/simulation/sequence_probability_reference.py wrote the reference values
    // once, in 60-digit arithmetic, from forms of positive terms (see the script): sequences
    // of 10 to 10 000 states with two repeated rates, with close distinct rates and with
    // rates spread over four decades, at half, once and one and a half times their mean
    // total time. Summed residue by residue, the 100-state ones were already lost.
    int cases = 0;
    SEQUENCE_PROBABILITY_WORK work;
    for (const std::string& line : referenceLines()) {
        std::istringstream fields(line);
        std::string family;
        int n = 0;
        double t = 0.0;
        double expected = 0.0;
        ASSERT_TRUE(fields >> family) << line;
        if (family == "small")
            continue; // read with its bound below
        ASSERT_TRUE(fields >> n >> t >> expected) << line;
        const std::vector<double> rates = referenceRates(family, n);
        ASSERT_EQ(rates.size(), static_cast<std::size_t>(n)) << line;
        const double value = sequenceTimeFactor(t, rates, work, {});
        EXPECT_TRUE(close(value, expected)) << line;
        EXPECT_GE(value, 0.0) << line;
        EXPECT_LE(value, 1.0) << line;
        ++cases;
    }
    EXPECT_GE(cases, 30);
}

TEST(SequenceProbability, ManySmallValuesUnderABoundFarAbove1AgreeWithTheReference) {
    // Hundreds or thousands of states whose values lie under a small-value bound of 100 to
    // 2 000, and a few above it, from the reference file (family "small": k states of one
    // rate, m of another, the mission time and the bound). The limits around their integral
    // do not settle such values; the chain's integrating stages then lost them, giving 0
    // for values from 1e-217 to 0.5. A value below the least double is 0, not unknown.
    int cases = 0;
    SEQUENCE_PROBABILITY_WORK work;
    for (const std::string& line : referenceLines()) {
        std::istringstream fields(line);
        std::string family;
        if (!(fields >> family) || family != "small")
            continue;
        int k = 0;
        int m = 0;
        double small = 0.0;
        double other = 0.0;
        double t = 0.0;
        double bound = 0.0;
        std::string probability; // read apart: a value below the least double is 0
        ASSERT_TRUE(fields >> k >> small >> m >> other >> t >> bound >> probability) << line;
        const double expected = std::strtod(probability.c_str(), nullptr);
        std::vector<double> rates(static_cast<std::size_t>(k), small);
        rates.insert(rates.end(), static_cast<std::size_t>(m), other);
        const double value = sequenceTimeFactor(t, rates, work, {0.0, bound, 0.0});
        if (expected < 1e-300)
            EXPECT_EQ(value, 0.0) << line;
        else
            EXPECT_TRUE(close(value, expected)) << line;
        // Every small value joins the pole at 0, the others make one pole of their own.
        EXPECT_EQ(work.poleCount, 2) << line;
        ++cases;
    }
    EXPECT_GE(cases, 10);
}

TEST(SequenceProbability, ExtremeRatesAndBoundsStillGiveAProbability) {
    struct CASE {
        const char* label;
        std::vector<double> rates;
        double missionTime;
        SEQUENCE_PROBABILITY_BOUNDS bounds;
    };
    std::vector<double> manyClose;
    for (int i = 0; i < 2000; ++i)
        manyClose.push_back(0.1 * (1.0 + 1e-3 * (i % 7)));
    // 1 500 values of 100, small for a bound of 200, and 500 fast ones: the product of the
    // small values alone is beyond what doubles hold, and the integrals below.
    std::vector<double> smallAndFast(1500, 1e-3);
    smallAndFast.insert(smallAndFast.end(), 500, 1.0);
    const std::vector<CASE> cases = {
        {"a sojourn too short for doubles", {1e300, 0.5}, 1e10, {}},
        {"the smallest double", {5e-324, 1.0}, 1.0, {}},
        {"far apart", {1e-300, 1e300}, 1.0, {}},
        {"a rate of 0", {0.0, 1.0}, 2.0, {}},
        {"small values above 1", {5.0, 5.0, 7.0}, 1.0, {0.0, 6.0, 0.0}},
        {"every value small, above 1", {5.0, 5.0}, 1.0, {0.0, 6.0, 0.0}},
        {"a wide merge", {1.0, 3.0, 9.0, 27.0}, 1.0, {0.0, 0.0, 0.9}},
        {"many close values merged", manyClose, 20000.0, {0.0, 0.0, 1e-2}},
        {"many close values, small and merged", manyClose, 20000.0, {0.0, 300.0, 1e-2}},
        {"many close values, the fast dropped", manyClose, 20000.0, {1.3, 0.0, 0.0}},
        {"many small values above 1", smallAndFast, 1e5, {0.0, 200.0, 0.0}},
        {"many small values above 1, a short mission", smallAndFast, 1e4, {0.0, 20.0, 0.0}},
    };
    for (const CASE& c : cases) {
        const double value = timeFactor(c.rates, c.missionTime, c.bounds);
        EXPECT_FALSE(std::isnan(value)) << c.label;
        EXPECT_GE(value, 0.0) << c.label;
        EXPECT_LE(value, 1.0) << c.label;
    }
    // A rate sum that is no finite number of at least 0 makes no probability.
    for (double rate : {-0.5, std::nan(""), HUGE_VAL})
        EXPECT_TRUE(std::isnan(timeFactor({1.0, rate}, 1.0))) << rate;
    // Values a merge or the small-value bound would make more than 1 of stay at most 1, and
    // an infinitely fast sojourn takes nothing off the value.
    EXPECT_EQ(timeFactor({5.0, 5.0}, 1.0, {0.0, 6.0, 0.0}), 1.0);
    EXPECT_TRUE(close(timeFactor({1e300, 0.5}, 1e10), 1.0));
    EXPECT_TRUE(close(timeFactor({1e300, 0.5}, 2.0), 1.0 - std::exp(-1.0)));
}

TEST(SequenceProbability, BothComputationsRefuseTheSameInput) {
    // The residues are only measured against the chain, but a number from them for input the
    // chain refuses would be measured as a value.
    struct CASE {
        const char* label;
        std::vector<double> rates;
        double missionTime;
        bool refused; // NaN, else 0
    };
    const std::vector<CASE> cases = {
        {"a negative rate", {1.0, -0.5}, 1.0, true},
        {"a rate that is no number", {std::nan(""), 2.0}, 1.0, true},
        {"an infinite rate", {1.0, HUGE_VAL}, 1.0, true},
        {"a time that is no number", {1.0, 2.0}, std::nan(""), true},
        {"an infinite time", {1.0, 2.0}, HUGE_VAL, true},
        {"a negative time", {1.0, 2.0}, -1.0, false},
        {"a negative time and a negative rate", {-1.0}, -1.0, false},
    };
    for (const SEQUENCE_PROBABILITY_BOUNDS& bounds :
         {SEQUENCE_PROBABILITY_BOUNDS{}, SEQUENCE_PROBABILITY_BOUNDS{1.5, 0.5, 0.1}}) {
        for (const CASE& c : cases) {
            SEQUENCE_PROBABILITY_WORK work;
            const double chain = sequenceTimeFactor(c.missionTime, c.rates, work, bounds);
            EXPECT_EQ(work.poleCount, 0) << c.label;
            const double residues =
                sequenceTimeFactorByResidues(c.missionTime, c.rates, work, bounds);
            EXPECT_EQ(work.poleCount, 0) << c.label;
            if (c.refused) {
                EXPECT_TRUE(std::isnan(chain)) << c.label;
                EXPECT_TRUE(std::isnan(residues)) << c.label;
            } else {
                EXPECT_EQ(chain, 0.0) << c.label;
                EXPECT_EQ(residues, 0.0) << c.label;
            }
        }
    }
}

TEST(SequenceProbability, AValueBelowWhatDoublesHoldIsZeroAtOnce) {
    // A thousand states of mean sojourn 1 within a mission of 1: at most e^-2000 or so.
    const std::vector<double> rates(1000, 1.0);
    EXPECT_EQ(timeFactor(rates, 1.0), 0.0);
    std::vector<double> spread;
    for (int i = 0; i < 3000; ++i)
        spread.push_back(std::pow(10.0, i / 300.0));
    EXPECT_EQ(timeFactor(spread, 1.0), 0.0);
}

TEST(SequenceProbability, FewStatesFarApartKeepTheirValueHoweverFast) {
    // An almost instantaneous state among slow ones: far apart, their poles do not cancel,
    // while a chain would need about 10^12 jumps to see the slow state through.
    EXPECT_TRUE(close(timeFactor({0.5, 1e9}, 1.0), hypoexponential({0.5, 1e9}, 1.0)));
    EXPECT_TRUE(close(timeFactor({0.3, 40.0, 1e7, 1e11}, 1.0),
                      hypoexponential({0.3, 40.0, 1e7, 1e11}, 1.0)));
    // A repeated rate sum and a state so fast that it adds 10^-10 to the mean time.
    EXPECT_NEAR(timeFactor({2.0, 2.0, 1e10}, 1.0), erlang(2, 2.0, 1.0), 1e-9);
}

TEST(SequenceProbability, ReferencesAgreeWithEachOther) {
    EXPECT_TRUE(close(uniformised({0.2, 1.5, 4.0}, 2.0), hypoexponential({0.2, 1.5, 4.0}, 2.0)));
    EXPECT_TRUE(close(uniformised({0.7, 0.7, 0.7}, 4.0), erlang(3, 0.7, 4.0)));
}

TEST(SequenceProbability, OneStateGivesTheStepProbabilityTimesTheExponential) {
    const double rate = 1.25;
    const double step = 0.3;
    const std::vector<double> rates = {rate};
    SEQUENCE_PROBABILITY_WORK work;
    for (double t : {0.01, 0.5, 2.0, 10.0}) {
        const double value = sequenceProbability(t, {rates, 1.0, step}, work, {});
        EXPECT_TRUE(close(value, step * (1.0 - std::exp(-rate * t)))) << t;
    }
}

TEST(SequenceProbability, MultipliesTheCumulativeAndTheAbsoluteStepProbabilities) {
    const std::vector<double> rates = {1.0, 3.0};
    SEQUENCE_PROBABILITY_WORK work;
    const double expected = 0.4 * 0.25 * hypoexponential({1.0, 3.0}, 0.7);
    EXPECT_TRUE(close(sequenceProbability(0.7, {rates, 0.4, 0.25}, work, {}), expected));
    EXPECT_TRUE(close(sequenceProbability(0.7, {rates, 0.4, -0.25}, work, {}), expected));
}

TEST(SequenceProbability, NegativeTimeGivesZero) {
    const std::vector<double> rates = {1.0, 2.0};
    SEQUENCE_PROBABILITY_WORK work;
    EXPECT_EQ(sequenceProbability(-1.0, {rates, 1.0, 1.0}, work, {}), 0.0);
    EXPECT_EQ(sequenceTimeFactor(-1.0, rates, work, {}), 0.0);
    EXPECT_EQ(sequenceProbability(0.0, {rates, 1.0, 1.0}, work, {}), 0.0);
}

TEST(SequenceProbability, KeepsTheScaledValuesAscending) {
    const std::vector<double> rates = {3.0, 1.0, 2.0, 1.0};
    SEQUENCE_PROBABILITY_WORK work;
    sequenceTimeFactor(2.0, rates, work, {});
    EXPECT_EQ(work.scaledValues, (std::vector<double>{2.0, 2.0, 4.0, 6.0}));
    EXPECT_EQ(work.poleCount, 4);
    EXPECT_EQ(work.poles, (std::vector<double>{0.0, 2.0, 4.0, 6.0}));
    EXPECT_EQ(work.multiplicities, (std::vector<int>{1, 2, 1, 1}));
}

TEST(SequenceProbability, ToleranceZeroMergesOnlyExactlyEqualValues) {
    SEQUENCE_PROBABILITY_WORK work;
    const std::vector<double> equal = {2.0, 2.0};
    sequenceTimeFactor(1.0, equal, work, {});
    EXPECT_EQ(work.poleCount, 2);
    EXPECT_EQ(work.multiplicities, (std::vector<int>{1, 2}));

    const std::vector<double> near = {2.0, 2.001};
    const double value = sequenceTimeFactor(1.0, near, work, {});
    EXPECT_EQ(work.poleCount, 3);
    EXPECT_EQ(work.multiplicities, (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(close(value, uniformised(near, 1.0)));
}

TEST(SequenceProbability, MergeToleranceJoinsCloseValuesIntoTheirMean) {
    SEQUENCE_PROBABILITY_WORK work;
    const std::vector<double> near = {2.0, 2.001};
    // (2.001 - 2) / 2.001 is about 5e-4: below 1e-3, above 1e-4.
    const double merged = sequenceTimeFactor(1.0, near, work, {0.0, 0.0, 1e-3});
    EXPECT_EQ(work.poleCount, 2);
    EXPECT_DOUBLE_EQ(work.poles[1], 2.0005);
    EXPECT_EQ(work.multiplicities, (std::vector<int>{1, 2}));
    // The product keeps the values themselves; the residues see one pole at the mean.
    EXPECT_TRUE(close(merged, 2.0 * 2.001 / (2.0005 * 2.0005) * erlang(2, 2.0005, 1.0)));

    sequenceTimeFactor(1.0, near, work, {0.0, 0.0, 1e-4});
    EXPECT_EQ(work.poleCount, 3);

    // Each merge averages with the pole as it stands, not with all merged values.
    const std::vector<double> three = {1.0, 1.0001, 1.0002};
    const double chain = sequenceTimeFactor(1.0, three, work, {0.0, 0.0, 1e-3});
    const double pole = (1.00005 + 1.0002) / 2.0;
    EXPECT_EQ(work.poleCount, 2);
    EXPECT_DOUBLE_EQ(work.poles[1], pole);
    EXPECT_EQ(work.multiplicities, (std::vector<int>{1, 3}));
    EXPECT_TRUE(close(chain, 1.0 * 1.0001 * 1.0002 / (pole * pole * pole) * erlang(3, pole, 1.0)));
}

TEST(SequenceProbability, FastStateBoundDropsTheLargestValues) {
    const std::vector<double> rates = {1.0, 100.0, 1000.0};
    // Below 1: nothing dropped.
    EXPECT_TRUE(close(timeFactor(rates, 1.0, {0.999, 0.0, 0.0}), hypoexponential(rates, 1.0)));
    EXPECT_TRUE(close(timeFactor(rates, 1.0, {-5.0, 0.0, 0.0}), hypoexponential(rates, 1.0)));
    // 1: the largest value alone already makes 1 + 1/1000 exceed it.
    EXPECT_TRUE(close(timeFactor(rates, 1.0, {1.0, 0.0, 0.0}), hypoexponential({1.0, 100.0}, 1.0)));
    // 1.005: 1.001 stays within, 1.011 exceeds; both dropped.
    EXPECT_TRUE(close(timeFactor(rates, 1.0, {1.005, 0.0, 0.0}), 1.0 - std::exp(-1.0)));
    // 1.0111: 1.011 stays within, so the walk goes on and the last value, which makes the
    // sum exceed the bound, is dropped too.
    EXPECT_EQ(timeFactor(rates, 1.0, {1.0111, 0.0, 0.0}), 1.0);
    // Large: everything dropped, the empty product is the factor.
    EXPECT_EQ(timeFactor(rates, 1.0, {100.0, 0.0, 0.0}), 1.0);

    SEQUENCE_PROBABILITY_WORK work;
    sequenceTimeFactor(1.0, rates, work, {1.005, 0.0, 0.0});
    EXPECT_EQ(work.scaledValues, (std::vector<double>{1.0}));
}

TEST(SequenceProbability, SmallValuesJoinThePoleAtZero) {
    // One value below the bound: its product factor stays, its pole moves to 0, which gives
    // x times the integral over [0, 1] of the distribution function of the others.
    const double small = 1e-3;
    const double a = 2.0;
    const double b = 3.0;
    const double integral =
        1.0 - (b * (1.0 - std::exp(-a)) / a - a * (1.0 - std::exp(-b)) / b) / (b - a);
    SEQUENCE_PROBABILITY_WORK work;
    const std::vector<double> rates = {a, small, b};
    const double value = sequenceTimeFactor(1.0, rates, work, {0.0, 0.01, 0.0});
    EXPECT_EQ(work.poleCount, 3);
    EXPECT_EQ(work.poles, (std::vector<double>{0.0, a, b}));
    EXPECT_EQ(work.multiplicities, (std::vector<int>{2, 1, 1}));
    EXPECT_TRUE(close(value, small * integral));

    // Bound 0: the exact value.
    EXPECT_TRUE(close(timeFactor(rates, 1.0), hypoexponential({small, a, b}, 1.0)));

    // Small values above 1 give the same forms: for rates f and g, one small value y gives y
    // times the integral of F over [0, 1], two y z times the integral of (1 - t) F(t).
    const double f = 20.0;
    const double g = 30.0;
    const double once =
        1.0 - (g * (1.0 - std::exp(-f)) / f - f * (1.0 - std::exp(-g)) / g) / (g - f);
    const double twice =
        0.5 - (1.0 / f + 1.0 / g) +
        (g * (1.0 - std::exp(-f)) / (f * f) - f * (1.0 - std::exp(-g)) / (g * g)) / (g - f);
    EXPECT_TRUE(close(timeFactor({f, 0.5, g}, 1.0, {0.0, 4.5, 0.0}), 0.5 * once));
    EXPECT_TRUE(close(timeFactor({3.0, f, 0.5, g}, 1.0, {0.0, 3.5, 0.0}), 1.5 * twice));
    // Beyond 1 they make more than a probability: 1.
    EXPECT_EQ(timeFactor({f, 4.0, g}, 1.0, {0.0, 4.5, 0.0}), 1.0);
    EXPECT_GT(4.0 * once, 1.0);

    // Every value small: the product over the factorial of their number, the limit of the
    // exact value as the values tend to 0, so that the value does not jump when the bound
    // passes them.
    const std::vector<double> tiny = {1e-3, 2e-3};
    EXPECT_EQ(sequenceTimeFactor(1.0, tiny, work, {0.0, 0.01, 0.0}), 1e-3 * 2e-3 / 2.0);
    EXPECT_EQ(work.poleCount, 0);
    const std::vector<double> three = {1.0, 2.0, 3.0};
    const double exact = timeFactor(three, 1e-3);
    EXPECT_NEAR(timeFactor(three, 1e-3, {0.0, 0.01, 0.0}), exact, 1e-2 * exact);
    EXPECT_NEAR(timeFactor(three, 1e-3, {0.0, 0.0025, 0.0}), exact, 1e-2 * exact);
    // A value equal to the bound counts as small.
    EXPECT_EQ(timeFactor({0.01}, 1.0, {0.0, 0.01, 0.0}), 0.01);
}

TEST(SequenceProbability, StaysAProbabilityWithTheExactPoles) {
    // Hundreds of states over several decades: the chain's rounding would leave the value a
    // few units of 1e-12 above 1.
    for (int states : {70, 300, 650}) {
        std::vector<double> rates;
        for (int i = 0; i < states; ++i)
            rates.push_back(std::pow(10.0, 3.0 * i / states));
        const double value = timeFactor(rates, 1e3);
        EXPECT_LE(value, 1.0) << states;
        EXPECT_GT(value, 1.0 - 1e-6) << states;
    }
}

TEST(SequenceProbability, NoStateGivesTheEmptyProduct) {
    EXPECT_EQ(timeFactor({}, 1.0), 1.0);
}

TEST(SequenceProbability, UsesTheEngineWideBounds) {
    SEQUENCE_PROBABILITY_BOUNDS& bounds = sequenceProbabilityBounds();
    EXPECT_EQ(bounds.fastStateBound, 0.0);
    EXPECT_EQ(bounds.smallValueBound, 0.0);
    EXPECT_EQ(bounds.mergeTolerance, 0.0);
    const std::vector<double> rates = {1.0, 100.0, 1000.0};
    SEQUENCE_PROBABILITY_WORK work;
    EXPECT_TRUE(
        close(sequenceProbability(1.0, {rates, 1.0, 1.0}, work), hypoexponential(rates, 1.0)));
    bounds.fastStateBound = 1.005;
    EXPECT_TRUE(close(sequenceProbability(1.0, {rates, 1.0, 1.0}, work), 1.0 - std::exp(-1.0)));
    bounds = {};
}

} // namespace
