/// @file
/// What recording, replaying and verifying sequences need from the simulation service, as an
/// interface: the sequence operations are written against it, and the simulation service
/// provides the one implementation, so that neither depends on the other's internals.
#pragma once

#include "debugger/sequence_file.h"

#include <cstddef>
#include <string>
#include <vector>

/// One transition fired from a recorded step: the occurrence rule and its transition, both
/// counted from 1 in the session's lists.
struct CFiredTransition {
    int rule = 0;
    int transition = 0;
};

/// One recorded step of the current simulation sequence: what fired and the date reached.
/// A step that fired nothing is kept, since branch labels use the steps' numbers.
struct CRecordedStep {
    std::vector<CFiredTransition> fired;
    double date = 0.0;
};

/// Where a replay stopped: nowhere (the whole sequence replayed), at a branch (its duration
/// or its advance failed) or at one of its transitions (not found or not fireable). A replay
/// that could not begin (no simulation running, or its first state not restored) says so
/// apart: it proves nothing about the sequence.
struct CReplayStop {
    enum class Kind { none, branch, transition, notRunning };

    Kind kind = Kind::none;
    std::size_t branch = 0;     ///< index in the sequence's branches
    std::size_t transition = 0; ///< index in the branch's transitions, for Kind::transition

    bool operator==(const CReplayStop&) const = default;
};

/// The simulation session as the sequence operations see it. Rule indices are positions in
/// the sub-model's selected occurrence rules; transition numbers count from 1, 0 meaning
/// none. Operations that can fail report through the process reporter and give success.
class CSequenceSession {
public:
    virtual ~CSequenceSession() = default;

    // Adding the current sequence.
    virtual bool hasSequence() const = 0;
    virtual std::vector<CRecordedStep> recordedSteps() const = 0;
    /// The names of transition `transition` of rule `rule` (both from 1, as recorded).
    virtual CSequenceTransition transitionNames(int rule, int transition) const = 0;

    // Replaying a sequence.
    virtual bool isRunning() const = 0;
    /// Back to the first state, complete and planned again: a replay starts from it.
    virtual bool goToBeginning() = 0;
    /// The first selected rule with these names, or -1.
    virtual int findRule(const std::string& rule, const std::string& object) const = 0;
    /// The number of the rule's transition of that name, or 0.
    virtual int findTransition(int ruleIndex, const std::string& transition) const = 0;
    /// The transition the current state plans for the rule (0 when not planned), and when.
    virtual int plannedTransition(int ruleIndex) const = 0;
    virtual double plannedDate(int ruleIndex) const = 0;
    virtual double stateDate() const = 0;
    virtual bool setTransition(int ruleIndex, int transition) = 0;
    virtual bool setTransitionDuration(double duration, bool report) = 0;
    /// Advances the current sequence; mode 3 runs the whole state.
    virtual bool advance(int mode) = 0;

    // Verifying sequences.
    /// Starts a simulation with the current calculation options, without asking anything.
    virtual bool startSimulation() = 0;
    virtual void stopSimulation() = 0;
};

// The operations written against it (recording, replaying, verifying) are in
// debugger/sequence_ops.h.
