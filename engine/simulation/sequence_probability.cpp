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

    SIGNED_SUMS sums;
    for (int j = 0; j < work.poleCount; ++j) {
        accumulateResidue(work, j, 1.0, sums.positive, sums.negative);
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
