/// @file
/// Saturation of the interaction rules, stage by stage, in one go or with pauses at
/// breakpoints, watchpoints and stepping positions.
#include "exec/stages.h"

#include "foundations/error_reporter.h"
#include "foundations/process.h"

namespace {

void recordRule(USED_RULES* used, std::int32_t entry) {
    // Only markers may grow the list: rule entries beyond its room are dropped.
    if (used != nullptr && used->size() < used->capacity())
        used->push_back(entry);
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

/// A branch that assigns one boolean value of the quick shapes to a boolean attribute is
/// applied as applyActions would (the action and its target valid, nothing that can report),
/// without it.
void makeBranch(TLV_MODEL& model, const TLV_EXPR_TAB& nodes,
                const std::vector<RECORD_NUMBER>& list, QUICK_BRANCH& branch) {
    if (list.empty()) {
        branch.kind = QUICK_BRANCH::BRANCH_EMPTY;
        return;
    }
    branch.kind = QUICK_BRANCH::BRANCH_GENERAL;
    if (list.size() != 1 || list.front() == 0 || list.front() > model.actions.size())
        return;
    const TLV_AFFECTATION& action = model.actions[list.front() - 1];
    if (action.kind != ACTION_ASSIGNMENT || !nodes.valid(action.operand))
        return;
    ATTRIBUTE_INFO* target = model.attributeInfo(action.target_object, action.target_attribute);
    if (target == nullptr || target->domain != DOMAIN_BOOLEEN ||
        !compileQuickBoolean(nodes[action.operand], branch.value))
        return;
    branch.target = target;
    branch.kind = QUICK_BRANCH::BRANCH_ASSIGN;
}

void makeCondition(const TLV_EXPR_TAB& nodes, const RIR_INTERACTION& rule, QUICK_RULE& quick) {
    if (rule.condition == 0)
        quick.condition = QUICK_RULE::CONDITION_NONE;
    else if (nodes.valid(rule.condition) && compileQuickBoolean(nodes[rule.condition], quick.test))
        quick.condition = QUICK_RULE::CONDITION_QUICK;
    else
        quick.condition = QUICK_RULE::CONDITION_GENERAL;
}

} // namespace

int runStageInteractive(const SUB_MODEL_STAGE& stage, TLV_AFFECTATION_TAB& actions,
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
        if (stage.condition != 0 && !state.evaluateBoolean(nodes[stage.condition]))
            return PHASE_DONE;
        if (used != nullptr && pos.rule == 0)
            used->push_back(stageMarker(stage.number));

        // A resumed turn starts at the rule it paused at, or after it when it was applied.
        // Without a position nothing pauses, so the local one stays at its start and is not
        // kept up to date.
        std::uint32_t i = pos.index == 0 ? 1 : pos.index + (pos.resumeAfter ? 1 : 0);
        for (; i <= count; ++i) {
            const RECORD_NUMBER number = numbers[i - 1];
            if (pausing) {
                pos.rule = number;
                pos.index = i;
                pos.resumeAfter = false;
                // TLV_MODEL::interactionBreakpoint on the list read once.
                if (number != resumed &&
                    (pos.mode == STEP_BY_RULE ||
                     (number >= 1 && number <= breakpointCount && breakpoints[number - 1] != 0)))
                    return PHASE_PAUSED;
            }
            const RIR_INTERACTION& rule = rules[number - 1];
            QUICK_RULE& quick = program[i - 1];
            if (quick.condition == QUICK_RULE::CONDITION_UNMADE)
                makeCondition(nodes, rule, quick);
            bool thenBranch = true;
            if (quick.condition == QUICK_RULE::CONDITION_QUICK)
                thenBranch = quick.test.evaluate(state);
            else if (quick.condition == QUICK_RULE::CONDITION_GENERAL)
                thenBranch = state.evaluateBoolean(nodes[rule.condition]);
            const std::vector<RECORD_NUMBER>& list =
                thenBranch ? rule.then_actions : rule.else_actions;
            QUICK_BRANCH& branch = thenBranch ? quick.then : quick.otherwise;
            if (branch.kind == QUICK_BRANCH::BRANCH_UNMADE)
                makeBranch(model, nodes, list, branch);
            if (branch.kind != QUICK_BRANCH::BRANCH_EMPTY) {
                if (branch.kind == QUICK_BRANCH::BRANCH_ASSIGN)
                    state.setBooleanValue(*branch.target, branch.value.evaluate(state));
                else if (!actions.applyActions(list, state))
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
    }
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
    for (RECORD_NUMBER s = start; s <= stages.size(); ++s) {
        const SUB_MODEL_STAGE& stage = stages[s - 1];
        if (stage.rules.empty())
            continue;
        position.stage = s;
        if (position.mode == STEP_BY_STAGE && s > start)
            return PHASE_PAUSED;
        const int result = runStageInteractive(stage, actions, state, phaseSnapshot(),
                                               model.maxTurns, &position, used);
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
