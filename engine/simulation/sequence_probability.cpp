/// @file
/// The distribution function of a sum of exponential sojourns, with the fast-state, small-value
/// and merge safeguards: summed in positive terms along a uniformised chain, and by the
/// residues of its poles for comparison.
#include "simulation/sequence_probability.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

/// A slice of the chain lasts this many mean jumps of the fastest stage still to be passed;
/// its Poisson masses are summed from this many standard deviations, plus a margin, below
/// their mean to as far above it, beyond which they weigh less than 1e-30.
constexpr double sliceJumps = 1024.0;
constexpr double poissonReach = 12.0;
constexpr double poissonMargin = 40.0;
/// A stage behind all the others is let go once it holds less than this part of the weight:
/// from behind them, its weight reaches the end less than theirs does.
constexpr double negligibleWeight = 1e-30;
/// Weights below this, a part of the whole weight that no value shown counts, are 0.
constexpr double tiniestWeight = 1e-290;

/// The weight that has passed to the end at time 1 of a chain of stages, the first holding
/// the whole weight at time 0, where stage i passes its weight on at rate rates[i], every
/// rate positive: the probability that a sum of exponential sojourns of those rates is at
/// most 1.
///
/// Uniformised at a rate L at least every rate, the chain's weight at a time t is a
/// Poisson(L t) mixture of its jumps, where stage i keeps 1 - r_i / L of its weight and passes
/// on r_i / L: every term is positive, so the sum is exact up to rounding whatever the rates,
/// as close or as repeated as they may be. The order of the stages does not change the value;
/// they go fastest first, and time goes in slices, each uniformised at the rate of the fastest
/// stage still ahead of the weight: a state much faster than the others costs the few slices
/// its weight takes to pass, not the mission time at its rate.
double chainTimeFactor(std::vector<double> rates) {
    std::sort(rates.begin(), rates.end(), std::greater<>());
    const std::size_t stages = rates.size();
    if (stages == 0)
        return 1.0;
    const std::vector<double>& pass = rates;
    std::vector<double> fastest(stages);
    for (std::size_t k = stages; k-- > 0;)
        fastest[k] = std::max(pass[k], k + 1 < stages ? fastest[k + 1] : 0.0);

    std::vector<double> weight(stages, 0.0), mixed(stages, 0.0);
    weight[0] = 1.0;
    std::size_t first = 0; // the stages from `first` to `last` hold the weight
    std::size_t last = 0;
    double absorbed = 0.0;
    double elapsed = 0.0;
    while (elapsed < 1.0) {
        double transient = 0.0;
        for (std::size_t i = first; i <= last; ++i)
            transient += weight[i];
        if (transient == 0.0 || (absorbed > 0.0 && transient <= 1e-18 * absorbed))
            break; // what is left would add nothing that counts
        while (first < last && weight[first] <= negligibleWeight * transient) {
            weight[first] = 0.0;
            ++first;
        }
        const double uniform = fastest[first];
        const double span = std::min(1.0 - elapsed, sliceJumps / uniform);
        // The fastest stages pass their weight on at the start, before any time has gone by;
        // a slice too short to move time on would only come once doubles no longer tell
        // the stages' pace from the mission's, and then what is left counts for nothing.
        if (!(elapsed + span > elapsed))
            break;
        const double mean = uniform * span;
        const double spread = poissonReach * std::sqrt(mean) + poissonMargin;
        const auto jumps = static_cast<std::size_t>(std::ceil(mean + spread));
        // Jump counts below `fewest` carry no Poisson mass that counts: the weight goes
        // through them without being mixed.
        const auto fewest = static_cast<std::size_t>(std::max(0.0, std::floor(mean - spread)));
        // The last slice needs only what has passed to the end, not where the rest is.
        const bool lastSlice = elapsed + span >= 1.0;
        std::size_t reached = last;
        if (!lastSlice)
            std::fill(mixed.begin() + static_cast<std::ptrdiff_t>(first), mixed.end(), 0.0);
        double mixedAbsorbed = 0.0;
        double passedOn = 0.0; // passed to the end since the slice began
        const auto fewestCount = static_cast<double>(fewest);
        double poisson =
            fewest == 0
                ? std::exp(-mean)
                : std::exp(-mean + fewestCount * std::log(mean) - std::lgamma(fewestCount + 1.0));
        double held = transient; // in the stages, after the jumps so far
        // The stages the jumps still move: `lowest` leaves those left behind as the first
        // stages are let go between slices, and `reached` does not go on beyond weights that
        // doubles no longer hold (which would only slow the jumps down).
        std::size_t lowest = first;
        for (std::size_t k = 0;; ++k) {
            if (k >= fewest) {
                if (!lastSlice)
                    for (std::size_t i = lowest; i <= reached; ++i)
                        mixed[i] += poisson * weight[i];
                mixedAbsorbed += poisson * passedOn;
            }
            // Past the Poisson masses that carry the weight, the jumps go on while what they
            // may still add counts against what has passed: when the mission is short for the
            // chain, the value is made of such rare long runs. Beyond the mean, the masses
            // fall faster than a geometric series of ratio mean / jumps, and no jump holds
            // more weight than the stages and the end together; each jump takes the weight
            // one stage further, so the chain's length bounds the runs that count.
            if (k >= jumps) {
                const double ratio = mean / static_cast<double>(k + 1);
                const double rest = 3.0 * poisson * (held + passedOn) * ratio / (1.0 - ratio);
                if (rest <= 1e-17 * (absorbed + mixedAbsorbed) || k >= jumps + stages)
                    break;
            }
            if (k >= fewest)
                poisson *= mean / static_cast<double>(k + 1);
            // One jump, from the last stage down so that each stage passes its weight on
            // before it receives its predecessor's.
            held = 0.0;
            bool further = false;
            if (reached == stages - 1) {
                passedOn += weight[reached] * pass[reached] / uniform;
            } else {
                const double ahead = weight[reached] * pass[reached] / uniform;
                further = ahead >= tiniestWeight;
                weight[reached + 1] = further ? ahead : 0.0;
                held = weight[reached + 1];
            }
            weight[reached] *= 1.0 - pass[reached] / uniform;
            for (std::size_t i = reached; i-- > lowest;) {
                weight[i + 1] += weight[i] * pass[i] / uniform;
                held += weight[i + 1];
                weight[i] *= 1.0 - pass[i] / uniform;
            }
            held += weight[lowest];
            if (further)
                ++reached;
            while (lowest < reached && weight[lowest] <= negligibleWeight * held)
                ++lowest;
        }
        if (lastSlice)
            return absorbed + mixedAbsorbed;
        for (std::size_t i = first; i <= reached; ++i)
            weight[i] = mixed[i];
        last = reached;
        absorbed += mixedAbsorbed;
        elapsed += span;
    }
    return absorbed;
}

/// Positive and negative leaf terms apart, so that the final subtraction is the only place
/// where large terms of opposite signs cancel.
void addTerm(double term, double& positive, double& negative) {
    if (term < 0.0) {
        negative -= term;
    } else {
        positive += term;
    }
}

/// Adds coefficient × R(j) to the sums. A negative sign is carried by passing the sums
/// exchanged, so the coefficient itself stays positive.
void accumulateResidue(SEQUENCE_PROBABILITY_WORK& work, int j, double coefficient, double& positive,
                       double& negative) {
    const int count = work.poleCount;
    std::vector<double>& poles = work.poles;
    std::vector<int>& multiplicities = work.multiplicities;
    if (multiplicities[j] == 1) {
        double product = 1.0;
        for (int i = 0; i < count; ++i) {
            if (i == j) {
                continue;
            }
            const double gap = poles[i] - poles[j];
            for (int power = 0; power < multiplicities[i]; ++power) {
                product *= gap;
            }
        }
        addTerm(coefficient * (std::exp(-poles[j]) / product), positive, negative);
        return;
    }
    --multiplicities[j];
    const double scaled = coefficient / multiplicities[j];
    accumulateResidue(work, j, scaled, positive, negative);
    for (int i = 0; i < count; ++i) {
        if (i == j) {
            continue;
        }
        const int before = multiplicities[i];
        ++multiplicities[i];
        accumulateResidue(work, j, scaled * before, negative, positive);
        multiplicities[i] = before;
    }
    ++multiplicities[j];
}

/// Sorted insertion, a new value going after the equal ones.
void insertAscending(std::vector<double>& values, double value) {
    values.insert(std::upper_bound(values.begin(), values.end(), value), value);
}

/// The kept values and their poles, as both computations read them: the scaled values,
/// ascending, less the fast ones the bound drops; the poles, 0 first for the distribution
/// function itself and the small values, then the others, close ones merged. False when no
/// value is above the small-value bound (no pole but 0 is built).
bool buildPoles(double missionTime, std::span<const double> rateSums,
                SEQUENCE_PROBABILITY_WORK& work, const SEQUENCE_PROBABILITY_BOUNDS& bounds,
                int& smallCount) {
    work.poleCount = 0;
    work.poles.clear();
    work.multiplicities.clear();
    std::vector<double>& values = work.scaledValues;
    values.clear();
    values.reserve(rateSums.size() + 1);
    for (double rate : rateSums) {
        // A sojourn too short against the mission for doubles to say how much takes no time.
        if (std::isfinite(rate * missionTime))
            insertAscending(values, rate * missionTime);
    }

    if (bounds.fastStateBound >= 1.0) {
        double meanTimes = 1.0;
        while (!values.empty()) {
            meanTimes += 1.0 / values.back();
            values.pop_back();
            if (meanTimes > bounds.fastStateBound) {
                break;
            }
        }
    }

    const auto firstLarge = std::find_if(values.begin(), values.end(), [&bounds](double value) {
        return value > bounds.smallValueBound;
    });
    smallCount = static_cast<int>(firstLarge - values.begin());
    if (firstLarge == values.end())
        return false;
    work.poles.reserve(values.size() + 1);
    work.multiplicities.reserve(values.size() + 1);
    work.poles.push_back(0.0);
    work.multiplicities.push_back(smallCount + 1);
    work.poles.push_back(*firstLarge);
    work.multiplicities.push_back(1);
    for (auto next = firstLarge + 1; next != values.end(); ++next) {
        const double value = *next;
        double& last = work.poles.back();
        if ((value - last) / value > bounds.mergeTolerance) {
            work.poles.push_back(value);
            work.multiplicities.push_back(1);
        } else {
            ++work.multiplicities.back();
            last = (last + value) / 2.0;
        }
    }
    work.poleCount = static_cast<int>(work.poles.size());
    return true;
}

/// The limit of the value as every kept value tends to 0: P over the factorial of their
/// number. P alone would be that many times too large, and the value would jump by as much as
/// the small-value bound passes the values.
double allSmall(const std::vector<double>& values) {
    double product = 1.0;
    double factorial = 1.0;
    for (std::size_t n = 0; n < values.size(); ++n) {
        product *= values[n];
        factorial *= static_cast<double>(n + 1);
    }
    if (std::isfinite(product) && std::isfinite(factorial))
        return product / factorial;
    double logValue = -std::lgamma(static_cast<double>(values.size()) + 1.0);
    for (double value : values)
        logValue += std::log(value);
    return std::exp(logValue);
}

/// A sum that carries the rounding of its additions (Neumaier's), for sums of many terms
/// that cancel.
class COMPENSATED_SUM {
public:
    void add(double term) {
        const double next = sum_ + term;
        carry_ += std::fabs(sum_) >= std::fabs(term) ? (sum_ - next) + term : (term - next) + sum_;
        sum_ = next;
    }
    double total() const { return sum_ + carry_; }

private:
    double sum_ = 0.0;
    double carry_ = 0.0;
};

/// The value with the k values `small`: exp(`logFactor`) (prod small) times the k-fold
/// integral I of the distribution function of the sojourns of `rates` (see
/// `sequenceTimeFactor`). I is E[(1 - S)^k] / k!, which a chain could only hold scaled by
/// c^k for some rate c, and stages that keep their weight while passing it on at rate c grow
/// it by up to e^c, past what the chain's truncations assume (with hundreds of values far
/// above 1 it lost them, down to 0). It is found from two chains of probabilities instead:
/// as (c u)^k / k! is e^(c u) times the Poisson(c u) mass of k, and e^(-c S) turns the
/// sojourns' rates a into a + c at a cost of prod a / (a + c),
///   I = c^-k e^c prod_j (a_j / (a_j + c)) P(S' + G_k <= 1 < S' + G_(k+1)),
/// S' the sojourns of rates a_j + c and G_n the sum of n sojourns of rate c: the difference
/// of two distribution functions at 1, each summed in positive terms. c is 0.9 times the
/// root of c + sum_j c / (a_j + c) = k, near which the factor before the difference is least
/// and the difference within doubles; the 0.9 keeps the mean number of sojourns of rate c
/// within the mission at most 0.9 k, so that the difference is at least a tenth of the
/// first function and keeps its digits. The cost is that of chains of k + m stages
/// uniformised at about k: a fifth of a second for 10 000 small values.
double smallValuesTimeFactor(std::span<const double> small, std::vector<double> rates,
                             double logFactor) {
    const auto k = static_cast<double>(small.size());
    double low = 0.0;
    double high = k;
    for (int step = 0; step < 40; ++step) {
        const double c = (low + high) / 2.0;
        double sum = c;
        for (double a : rates)
            sum += c / (a + c);
        (sum < k ? low : high) = c;
    }
    const double c = 0.9 * high;
    // Thousands of logarithms of the same sign, summed to a few units: the rounding of a
    // plain sum would reach 1e-9 of the value.
    COMPENSATED_SUM logValue;
    logValue.add(logFactor);
    logValue.add(c);
    for (double y : small)
        logValue.add(std::log(y / c));
    for (double& a : rates) {
        logValue.add(-std::log1p(c / a));
        a += c;
    }
    rates.insert(rates.end(), small.size(), c);
    const double first = chainTimeFactor(rates);
    rates.push_back(c);
    const double second = chainTimeFactor(std::move(rates));
    const double difference = first - second;
    if (!(difference > 0.0)) {
        // The chains hold no weight below 1e-290 or so, and the bounds did not show the value
        // below what doubles hold: it is not known.
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::clamp(std::exp(logValue.total() + std::log(difference)), 0.0, 1.0);
}

/// The input both computations answer without computing, and their answer: a negative time
/// gives 0, a time that is no number, or a rate that is no finite number of at least 0,
/// makes no probability (NaN). One check for both, so that neither gives a number for input
/// the other refuses.
bool answeredWithoutComputing(double missionTime, std::span<const double> rateSums,
                              SEQUENCE_PROBABILITY_WORK& work, double& answer) {
    if (missionTime < 0.0) {
        answer = 0.0;
    } else if (!std::isfinite(missionTime) ||
               std::any_of(rateSums.begin(), rateSums.end(),
                           [](double rate) { return !std::isfinite(rate) || rate < 0.0; })) {
        answer = std::numeric_limits<double>::quiet_NaN();
    } else {
        return false;
    }
    work.poleCount = 0;
    return true;
}

} // namespace

SEQUENCE_PROBABILITY_BOUNDS& sequenceProbabilityBounds() {
    static SEQUENCE_PROBABILITY_BOUNDS bounds;
    return bounds;
}

double sequenceTimeFactor(double missionTime, std::span<const double> rateSums,
                          SEQUENCE_PROBABILITY_WORK& work,
                          const SEQUENCE_PROBABILITY_BOUNDS& bounds) {
    if (double answer = 0.0; answeredWithoutComputing(missionTime, rateSums, work, answer))
        return answer;
    int smallCount = 0;
    const bool poles = buildPoles(missionTime, rateSums, work, bounds, smallCount);
    const std::vector<double>& values = work.scaledValues;
    if (!poles)
        return std::min(allSmall(values), 1.0);

    // The value is P times the inverse transform at 1 of 1 / (s^(k+1) prod_j (s + a_j)), k
    // the small values, a_j the pole of each other kept value (itself, or the mean it was
    // merged into), P the product of the kept values: the function whose residues the poles
    // give. It is (prod_j x_j / a_j) (prod_i y_i) I, y_i the small values and I the k-fold
    // integral over [0, 1] of the distribution function F of the sojourns S of rates a_j:
    // E[(1 - S)^k] / k! over S < 1.
    std::vector<double> rates;
    rates.reserve(values.size() + 1);
    double logSmall = 0.0;
    for (int i = 0; i < smallCount; ++i)
        logSmall += std::log(values[static_cast<std::size_t>(i)]);
    double logMerged = 0.0;
    double meanTime = 0.0; // of the sojourns of rates a_j
    std::size_t next = static_cast<std::size_t>(smallCount);
    for (int pole = 1; pole < work.poleCount; ++pole) {
        for (int m = 0; m < work.multiplicities[static_cast<std::size_t>(pole)]; ++m, ++next) {
            const double a = work.poles[static_cast<std::size_t>(pole)];
            if (values[next] != a)
                logMerged += std::log(values[next] / a);
            rates.push_back(a);
            meanTime += 1.0 / a;
        }
    }

    if (smallCount > 0) {
        // I lies between (1 - E[S])^k / k! (the power is convex) and 1 / k!: where these
        // settle the value as a probability, nothing more is needed.
        const auto k = static_cast<double>(smallCount);
        double logUpper = logSmall + logMerged - std::lgamma(k + 1.0);
        if (logUpper < -745.0)
            return 0.0;
        if (meanTime < 1.0 && logUpper + k * std::log1p(-meanTime) >= 0.0)
            return 1.0;
        // Sojourns long for the mission make I far smaller than 1 / k!: for any theta > 0,
        // u^k is at most C e^(theta u) on [0, 1], C = e^-theta up to theta = k and
        // (k / theta)^k e^-k beyond, so that E[(1 - S)^k] is at most C e^theta prod_j a_j /
        // (a_j + theta).
        double logTail = 0.0;
        for (double theta = 1.0; theta <= 1e12; theta *= 10.0) {
            for (double at : {theta, theta * k}) {
                double bound = at <= k ? 0.0 : k * std::log(k / at) - k + at;
                for (double a : rates)
                    bound -= std::log1p(at / a);
                logTail = std::min(logTail, bound);
            }
        }
        logUpper += logTail;
        if (logUpper < -745.0)
            return 0.0;
        return smallValuesTimeFactor(
            std::span<const double>(values).first(static_cast<std::size_t>(smallCount)),
            std::move(rates), logMerged);
    }

    // Far in either tail the chain is not needed: for any theta > 0, the probability that
    // the sojourns end within the mission is at most e^theta prod_j a_j / (a_j + theta), and
    // that they do not, for theta below every a_j, at most e^-theta prod_j a_j / (a_j -
    // theta).
    const double logFactor = logMerged;
    const double slowest = *std::min_element(rates.begin(), rates.end());
    for (double theta = 1.0; theta <= 1e12; theta *= 10.0) {
        double below = theta + logFactor;
        for (double a : rates)
            below += std::log(a / (a + theta));
        if (below < -750.0)
            return 0.0;
    }
    for (double part = 0.5; part < 1.0; part = (part + 1.0) / 2.0) {
        const double theta = part * slowest;
        if (theta <= 1.0)
            continue;
        double beyond = -theta;
        for (double a : rates)
            beyond -= std::log1p(-theta / a);
        if (beyond < -41.0) // below 1e-18
            return std::min(std::exp(logFactor), 1.0);
        if (part > 0.99)
            break;
    }
    const double chain = chainTimeFactor(std::move(rates));
    if (!(chain > 0.0))
        return 0.0;
    // A probability, which the chain's rounding may leave a few units of 1e-16 above 1; the
    // merged poles approximate it, and do not make more of it than 1.
    return std::clamp(std::exp(logFactor + std::log(chain)), 0.0, 1.0);
}

double sequenceTimeFactorByResidues(double missionTime, std::span<const double> rateSums,
                                    SEQUENCE_PROBABILITY_WORK& work,
                                    const SEQUENCE_PROBABILITY_BOUNDS& bounds) {
    if (double answer = 0.0; answeredWithoutComputing(missionTime, rateSums, work, answer))
        return answer;
    int smallCount = 0;
    if (!buildPoles(missionTime, rateSums, work, bounds, smallCount))
        return allSmall(work.scaledValues);
    double product = 1.0;
    for (double value : work.scaledValues)
        product *= value;
    double positive = 0.0;
    double negative = 0.0;
    for (int j = 0; j < work.poleCount; ++j)
        accumulateResidue(work, j, 1.0, positive, negative);
    return product * (positive - negative);
}

double sequenceProbability(double missionTime, const SEQUENCE_PROBABILITY_INPUT& input,
                           SEQUENCE_PROBABILITY_WORK& work,
                           const SEQUENCE_PROBABILITY_BOUNDS& bounds) {
    if (missionTime < 0.0) {
        return 0.0;
    }
    return input.cumulativeProbability *
           sequenceTimeFactor(missionTime, input.rateSums, work, bounds) *
           std::fabs(input.stepProbability);
}

double sequenceProbability(double missionTime, const SEQUENCE_PROBABILITY_INPUT& input,
                           SEQUENCE_PROBABILITY_WORK& work) {
    return sequenceProbability(missionTime, input, work, sequenceProbabilityBounds());
}
