/// @file
/// Probability that a sequence of exponential sojourns, with its branching probabilities,
/// completes before a mission time.
#pragma once

#include <span>
#include <vector>

/// The three safeguards of the computation. Engine-wide; all 0 keeps it exact up to rounding.
struct SEQUENCE_PROBABILITY_BOUNDS {
    /// At least 1: the largest scaled values are dropped, from 1 on, adding up their mean
    /// times, up to and including the one whose mean time takes the sum past the bound.
    double fastStateBound = 0.0;
    /// Scaled values at most this are treated as 0.
    double smallValueBound = 0.0;
    /// Relative gap under which a scaled value joins the previous pole, which becomes the
    /// midpoint of the two (for three values or more, not their mean).
    double mergeTolerance = 0.0;
};

/// The engine-wide bounds, which the debugger sets.
SEQUENCE_PROBABILITY_BOUNDS& sequenceProbabilityBounds();

/// What the computation reads from the states of a sequence.
struct SEQUENCE_PROBABILITY_INPUT {
    /// Rate sum of every state, from the first state to the current one included.
    std::span<const double> rateSums;
    /// Cumulative probability of the current state.
    double cumulativeProbability = 1.0;
    /// Step probability of the current state; only its absolute value counts.
    double stepProbability = 1.0;
};

/// Work arrays a sequence keeps between calls; every call rebuilds them.
struct SEQUENCE_PROBABILITY_WORK {
    /// Scaled values (rate sum times mission time), ascending; one slot more than states.
    std::vector<double> scaledValues;
    /// Distinct poles, pole 0 being 0.0.
    std::vector<double> poles;
    /// Multiplicity of every pole.
    std::vector<int> multiplicities;
    /// Number of distinct poles of the last call (0 when no residue was computed).
    int poleCount = 0;
};

/// Probability that a sum of independent exponential sojourns of the given rates is at most
/// `missionTime`, with the safeguards of `bounds`, summed in positive terms: within [0, 1]
/// whatever the number of states and however close their rates. The safeguards mean what
/// they mean for the residues: the fast values are dropped, a small value's sojourn becomes
/// an integration of the distribution function (its pole at 0) and merged values take their
/// pole as rate, the product keeping the values themselves; where that makes more than 1,
/// the value is 1. Negative times give 0.0; a rate that is no finite number of at least 0, or
/// a time that is none, gives NaN, and so does a value that doubles could hold but the
/// computation could not (never 0 for it).
double sequenceTimeFactor(double missionTime, std::span<const double> rateSums,
                          SEQUENCE_PROBABILITY_WORK& work,
                          const SEQUENCE_PROBABILITY_BOUNDS& bounds);

/// The same function summed from the residues of its poles, the terms of either sign apart.
/// Exact in exact arithmetic, but the terms cancel: from about twenty states of close rates
/// the sum is lost in rounding (negative, NaN, or far above 1). Kept to compare costs with;
/// the input is checked as `sequenceTimeFactor` checks it, with the same answers.
double sequenceTimeFactorByResidues(double missionTime, std::span<const double> rateSums,
                                    SEQUENCE_PROBABILITY_WORK& work,
                                    const SEQUENCE_PROBABILITY_BOUNDS& bounds);

/// Cumulative probability times the time factor times the absolute step probability.
/// Negative times give 0.0.
double sequenceProbability(double missionTime, const SEQUENCE_PROBABILITY_INPUT& input,
                           SEQUENCE_PROBABILITY_WORK& work,
                           const SEQUENCE_PROBABILITY_BOUNDS& bounds);

/// The same with the engine-wide bounds.
double sequenceProbability(double missionTime, const SEQUENCE_PROBABILITY_INPUT& input,
                           SEQUENCE_PROBABILITY_WORK& work);
