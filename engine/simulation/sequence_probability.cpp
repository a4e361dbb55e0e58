/// @file
/// The distribution function of a sum of exponential sojourns, from the poles of its Laplace
/// transform, with the fast-state, small-value and merge safeguards.
#include "simulation/sequence_probability.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

/// Stage updates a computation may take (a few tenths of a second); beyond, the value is
/// not computed.
constexpr double workLimit = 1e7;

/// Residues are tried on at most this many poles, expanded into at most this many leaf terms
/// in all, and kept when their rounding stays within this part of their sum.
constexpr int residuePoleLimit = 64;
constexpr double residueLeafLimit = 1e5;
constexpr double residueTolerance = 1e-10;

/// A slice of the chain below lasts this many mean sojourns of the fastest stage still
/// holding weight; its Poisson masses are summed from this many standard deviations, plus a
/// margin, below their mean to as far above it, beyond which they weigh less than 1e-30.
constexpr double sliceJumps = 4096.0;
constexpr double poissonReach = 12.0;
constexpr double poissonMargin = 40.0;
/// The first stage still holding weight, behind all the others, is dropped once it holds
/// less than this part of the weight: its weight would have reached the end less than the
/// rest.
constexpr double negligibleWeight = 1e-25;

/// The time factor once a value is above the small-value bound, P times the sum of the
/// residues of the poles, summed by uniformisation where the residues cannot be summed.
///
/// The residues are exact, but summed they may cancel: a pole's residue divides by its gaps to
/// every other pole, and a sequence of states of nearly equal rate sums (a plant in which one
/// component fails after the other) has hundreds of poles within a few per cent of each
/// other. From about twenty states the sum is lost in rounding and comes out negative, NaN or
/// wrong by orders of magnitude. The same value is a sum of positive terms: it is the inverse
/// transform at 1 of P / (s prod_i (s + a_i)), a_i the value each kept scaled value has as a
/// pole (0 for a small value, the merged mean for a merged one), which is the weight that a
/// chain of stages, one per kept value, has passed on to its end at time 1 when stage i loses
/// weight at rate a_i and passes it on at rate x_i (the kept value, whose product is P).
/// Uniformised at a rate L at least every a_i, the chain's weight at a time t is a Poisson(L t)
/// mixture of its jumps, where stage i keeps 1 - a_i / L of its weight and passes on x_i / L:
/// every term is positive, so the sum is exact up to rounding whatever the poles.
///
/// The stages go fastest first, and time goes in slices, each uniformised at the rate of the
/// fastest stage that still holds weight: a state much faster than the others costs the few
/// slices its weight takes to pass, not the mission time at its rate.
double uniformisedTimeFactor(const std::vector<double>& values,
                             const std::vector<double>& poleOfValue) {
    const std::size_t stages = values.size();
    std::vector<std::size_t> order(stages);
    for (std::size_t i = 0; i < stages; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&poleOfValue](std::size_t a, std::size_t b) {
        return poleOfValue[a] > poleOfValue[b];
    });
    std::vector<double> loss(stages), pass(stages), fastestPass(stages);
    for (std::size_t k = 0; k < stages; ++k) {
        loss[k] = poleOfValue[order[k]];
        pass[k] = values[order[k]];
    }
    // A small value passes its weight on though it loses none: the rate of a slice covers
    // what the stages left pass on as well.
    for (std::size_t k = stages; k-- > 0;)
        fastestPass[k] = std::max(pass[k], k + 1 < stages ? fastestPass[k + 1] : 0.0);

    std::vector<double> weight(stages, 0.0), mixed(stages, 0.0);
    weight[0] = 1.0;
    std::size_t first = 0; // the stages from `first` to `last` hold the weight
    std::size_t last = 0;
    double absorbed = 0.0;
    double elapsed = 0.0;
    double work = 0.0;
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
        const double uniform = std::max(loss[first], fastestPass[first]);
        if (uniform <= 0.0)
            break;
        const double span = std::min(1.0 - elapsed, sliceJumps / uniform);
        const double mean = uniform * span;
        const double spread = poissonReach * std::sqrt(mean) + poissonMargin;
        const auto jumps = static_cast<std::size_t>(std::ceil(mean + spread));
        // Jump counts below `fewest` carry no Poisson mass that counts: the weight goes
        // through them without being mixed.
        const auto fewest = static_cast<std::size_t>(std::max(0.0, std::floor(mean - spread)));
        // The slice's Poisson mixture of the jumps, summed into `mixed`.
        std::size_t reached = last;
        // The last slice needs only what has passed to the end, not where the rest is.
        const bool lastSlice = elapsed + span >= 1.0;
        if (!lastSlice)
            std::fill(mixed.begin() + static_cast<std::ptrdiff_t>(first), mixed.end(), 0.0);
        double mixedAbsorbed = 0.0;
        double passedOn = 0.0; // absorbed since the slice began
        const auto fewestCount = static_cast<double>(fewest);
        double poisson =
            std::exp(-mean + fewestCount * std::log(mean) - std::lgamma(fewestCount + 1.0));
        double held = transient; // in the stages, after the jumps so far
        for (std::size_t k = 0;; ++k) {
            if (k >= fewest) {
                if (!lastSlice)
                    for (std::size_t i = first; i <= reached; ++i)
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
                const double rest = poisson * (held + passedOn) * ratio / (1.0 - ratio);
                if (rest <= 1e-17 * (absorbed + mixedAbsorbed) || k >= jumps + stages)
                    break;
            }
            if (k >= fewest)
                poisson *= mean / static_cast<double>(k + 1);
            // One jump, from the last stage down so that each stage passes its weight on
            // before it receives its predecessor's.
            held = 0.0;
            if (reached == stages - 1) {
                passedOn += weight[reached] * pass[reached] / uniform;
            } else {
                weight[reached + 1] = weight[reached] * pass[reached] / uniform;
                held = weight[reached + 1];
            }
            weight[reached] *= 1.0 - loss[reached] / uniform;
            for (std::size_t i = reached; i-- > first;) {
                weight[i + 1] += weight[i] * pass[i] / uniform;
                held += weight[i + 1];
                weight[i] *= 1.0 - loss[i] / uniform;
            }
            held += weight[first];
            if (reached < stages - 1)
                ++reached;
            work += static_cast<double>(reached - first + 1);
            if (work > workLimit)
                return std::numeric_limits<double>::quiet_NaN();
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
struct SIGNED_SUMS {
    double positive = 0.0;
    double negative = 0.0;
};

void addTerm(double term, double& positive, double& negative) {
    if (term < 0.0) {
        negative -= term;
    } else {
        positive += term;
    }
}

/// Adds coefficient × R(j) to the sums. A negative sign is carried by passing the sums
/// exchanged, so the coefficient itself stays positive.
void accumulateResidue(SEQUENCE_PROBABILITY_WORK& work, int j, double coefficient,
                       double& positive, double& negative) {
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

/// The leaves the recursion would expand the residue of pole `j` into, up to `limit`.
double recursionLeaves(const SEQUENCE_PROBABILITY_WORK& work, int j, double limit) {
    double leaves = 1.0;
    for (int order = 1; order < work.multiplicities[j] && leaves <= limit; ++order)
        leaves *= static_cast<double>(work.poleCount);
    return leaves;
}

/// Sorted insertion, a new value going after the equal ones.
void insertAscending(std::vector<double>& values, double value) {
    values.insert(std::upper_bound(values.begin(), values.end(), value), value);
}

}  // namespace

SEQUENCE_PROBABILITY_BOUNDS& sequenceProbabilityBounds() {
    static SEQUENCE_PROBABILITY_BOUNDS bounds;
    return bounds;
}

double sequenceTimeFactor(double missionTime, std::span<const double> rateSums,
                          SEQUENCE_PROBABILITY_WORK& work,
                          const SEQUENCE_PROBABILITY_BOUNDS& bounds) {
    work.poleCount = 0;
    work.poles.clear();
    work.multiplicities.clear();
    if (missionTime < 0.0) {
        return 0.0;
    }
    std::vector<double>& values = work.scaledValues;
    values.clear();
    values.reserve(rateSums.size() + 1);
    for (double rate : rateSums) {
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

    double product = 1.0;
    for (double value : values) {
        product *= value;
    }

    const auto firstLarge =
        std::find_if(values.begin(), values.end(),
                     [&bounds](double value) { return value > bounds.smallValueBound; });
    if (firstLarge == values.end()) {
        // Every value small: the limit of what the poles give as the values tend to 0, P over
        // the factorial of their number. P alone would be that many times too large, and the
        // value would jump by as much as the bound passes the values.
        double factorial = 1.0;
        for (std::size_t n = 2; n <= values.size(); ++n)
            factorial *= static_cast<double>(n);
        return product / factorial;
    }

    const int smallCount = static_cast<int>(firstLarge - values.begin());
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

    // Residues first, where they stand the test: few poles, of low multiplicity, far enough
    // apart that their terms do not cancel beyond what doubles hold, as a few states of
    // different speeds give; they are then the cheapest way. The terms of both signs are
    // summed apart: their sum against their difference is the cancellation, and each term
    // carries about one rounding per pole.
    if (work.poleCount <= residuePoleLimit) {
        double leaves = 0.0; // each a product over the poles
        for (int j = 0; j < work.poleCount && leaves <= residueLeafLimit; ++j)
            leaves += recursionLeaves(work, j, residueLeafLimit);
        if (leaves <= residueLeafLimit) {
            SIGNED_SUMS sums;
            for (int j = 0; j < work.poleCount; ++j)
                accumulateResidue(work, j, 1.0, sums.positive, sums.negative);
            const double total = sums.positive - sums.negative;
            const double rounding = (sums.positive + sums.negative) * work.poleCount *
                                    std::numeric_limits<double>::epsilon();
            if (total > 0.0 && rounding <= residueTolerance * total)
                return product * total;
        }
    }

    // With the exact poles the time factor is the probability that the sojourns end within
    // the mission; a small value or a pole merged from values apart makes it something else.
    const bool exactPoles =
        smallCount == 0 &&
        (bounds.mergeTolerance <= 0.0 || work.poleCount == static_cast<int>(values.size()) + 1);

    // A value below what doubles hold is then 0 without the chain: for any theta > 0, that
    // probability is at most e^theta prod_i x_i / (x_i + theta).
    if (exactPoles) {
        for (double theta = 1.0; theta <= 1e12; theta *= 10.0) {
            double logBound = theta;
            for (double value : values)
                logBound += std::log(value / (value + theta));
            if (logBound < -750.0)
                return 0.0;
        }
    }

    // The pole each kept value stands for, in the same order.
    std::vector<double> poleOfValue(values.size(), 0.0);
    std::size_t pole = 1;
    int taken = 0;
    for (std::size_t i = static_cast<std::size_t>(smallCount); i < values.size(); ++i) {
        if (taken == work.multiplicities[pole]) {
            ++pole;
            taken = 0;
        }
        poleOfValue[i] = work.poles[pole];
        ++taken;
    }
    // A probability, which the chain's rounding may leave a few units of 1e-12 above 1.
    const double factor = uniformisedTimeFactor(values, poleOfValue);
    return exactPoles ? std::min(factor, 1.0) : factor;
}

double sequenceProbability(double missionTime, const SEQUENCE_PROBABILITY_INPUT& input,
                           SEQUENCE_PROBABILITY_WORK& work,
                           const SEQUENCE_PROBABILITY_BOUNDS& bounds) {
    if (missionTime < 0.0) {
        return 0.0;
    }
    return input.cumulativeProbability * sequenceTimeFactor(missionTime, input.rateSums, work,
                                                            bounds) *
           std::fabs(input.stepProbability);
}

double sequenceProbability(double missionTime, const SEQUENCE_PROBABILITY_INPUT& input,
                           SEQUENCE_PROBABILITY_WORK& work) {
    return sequenceProbability(missionTime, input, work, sequenceProbabilityBounds());
}
