/// @file
/// Saturation of the interaction rules, stage by stage, in one go or with pauses at
/// breakpoints, watchpoints and stepping positions.
#pragma once

#include "exec/tlv_model.h"
#include "exec/used_rules.h"

#include <cstdint>
#include <vector>

/// Where an interactive saturation (or an interactive firing, while `stage` is 0) stands.
/// All zero between phases.
struct STEPPING_POSITION {
    RECORD_NUMBER rule = 0;   // the rule at which a pause happened
    std::uint32_t index = 0;  // its place in the stage's rule list, from 1
    RECORD_NUMBER stage = 0;  // from 1; 0 outside the phase
    bool resumeAfter = false; // the rule at `index` was already applied
    std::int32_t mode = -1;
};

/// Stepping modes; any other value pauses only at breakpoints and watchpoints.
enum STEPPING_MODE : std::int32_t {
    STEP_BY_RULE = 0,
    STEP_BY_STAGE = 2,
};

/// The room of a state's used-rules list at the start of each phase.
constexpr std::size_t usedRulesReserve = 2000;

inline std::int32_t stageMarker(RECORD_NUMBER stage) {
    return static_cast<std::int32_t>(stage << 24);
}

/// Results of the pausing saturations.
enum PHASE_RESULT : int {
    PHASE_PAUSED = -1,
    PHASE_FAILED = 0,
    PHASE_DONE = 1,
};

/// Saturates one stage of `actions`' model into `state`. `snapshot` holds the variable part
/// the first turn is compared with. Without `position` nothing pauses and watchpoints are
/// not looked at; `used` may be null.
int runStageInteractive(const SUB_MODEL_STAGE& stage, TLV_AFFECTATION_TAB& actions,
                        ATTR_VALUES& state, ATTR_VALUES& snapshot, std::int32_t maxTurns,
                        STEPPING_POSITION* position, USED_RULES* used);

/// The interaction-rule phase, starting anew when `position.stage` is 0 (or beyond the
/// stages), else resuming where the position says. Works on the engine's phase snapshot.
int runInteractionRulesInteractive(TLV_AFFECTATION_TAB& actions, ATTR_VALUES& state,
                                   STEPPING_POSITION& position, USED_RULES* used);

/// The whole phase in one go, on a snapshot of its own: never pauses, records nothing.
bool runInteractionRules(TLV_AFFECTATION_TAB& actions, ATTR_VALUES& state);

/// The engine's single phase snapshot: one interactive phase in progress or paused at a time.
ATTR_VALUES& phaseSnapshot();
