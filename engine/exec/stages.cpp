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
    std::int32_t turns = 0;

    for (;;) {
        if (stage.condition != 0 && !state.evaluateBoolean(nodes[stage.condition]))
            return PHASE_DONE;
        if (used != nullptr && pos.rule == 0)
            used->push_back(stageMarker(stage.number));

        for (std::uint32_t i = 1; i <= stage.rules.size(); ++i) {
            if (i < pos.index || (i == pos.index && pos.resumeAfter))
                continue;
            const RECORD_NUMBER number = stage.rules[i - 1];
            pos.rule = number;
            pos.index = i;
            pos.resumeAfter = false;
            if (pausing && number != resumed &&
                (pos.mode == STEP_BY_RULE || model.interactionBreakpoint(number)))
                return PHASE_PAUSED;
            const RIR_INTERACTION& rule = model.interactions[number - 1];
            const bool thenBranch =
                rule.condition == 0 || state.evaluateBoolean(nodes[rule.condition]);
            const std::vector<RECORD_NUMBER>& list =
                thenBranch ? rule.then_actions : rule.else_actions;
            if (!list.empty()) {
                if (!actions.applyActions(list, state))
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
