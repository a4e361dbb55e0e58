/// @file
/// States of a sequence: the planning of the occurrence rules, the designation of what fires,
/// the firing that creates the successor, and the interactive state with its probabilities.
#include "exec/tlv_state.h"

#include "exec/exec_messages.h"
#include "exec/laws.h"
#include "exec/planning_program.h"
#include "exec/stage_program.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// The two laws whose candidates compete on one earliest due date: the planning keeps that date in
// `nextConstantDate` and passes over constant-time candidates due later.
bool isConstantTime(std::int32_t law) {
    return law == LAW_C_T || law == LAW_C_T_M;
}

/// The rule's law values: each alternative's probability for an instantaneous rule, else the
/// parameters of its first transition.
void evaluateLawValues(const RIR_OCCURRENCE& rule, ATTR_VALUES& state, LAW_VALUES& values) {
    // Cleared before the early return, so a rule without transitions leaves an empty list, which
    // `firstValue` and `chosenValue` read as 0.0.
    values.clear();
    if (rule.transitions.empty())
        return;
    const TLV_EXPR_TAB& nodes = *state.expressions();
    // One value per transition, even 0.0 for one without parameters: the position in the list has
    // to match the transition's, as `choice` - 1 indexes both.
    if (rule.law == LAW_INS) {
        for (const RIR_TRANSITION& t : rule.transitions)
            values.push_back(t.law_parameters.empty()
                                 ? 0.0
                                 : state.evaluateReal(nodes[t.law_parameters.front()]));
        return;
    }
    const RIR_TRANSITION& first = rule.transitions.front();
    for (std::size_t p = 0; p < first.law_parameters.size(); ++p) {
        const TLV_EXPR& node = nodes[first.law_parameters[p]];
        values.push_back(lawParameterIsInteger(rule.law, static_cast<int>(p + 1))
                             ? static_cast<double>(state.evaluateInteger(node))
                             : state.evaluateReal(node));
    }
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// With no value the result is 0.0: a LAW_C_T delay then falls due at once, and an exponential rule
// adds nothing to the rate sum.
double firstValue(const RULE_RECORD& record) {
    return record.lawValues.empty() ? 0.0 : record.lawValues.front();
}

/// The law value of the chosen transition: its probability or the rule's rate.
double chosenValue(const RIR_OCCURRENCE& rule, const RULE_RECORD& record) {
    // `choice` counts from 1. For an instantaneous rule with values 0.3 and 0.7, choice 2 gives
    // 0.7; other laws take the first value whatever the choice.
    const std::size_t index = rule.law == LAW_INS && record.choice > 0 ? record.choice - 1 : 0;
    return index < record.lawValues.size() ? record.lawValues[index] : 0.0;
}

std::string ruleLabel(const TLV_MODEL& model, const RIR_OCCURRENCE& rule) {
    std::string text = model.symbols.text(rule.object);
    text += '(';
    text += model.symbols.text(rule.name);
    text += ')';
    return text;
}

/// settleRuleRecord's work, inlined into the planning's pass over every record.
inline void settle(std::int32_t law, double t, bool changed, RULE_RECORD& record) {
    // A rule whose condition fails loses its schedule: choice 0 keeps it out of the active list,
    // and the date -1.0 makes a later return of the condition start a new delay.
    if (!record.held) {
        record.choice = 0;
        record.date = -1.0;
        return;
    }
    // The record already has a date not yet passed. A LAW_C_T rule keeps it, so its delay runs
    // from when it was scheduled: set at 10 with delay 5, it is still due at 15 when planned again
    // at 12. If the delay changed to 8 at 12, it restarts in full and is due at 20. Other laws are
    // due at `t` again.
    if (t <= record.date) {
        if (law == LAW_C_T) {
            if (changed)
                record.date = t + firstValue(record);
        } else {
            record.date = t;
            record.choice = 1;
        }
        return;
    }
    // The date is behind `t`, as with the -1.0 of an unscheduled rule, so the rule is scheduled
    // from scratch.
    record.date = t;
    record.choice = 1;
    if (law == LAW_C_T)
        record.date = t + firstValue(record);
    else if (law == LAW_INS) {
        // Picks the likeliest alternative by default. The strict comparison leaves ties to the
        // first: 0.2, 0.5, 0.5 gives choice 2.
        for (std::size_t a = 1; a < record.lawValues.size(); ++a)
            if (record.lawValues[a] > record.lawValues[record.choice - 1])
                record.choice = static_cast<std::uint32_t>(a + 1);
    }
}

/// The states read back that stay whole beside their differences: a few, scanned. Each is
/// stamped with the reading that last brought it back.
struct RESTORED_STATES {
    struct KEPT {
        const TLV_STATE* state;
        std::uint64_t reading;
    };
    std::mutex lock;
    std::vector<KEPT> states;
    std::uint64_t readings = 0;
};

RESTORED_STATES& restoredStates() {
    // Never destroyed: a state held by a static object may go after it at exit.
    static RESTORED_STATES* const kept = new RESTORED_STATES;
    return *kept;
}

} // namespace

// One set of report flags for the whole process. Clearing a flag after a report therefore silences
// that report for every state and sequence until it is set again.
OCCURRENCE_REPORTS& occurrenceReports() {
    static OCCURRENCE_REPORTS reports;
    return reports;
}

void updateRuleRecord(const RIR_OCCURRENCE& rule, ATTR_VALUES& state, double t,
                      RULE_RECORD& record) {
    record.evaluated = true;
    record.held =
        rule.condition == 0 || state.evaluateBoolean((*state.expressions())[rule.condition]);
    if (!record.held) {
        settleRuleRecord(rule.law, t, false, record);
        return;
    }
    // Evaluated apart, then traded with the record's: the change test needs both.
    LAW_VALUES fresh;
    const bool hadValues = record.valued;
    evaluateLawValues(rule, state, fresh);
    const bool changed =
        !hadValues || record.lawValues.size() != fresh.size() ||
        !std::equal(record.lawValues.begin(), record.lawValues.end(), fresh.begin());
    record.lawValues.swap(fresh);
    record.valued = true;
    settleRuleRecord(rule.law, t, changed, record);
}

void settleRuleRecord(std::int32_t law, double t, bool changed, RULE_RECORD& record) {
    settle(law, t, changed, record);
}

namespace {

// Apart from the loop, which copies records that keep their values in place, a few dozen a
// step at most.
[[gnu::noinline]] void copyRecord(const RULE_RECORD& from, RULE_RECORD& to) {
    to = from;
}

void copyEach(const RULE_RECORD* source, RULE_RECORD* target, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
        const RULE_RECORD& from = source[i];
        RULE_RECORD& to = target[i];
        if (to.lawValues.onHeap() || from.lawValues.onHeap()) {
            copyRecord(from, to);
            continue;
        }
        to.date = from.date;
        to.lawValues.assignInPlace(from.lawValues);
        to.choice = from.choice;
        to.valued = from.valued;
        to.evaluated = from.evaluated;
        to.held = from.held;
        to.spare = from.spare;
    }
}

} // namespace

bool copiesPassOverTheSame = true;

void copyRecords(const std::vector<RULE_RECORD>& from, std::vector<RULE_RECORD>& to) {
    if (to.size() != from.size()) {
        // Room for the records alone, as a copy made anew has.
        std::vector<RULE_RECORD>(from).swap(to);
        return;
    }
    const RULE_RECORD* const source = from.data();
    RULE_RECORD* const target = to.data();
    const std::size_t count = from.size();
    // The records a new state copies into are those of the state two behind, which differ from
    // the ones copied in a few dozen places: runs of records the same byte for byte are passed
    // over, as a copy would leave them so. (Two records that own heap values never have the
    // same bytes: those that do keep their values in place, and are the same.)
    constexpr std::size_t block = 8;
    constexpr std::size_t run = 16 * block;
    const auto same = [&](std::size_t i, std::size_t n) {
        return std::memcmp(static_cast<const void*>(target + i), source + i,
                           n * sizeof(RULE_RECORD)) == 0;
    };
    if (!copiesPassOverTheSame) {
        copyEach(source, target, 0, count);
        return;
    }
    for (std::size_t i = 0; i < count;) {
        if (i % run == 0 && i + run <= count && same(i, run)) {
            i += run;
            continue;
        }
        const std::size_t end = std::min(i + block, count);
        if (end - i == block && same(i, block)) {
            i = end;
            continue;
        }
        copyEach(source, target, i, end);
        i = end;
    }
}

// --- TLV_STATE ---

bool TLV_STATE::statesBehindAsDifferences = true;
bool TLV_STATE::designationsThroughCandidates = true;
bool TLV_STATE::dueListsKept = true;
bool TLV_STATE::ratesInPlanningPass = true;
bool TLV_STATE::settledRuns = true;
bool TLV_STATE::recordsReused = true;

TLV_STATE::TLV_STATE(TLV_MODEL& owner)
    : ATTR_VALUES(owner.referenceValues), model(&owner),
      planning_(std::make_unique<HELD_PLANNING>()) {
    planning_->records.resize(owner.selectedOccurrences.size());
}

TLV_STATE::TLV_STATE(const TLV_STATE& source)
    : ATTR_VALUES(source), SEQUENCE_STATE(), model(source.model),
      planningStamp(source.planningStamp), constantTimeCount(source.constantTimeCount),
      timedCount(source.timedCount), alternativesCount(source.alternativesCount),
      stateKind(source.stateKind), currentDate(source.date), date(source.date),
      nextDate(source.nextDate),
      planning_(recordsReused && source.spare_ != nullptr ? std::move(source.spare_)
                                                          : std::make_unique<HELD_PLANNING>()) {
    // Not the active list, which the new state's planning makes, nor the used rules, which
    // belong to the source's own phase.
    copyRecords(source.records(), planning_->records);
    // A step changes few candidates: the list made by doubling would be copied ten times on
    // the way to a thousand.
    planning_->active.reserve(source.active().size() + 16);
}

TLV_STATE::~TLV_STATE() {
    if (restored_)
        leaveRestored();
    // Unlinked one by one so that a long sequence does not recurse once per state.
    TLV_STATE* next = successor;
    successor = nullptr;
    while (next != nullptr) {
        TLV_STATE* after = next->successor;
        next->successor = nullptr;
        delete next;
        next = after;
    }
}

TLV_STATE* TLV_STATE::clone() const {
    return new TLV_STATE(*this);
}

bool TLV_STATE::computePlanning() {
    return planCandidates(nullptr);
}

bool TLV_STATE::planCandidates(EXPONENTIAL_RATES* rates) {
    nextDate = -1.0;
    nextConstantDate = -1.0;
    stateKind = STATE_ABSORBING;
    constantTimeCount = timedCount = alternativesCount = 0;
    std::vector<RULE_RECORD>& records = recordsForWriting();
    std::vector<std::uint32_t>& active = activeForWriting();
    active.clear();
    // Records made for another selection of rules are evaluated as they stand.
    PLANNING_PROGRAM* program =
        records.size() == model->selectedOccurrences.size() ? planningProgramFor(*this) : nullptr;
    if (program != nullptr)
        program->begin(*this, planningStamp);
    ERROR_REPORTER& reporter = process_reporter();
    std::uint64_t unevaluated = 0;
    std::size_t chosen = 0;
    bool first = true;
    // The records stay where they are: the pass changes them, never their number.
    RULE_RECORD* const all = records.data();
    const std::uint32_t count = static_cast<std::uint32_t>(records.size());
    if (rates != nullptr)
        *rates = EXPONENTIAL_RATES{};
    // The sum, the first rate and the count are kept here and given to `rates` at the end:
    // through memory, each addition of the sum would wait for the store of the one before.
    // The same additions in the same order, so the same sum.
    EXPONENTIAL_RATES* const ratesMade = rates;
    double rateSum = 0.0;
    double rateStep = -1.0;
    std::size_t rateCount = 0;
    const auto lawOf = [&](std::uint32_t index) {
        return program != nullptr ? program->law(index) : ruleAt(index).law;
    };
    // What the interactive planning does to an exponential candidate, or notes of another.
    const auto collect = [&](std::uint32_t i, std::int32_t law, RULE_RECORD& record) {
        if (law != LAW_EXP) {
            rates->others.push_back(i);
            return;
        }
        const double rate = firstValue(record);
        if (rateStep < 0.0) {
            rates->firsts.push_back(i);
            rateStep = rate;
        } else {
            record.date = excludedDate;
        }
        rateSum += rate;
        ++rateCount;
    };
    // Back to what the pass alone leaves: the exponential candidates at the state's date.
    const auto unmake = [&]() {
        if (rates == nullptr)
            return;
        for (std::uint32_t index : active)
            if (lawOf(index) == LAW_EXP)
                all[index].date = date;
        rates = nullptr;
    };
    // From `i` on, while no record is marked or unevaluated and no rule is instantaneous or of
    // constant time, in a state already timed: what the pass below does to such records, without
    // the tests that cannot fail there. The index of the first record it leaves to the pass.
    const auto settledRun = [&](std::uint32_t i) {
        double next = nextDate;
        std::uint32_t timed = 0;
        const std::uint32_t marked = program->nextMarked(i, count);
        if (rates != nullptr && rateStep >= 0.0) {
            // Once an exponential candidate came first, the later ones are set apart and the
            // loop below only sums their rates: here the same stores and the same additions in
            // the same order, the counts added once at the end. A rule of another law ends the
            // run and goes to the pass.
            const std::uint32_t from = i;
            double sum = rateSum;
            for (; i < marked; ++i) {
                RULE_RECORD& record = all[i];
                if (!record.evaluated)
                    break;
                if (!record.held) {
                    record.choice = 0;
                    record.date = -1.0;
                    continue;
                }
                if (program->law(i) != LAW_EXP)
                    break;
                record.date = excludedDate;
                record.choice = 1;
                sum += firstValue(record);
                ++timed;
                active.push_back(i);
            }
            rateSum = sum;
            unevaluated += i - from;
            chosen += timed;
            rateCount += timed;
            if (timed > 0 && date < next)
                next = date;
            nextDate = next;
            timedCount += timed;
            return i;
        }
        for (; i < marked; ++i) {
            RULE_RECORD& record = all[i];
            if (!record.evaluated)
                break;
            if (!record.held) {
                record.choice = 0;
                record.date = -1.0;
                ++unevaluated;
                continue;
            }
            const std::int32_t law = program->law(i);
            if (law == LAW_INS || isConstantTime(law))
                break;
            ++unevaluated;
            record.date = date;
            record.choice = 1;
            ++chosen;
            if (date < next)
                next = date;
            ++timed;
            active.push_back(i);
            if (rates != nullptr)
                collect(i, law, record);
        }
        nextDate = next;
        timedCount += timed;
        return i;
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        if (program != nullptr && !first && stateKind == STATE_TIMED && settledRuns) {
            i = settledRun(i);
            if (i >= count)
                break;
        }
        RULE_RECORD& record = all[i];
        std::int32_t law;
        bool alternatives;
        if (program == nullptr || program->marked(i) || !record.evaluated) {
            const RIR_OCCURRENCE& rule = ruleAt(i);
            const std::uint64_t reports = reporter.report_count() + assertion_count();
            updateRuleRecord(rule, *this, date, record);
            if (program != nullptr)
                program->setReported(i, reporter.report_count() + assertion_count() != reports);
            law = rule.law;
            alternatives = rule.transitions.size() > 1;
        } else if (!record.held) {
            // What settling does to a rule that does not hold, whatever its law.
            record.choice = 0;
            record.date = -1.0;
            ++unevaluated;
            continue;
        } else {
            // The values it reads are those its record was evaluated on: the law values are
            // the same. (A NaN among them would compare as a change, but the change matters
            // only to a constant-time delay, and a NaN delay leaves a date no date reaches.)
            law = program->law(i);
            ++unevaluated;
            if (law != LAW_INS && !isConstantTime(law)) {
                // Nearly every record of a large model: a timed rule that held and still holds
                // is dated at the state's date, and is a candidate unless the state is
                // instantaneous. What settling and the collection below do to it, at once.
                record.date = date;
                record.choice = 1;
                ++chosen;
                if (stateKind == STATE_INSTANTANEOUS)
                    continue;
                if (first || date < nextDate)
                    nextDate = date;
                first = false;
                stateKind = STATE_TIMED;
                ++timedCount;
                active.push_back(i);
                if (rates != nullptr)
                    collect(i, law, record);
                continue;
            }
            alternatives = program->hasAlternatives(i);
            settle(law, date, false, record);
        }
        if (record.choice == 0)
            continue;
        ++chosen;
        if (stateKind == STATE_INSTANTANEOUS && law != LAW_INS && !isConstantTime(law))
            continue;
        if (first || record.date < nextDate)
            nextDate = record.date;
        first = false;
        if (stateKind != STATE_INSTANTANEOUS) {
            stateKind = law == LAW_INS ? STATE_INSTANTANEOUS : STATE_TIMED;
            if (stateKind == STATE_INSTANTANEOUS) {
                unmake();
                active.clear();
                constantTimeCount = timedCount = 0;
            }
        }
        if (isConstantTime(law)) {
            if (nextConstantDate < 0.0 || record.date < nextConstantDate) {
                nextConstantDate = record.date;
                if (constantTimeCount > 0) {
                    // The exponential candidates set apart were at the state's date.
                    std::size_t kept = 0;
                    for (std::uint32_t index : active)
                        if (records[index].date == date ||
                            (rates != nullptr && lawOf(index) == LAW_EXP))
                            active[kept++] = index;
                    active.resize(kept);
                    if (rates != nullptr) {
                        kept = 0;
                        for (std::uint32_t index : rates->others)
                            if (records[index].date == date)
                                rates->others[kept++] = index;
                        rates->others.resize(kept);
                    }
                    constantTimeCount = 0;
                }
            } else if (record.date > nextConstantDate) {
                continue;
            }
        }
        if (stateKind != STATE_INSTANTANEOUS) {
            if (isConstantTime(law))
                ++constantTimeCount;
            if (law != LAW_C_T)
                ++timedCount;
        }
        if (law == LAW_INS && alternatives)
            ++alternativesCount;
        if (stateKind != STATE_INSTANTANEOUS || law == LAW_INS) {
            active.push_back(i);
            if (rates != nullptr && stateKind != STATE_INSTANTANEOUS)
                collect(i, law, record);
        }
    }
    stageProgramCounts().unevaluated += unevaluated;
    planningStamp = program != nullptr ? program->end(*this) : 0;
    // The check compares every candidate's date with the next date; no date may be 1e100 for
    // what the interactive planning reads as due.
    if (stateKind != STATE_TIMED || simultaneityToCheck() || nextDate == excludedDate)
        unmake();
    // What the collection left, also when unmade: nothing was collected after.
    if (ratesMade != nullptr) {
        ratesMade->sum = rateSum;
        ratesMade->step = rateStep;
        ratesMade->count = rateCount;
    }
    if (rates != nullptr)
        rates->made = true;
    const std::size_t dropped = checkSimultaneity();
    // A record without a choice was settled to date -1, but for a date before -1.
    othersUnset_ =
        designationsThroughCandidates && date >= 0.0 && chosen - dropped == active.size();
    return true;
}

std::size_t TLV_STATE::checkSimultaneity() {
    if (!simultaneityToCheck())
        return 0;
    OCCURRENCE_REPORTS& reports = occurrenceReports();
    std::string text;
    bool dropped = false;
    bool instantaneousKept = false;
    bool constantKept = false;
    bool timedKept = false;
    constantTimeCount = timedCount = alternativesCount = 0;
    std::vector<RULE_RECORD>& records = recordsForWriting();
    std::vector<std::uint32_t>& active = activeForWriting();
    std::size_t kept = 0;
    std::size_t resets = 0;
    for (std::uint32_t index : active) {
        const RIR_OCCURRENCE& rule = ruleAt(index);
        RULE_RECORD& record = records[index];
        if (record.date != nextDate) {
            active[kept++] = index;
            continue;
        }
        const std::int32_t law = rule.law;
        const bool timedOther =
            stateKind != STATE_INSTANTANEOUS && law != LAW_INS && !isConstantTime(law);
        if (reports.simultaneity && !timedOther) {
            text += ' ';
            text += ruleLabel(*model, rule);
        }
        const bool keep = !instantaneousKept && (!constantKept || (timedOther && !timedKept));
        if (!keep) {
            record.reset();
            dropped = true;
            ++resets;
            continue;
        }
        active[kept++] = index;
        if (isConstantTime(law)) {
            ++constantTimeCount;
            constantKept = true;
        }
        if (timedOther || law == LAW_C_T_M)
            ++timedCount;
        if (timedOther)
            timedKept = true;
        if (law == LAW_INS) {
            instantaneousKept = true;
            if (rule.transitions.size() > 1)
                ++alternativesCount;
        }
    }
    active.resize(kept);
    if (dropped && reports.simultaneity) {
        const bool warn = model->simultaneityMode == 1;
        if (model->simultaneityMode == 1 || model->simultaneityMode == 2)
            reports.simultaneity = false;
        process_reporter().report(warn ? "TLVSEQ_simultaneous_occurrences"
                                       : "TLVSEQ_simultaneous_occurrences_error",
                                  text.c_str());
    }
    return resets;
}

void TLV_STATE::resetPlanning() {
    link(nullptr);
    for (RULE_RECORD& record : recordsForWriting())
        record.reset();
    nextDate = -1.0;
    activeForWriting().clear();
    othersUnset_ = designationsThroughCandidates;
}

void TLV_STATE::link(TLV_STATE* next) {
    // Kept as differences from the successor about to go, it must come back first.
    restore();
    differences_.reset();
    if (successor != nullptr) {
        successor->predecessor = predecessor;
        delete successor;
    }
    successor = next;
    if (next == nullptr)
        return;
    next->predecessor = this;
    next->chainIndex_ = chainIndex_ + 1;
    // Two behind the newest state: the newest and its predecessor are those being worked on.
    if (predecessor != nullptr)
        predecessor->keepAsDifferences(recordsReused ? &next->spare_ : nullptr);
}

void TLV_STATE::keepAsDifferences(std::unique_ptr<HELD_PLANNING>* spare) {
    if (!statesBehindAsDifferences || differences_ != nullptr || successor == nullptr ||
        successor->planning_ == nullptr || chainIndex_ % wholeEvery == 0 ||
        !mayBeKeptAsDifferences())
        return;
    auto differences = std::make_unique<STATE_DIFFERENCES>();
    if (!differences->encode(*planning_, date, *successor->planning_))
        return;
    // Where most of the planning changed, the state stays as it is: restoring it would cost
    // more than it saves. (What the lists hold tells, without a pass over the law values.)
    if (2 * differences->bytes() > listBytes(*planning_))
        return;
    if (spare != nullptr) {
        // As a new planning has them but for the records.
        std::vector<std::uint32_t>().swap(planning_->active);
        USED_RULES().swap(planning_->usedRules);
        *spare = std::move(planning_);
    }
    planning_.reset();
    due_.reset();
    differences_ = std::move(differences);
}

void TLV_STATE::forgetDifferences() {
    restore();
    differences_.reset();
    if (predecessor != nullptr) {
        predecessor->restore();
        predecessor->differences_.reset();
    }
}

bool TLV_STATE::restoreFromSuccessors() const {
    std::vector<const TLV_STATE*> kept;
    const TLV_STATE* whole = this;
    while (whole != nullptr && whole->planning_ == nullptr) {
        kept.push_back(whole);
        whole = whole->successor;
    }
    if (whole == nullptr)
        return lostPlanning();
    HELD_PLANNING planning = *whole->planning_;
    std::vector<const TLV_STATE*> wayPoints;
    for (auto s = kept.rbegin(); s != kept.rend(); ++s) {
        if (!(*s)->differences_->applyTo(planning))
            return lostPlanning();
        // A few states on the way come back too, so that reading the states one after the
        // other from the oldest does not go each time through the same successors.
        if (*s != this && (*s)->chainIndex_ % wayPointEvery == 0) {
            (*s)->planning_ = std::make_unique<HELD_PLANNING>(planning);
            wayPoints.push_back(*s);
        }
    }
    planning_ = std::make_unique<HELD_PLANNING>(std::move(planning));
    wayPoints.push_back(this);
    noteRestored(wayPoints, *this);
    return true;
}

const std::vector<std::uint32_t>& TLV_STATE::due() const {
    const std::vector<RULE_RECORD>& records = this->records();
    // The same bits: a next date that is not a number is due nowhere, as it was.
    if (dueKnownFor(nextDate))
        return due_->list;
    DUE& due = dueCache();
    due.list.clear();
    for (std::uint32_t index : active())
        if (records[index].date == nextDate)
            due.list.push_back(index);
    due.date = nextDate;
    due.known = true;
    // Found by looking, not by a planning: what the other candidates are dated is not known.
    due.alone = false;
    return due.list;
}

bool TLV_STATE::dueKnownFor(double next) const {
    return due_ != nullptr && due_->known && dueListsKept && sameBits(due_->date, next);
}

bool TLV_STATE::lostPlanning() const {
    // The accessors hand out the planning by reference: the state is read as planning
    // nothing, one record per selected rule as a new state has, and the error fails the
    // operation that read it.
    forgetDue();
    planning_ = std::make_unique<HELD_PLANNING>();
    planning_->records.resize(model->selectedOccurrences.size());
    differences_.reset();
    register_engine_messages();
    process_reporter().report("TLV_state_not_restored");
    return false;
}

void TLV_STATE::noteRestored(const std::vector<const TLV_STATE*>& restored, const TLV_STATE& read) {
    RESTORED_STATES& kept = restoredStates();
    const std::lock_guard<std::mutex> guard(kept.lock);
    const std::uint64_t reading = ++kept.readings;
    for (const TLV_STATE* state : restored) {
        if (state->restored_) {
            for (RESTORED_STATES::KEPT& k : kept.states)
                if (k.state == state)
                    k.reading = reading;
            continue;
        }
        kept.states.push_back({state, reading});
        state->restored_ = true;
    }
    while (kept.states.size() > restoredKept) {
        // The one farthest from the reading goes back first: a debugger reads near where it
        // stands, and the way points near it save the walks through the successors. Those of
        // this reading and the one before stay, so that two states can be read side by side.
        std::size_t farthest = kept.states.size();
        std::uint64_t distance = 0;
        for (std::size_t k = 0; k < kept.states.size(); ++k) {
            const RESTORED_STATES::KEPT& candidate = kept.states[k];
            if (candidate.reading + 1 >= reading)
                continue;
            const std::uint64_t at = candidate.state->chainIndex_;
            const std::uint64_t d =
                at > read.chainIndex_ ? at - read.chainIndex_ : read.chainIndex_ - at;
            if (farthest == kept.states.size() || d > distance) {
                farthest = k;
                distance = d;
            }
        }
        if (farthest == kept.states.size())
            break; // all of the last two readings: at most twice the way points of one
        const TLV_STATE* s = kept.states[farthest].state;
        kept.states[farthest] = kept.states.back();
        kept.states.pop_back();
        s->restored_ = false;
        // Changed since it was read, it has no differences left and stays whole.
        if (s->differences_ != nullptr) {
            s->planning_.reset();
            s->due_.reset();
        }
    }
}

void TLV_STATE::leaveRestored() const {
    RESTORED_STATES& kept = restoredStates();
    const std::lock_guard<std::mutex> guard(kept.lock);
    const auto at =
        std::find_if(kept.states.begin(), kept.states.end(),
                     [this](const RESTORED_STATES::KEPT& k) { return k.state == this; });
    if (at != kept.states.end()) {
        *at = kept.states.back();
        kept.states.pop_back();
    }
    restored_ = false;
}

std::size_t TLV_STATE::planningBytes() const {
    std::size_t total = planning_ != nullptr ? sizeof(HELD_PLANNING) + heldBytes(*planning_) : 0;
    if (differences_ != nullptr)
        total += differences_->bytes();
    if (spare_ != nullptr)
        total += sizeof(HELD_PLANNING) + heldBytes(*spare_);
    return total;
}

// Tests whether a due rule's condition still holds in the successor after the candidates fired
// before it have acted there. Returns true to go on firing; after a report, the reporter's answer
// decides, a true answer stopping the firing.
bool TLV_STATE::checkDependence(TLV_STATE& next, const RIR_OCCURRENCE& rule) {
    OCCURRENCE_REPORTS& reports = occurrenceReports();
    if (model->dependenceMode == 0 || !reports.dependence || rule.condition == 0)
        return true;
    if (next.evaluateBoolean((*next.expressions())[rule.condition]))
        return true;
    // With the flag cleared, later calls return true without evaluating the condition, so modes 1
    // and 2 signal only the first dependence.
    if (model->dependenceMode == 1 || model->dependenceMode == 2)
        reports.dependence = false;
    const std::string label = ruleLabel(*model, rule);
    return !process_reporter().report(model->dependenceMode == 1
                                          ? "TLVSEQ_dependent_occurrences"
                                          : "TLVSEQ_dependent_occurrences_error",
                                      label.c_str());
}

// Applies the actions of the chosen transition to `next`. The record is reset there in every case,
// dry run and failure included, so that the fired rule is scheduled anew by the successor's
// planning.
bool TLV_STATE::fireCandidate(TLV_STATE& next, std::uint32_t index, bool dryRun) {
    const RIR_OCCURRENCE& rule = ruleAt(index);
    RULE_RECORD& record = next.recordsForWriting()[index];
    bool ok = checkDependence(next, rule);
    if (ok && !dryRun && record.choice >= 1 && record.choice <= rule.transitions.size())
        ok = model->actionTable.applyActions(rule.transitions[record.choice - 1].inducing, next);
    record.reset();
    return ok;
}

// Creates the successor at `nextDate` and fires into it, in model order, each active candidate due
// then; each acts on the values left by those before it. The computed planning is required: a
// `nextDate` before the current date, such as -1.0, gives nullptr. When a candidate fails the
// result is also nullptr, but the partly fired successor stays linked and owned by this state.
TLV_STATE* TLV_STATE::fireNext(bool dryRun) {
    if (nextDate < date)
        return nullptr;
    TLV_STATE* next = clone();
    next->date = next->currentDate = nextDate;
    next->nextDate = -1.0;
    link(next);
    const double due = nextDate;
    for (std::uint32_t index : active()) {
        if (next->records()[index].date != due)
            continue;
        if (!fireCandidate(*next, index, dryRun))
            return nullptr;
    }
    return next;
}

// Fires, then runs the interaction rules on the successor, except in a dry run. No planning is
// made: `computePlanning` has to run on the result before it can fire in turn.
TLV_STATE* TLV_STATE::advance(bool dryRun) {
    TLV_STATE* next = fireNext(dryRun);
    if (next == nullptr || dryRun)
        return next;
    return next->runInteractionRules() ? next : nullptr;
}

bool TLV_STATE::runInteractionRules() {
    // The qualifier reaches the free function, which this member would otherwise hide.
    return ::runInteractionRules(model->actionTable, *this);
}

FIRING_SET TLV_STATE::firingSet() const {
    FIRING_SET set;
    set.date = nextDate;
    const std::vector<RULE_RECORD>& records = this->records();
    for (std::uint32_t index : due())
        set.firings.emplace_back(model->selectedOccurrences[index], records[index].choice);
    return set;
}

bool TLV_STATE::setTransition(std::uint32_t rule, std::uint32_t transition) {
    const auto refuse = [] { return !process_reporter().report("TLVSEQ_error_choose_transition"); };
    if (rule == 0 || transition == 0) {
        // Nothing changes: the candidates due are read as they are.
        if (stateKind == STATE_INSTANTANEOUS)
            return true;
        int total = 0;
        bool constant = false;
        for (std::uint32_t index : due()) {
            if (ruleAt(index).law == LAW_C_T)
                constant = true;
            else
                ++total;
        }
        return total + (constant ? 1 : 0) == 1 ? true : refuse();
    }
    // The candidates due as they were, which the writing below forgets: a choice leaves them
    // as they are, and the designation of a timed rule can tell what they become.
    const bool dueKnown = dueKnownFor(nextDate);
    const bool dueAlone = dueKnown && due_->alone;
    const double nextBefore = nextDate;
    std::vector<RULE_RECORD>& records = recordsForWriting();
    const std::vector<std::uint32_t>& active = this->active();
    if (rule > records.size() || records[rule - 1].choice == 0)
        return refuse();
    const RIR_OCCURRENCE& chosen = ruleAt(rule - 1);
    RULE_RECORD& record = records[rule - 1];
    if (chosen.law == LAW_INS) {
        if (transition > chosen.transitions.size())
            return refuse();
        record.choice = transition;
        if (dueKnown) {
            due_->known = true;
            due_->alone = dueAlone;
        }
        process_reporter().report("TLVSEQ_info_transition_set",
                                  model->symbols.text(chosen.transitions[transition - 1].name));
        return true;
    }
    if (transition != 1)
        return refuse();
    // The records outside the active list may be passed over when none has a choice or a
    // date but -1: neither loop below changes such a record (the date the second one looks
    // for is the state's, never -1).
    if (isConstantTime(chosen.law)) {
        if (record.date != nextConstantDate)
            return refuse();
        nextDate = nextConstantDate;
        const auto exclude = [&](std::uint32_t i) {
            if (records[i].choice != 0 && !isConstantTime(ruleAt(i).law))
                records[i].date = excludedDate;
        };
        if (othersUnset_)
            for (std::uint32_t i : active)
                exclude(i);
        else
            for (std::uint32_t i = 0; i < records.size(); ++i)
                exclude(i);
        return true;
    }
    record.date = date;
    nextDate = date;
    const auto exclude = [&](std::uint32_t i) {
        if (i != rule - 1 && records[i].date == nextDate && ruleAt(i).law != LAW_C_T) {
            records[i].date = excludedDate;
            return true;
        }
        return false;
    };
    if (othersUnset_ && date != -1.0 && date != excludedDate && dueKnown &&
        sameBits(nextBefore, date)) {
        // The records dated at the state's date were the candidates due, and the chosen one:
        // those kept are due still, with the chosen one in its place.
        std::vector<std::uint32_t> before;
        before.swap(due_->list);
        std::vector<std::uint32_t>& due = dueToFill();
        bool placed = false;
        for (std::uint32_t i : before) {
            if (!placed && i >= rule - 1) {
                due.push_back(rule - 1);
                placed = true;
            }
            if (i != rule - 1 && !exclude(i))
                due.push_back(i);
        }
        if (!placed)
            due.push_back(rule - 1);
        // Those no longer due were set apart; the chosen one, if it was not due, was apart.
        dueFilled(dueAlone);
    } else if (othersUnset_ && date != -1.0) {
        for (std::uint32_t i : active)
            exclude(i);
    } else {
        for (std::uint32_t i = 0; i < records.size(); ++i)
            exclude(i);
    }
    return true;
}

// Looks among the active candidates for the first match and returns what `setTransition` says of
// it, without trying further ones. No object name confirms the present choice, and an empty or
// null rule name matches any rule of the object.
bool TLV_STATE::chooseTransitionByNames(const char* object, const char* rule,
                                        const char* transition) {
    if (stateKind == STATE_ABSORBING) {
        process_reporter().report("TLVSEQ_error_transition_not_fired");
        return false;
    }
    if (object == nullptr || object[0] == '\0')
        return setTransition(0, 0);
    const SYMBOL objectName = model->symbols.find(object);
    if (objectName == 0 || model->object_number(objectName) == 0) {
        process_reporter().report("TLVSEQ_error_object_not_defined", object);
        return false;
    }
    const auto sameName = [this](SYMBOL symbol, const char* name) {
        const char* text = symbol == 0 ? "" : model->symbols.text(symbol);
        return std::string(text) == (name == nullptr ? "" : name);
    };
    for (std::uint32_t index : active()) {
        const RIR_OCCURRENCE& candidate = ruleAt(index);
        if (candidate.object != objectName ||
            (rule != nullptr && rule[0] != '\0' && !sameName(candidate.name, rule)))
            continue;
        // Both arguments count from 1: active index 2 with its first alternative becomes
        // `setTransition(3, 1)`.
        for (std::size_t a = 0; a < candidate.transitions.size(); ++a)
            if (sameName(candidate.transitions[a].name, transition))
                return setTransition(index + 1, static_cast<std::uint32_t>(a + 1));
    }
    process_reporter().report("TLVSEQ_error_choose_transition_failed",
                              transition == nullptr ? "" : transition);
    return false;
}

bool TLV_STATE::setTransitionDuration(double duration, bool report) {
    const auto refuse = [report] {
        if (report)
            process_reporter().report("TLVSEQ_error_trans_duration");
        return false;
    };
    const double tolerance = duration * 1e-7;
    if (stateKind == STATE_INSTANTANEOUS)
        return duration == 0.0 ? true : refuse();
    // Not a number compares false with everything: it would become the next date.
    if (!(duration >= 0.0) || !std::isfinite(duration))
        return refuse();
    if (nextConstantDate >= 0.0 && date + duration > nextConstantDate + tolerance)
        return refuse();
    // The first candidate due, found before the records are opened for writing, which
    // forgets the candidates due.
    const std::vector<std::uint32_t>& due = this->due();
    if (due.empty())
        return refuse();
    const bool alone = due_->alone && due.size() == 1;
    const std::uint32_t index = due.front();
    const std::int32_t law = ruleAt(index).law;
    if (law == LAW_INS || law == LAW_C_T_M)
        return refuse();
    if (law == LAW_C_T)
        return std::fabs(duration - (records()[index].date - date)) <= tolerance ? true : refuse();
    RULE_RECORD& record = recordsForWriting()[index];
    record.date = date + duration;
    nextDate = record.date;
    // The one candidate due moved, the others stay apart: it is the one due still.
    if (alone && nextDate != excludedDate) {
        due_->list.assign(1, index);
        dueFilled(true);
    }
    return true;
}

// --- TLV_STATE_INT ---

std::size_t TLV_STATE_INT::usedRulesCapacity = usedRulesReserve;

TLV_STATE_INT::TLV_STATE_INT(TLV_MODEL& owner) : TLV_STATE(owner) {}

// The stepping position is not copied, as it tells how far the source's own stepping went. The
// cumulative values are carried over until `setCumulativeValues` replaces them.
TLV_STATE_INT::TLV_STATE_INT(const TLV_STATE_INT& source)
    : TLV_STATE(source), rateSum(source.rateSum), stepProbability(source.stepProbability),
      cumulativeMeanDate(source.cumulativeMeanDate),
      cumulativeProbability(source.cumulativeProbability) {}

// This override makes the state built by `fireNext` a TLV_STATE_INT, which the casts in
// `fireAndLink` and `createSuccessor` rely on.
TLV_STATE* TLV_STATE_INT::clone() const {
    return new TLV_STATE_INT(*this);
}

void TLV_STATE_INT::startUsedRules() {
    // A new list, not the old one cleared: the room at the start of a phase decides which rule
    // entries it keeps, and a cleared list would keep the room its last phase grew to.
    USED_RULES fresh;
    // A capacity of 0 turns the recording off: the runs below then pass no list.
    if (usedRulesCapacity != 0)
        fresh.reserve(usedRulesCapacity);
    usedRulesForWriting().swap(fresh);
}

bool TLV_STATE_INT::computePlanning() {
    rateSum = 0.0;
    stepProbability = 0.0;
    EXPONENTIAL_RATES rates;
    planCandidates(ratesInPlanningPass ? &rates : nullptr);
    std::vector<RULE_RECORD>& records = recordsForWriting();
    const std::vector<std::uint32_t>& active = this->active();
    if (stateKind == STATE_INSTANTANEOUS || timedCount == 0) {
        rateSum = 1.0;
        stepProbability = 1.0;
        if (stateKind == STATE_INSTANTANEOUS) {
            std::vector<std::uint32_t>& due = dueToFill();
            for (std::uint32_t index : active)
                if (records[index].date == nextDate) {
                    stepProbability *= chosenValue(ruleAt(index), records[index]);
                    due.push_back(index);
                }
            dueFilled();
        }
        return true;
    }
    stepProbability = -1.0;
    if (rates.made) {
        // The pass summed the rates and set the later exponential candidates apart; the first
        // ones take their date, and the candidates due are those of them and of the others
        // at the next date, in active-list order.
        const double firstDate = nextDate == nextConstantDate ? excludedDate : nextDate;
        for (std::uint32_t index : rates.firsts)
            records[index].date = firstDate;
        stepProbability = rates.step;
        rateSum = rates.sum;
        std::vector<std::uint32_t>& due = dueToFill();
        std::size_t setApart = rates.count - rates.firsts.size();
        const auto note = [&](std::uint32_t index) {
            if (records[index].date == nextDate)
                due.push_back(index);
            else if (records[index].date == excludedDate)
                ++setApart;
        };
        std::size_t f = 0;
        for (std::uint32_t index : rates.others) {
            for (; f < rates.firsts.size() && rates.firsts[f] < index; ++f)
                note(rates.firsts[f]);
            note(index);
        }
        for (; f < rates.firsts.size(); ++f)
            note(rates.firsts[f]);
        dueFilled(due.size() + setApart == active.size());
        if (rateSum <= 0.0)
            stepProbability = -1.0; // no exponential candidate: not defined
        else
            stepProbability /= rateSum;
        return true;
    }
    // The laws beside the planning program's marks, where there is one: a thousand candidates
    // a step are not worth a thousand reads of their rules.
    const PLANNING_PROGRAM* program =
        records.size() == model->selectedOccurrences.size() ? planningProgramFor(*this) : nullptr;
    // The candidates due are noted on the way, for the passes of the step that look for them.
    std::vector<std::uint32_t>& due = dueToFill();
    std::size_t setApart = 0; // not due, and dated 1e100
    for (std::uint32_t index : active) {
        RULE_RECORD& record = records[index];
        if ((program != nullptr ? program->law(index) : ruleAt(index).law) != LAW_EXP) {
            if (record.date == nextDate)
                due.push_back(index);
            else if (record.date == excludedDate)
                ++setApart;
            continue;
        }
        const double rate = firstValue(record);
        if (stepProbability < 0.0) {
            record.date = nextDate == nextConstantDate ? excludedDate : nextDate;
            stepProbability = rate;
        } else {
            record.date = excludedDate;
        }
        if (record.date == nextDate)
            due.push_back(index);
        else if (record.date == excludedDate)
            ++setApart;
        rateSum += rate;
    }
    dueFilled(due.size() + setApart == active.size());
    if (rateSum <= 0.0)
        stepProbability = -1.0; // no exponential candidate: not defined
    else
        stepProbability /= rateSum;
    return true;
}

void TLV_STATE_INT::recomputeStepProbability() {
    if (rateSum <= 0.0) {
        stepProbability = rateSum;
        return;
    }
    stepProbability = 1.0 / rateSum;
    const std::vector<RULE_RECORD>& records = this->records();
    for (std::uint32_t index : due()) {
        const RIR_OCCURRENCE& rule = ruleAt(index);
        if (rule.law == LAW_C_T)
            stepProbability = -1.0;
        else
            stepProbability *= chosenValue(rule, records[index]);
    }
}

bool TLV_STATE_INT::setTransition(std::uint32_t rule, std::uint32_t transition) {
    if (!TLV_STATE::setTransition(rule, transition))
        return false;
    // The choice changed which records are due or which alternative they take, so the probability
    // from the planning no longer fits.
    recomputeStepProbability();
    return true;
}

void TLV_STATE_INT::resetPlanning() {
    TLV_STATE::resetPlanning();
    position = STEPPING_POSITION{};
}

bool TLV_STATE_INT::runInteractionRules() {
    startUsedRules();
    return runInteractionRulesInteractive(model->actionTable, *this, position,
                                          usedRulesCapacity != 0 ? &usedRulesForWriting()
                                                                 : nullptr) == PHASE_DONE;
}

// Has to run while this state's `nextDate` and step probability still describe the firing made.
// With a rate sum of 5 the mean date grows by 1/5 = 0.2, otherwise by the time actually elapsed; a
// negative mean date stays undefined along the sequence.
void TLV_STATE_INT::setCumulativeValues(TLV_STATE_INT& next) const {
    if (cumulativeMeanDate < 0.0)
        next.cumulativeMeanDate = -1.0;
    else if (stepProbability >= 0.0 && timedCount > 0 && rateSum > 0.0)
        next.cumulativeMeanDate = cumulativeMeanDate + 1.0 / rateSum;
    else
        next.cumulativeMeanDate = cumulativeMeanDate + (nextDate - date);
    // The absolute value lets an undefined probability of -1.0 count as a factor of 1: 0.5 stays
    // 0.5, while a step of 0.4 gives 0.2.
    next.cumulativeProbability = cumulativeProbability * std::fabs(stepProbability);
}

TLV_STATE_INT* TLV_STATE_INT::fireAndLink(bool dryRun) {
    auto* next = static_cast<TLV_STATE_INT*>(fireNext(dryRun));
    if (next != nullptr)
        setCumulativeValues(*next);
    return next;
}

// Links a successor at the firing date without firing anything. `advanceInteractive`, called on
// that successor, applies the candidates due, so they can be stepped through one by one.
TLV_STATE_INT* TLV_STATE_INT::createSuccessor() {
    if (date > nextDate)
        return nullptr;
    auto* next = static_cast<TLV_STATE_INT*>(clone());
    next->date = next->currentDate = nextDate;
    next->nextDate = -1.0;
    link(next);
    setCumulativeValues(*next);
    return next;
}

bool TLV_STATE_INT::advanceInteractive(std::int32_t mode) {
    position.mode = mode;
    watchTriggered = false;
    if (position.stage == 0 && predecessor != nullptr) {
        TLV_STATE& source = *predecessor;
        const RECORD_NUMBER resumed = position.rule;
        // A copy: the firings below change this state, never the source, but the source's
        // list is not this loop's to keep valid.
        const std::vector<std::uint32_t> due = source.due();
        for (std::uint32_t index : due) {
            // Candidates are met in growing rule number: the position tells which are done.
            const RECORD_NUMBER number = model->selectedOccurrences[index];
            if (resumed != 0 && (number < resumed || (number == resumed && position.resumeAfter)))
                continue;
            position.rule = number;
            position.resumeAfter = false;
            if ((mode == STEP_BY_RULE || mode == 1) && number != resumed &&
                (mode == STEP_BY_RULE || model->occurrenceBreakpoint(number)))
                return true;
            if (!source.fireCandidate(*this, index, false))
                return false;
            if (watchTriggered) {
                watchTriggered = false;
                position.resumeAfter = true;
                return true;
            }
        }
        position.rule = 0;
        position.index = 0;
        position.resumeAfter = false;
    }
    if (position.stage == 0 || position.stage > model->stages.size()) {
        startUsedRules();
    }
    USED_RULES* used = usedRulesCapacity != 0 ? &usedRulesForWriting() : nullptr;
    for (;;) {
        const int result =
            runInteractionRulesInteractive(model->actionTable, *this, position, used);
        if (result == PHASE_FAILED)
            return false;
        if (result == PHASE_DONE)
            break;
        if (mode == STEP_BY_RULE || mode == 1)
            return true;
        if (mode == STEP_BY_STAGE && position.rule == 0)
            return true;
    }
    usedRulesForWriting().shrink_to_fit();
    return true;
}
