/// @file
/// Sequences of states and their step records.
#include "simulation/sequence.h"

#include "foundations/error_reporter.h"
#include "foundations/process.h"

// --- TLV_SEQUENCE ---

TLV_SEQUENCE::TLV_SEQUENCE(TLV_MODEL& owner) : model(owner) {}

TLV_SEQUENCE::~TLV_SEQUENCE() {
    // `current` is not deleted separately: it may be the same state as `first`, as it is right
    // after a start.
    delete first;
}

TLV_STATE* TLV_SEQUENCE::newFirstState() {
    return new TLV_STATE(model);
}

namespace {

STEP_RECORD emptyRecord() {
    STEP_RECORD record;
    record.date = 0.0;
    return record;
}

} // namespace

// The last record is the open one, for the step about to be made. It is filled from the current
// state and a new open one is added, so after a start (one record) and two steps there are three.
// Call it before `current` moves, or the firing set of the wrong state is kept.
void TLV_SEQUENCE::recordStep() {
    if (stepRecords.empty())
        stepRecords.push_back(emptyRecord());
    stepRecords.back() = current->firingSet();
    stepRecords.emplace_back();
}

bool TLV_SEQUENCE::backtrack() {
    if (current == nullptr || current->predecessor == nullptr)
        return !process_reporter().report("TLVSEQ_error_no_backtrack");
    // Moving first means the state being left is no longer current when its predecessor drops its
    // successors.
    current = current->predecessor;
    current->dropSuccessors();
    if (stepRecords.size() > 1)
        stepRecords.pop_back();
    // The record now last was filled when the undone step was made; it is emptied to be the open
    // one again. With three records, the third is removed and the second cleared.
    stepRecords.back() = emptyRecord();
    failed = false;
    return true;
}

// Without a successor, `current` stays where it was and `failed` is set.
bool TLV_SEQUENCE::step() {
    recordStep();
    TLV_STATE* next = current->advance(false);
    if (next == nullptr) {
        failed = true;
        return false;
    }
    current = next;
    return current->computePlanning();
}

bool TLV_SEQUENCE::start() {
    occurrenceReports() = OCCURRENCE_REPORTS{true, true};
    if (first == nullptr)
        first = newFirstState();
    goToBeginning();
    return first->runInteractionRules() && first->computePlanning();
}

// Only `current` moves back; the states after the first stay linked. With no first state,
// `current` becomes null.
void TLV_SEQUENCE::goToBeginning() {
    current = first;
    if (first != nullptr)
        first->resetPlanning();
    stepRecords.assign(1, emptyRecord());
    failed = false;
}

bool TLV_SEQUENCE::restart() {
    goToBeginning();
    delete first;
    // Both must be null before `start()`, which would otherwise reuse the deleted state instead of
    // making a new one.
    first = current = nullptr;
    return start();
}

// Target numbers count from 1, and 0 means none met. A `start` of 0 or 1 begins at the first
// target; 3 begins at index 2 and returns 3 if that one is met. An `identifier` of 0 accepts every
// target.
std::uint32_t TLV_SEQUENCE::firstTargetMet(std::uint32_t start, std::int32_t identifier) {
    if (current == nullptr)
        return 0;
    const std::vector<RIR_ANALYSIS_TARGET>& targets = model.analysis_targets;
    const TLV_EXPR_TAB& nodes = *current->expressions();
    for (std::size_t i = start == 0 ? 0 : start - 1; i < targets.size(); ++i) {
        // Words: condition expression, identifier, state-kind filter, unused.
        const std::int32_t* w = targets[i].words;
        if (identifier != 0 && w[1] != identifier)
            continue;
        // Filter 0 accepts any state, 1 only instantaneous ones, any other value only timed ones.
        if (w[2] == 1 && current->stateKind != STATE_INSTANTANEOUS)
            continue;
        if (w[2] != 0 && w[2] != 1 && current->stateKind != STATE_TIMED)
            continue;
        // The optional table is not checked on reading: a condition it cannot name is unmet.
        if (w[0] <= 0 || static_cast<std::size_t>(w[0]) >= nodes.size())
            continue;
        if (current->evaluateBoolean(nodes[static_cast<EXPR_NUMBER>(w[0])]))
            return static_cast<std::uint32_t>(i + 1);
    }
    return 0;
}

// --- TLV_SEQUENCE_INT ---

TLV_STATE* TLV_SEQUENCE_INT::newFirstState() {
    return new TLV_STATE_INT(model);
}

bool TLV_SEQUENCE_INT::start() {
    occurrenceReports() = OCCURRENCE_REPORTS{true, true};
    if (first == nullptr)
        first = newFirstState();
    TLV_STATE_INT::usedRulesCapacity = usedRulesReserve;
    // The base version is named because this class's own also computes the planning, which here
    // must wait until the interaction rules have run.
    TLV_SEQUENCE::goToBeginning();
    TLV_STATE_INT& state = *firstState();
    if (!model.interactions.empty() && model.interactionBreakpoint(1)) {
        state.position.stage = pausedBeforePhase;
        return true;
    }
    // Run as a whole state: a breakpoint further on may still leave it paused.
    if (!state.advanceInteractive(3))
        return false;
    return state.paused() || state.computePlanning();
}

void TLV_SEQUENCE_INT::goToBeginning() {
    // A first state still being built (held before its interaction rules, or paused among
    // them) has values its phase has not saturated yet: resetting its stepping position would
    // pass them off as a complete state and plan from them. It stays held where it is, and
    // the next advance resumes its phase as after any other pause.
    if (TLV_STATE_INT* state = firstState(); state != nullptr && state->paused()) {
        current = first;
        state->dropSuccessors();
        stepRecords.assign(1, emptyRecord());
        failed = false;
        return;
    }
    TLV_SEQUENCE::goToBeginning();
    if (first != nullptr)
        first->computePlanning();
}

bool TLV_SEQUENCE_INT::step() {
    recordStep();
    TLV_STATE_INT* next = currentState()->fireAndLink(false);
    // A plain step runs the whole phase: breakpoints are for the advance.
    if (next != nullptr && !next->TLV_STATE::runInteractionRules())
        next = nullptr;
    if (next == nullptr) {
        failed = true;
        return false;
    }
    current = next;
    return next->computePlanning();
}

// A paused state is resumed without a new record, so a step interrupted several times still has
// one record.
bool TLV_SEQUENCE_INT::advance(std::int32_t mode) {
    if (!currentState()->paused()) {
        recordStep();
        TLV_STATE_INT* next = currentState()->createSuccessor();
        if (next == nullptr) {
            // Nothing was fired: the record opened for the step is withdrawn.
            stepRecords.pop_back();
            stepRecords.back() = emptyRecord();
            return false;
        }
        // Made current before its rules run, so that a pause leaves the next call on this state.
        current = next;
    }
    TLV_STATE_INT& state = *currentState();
    if (!state.advanceInteractive(mode))
        return false;
    if (!state.paused())
        return state.computePlanning();
    return true;
}

double TLV_SEQUENCE_INT::sequenceProbability(double missionTime) {
    // A state's sojourn is exponential of its rate sum only where exponential candidates make
    // that sum. An instantaneous state, and a last state with no candidate, take no time,
    // though their rate sum is 1 so that their step probability is defined; a state whose only
    // candidates are constant-time ones stays for its delay, which the mission loses.
    std::vector<double> rateSums;
    double delays = 0.0;
    const TLV_STATE* end = current;
    for (const TLV_STATE* s = first; s != nullptr; s = s->successor) {
        if (s->stateKind == STATE_TIMED && s->timedCount > 0)
            rateSums.push_back(static_cast<const TLV_STATE_INT*>(s)->rateSum);
        else if (s->stateKind == STATE_TIMED && s->nextDate > s->date)
            delays += s->nextDate - s->date;
        if (s == end)
            break;
    }
    if (missionTime < 0.0 || missionTime < delays)
        return 0.0;
    SEQUENCE_PROBABILITY_INPUT input;
    input.rateSums = rateSums;
    input.cumulativeProbability = currentState()->cumulativeProbability;
    input.stepProbability = currentState()->stepProbability;
    return ::sequenceProbability(missionTime - delays, input, probabilityWork);
}
