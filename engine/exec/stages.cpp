/// @file
/// Saturation of the interaction rules, stage by stage, in one go or with pauses at
/// breakpoints, watchpoints and stepping positions.
#include "exec/stages.h"

#include "exec/stage_program.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

inline void recordRule(USED_RULES* used, std::int32_t entry) {
    // Only markers may grow the list: rule entries beyond its room are dropped.
    if (used != nullptr && used->hasRoom())
        used->push_back(entry);
}

/// Applies a branch of one assignment as TLV_AFFECTATION_TAB::applyAction would: the value
/// is stored only when its evaluation reported no error.
inline bool assignValue(ATTR_VALUES& state, const QUICK_BRANCH& branch) {
    ValueRecord value;
    if (!state.evaluateChecked(*branch.expression.node, value))
        return false;
    state.setAttributeValue(*branch.target, value);
    return true;
}

/// The same for a branch whose value a stage program compiled into `ops`; `reporter` is the
/// process's, which the walk holds.
inline bool assignQuickValue(ATTR_VALUES& state, const QUICK_BRANCH& branch, const QUICK_OP* ops,
                             const ERROR_REPORTER& reporter) {
    if (!branch.mayReport) {
        state.setAttributeValue(
            *branch.target,
            evaluateQuickValue(state, ops + branch.expression.ops, branch.expression.opCount));
        return true;
    }
    const int errors = reporter.total_error_count();
    const ValueRecord value =
        evaluateQuickValue(state, ops + branch.expression.ops, branch.expression.opCount);
    if (reporter.total_error_count() != errors)
        return false;
    state.setAttributeValue(*branch.target, value);
    return true;
}

/// Lends the table's work area to one saturation and takes it back, unless a nested one
/// made a larger area of its own meanwhile.
class LENT_RULES {
public:
    explicit LENT_RULES(std::vector<QUICK_RULE>& home) : home_(home) { rules.swap(home_); }
    ~LENT_RULES() {
        if (rules.capacity() >= home_.capacity())
            rules.swap(home_);
    }
    LENT_RULES(const LENT_RULES&) = delete;
    LENT_RULES& operator=(const LENT_RULES&) = delete;

    std::vector<QUICK_RULE> rules;

private:
    std::vector<QUICK_RULE>& home_;
};

/// Moves the stepping position to rule `number`, at index `i` of its stage, and says whether
/// the walk pauses before applying it: stepping by rule or a breakpoint, unless it is the rule
/// being resumed. The breakpoints are TLV_MODEL::interactionBreakpoint's list, read once.
inline bool pausesBefore(STEPPING_POSITION& pos, RECORD_NUMBER number, std::uint32_t i,
                         RECORD_NUMBER resumed, const std::uint8_t* breakpoints,
                         std::size_t breakpointCount) {
    pos.rule = number;
    pos.index = i;
    pos.resumeAfter = false;
    return number != resumed &&
           (pos.mode == STEP_BY_RULE ||
            (number >= 1 && number <= breakpointCount && breakpoints[number - 1] != 0));
}

/// The start of a turn, the same for every walk: false when the stage's condition ends the
/// stage; else the turn's marker is written, unless the turn resumes inside itself.
inline bool startTurn(const SUB_MODEL_STAGE& stage, const TLV_EXPR_TAB& nodes, ATTR_VALUES& state,
                      const STEPPING_POSITION& pos, USED_RULES* used) {
    if (stage.condition != 0 && !state.evaluateBoolean(nodes[stage.condition]))
        return false;
    if (used != nullptr && pos.rule == 0)
        used->push_back(stageMarker(stage.number));
    return true;
}

/// What endTurn gives when the stage goes on.
constexpr int nextTurn = 3;

/// The end of a turn, the same for every walk: counts it, and either ends the stage (stable,
/// at its turn limit or at its turn count: PHASE_DONE or PHASE_FAILED) or takes the snapshot
/// for the next turn (nextTurn).
int endTurn(const SUB_MODEL_STAGE& stage, const TLV_MODEL& model, const ATTR_VALUES& state,
            ATTR_VALUES& snapshot, std::int32_t maxTurns, std::int32_t& turns) {
    ++turns;
    if (state.sameVariableValues(snapshot))
        return PHASE_DONE;
    if (maxTurns <= 0 || turns >= maxTurns) {
        const bool error = process_reporter().report(
            "TLV_stage_not_stable", model.symbols.text(stage.name), static_cast<int>(maxTurns));
        return error ? PHASE_FAILED : PHASE_DONE;
    }
    if (stage.turnCount != 0 && turns == stage.turnCount)
        return PHASE_DONE;
    snapshot.takeSnapshot(state);
    return nextTurn;
}

/// Whether any rule of the model has a breakpoint: read as words, since a model of many rules
/// has almost always none.
bool anyBreakpoint(const std::uint8_t* flags, std::size_t count) {
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, flags + i, sizeof word);
        any |= word;
    }
    for (; i < count; ++i)
        any |= flags[i];
    return any != 0;
}

/// Whether the model has any breakpoint, as far as a phase knows: nothing a phase does sets
/// or clears one, so one look serves all its stages.
enum BREAKPOINTS_SET { BREAKPOINTS_UNKNOWN, BREAKPOINTS_NONE, BREAKPOINTS_SOME };

/// The program of a stage for a saturation of `state`, made or made again as needed; null
/// when the stage runs without one (programs off, a nested saturation, a stage whose rules
/// the program cannot follow).
STAGE_PROGRAM* programFor(TLV_AFFECTATION_TAB& actions, const SUB_MODEL_STAGE& stage,
                          const ATTR_VALUES& state) {
    if (!stageProgramsEnabled() || stage.number == 0 || state.expressions() == nullptr)
        return nullptr;
    std::vector<std::unique_ptr<STAGE_PROGRAM>>& programs = actions.stagePrograms;
    if (programs.size() < stage.number)
        programs.resize(stage.number);
    std::unique_ptr<STAGE_PROGRAM>& program = programs[stage.number - 1];
    if (program != nullptr && program->busy)
        return nullptr;
    if (program == nullptr ||
        !(program->key() == STAGE_PROGRAM::keyOf(actions.model(), stage, state)))
        program = std::make_unique<STAGE_PROGRAM>(actions.model(), stage, state);
    return program->usable() ? program.get() : nullptr;
}

/// One saturation on a program: the program sees the values at its start and keeps them at
/// its end, whatever the way out.
class PROGRAM_RUN {
public:
    PROGRAM_RUN(STAGE_PROGRAM& program, const ATTR_VALUES& values, bool replaying)
        : program_(program), values_(values) {
        program_.busy = true;
        program_.setReplayable(false);
        if (replaying) {
            // The marks of a replay say what differs from the last saturation, not what
            // changed since: they are no use to the next one.
            program_.beginReplay(values_);
            tracking_ = false;
        } else {
            program_.begin(values_);
        }
    }
    ~PROGRAM_RUN() {
        if (!tracking_)
            program_.markAllDirty();
        program_.end(values_);
        program_.busy = false;
    }
    /// From now on the rules are applied without their marks being kept.
    void stopTracking() { tracking_ = false; }
    PROGRAM_RUN(const PROGRAM_RUN&) = delete;
    PROGRAM_RUN& operator=(const PROGRAM_RUN&) = delete;

private:
    STAGE_PROGRAM& program_;
    const ATTR_VALUES& values_;
    bool tracking_ = true;
};

/// The walk of one turn of a stage on its program, from a rule index (from 1). With TRACKING
/// only the dirty rules are applied, and each application keeps the marks up to date; without,
/// every rule is applied as the compiled-per-call walk would, and the marks are left to the
/// caller (which makes every rule dirty when the saturation ends).
class PROGRAM_WALK {
public:
    static constexpr int turnDone = 2;

    /// `breakpoints` says whether the model has any breakpoint: BREAKPOINTS_UNKNOWN until
    /// someone looks, which the walk does when it needs to know.
    PROGRAM_WALK(STAGE_PROGRAM& program, const SUB_MODEL_STAGE& stage, TLV_AFFECTATION_TAB& actions,
                 ATTR_VALUES& state, STEPPING_POSITION* position, STEPPING_POSITION& pos,
                 USED_RULES* used, BREAKPOINTS_SET& breakpoints)
        : program_(program), actions_(actions), state_(state), pos_(pos), used_(used),
          pausing_(position != nullptr), resumed_(pos.rule), numbers_(stage.rules.data()),
          count_(program.count()), breakpoints_(actions.model().interactionBreakpoints.data()),
          breakpointCount_(actions.model().interactionBreakpoints.size()),
          reporter_(process_reporter()) {
        if (pausing_) {
            pausesBefore_ = pos_.mode == STEP_BY_RULE;
            if (!pausesBefore_ && breakpoints == BREAKPOINTS_UNKNOWN)
                breakpoints = anyBreakpoint(breakpoints_, breakpointCount_) ? BREAKPOINTS_SOME
                                                                            : BREAKPOINTS_NONE;
            if (!pausesBefore_ && breakpoints == BREAKPOINTS_SOME)
                for (std::uint32_t i = 0; i < count_ && !pausesBefore_; ++i)
                    pausesBefore_ = numbers_[i] >= 1 && numbers_[i] <= breakpointCount_ &&
                                    breakpoints_[numbers_[i] - 1] != 0;
            // A pending watch pauses after whatever rule comes first.
            visitAll = pausesBefore_ || state_.watchTriggered;
        }
    }

    /// turnDone after the last rule, else PHASE_PAUSED or PHASE_FAILED.
    template <bool TRACKING>
    int walk(std::uint32_t i);
    /// Whether the walk without tracking may be walkFree: nothing pauses before a rule, no
    /// watch is pending, and the targets may be stored straight.
    bool mayWalkFree() const {
        return freeWalkEnabled() && !pausesBefore_ && !state_.watchTriggered &&
               program_.targetsStoredStraight();
    }
    /// walk<false> for a phase nothing can pause before a rule: the rules of the free shapes
    /// (STAGE_PROGRAM::FREE_RULE) are applied by their steps, the others as walk<false>
    /// applies them, a watch of theirs pausing after them as there.
    int walkFree(std::uint32_t i);
    /// The one turn of a saturation that replays the last one (STAGE_PROGRAM::beginReplay):
    /// the marked rules are applied, the others write the values and entries they left last
    /// time. turnDone, or PHASE_FAILED.
    int replay();

    /// Every rule is visited: a pause may fall on any of them.
    bool visitAll = false;
    /// Rules applied, and applications that changed a value, since the counters were last
    /// cleared (the changes only while tracking).
    std::uint32_t applied = 0;
    std::uint32_t changed = 0;

private:
    /// Where the walk stops at rule `number`, at index `i` (from 1): what pausesBefore leaves.
    void stopAt(RECORD_NUMBER number, std::uint32_t i) {
        pos_.rule = number;
        pos_.index = i;
        pos_.resumeAfter = false;
    }
    /// How an application keeps the program's marks.
    enum MARKS { marksNone, marksChanges, marksReplay };
    /// Applies rule `index` (number `number`): its condition chooses the branch, whose entry
    /// is recorded. False when an action failed.
    template <MARKS KEEP>
    bool apply(std::uint32_t index, RECORD_NUMBER number);

    STAGE_PROGRAM& program_;
    TLV_AFFECTATION_TAB& actions_;
    ATTR_VALUES& state_;
    STEPPING_POSITION& pos_;
    USED_RULES* const used_;
    const bool pausing_;
    const RECORD_NUMBER resumed_;
    const RECORD_NUMBER* const numbers_;
    const std::uint32_t count_;
    /// Some rule may pause before its application (stepping by rule, a breakpoint); else the
    /// position follows the walk only where it stops, as nothing reads it in between.
    bool pausesBefore_ = false;
    const std::uint8_t* const breakpoints_;
    const std::size_t breakpointCount_;
    ERROR_REPORTER& reporter_;
};

template <PROGRAM_WALK::MARKS KEEP>
bool PROGRAM_WALK::apply(std::uint32_t index, RECORD_NUMBER number) {
    ++applied;
    constexpr bool TRACKING = KEEP != marksNone;
    std::uint64_t reports = 0;
    if (TRACKING)
        reports = reporter_.report_count() + assertion_count();
    if (KEEP == marksChanges)
        program_.setClean(index);
    const STAGE_PROGRAM::RULE& rule = program_.rule(index);
    const QUICK_RULE& quick = rule.quick;
    bool thenBranch = true;
    if (quick.condition == QUICK_RULE::CONDITION_QUICK)
        thenBranch = quick.test.evaluate(state_);
    else if (quick.condition == QUICK_RULE::CONDITION_VALUE)
        thenBranch = evaluateQuickValue(state_, program_.quickOps() + quick.compiled.first,
                                        quick.compiled.count)
                         .payload.boolean != 0;
    else if (quick.condition == QUICK_RULE::CONDITION_GENERAL)
        thenBranch = state_.evaluateBoolean(*quick.conditionNode);
    const QUICK_BRANCH& branch = thenBranch ? quick.then : quick.otherwise;
    const std::uint32_t first = thenBranch ? rule.thenTargets : rule.elseTargets;
    if (branch.kind == QUICK_BRANCH::BRANCH_ASSIGN) {
        // The branch's one target is the first of its range.
        const bool bit = branch.value.evaluate(state_);
        const bool was = KEEP == marksChanges && state_.readBit(branch.target->location);
        state_.setBooleanValue(*branch.target, bit);
        if (KEEP == marksChanges && bit != was) {
            ++changed;
            program_.noteChangedBit(first);
        }
    } else if (branch.kind != QUICK_BRANCH::BRANCH_EMPTY) {
        const std::uint32_t end = thenBranch ? rule.elseTargets : rule.endTargets;
        if (KEEP == marksChanges)
            program_.captureTargets(state_, first, end);
        bool ok;
        if (branch.kind == QUICK_BRANCH::BRANCH_VALUE) {
            ok = branch.expression.opCount != 0
                     ? assignQuickValue(state_, branch, program_.quickOps(), reporter_)
                     : assignValue(state_, branch);
        } else {
            std::uint32_t count = 0;
            const RECORD_NUMBER* list = program_.actionsOf(index, thenBranch, count);
            ok = actions_.applyActions(list, count, state_);
        }
        if (KEEP == marksChanges && program_.noteChangedTargets(state_, first, end))
            ++changed;
        if (!ok) {
            if (KEEP == marksChanges)
                program_.setDirty(index);
            return false;
        }
    }
    std::int8_t entry = 0;
    if (branch.kind != QUICK_BRANCH::BRANCH_EMPTY) {
        entry = thenBranch ? 1 : -1;
        const auto n = static_cast<std::int32_t>(number);
        recordRule(used_, thenBranch ? n : -n);
    }
    if (TRACKING) {
        program_.setEntry(index, entry);
        // Both branches' targets: those of the branch not taken this time may be those the
        // last saturation's rule wrote.
        if (KEEP == marksReplay)
            program_.noteReplayedTargets(state_, rule.thenTargets, rule.endTargets);
        // A rule that reported anything, or wrote an assertion line, does it again at its
        // next visit.
        const bool sticky = rule.always || reporter_.report_count() + assertion_count() != reports;
        program_.setSticky(index, sticky);
        if (KEEP == marksChanges && sticky)
            program_.setDirty(index);
    }
    return true;
}

template <bool TRACKING>
int PROGRAM_WALK::walk(std::uint32_t i) {
    for (;; ++i) {
        if (TRACKING && !visitAll) {
            // The room of the list only shrinks.
            const bool recording = used_ != nullptr && used_->hasRoom();
            if (i > count_ || !program_.mustVisit(i - 1, recording))
                i = program_.nextVisit(i - 1, recording) + 1;
        }
        if (i > count_)
            return turnDone;
        const RECORD_NUMBER number = numbers_[i - 1];
        if (pausesBefore_ &&
            pausesBefore(pos_, number, i, resumed_, breakpoints_, breakpointCount_))
            return PHASE_PAUSED;
        const std::uint32_t index = i - 1;
        if (TRACKING && !program_.dirty(index)) {
            if (const std::int32_t entry = program_.entry(index); entry != 0)
                recordRule(used_, entry);
        } else if (!apply < TRACKING ? marksChanges : marksNone > (index, number)) {
            if (pausing_)
                stopAt(number, i);
            return PHASE_FAILED;
        }
        if (pausing_ && state_.watchTriggered) {
            state_.watchTriggered = false;
            stopAt(number, i);
            pos_.resumeAfter = true;
            return PHASE_PAUSED;
        }
    }
}

int PROGRAM_WALK::walkFree(std::uint32_t i) {
    const STAGE_PROGRAM::FREE_RULE* const rules = program_.freeRules();
    const QUICK_STEP* const steps = program_.freeSteps();
    // The room of the list only shrinks: once full, no rule looks at it.
    bool recording = used_ != nullptr && used_->hasRoom();
    std::uint32_t stepped = 0;
    // Their steps and targets lie in the variable part, which no rule moves.
    std::uint8_t* const bytes = state_.variablePartForWriting();
    for (; i <= count_; ++i) {
        const std::uint32_t index = i - 1;
        const STAGE_PROGRAM::FREE_RULE& rule = rules[index];
        if (rule.general) {
            const RECORD_NUMBER number = numbers_[index];
            if (!apply<marksNone>(index, number)) {
                if (pausing_)
                    stopAt(number, i);
                stageProgramCounts().free += stepped;
                return PHASE_FAILED;
            }
            if (pausing_ && state_.watchTriggered) {
                state_.watchTriggered = false;
                stopAt(number, i);
                pos_.resumeAfter = true;
                stageProgramCounts().free += stepped;
                return PHASE_PAUSED;
            }
            recording = used_ != nullptr && used_->hasRoom();
            continue;
        }
        ++stepped;
        const bool thenBranch =
            evaluateQuickSteps(bytes, steps + rule.condition, rule.conditionCount).boolean != 0;
        const STAGE_PROGRAM::FREE_BRANCH& branch = thenBranch ? rule.then : rule.otherwise;
        if (branch.store == STAGE_PROGRAM::FREE_BRANCH::STORE_NONE)
            continue;
        const QUICK_PAYLOAD value = evaluateQuickSteps(bytes, steps + branch.steps, branch.count);
        if (branch.store == STAGE_PROGRAM::FREE_BRANCH::STORE_BIT) {
            std::uint8_t* const place = bytes + (branch.location >> 5);
            std::uint32_t word;
            std::memcpy(&word, place, sizeof word);
            const std::uint32_t mask = 1u << (branch.location & 31u);
            word = value.boolean != 0 ? (word | mask) : (word & ~mask);
            std::memcpy(place, &word, sizeof word);
        } else if (branch.store == STAGE_PROGRAM::FREE_BRANCH::STORE_WORD) {
            const auto word = static_cast<std::uint32_t>(value.integer);
            std::memcpy(bytes + branch.location, &word, sizeof word);
        } else {
            std::memcpy(bytes + branch.location, &value.real, sizeof value.real);
        }
        if (recording) {
            const auto n = static_cast<std::int32_t>(numbers_[index]);
            used_->push_back(thenBranch ? n : -n);
            recording = used_->hasRoom();
        }
    }
    applied += stepped;
    stageProgramCounts().free += stepped;
    return turnDone;
}

int PROGRAM_WALK::replay() {
    const bool atTheEnd = program_.replaysAtTheEnd();
    std::uint32_t from = 0;
    for (;;) {
        const std::uint32_t index = program_.nextVisit(from, false);
        if (!atTheEnd)
            program_.replayTargets(state_, from, index);
        if (used_ != nullptr)
            program_.recordEntries(from, index, *used_);
        if (index >= count_) {
            if (atTheEnd)
                program_.replayRest(state_, count_);
            return turnDone;
        }
        const RECORD_NUMBER number = numbers_[index];
        // Where a walk of every rule would stand, should the application fail.
        if (pausing_) {
            pos_.rule = number;
            pos_.index = index + 1;
            pos_.resumeAfter = false;
        }
        if (atTheEnd)
            program_.prepareReads(state_, index);
        if (!apply<marksReplay>(index, number)) {
            if (atTheEnd)
                program_.replayRest(state_, index);
            return PHASE_FAILED;
        }
        if (atTheEnd)
            program_.noteApplied(index);
        from = index + 1;
    }
}

/// The saturation of one stage on its program: the turns of runStageCompiledPerCall, each
/// walked by PROGRAM_WALK.
int runStageProgram(STAGE_PROGRAM& program, const SUB_MODEL_STAGE& stage,
                    TLV_AFFECTATION_TAB& actions, ATTR_VALUES& state, ATTR_VALUES& snapshot,
                    std::int32_t maxTurns, STEPPING_POSITION* position, USED_RULES* used,
                    BREAKPOINTS_SET& breakpoints) {
    TLV_MODEL& model = actions.model();
    STEPPING_POSITION local;
    STEPPING_POSITION& pos = position != nullptr ? *position : local;
    const TLV_EXPR_TAB& nodes = *state.expressions();
    const std::uint32_t count = program.count();
    PROGRAM_WALK walker(program, stage, actions, state, position, pos, used, breakpoints);
    // A stage of one turn started afresh, where nothing can pause, may replay its last
    // saturation when that one ran whole.
    const bool fromStart = pos.index == 0;
    const bool oneTurn = stage.turnCount == 1;
    bool replaying = fromStart && oneTurn && !walker.visitAll && program.canReplay(state);
    PROGRAM_RUN run(program, state, replaying);
    STAGE_PROGRAM_COUNTS& counts = stageProgramCounts();
    if (replaying)
        ++counts.replayed;
    bool tracking = true;
    // Decided once the walk stops tracking: only then does it apply every rule.
    bool walkingFree = false;
    std::int32_t turns = 0;

    for (;;) {
        if (!startTurn(stage, nodes, state, pos, used))
            return PHASE_DONE;

        const std::uint32_t i = pos.index == 0 ? 1 : pos.index + (pos.resumeAfter ? 1 : 0);
        // Every rule visited clears the flag: so does a turn whose rules were all passed over.
        if (i <= count)
            pos.resumeAfter = false;
        const int walked = replaying     ? walker.replay()
                           : tracking    ? walker.walk<true>(i)
                           : walkingFree ? walker.walkFree(i)
                                         : walker.walk<false>(i);
        if (walked != PROGRAM_WALK::turnDone)
            return walked;
        pos.rule = 0;
        pos.index = 0;
        counts.applied += walker.applied;
        counts.passedOver += count - std::min(count, walker.applied);
        // Whether the walk may be free is decided only when a turn follows: a stage of one
        // turn, as a replay's, would look at every target for nothing.
        bool untracked = false;
        if (replaying) {
            // A stage of one turn has no other; should one come, it applies every rule.
            replaying = false;
            tracking = false;
            walker.visitAll = true;
            untracked = true;
        } else if (tracking && count >= 64 && walker.changed >= count - count / 8) {
            // A turn in which nearly every rule changed a value is followed by more of the
            // same (a stage that keeps changing): the rest of the call applies every rule
            // without keeping track, and the program starts its next call with every rule to
            // apply.
            tracking = false;
            walker.visitAll = true;
            run.stopTracking();
            untracked = true;
        }
        walker.applied = 0;
        walker.changed = 0;

        const int ended = endTurn(stage, model, state, snapshot, maxTurns, turns);
        if (ended != nextTurn) {
            // Every rule was visited once from the stage's start, keeping its entry: the
            // next saturation may replay this one.
            program.setReplayable(ended == PHASE_DONE && fromStart && oneTurn && turns == 1);
            return ended;
        }
        // endTurn changes no value, watch or status: the same as deciding before it.
        if (untracked)
            walkingFree = walker.mayWalkFree();
    }
}

/// The saturation of one stage compiling its rules as it goes: for the saturations a program
/// cannot serve.
int runStageCompiledPerCall(const SUB_MODEL_STAGE& stage, TLV_AFFECTATION_TAB& actions,
                            ATTR_VALUES& state, ATTR_VALUES& snapshot, std::int32_t maxTurns,
                            STEPPING_POSITION* position, USED_RULES* used);

int runStageCompiledPerCall(const SUB_MODEL_STAGE& stage, TLV_AFFECTATION_TAB& actions,
                            ATTR_VALUES& state, ATTR_VALUES& snapshot, std::int32_t maxTurns,
                            STEPPING_POSITION* position, USED_RULES* used) {
    TLV_MODEL& model = actions.model();
    STEPPING_POSITION local;
    const bool pausing = position != nullptr;
    STEPPING_POSITION& pos = pausing ? *position : local;
    const RECORD_NUMBER resumed = pos.rule;
    const TLV_EXPR_TAB& nodes = *state.expressions();
    // Nothing a rule does changes the model's tables: their storage is read once.
    const RECORD_NUMBER* const numbers = stage.rules.data();
    const auto count = static_cast<std::uint32_t>(stage.rules.size());
    const RIR_INTERACTION* const rules = model.interactions.data();
    const std::uint8_t* const breakpoints = model.interactionBreakpoints.data();
    const std::size_t breakpointCount = model.interactionBreakpoints.size();
    // Each part of a rule is compiled when first needed: a call that pauses early, or a stage
    // that is stable after a turn or two, compiles little more than it applies.
    LENT_RULES lent(actions.quickRules);
    std::vector<QUICK_RULE>& program = lent.rules;
    program.assign(count, QUICK_RULE{});
    std::int32_t turns = 0;

    for (;;) {
        if (!startTurn(stage, nodes, state, pos, used))
            return PHASE_DONE;

        // A resumed turn starts at the rule it paused at, or after it when it was applied.
        // Without a position nothing pauses, so the local one stays at its start and is not
        // kept up to date.
        std::uint32_t i = pos.index == 0 ? 1 : pos.index + (pos.resumeAfter ? 1 : 0);
        for (; i <= count; ++i) {
            const RECORD_NUMBER number = numbers[i - 1];
            if (pausing && pausesBefore(pos, number, i, resumed, breakpoints, breakpointCount))
                return PHASE_PAUSED;
            const RIR_INTERACTION& rule = rules[number - 1];
            QUICK_RULE& quick = program[i - 1];
            if (quick.condition == QUICK_RULE::CONDITION_UNMADE)
                compileQuickCondition(nodes, rule, quick);
            bool thenBranch = true;
            if (quick.condition == QUICK_RULE::CONDITION_QUICK)
                thenBranch = quick.test.evaluate(state);
            else if (quick.condition == QUICK_RULE::CONDITION_GENERAL)
                thenBranch = state.evaluateBoolean(*quick.conditionNode);
            const std::vector<RECORD_NUMBER>& list =
                thenBranch ? rule.then_actions : rule.else_actions;
            QUICK_BRANCH& branch = thenBranch ? quick.then : quick.otherwise;
            if (branch.kind == QUICK_BRANCH::BRANCH_UNMADE)
                compileQuickBranch(model, nodes, list, branch);
            if (branch.kind != QUICK_BRANCH::BRANCH_EMPTY) {
                if (branch.kind == QUICK_BRANCH::BRANCH_ASSIGN)
                    state.setBooleanValue(*branch.target, branch.value.evaluate(state));
                else if (branch.kind == QUICK_BRANCH::BRANCH_VALUE
                             ? !assignValue(state, branch)
                             : !actions.applyActions(list, state))
                    return PHASE_FAILED;
                const auto n = static_cast<std::int32_t>(number);
                recordRule(used, thenBranch ? n : -n);
            }
            if (pausing && state.watchTriggered) {
                state.watchTriggered = false;
                pos.resumeAfter = true;
                return PHASE_PAUSED;
            }
        }
        pos.rule = 0;
        pos.index = 0;

        const int ended = endTurn(stage, model, state, snapshot, maxTurns, turns);
        if (ended != nextTurn)
            return ended;
    }
}

/// runStageInteractive, for a phase that may know already whether the model has breakpoints.
int runStage(const SUB_MODEL_STAGE& stage, TLV_AFFECTATION_TAB& actions, ATTR_VALUES& state,
             ATTR_VALUES& snapshot, std::int32_t maxTurns, STEPPING_POSITION* position,
             USED_RULES* used, BREAKPOINTS_SET& breakpoints) {
    if (STAGE_PROGRAM* program = programFor(actions, stage, state))
        return runStageProgram(*program, stage, actions, state, snapshot, maxTurns, position, used,
                               breakpoints);
    return runStageCompiledPerCall(stage, actions, state, snapshot, maxTurns, position, used);
}

} // namespace

int runStageInteractive(const SUB_MODEL_STAGE& stage, TLV_AFFECTATION_TAB& actions,
                        ATTR_VALUES& state, ATTR_VALUES& snapshot, std::int32_t maxTurns,
                        STEPPING_POSITION* position, USED_RULES* used) {
    BREAKPOINTS_SET breakpoints = BREAKPOINTS_UNKNOWN;
    return runStage(stage, actions, state, snapshot, maxTurns, position, used, breakpoints);
}

int runInteractionRulesInteractive(TLV_AFFECTATION_TAB& actions, ATTR_VALUES& state,
                                   STEPPING_POSITION& position, USED_RULES* used) {
    TLV_MODEL& model = actions.model();
    std::vector<SUB_MODEL_STAGE>& stages = model.stages;
    RECORD_NUMBER start = position.stage;
    if (start == 0 || start > stages.size()) {
        position.stage = 0;
        state.restoreReinitialised(model.referenceValues);
        ATTR_VALUES& snapshot = phaseSnapshot();
        snapshot.clear();
        snapshot.takeSnapshot(state);
        // A new phase pauses before no stage until its first stage with rules has run.
        start = 1;
        while (start <= stages.size() && stages[start - 1].rules.empty())
            ++start;
    }
    BREAKPOINTS_SET breakpoints = BREAKPOINTS_UNKNOWN;
    for (RECORD_NUMBER s = start; s <= stages.size(); ++s) {
        const SUB_MODEL_STAGE& stage = stages[s - 1];
        if (stage.rules.empty())
            continue;
        position.stage = s;
        if (position.mode == STEP_BY_STAGE && s > start)
            return PHASE_PAUSED;
        const int result = runStage(stage, actions, state, phaseSnapshot(), model.maxTurns,
                                    &position, used, breakpoints);
        if (result != PHASE_DONE)
            return result;
    }
    position.stage = 0;
    return PHASE_DONE;
}

bool runInteractionRules(TLV_AFFECTATION_TAB& actions, ATTR_VALUES& state) {
    TLV_MODEL& model = actions.model();
    state.restoreReinitialised(model.referenceValues);
    ATTR_VALUES snapshot(state);
    for (const SUB_MODEL_STAGE& stage : model.stages) {
        if (stage.rules.empty())
            continue;
        if (runStageInteractive(stage, actions, state, snapshot, model.maxTurns, nullptr,
                                nullptr) != PHASE_DONE)
            return false;
    }
    return true;
}

ATTR_VALUES& phaseSnapshot() {
    static ATTR_VALUES snapshot;
    return snapshot;
}
