/// @file
/// States of a sequence: the planning of the occurrence rules, the designation of what fires,
/// the firing that creates the successor, and the interactive state with its probabilities.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exec/sequence_state.h"
#include "exec/stages.h"
#include "exec/tlv_model.h"

/// Date of a possible rule that the current choice excludes.
constexpr double excludedDate = 1e100;

/// The law values of one rule record. Nearly every rule has one or two, kept in place, so
/// that the copy of a state's records, one per selected rule at every step, allocates
/// nothing for them; more go to the heap, all of them. 32 bytes: every state holds one per
/// selected rule.
class LAW_VALUES {
public:
    LAW_VALUES() = default;
    LAW_VALUES(const LAW_VALUES& other) : size_(other.size_) {
        if (size_ > inlineCount) {
            capacity_ = size_;
            heap_.reset(new double[capacity_]);
        }
        std::copy(other.data(), other.data() + size_, place());
    }
    LAW_VALUES(LAW_VALUES&& other) noexcept { swap(other); }
    LAW_VALUES& operator=(LAW_VALUES other) noexcept {
        swap(other);
        return *this;
    }
    ~LAW_VALUES() = default;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const double* begin() const { return data(); }
    const double* end() const { return data() + size_; }
    double front() const { return data()[0]; }
    double operator[](std::size_t index) const { return data()[index]; }

    void clear() { size_ = 0; }
    void push_back(double value) {
        if (capacity_ == 0 && size_ < inlineCount) {
            inline_[size_++] = value;
            return;
        }
        if (capacity_ == 0 || size_ == capacity_) {
            // The first move to the heap takes the values kept in place along.
            const std::uint32_t grown = capacity_ == 0 ? 2 * inlineCount : 2 * capacity_;
            std::unique_ptr<double[]> larger(new double[grown]);
            std::copy(data(), data() + size_, larger.get());
            heap_ = std::move(larger);
            capacity_ = grown;
        }
        heap_[size_++] = value;
    }
    void swap(LAW_VALUES& other) noexcept {
        std::swap(inline_, other.inline_);
        heap_.swap(other.heap_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    static constexpr std::uint32_t inlineCount = 2;

    const double* data() const { return capacity_ == 0 ? inline_ : heap_.get(); }
    double* place() { return capacity_ == 0 ? inline_ : heap_.get(); }

    double inline_[inlineCount] = {};
    std::unique_ptr<double[]> heap_; // every value once there were more than inlineCount
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0; // of `heap_`; 0 while the values are kept in place
};

/// What a state knows of one selected occurrence rule.
struct RULE_RECORD {
    double date = -1.0;
    LAW_VALUES lawValues;
    std::uint32_t choice = 0; // 0: not possible; else the chosen transition, from 1
    bool valued = false;      // `lawValues` were evaluated at least once
    /// The condition was evaluated, and `held` is what it gave (when it held, `lawValues` are
    /// what the law parameters gave); a reset forgets it.
    bool evaluated = false;
    bool held = false;

    void reset() {
        date = -1.0;
        choice = 0;
        valued = false;
        evaluated = false;
        lawValues.clear();
    }
};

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
void settleRuleRecord(const RIR_OCCURRENCE& rule, double t, bool changed, RULE_RECORD& record);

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

    TLV_STATE* predecessor = nullptr;
    TLV_STATE* successor = nullptr;
    TLV_MODEL* model;
    std::vector<RULE_RECORD> records;
    /// The planning its records come from, as PLANNING_PROGRAM stamps them; 0 for none.
    std::uint64_t planningStamp = 0;
    /// Indexes of the candidates in the selected rules, in sub-model order.
    std::vector<std::uint32_t> active;
    std::int32_t constantTimeCount = 0;
    std::int32_t timedCount = 0;
    std::int32_t alternativesCount = 0;
    double currentDate = 0.0;
    double date = 0.0;
    double nextDate = -1.0;
    double nextConstantDate = -1.0;
    std::int32_t stateKind = STATE_ABSORBING;

    /// Fires into `next` the candidate of record index `index`: dependence check, INDUCING
    /// actions (unless `dryRun`), record reset. False when the firing fails.
    bool fireCandidate(TLV_STATE& next, std::uint32_t index, bool dryRun);

protected:
    TLV_STATE(const TLV_STATE& source);
    /// Makes `next` this state's successor, deleting a previous one.
    void link(TLV_STATE* next);
    /// Drops simultaneous candidates at the next date when the model asks for it.
    void checkSimultaneity();
    /// The dependence check of one candidate in the successor `next`; false when the firing
    /// must fail.
    bool checkDependence(TLV_STATE& next, const RIR_OCCURRENCE& rule);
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
    USED_RULES usedRules;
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
};
