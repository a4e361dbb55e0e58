/// @file
/// States of a sequence: the planning of the occurrence rules, the designation of what fires,
/// the firing that creates the successor, and the interactive state with its probabilities.
#pragma once

#include "exec/rule_record.h"
#include "exec/sequence_state.h"
#include "exec/stages.h"
#include "exec/state_differences.h"
#include "exec/tlv_model.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// The once-per-sequence reporting of simultaneous and dependent occurrences; set when a
/// sequence starts, cleared by the first report.
struct OCCURRENCE_REPORTS {
    bool simultaneity = false;
    bool dependence = false;
};
OCCURRENCE_REPORTS& occurrenceReports();

enum STATE_KIND : std::int32_t {
    STATE_ABSORBING = 0,
    STATE_INSTANTANEOUS = 1,
    STATE_TIMED = 2,
};

/// Re-evaluates a rule's possibility and law values into its record at date `t`.
void updateRuleRecord(const RIR_OCCURRENCE& rule, ATTR_VALUES& state, double t,
                      RULE_RECORD& record);
/// What updateRuleRecord does once the record holds a new evaluation (`held`, and when it
/// held the law values, `changed` telling whether they differ from the previous ones).
void settleRuleRecord(std::int32_t law, double t, bool changed, RULE_RECORD& record);

/// Makes `to` what a copy of `from` gives. Where it holds as many records, in the records it
/// has: their room is kept, and most records, their values in place on both sides, are copied
/// without an allocation or a release.
void copyRecords(const std::vector<RULE_RECORD>& from, std::vector<RULE_RECORD>& to);
/// Off, copyRecords copies every record, not only those whose bytes differ (for comparison).
extern bool copiesPassOverTheSame;

/// (rule number in the model, chosen transition) of what fires from a state, and the date.
struct FIRING_SET {
    std::vector<std::pair<RECORD_NUMBER, std::uint32_t>> firings;
    double date = -1.0;
};

class TLV_STATE : public ATTR_VALUES, public SEQUENCE_STATE {
public:
    /// A first state: the model's reference values, one new record per selected rule.
    explicit TLV_STATE(TLV_MODEL& model);
    TLV_STATE& operator=(const TLV_STATE&) = delete;
    /// Deletes the successor chain first.
    ~TLV_STATE() override;

    virtual int kind() const { return 1; }
    /// A new state of the same class with this state's values, records, counts and kind,
    /// dated at this state's date and linked to nothing.
    virtual TLV_STATE* clone() const;
    virtual bool computePlanning();
    virtual void resetPlanning();
    /// `fireNext`, then (unless `dryRun`) the new state's interaction-rule phase.
    virtual TLV_STATE* advance(bool dryRun);
    /// Creates the successor at the next date and fires into it the candidates due then.
    /// Null when there is no next event or the firing failed (the successor stays linked).
    virtual TLV_STATE* fireNext(bool dryRun);
    virtual bool runInteractionRules();
    virtual FIRING_SET firingSet() const;

    /// Designates the rule (index from 1 in the selected rules) and transition that fire;
    /// (0, 0) accepts the default choice when it is unambiguous.
    virtual bool setTransition(std::uint32_t rule, std::uint32_t transition);
    /// Designates by the object's name, the rule's name (none: any rule of the object) and the
    /// transition's name (none: a transition without name); no object name accepts the
    /// default choice.
    bool chooseTransitionByNames(const char* object, const char* rule, const char* transition);
    /// Sets the sojourn duration of the candidate due first; a refusal raises its message
    /// only with `report`.
    bool setTransitionDuration(double duration, bool report);

    SEQUENCE_STATE* sequenceState() override { return this; }
    ATTR_VALUES& stateValues() override { return *this; }
    SEQUENCE_STATE* previousState() const override { return predecessor; }
    double stateDate() const override { return date; }
    double stateCurrentDate() const override { return currentDate; }
    double stateExitDate() const override { return nextDate; }

    /// Deletes the successor chain, keeping this state's planning.
    void dropSuccessors() { link(nullptr); }

    /// The selected rule behind an active-list entry or record index.
    const RIR_OCCURRENCE& ruleAt(std::size_t index) const {
        return model->occurrences[model->selectedOccurrences[index] - 1];
    }

    /// One record per selected rule. What this and the other accessors of the planning give
    /// stays valid until a successor is linked anywhere in the chain (a state two behind the
    /// new one may then be kept as differences, which frees its planning), or until two other
    /// states kept as differences have been read since (beyond `restoredKept` states read
    /// back, those farthest from the last one read go back to their differences).
    const std::vector<RULE_RECORD>& records() const {
        restore();
        return planning_->records;
    }
    std::vector<RULE_RECORD>& recordsForWriting() {
        prepareForWriting();
        forgetDue();
        return planning_->records;
    }
    /// Indexes of the candidates in the selected rules, in sub-model order.
    const std::vector<std::uint32_t>& active() const {
        restore();
        return planning_->active;
    }
    std::vector<std::uint32_t>& activeForWriting() {
        prepareForWriting();
        forgetDue();
        return planning_->active;
    }
    /// The candidates dated at the next date, in active-list order. It stays valid as the
    /// active list does, and while neither the records nor the next date change.
    const std::vector<std::uint32_t>& due() const;
    /// Off, `due` looks through the candidates at every call (for comparison).
    static bool dueListsKept;
    /// Off, the interactive planning goes through the candidates again for their rates (for
    /// comparison).
    static bool ratesInPlanningPass;
    /// Off, the planning's pass settles the records nothing marked one by one as any other,
    /// instead of by runs (for comparison).
    static bool settledRuns;

    /// True while the state is kept as its differences from its successor. A state two
    /// behind the newest is kept so when that is smaller; reading it restores it for a while.
    bool keptAsDifferences() const { return planning_ == nullptr; }
    /// How many states read back stay whole at most, over every chain; beyond, the one
    /// farthest from the state read last goes back to its differences.
    static constexpr std::size_t restoredKept = 64;
    /// What the state holds besides its values and its own fields, in bytes, as it is kept.
    std::size_t planningBytes() const;
    /// Off, every state is kept whole (for comparison).
    static bool statesBehindAsDifferences;
    /// Off, every new state's records are allocated anew and a state kept as differences
    /// releases its own (for comparison).
    static bool recordsReused;
    /// Off, a designation goes through every record, not only the candidates (for comparison).
    static bool designationsThroughCandidates;

    TLV_STATE* predecessor = nullptr;
    TLV_STATE* successor = nullptr;
    TLV_MODEL* model;
    /// The planning its records come from, as PLANNING_PROGRAM stamps them; 0 for none.
    std::uint64_t planningStamp = 0;
    std::int32_t constantTimeCount = 0;
    std::int32_t timedCount = 0;
    std::int32_t alternativesCount = 0;
    std::int32_t stateKind = STATE_ABSORBING;
    double currentDate = 0.0;
    double date = 0.0;
    double nextDate = -1.0;
    double nextConstantDate = -1.0;

    /// Fires into `next` the candidate of record index `index`: dependence check, INDUCING
    /// actions (unless `dryRun`), record reset. False when the firing fails.
    bool fireCandidate(TLV_STATE& next, std::uint32_t index, bool dryRun);

protected:
    TLV_STATE(const TLV_STATE& source);
    /// Makes `next` this state's successor, deleting a previous one.
    void link(TLV_STATE* next);
    /// Drops simultaneous candidates at the next date when the model asks for it; gives how
    /// many records it reset.
    std::size_t checkSimultaneity();
    /// Whether checkSimultaneity has anything to look at.
    bool simultaneityToCheck() const {
        return model->simultaneityMode != 0 && (alternativesCount > 1 || constantTimeCount > 1);
    }

    /// What the interactive planning makes of the exponential candidates, made by the pass
    /// that collects them: their rates summed in active-list order, the first one (those up to
    /// the first rate not below 0) left at the state's date, every later one set apart at
    /// once. `made` is false when the pass could not keep them so (an instantaneous state, a
    /// simultaneity check, a next date of 1e100): the records are then as the pass alone
    /// leaves them.
    struct EXPONENTIAL_RATES {
        bool made = false;
        double sum = 0.0;
        double step = -1.0;
        std::size_t count = 0;
        std::vector<std::uint32_t> firsts;
        /// The other candidates that are not exponential, in active-list order.
        std::vector<std::uint32_t> others;
    };
    /// computePlanning's work; with `rates`, the exponential candidates are treated as the
    /// interactive planning treats them, in the same pass.
    bool planCandidates(EXPONENTIAL_RATES* rates);
    /// The dependence check of one candidate in the successor `next`; false when the firing
    /// must fail.
    bool checkDependence(TLV_STATE& next, const RIR_OCCURRENCE& rule);
    /// False while the state must stay whole.
    virtual bool mayBeKeptAsDifferences() const { return true; }

    /// For a pass that goes through the candidates anyway: the list to fill with those due,
    /// in active-list order, then `dueFilled` once neither the records nor the next date
    /// change any more.
    std::vector<std::uint32_t>& dueToFill() {
        DUE& due = dueCache();
        due.known = due.alone = false;
        due.list.clear();
        return due.list;
    }
    /// `alone`: every other candidate is dated 1e100, where no duration takes the next date.
    void dueFilled(bool alone = false) {
        DUE& due = dueCache();
        due.date = nextDate;
        due.known = dueListsKept;
        due.alone = dueListsKept && alone;
    }

    /// The used-rules list lives here with the rest of the planning, so that it is kept as
    /// differences with it; only TLV_STATE_INT gives access to it.
    const USED_RULES& usedRulesList() const {
        restore();
        return planning_->usedRules;
    }
    USED_RULES& usedRulesListForWriting() {
        prepareForWriting();
        return planning_->usedRules;
    }

private:
    /// False, with an error reported, when the planning could not be rebuilt.
    bool restore() const { return planning_ != nullptr || restoreFromSuccessors(); }
    bool restoreFromSuccessors() const;
    /// Gives the state an empty planning and reports it lost; false.
    bool lostPlanning() const;
    /// Before any change: the predecessor may be kept as differences from this state, and
    /// this state's differences from its successor, kept beside a restored planning, no longer
    /// hold once it changes.
    void prepareForWriting() {
        if (differences_ != nullptr || (predecessor != nullptr && predecessor->differences_))
            forgetDifferences();
    }
    void forgetDifferences();
    /// With `spare`, the planning the state no longer holds whole goes there with its records
    /// alone instead of being released.
    void keepAsDifferences(std::unique_ptr<HELD_PLANNING>* spare);
    /// The states a reading of `read` brought back (`read` and the way points) stay whole
    /// beside their differences, among the `restoredKept` read last; beyond, the one farthest
    /// from `read`, but for those of this reading and the one before, goes back to its
    /// differences.
    static void noteRestored(const std::vector<const TLV_STATE*>& restored, const TLV_STATE& read);
    void leaveRestored() const;

    // Restoring a state read through a const access changes how it is kept, not what it is.
    /// The whole planning; none while the state is kept as its differences only.
    mutable std::unique_ptr<HELD_PLANNING> planning_;
    /// Its differences from its successor: alone while the state is kept so, beside the whole
    /// planning for a while after it is read back.
    mutable std::unique_ptr<STATE_DIFFERENCES> differences_;
    /// The planning the state two behind left when it was kept as differences, its records
    /// alone, for this state's successor to copy its own into: a step neither allocates nor
    /// releases a state's worth of records, and copies into memory it used two steps before.
    /// Taken by the first copy of the state.
    mutable std::unique_ptr<HELD_PLANNING> spare_;
    /// Among the states read back that stay whole.
    mutable bool restored_ = false;
    /// True when every record outside the active list has no choice and date -1, as a
    /// planning leaves them when no candidate is held back: a designation then goes through
    /// the candidates alone instead of every record. False wherever that is not known.
    bool othersUnset_ = false;
    /// What `due` gave last, for the next date `date`: several passes of a step ask for it
    /// between two changes of the planning, each of which forgets it. Apart, and dropped
    /// with the planning of a state kept as differences: every state would hold it.
    struct DUE {
        std::vector<std::uint32_t> list;
        double date = 0.0;
        bool known = false;
        /// With them, every other candidate is dated 1e100: moving the one candidate due to
        /// another date leaves it the one candidate due.
        bool alone = false;
    };
    mutable std::unique_ptr<DUE> due_;
    DUE& dueCache() const {
        if (due_ == nullptr)
            due_ = std::make_unique<DUE>();
        return *due_;
    }
    void forgetDue() const {
        if (due_ != nullptr)
            due_->known = due_->alone = false;
    }
    bool dueKnownFor(double next) const;
    /// Its place in the chain from the first state; every wholeEvery-th is kept whole, so
    /// that restoring a state never goes through more than that many successors, and a
    /// restoration brings back whole the states it goes through at every wayPointEvery-th.
    std::uint64_t chainIndex_ = 0;
    static constexpr std::uint64_t wholeEvery = 512;
    static constexpr std::uint64_t wayPointEvery = 32;
};

/// The state the debugger walks: probabilities, cumulative values and the pausing phase.
class TLV_STATE_INT : public TLV_STATE {
public:
    explicit TLV_STATE_INT(TLV_MODEL& model);

    TLV_STATE* clone() const override;
    bool computePlanning() override;
    void resetPlanning() override;
    bool runInteractionRules() override;
    bool setTransition(std::uint32_t rule, std::uint32_t transition) override;

    /// `fireNext` and the successor's cumulative values.
    TLV_STATE_INT* fireAndLink(bool dryRun);
    /// The successor at the next date, linked and with its cumulative values, nothing fired;
    /// null when there is no next event.
    TLV_STATE_INT* createSuccessor();
    /// On a successor made by `createSuccessor`: fires the predecessor's candidates due now,
    /// then runs the interaction-rule phase, pausing as `mode` asks (a STEPPING_MODE; 1 runs
    /// to the next breakpoint or watchpoint, 3 or more runs the whole state). A call after a
    /// pause resumes where it stopped. True when done or paused (the position then is not
    /// all zero), false on failure.
    bool advanceInteractive(std::int32_t mode);
    /// True while an advance is paused in this state.
    bool paused() const { return position.rule != 0 || position.stage != 0; }

    double rateSum = 0.0;
    double stepProbability = 0.0; // -1: not defined
    double cumulativeMeanDate = 0.0;
    double cumulativeProbability = 1.0;
    STEPPING_POSITION position;
    /// The rules the last interaction-rule phase applied (stage markers included).
    const USED_RULES& usedRules() const { return usedRulesList(); }
    USED_RULES& usedRulesForWriting() { return usedRulesListForWriting(); }
    /// Reserve of the used-rules lists; 0 records no rule.
    static std::size_t usedRulesCapacity;

protected:
    /// For clone: the source's values, planning and probabilities; no stepping position and
    /// no rules used, which belong to the source's own phase.
    TLV_STATE_INT(const TLV_STATE_INT& source);
    /// Empties the used-rules list with room for usedRulesCapacity entries.
    void startUsedRules();
    void setCumulativeValues(TLV_STATE_INT& next) const;
    void recomputeStepProbability();
    /// A paused phase goes on filling its used-rules list, within the room it has.
    bool mayBeKeptAsDifferences() const override { return !paused(); }
};
