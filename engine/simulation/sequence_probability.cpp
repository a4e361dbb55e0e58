/// @file
/// The distribution function of a sum of exponential sojourns by residues of its Laplace
/// transform, with the fast-state, small-value and merge safeguards.
#include "simulation/sequence_probability.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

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

/// The residue of pole `j`, R = (-1)^M [t^M] e^{-(p_j + t)} prod_{i != j} (d_i - t)^{-m_i}
/// with d_i = p_i - p_j and M = m_j - 1, which is what the recursion sums: the factors'
/// Taylor series at p_j are multiplied, truncated at order M.
double seriesResidue(const SEQUENCE_PROBABILITY_WORK& work, int j) {
    const int order = work.multiplicities[j] - 1;
    // Coefficients of e^{u}, then of (1 + u/d)^{-m} for each other pole, with u = -t.
    std::vector<double> product(static_cast<std::size_t>(order) + 1);
    product[0] = 1.0;
    for (int n = 1; n <= order; ++n)
        product[n] = product[n - 1] / n;
    double base = std::exp(-work.poles[j]);
    std::vector<double> factor(product.size());
    std::vector<double> next(product.size());
    for (int i = 0; i < work.poleCount; ++i) {
        if (i == j)
            continue;
        const double gap = work.poles[i] - work.poles[j];
        const int m = work.multiplicities[i];
        for (int power = 0; power < m; ++power)
            base /= gap;
        // C(m + n - 1, n) (-1/gap)^n, from one to the next.
        factor[0] = 1.0;
        for (int n = 1; n <= order; ++n)
            factor[n] = factor[n - 1] * (static_cast<double>(m + n - 1) / n) * (-1.0 / gap);
        for (int n = 0; n <= order; ++n) {
            double sum = 0.0;
            for (int k = 0; k <= n; ++k)
                sum += product[k] * factor[n - k];
            next[n] = sum;
        }
        product.swap(next);
    }
    return base * product[order];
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

double& residueRecursionLimit() {
    static double limit = 1e5;
    return limit;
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

    SIGNED_SUMS sums;
    const double limit = residueRecursionLimit();
    for (int j = 0; j < work.poleCount; ++j) {
        if (recursionLeaves(work, j, limit) <= limit)
            accumulateResidue(work, j, 1.0, sums.positive, sums.negative);
        else
            addTerm(seriesResidue(work, j), sums.positive, sums.negative);
    }
    return product * (sums.positive - sums.negative);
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
