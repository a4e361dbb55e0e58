/// @file
/// The distribution function of a sum of exponential sojourns, from the poles of its Laplace
/// transform, with the fast-state, small-value and merge safeguards.
#include "simulation/sequence_probability.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

/// Stage updates a computation may take (about a tenth of a second); beyond, the value is
/// not computed.
constexpr double workLimit = 1e8;

/// Residues are tried on at most this many poles, expanded into at most this many leaf terms
/// in all, and kept when their rounding stays within this part of their sum.
constexpr int residuePoleLimit = 64;
constexpr double residueLeafLimit = 1e5;
constexpr double residueTolerance = 1e-10;

/// Poisson mass is negligible (below 1e-30) this many standard deviations, plus a margin for
/// small means, below the mean.
constexpr double poissonReach = 12.0;
constexpr double poissonMargin = 40.0;

/// The time factor once a value is above the small-value bound, P times the sum of the
/// residues of the poles, summed by uniformisation where the residues cannot be summed.
///
/// The residues are exact, but summed they may cancel: a pole's residue divides by its gaps to
/// every other pole, and a sequence of states of nearly equal rate sums (a plant in which one
/// component fails after the other) has hundreds of poles within a few per cent of each
/// other. From about twenty states the sum is lost in rounding and comes out negative, NaN or
/// wrong by orders of magnitude. The same value is a sum of positive terms: it is the inverse
/// transform at 1 of P / (s prod_i (s + a_i)), a_i the value each kept scaled value has as a
/// pole (0 for a small value, the merged mean for a merged one). With L the largest pole, that
/// is the weight a chain of stages, one per kept value, has absorbed after a Poisson(L)
/// number of jumps, where each jump leaves stage i with weight x_i / L (x_i the kept value,
/// whose product is P) and stays with weight 1 - a_i / L. Every term is positive, so the sum
/// is exact up to rounding whatever the poles.
double uniformisedTimeFactor(const std::vector<double>& values,
                             const std::vector<double>& poleOfValue, double largest) {
    const std::size_t stages = values.size();
    std::vector<double> leave(stages), stay(stages);
    for (std::size_t i = 0; i < stages; ++i) {
        leave[i] = values[i] / largest;
        stay[i] = 1.0 - poleOfValue[i] / largest;
    }
    // Jump counts below `left` carry no Poisson mass that counts (below 1e-30 of it), since
    // the absorbed weight only grows with the jumps. Above the mean, the masses fall faster
    // than a geometric series of ratio mean / jumps, which bounds what is left to add.
    const double left = std::floor(largest - poissonReach * std::sqrt(largest) - poissonMargin);
    const auto poissonAt = [largest, left](double jumps, double previous) {
        return jumps == std::max(left, 0.0)
                   ? std::exp(-largest + jumps * std::log(largest) - std::lgamma(jumps + 1.0))
                   : previous * largest / jumps;
    };
    const auto negligible = [largest](double jumps, double poisson, double weight, double sum) {
        if (jumps <= largest)
            return false;
        const double ratio = largest / (jumps + 1.0);
        return poisson * weight * ratio / (1.0 - ratio) <= 1e-17 * sum;
    };
    // What the chain would take, told before it starts when it is far beyond the limit: each
    // stage holds its weight for about L / a_i jumps, and the Poisson masses end after about
    // L + stages of them.
    double expectedJumps = 0.0;
    for (std::size_t i = 0; i < stages; ++i)
        expectedJumps += poleOfValue[i] > 0.0 ? largest / poleOfValue[i]
                                              : std::numeric_limits<double>::infinity();
    const double reach =
        largest + poissonReach * std::sqrt(largest) + poissonMargin + static_cast<double>(stages);
    if (static_cast<double>(stages) * std::min(expectedJumps, reach) > 10.0 * workLimit)
        return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> weight(stages, 0.0);
    weight[0] = 1.0;
    std::size_t first = 0; // stages before it hold no weight any more
    double absorbed = 0.0;
    double result = 0.0;
    double poisson = 0.0; // of the current jump count, once it reaches `left`
    double work = 0.0;
    double transient = 1.0; // the weight still in the stages
    for (double jumps = 0.0;; jumps += 1.0) {
        if (jumps >= left) {
            poisson = poissonAt(jumps, poisson);
            result += poisson * absorbed;
            if (negligible(jumps, poisson, absorbed + transient, result))
                return result;
        }
        const std::size_t last = std::min<std::size_t>(stages - 1, static_cast<std::size_t>(jumps));
        if (absorbed > 0.0 && transient <= 1e-18 * absorbed) {
            // Nothing more to absorb: the remaining jump counts each add their mass times it.
            if (jumps + 1.0 < left)
                return result + absorbed;
            double mass = 0.0;
            for (double j = jumps + 1.0;; j += 1.0) {
                poisson = poissonAt(j, poisson);
                mass += poisson;
                if (negligible(j, poisson, 1.0, mass))
                    return result + mass * absorbed;
            }
        }
        while (first < last && weight[first] <= 1e-300 * transient) {
            weight[first] = 0.0;
            ++first;
        }
        work += static_cast<double>(last - first + 1);
        if (work > workLimit)
            return std::numeric_limits<double>::quiet_NaN();
        // One jump, from the last stage down so that each stage passes on its weight before
        // it receives its predecessor's.
        transient = 0.0;
        if (last == stages - 1) {
            absorbed += weight[last] * leave[last];
        } else {
            weight[last + 1] = weight[last] * leave[last];
            transient = weight[last + 1];
        }
        weight[last] *= stay[last];
        for (std::size_t i = last; i-- > first;) {
            weight[i + 1] += weight[i] * leave[i];
            transient += weight[i + 1];
            weight[i] *= stay[i];
        }
        transient += weight[first];
    }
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
        return product;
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
    // apart that their terms do not cancel beyond what doubles hold. One very fast state
    // among slow ones is such a case, and the one the chain below takes longest on. The
    // terms of both signs are summed apart: their sum against their difference is the
    // cancellation, and each term carries about one rounding per pole.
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
    return uniformisedTimeFactor(values, poleOfValue, work.poles.back());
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
