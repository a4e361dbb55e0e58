/// @file
/// Sequences of states: the plain one that fires whole states, and the interactive one the
/// debugger walks rule by rule, with the record of what fired at each step.
#pragma once

#include "exec/tlv_state.h"
#include "simulation/sequence_probability.h"

#include <cstdint>
#include <vector>

/// What fired from one state of a sequence and when; the last record of a sequence is the
/// current state's, still empty.
using STEP_RECORD = FIRING_SET;

class TLV_SEQUENCE {
public:
    explicit TLV_SEQUENCE(TLV_MODEL& model);
    TLV_SEQUENCE(const TLV_SEQUENCE&) = delete;
    TLV_SEQUENCE& operator=(const TLV_SEQUENCE&) = delete;
    /// Deletes the first state, which deletes its successors.
    virtual ~TLV_SEQUENCE();

    virtual int kind() const { return 1; }
    /// The predecessor becomes current; at the first state raises TLVSEQ_error_no_backtrack
    /// and fails when the catalogue reports it as an error.
    virtual bool backtrack();
    /// Fires the current state's choice and runs the new state's interaction rules; the new
    /// state becomes current. On failure the failed flag is set.
    virtual bool step();
    /// A first state when there is none, then back to it with its interaction rules run.
    virtual bool start();
    /// The first state becomes current, with its planning reset and one empty step record.
    virtual void goToBeginning();
    /// A fresh first state and a fresh interaction-rule phase.
    virtual bool restart();
    /// Index from 1 of the first analysis target, from `start` (from 1), whose identifier
    /// is `identifier` (0: any), whose state-kind filter accepts the current state and whose
    /// condition holds there; 0 when none.
    std::uint32_t firstTargetMet(std::uint32_t start, std::int32_t identifier);

    TLV_MODEL& model;
    std::vector<STEP_RECORD> stepRecords;
    bool failed = false;
    TLV_STATE* current = nullptr;
    TLV_STATE* first = nullptr;

protected:
    virtual TLV_STATE* newFirstState();
    /// Records what the current state fires and opens the next step's record.
    void recordStep();
};

/// The sequence of the debugger: its states plan with probabilities and advance by rule,
/// breakpoint, stage or whole state.
class TLV_SEQUENCE_INT : public TLV_SEQUENCE {
public:
    using TLV_SEQUENCE::TLV_SEQUENCE;

    int kind() const override { return 2; }
    bool step() override;
    /// With a breakpoint on the model's first interaction rule the first state stays paused
    /// before its interaction-rule phase; otherwise the phase runs and the state is planned.
    bool start() override;
    /// The first state becomes current and is planned again; a first state still being built
    /// keeps its stepping position instead, unplanned, for the next advance to resume.
    void goToBeginning() override;
    /// Moves to the next state (created when the current one is not paused) and runs it as
    /// `mode` asks (a STEPPING_MODE; 1 to the next breakpoint or watchpoint, 3 or more the
    /// whole state). False when there is no next event or the advance failed; true when done
    /// or paused.
    bool advance(std::int32_t mode);
    /// Probability that the sequence, the current state's choice included, happens before
    /// `missionTime`, with the engine-wide bounds.
    double sequenceProbability(double missionTime);

    TLV_STATE_INT* currentState() const { return static_cast<TLV_STATE_INT*>(current); }
    TLV_STATE_INT* firstState() const { return static_cast<TLV_STATE_INT*>(first); }

    SEQUENCE_PROBABILITY_WORK probabilityWork;

protected:
    TLV_STATE* newFirstState() override;
};

/// The stepping position a first state gets when it waits before its interaction rules.
constexpr RECORD_NUMBER pausedBeforePhase = static_cast<RECORD_NUMBER>(-1);
