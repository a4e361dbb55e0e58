/// @file
/// The debugging session: start, advance and stop, and the sequence operations on the
/// simulation service.
#include "debugger/simulation_session.h"

#include "debugger/configuration.h"
#include "exec/tlv_model.h"
#include "foundations/error_reporter.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "simulation/simulation.h"

namespace {

/// The largest duration the engineer may enter when no constant-time event bounds it.
constexpr double unboundedDuration = 1e200;

} // namespace

std::vector<std::string> modelGroupNames(const PARSE_PARAM& model) {
    std::vector<std::string> names;
    for (const PARSE_GROUP& group : model.groups.groups)
        if (group.name != 0)
            names.emplace_back(model.symbols.text(group.name));
    return names;
}

CSimulationSession::CSimulationSession(PARSE_PARAM& model, LANGUAGE modelLanguage)
    : model_(model), language_(modelLanguage) {
    registerSessionMessages();
}

CSimulationSession::~CSimulationSession() {
    stop();
}

bool CSimulationSession::running() const {
    return currentSequence() != nullptr;
}

TLV_MODEL* CSimulationSession::engineModel() const {
    return currentModel();
}

TLV_SEQUENCE_INT* CSimulationSession::sequence() const {
    return currentSequence();
}

TLV_STATE_INT* CSimulationSession::currentState() const {
    TLV_SEQUENCE_INT* s = currentSequence();
    return s == nullptr ? nullptr : s->currentState();
}

bool CSimulationSession::compile(const CStartOptions& startOptions, const std::string& path) {
    // The optimised order is kept between starts; the model's own order comes back when the
    // option is turned off.
    if (startOptions.optimiseRuleOrder && !model_.optimised())
        model_.optimise(true);
    else if (!startOptions.optimiseRuleOrder && model_.optimised())
        model_.optimise(false);
    return writeCompiledModel(model_, startOptions.constants, path);
}

bool CSimulationSession::start(const CStartOptions& startOptions) {
    ruleIndex_ = RULE_INDEX{};
    ERROR_REPORTER& reporter = process_reporter();
    if (running() || currentModel() != nullptr)
        return !reporter.report("FS_already_running");
    if (model_.objects.empty())
        return !reporter.report("FS_empty_model");
    if (startOptions.groups.empty())
        return !reporter.report("FS_no_group");
    if (configuration != nullptr) {
        configuration->setGroups(startOptions.groups);
        configuration->setAltarica(startOptions.forbidSimultaneous ? 1 : 0);
        configuration->setOptimRI(startOptions.optimiseRuleOrder);
        configuration->setOccDependence(startOptions.checkIndependence ? 1 : 0);
        configuration->setMaxTurn(startOptions.maxTurns);
        configuration->setMaxTurnFix(startOptions.maxTurnsFixed);
    }
    if (!checkConstantsInitialised(model_, startOptions.constants))
        return false;

    model_.mark();
    marked_ = true;
    // A copy of its own in a private folder: a fixed or guessable name in the shared
    // temporary folder would let another session or another user read it, replace it or
    // block it.
    const bool working = startOptions.compiledFile.empty();
    const std::string path =
        working ? workingFolder_.create("model.rir") : startOptions.compiledFile;
    if (path.empty()) {
        reporter.report("ALL_error_in_create_file", platform::temp_dir().c_str());
        stop();
        return false;
    }
    const bool compiled = compile(startOptions, path);
    const bool loaded = compiled && loadRir(path.c_str());
    // Loaded, the model no longer needs its file.
    if (working)
        workingFolder_.remove(path);
    if (!compiled) {
        stop();
        return false;
    }

    const std::int32_t simultaneity = startOptions.forbidSimultaneous ? -1 : 0;
    const std::int32_t independence = startOptions.checkIndependence ? -1 : 0;
    const std::int32_t fixedTurns = startOptions.maxTurnsFixed;
    const std::int32_t turns = startOptions.maxTurns;
    if (!loaded || !selectGroups(startOptions.groups, false) ||
        !setParameter(10, &simultaneity) || !setParameter(11, &independence) ||
        !setParameter(2, &fixedTurns) || !setParameter(1, &turns)) {
        stop();
        return false;
    }

    TLV_MODEL& engine = *currentModel();
    if (engine.occurrences.empty())
        reporter.report("FS_no_occurrence_rule");
    if (engine.interactions.empty())
        reporter.report("FS_no_interaction_rule");

    // The breakpoint holds the initial phase for stepping only during the start.
    std::vector<std::uint8_t> breakpoints = engine.interactionBreakpoints;
    if (startOptions.interactive && !engine.interactions.empty()) {
        if (engine.interactionBreakpoints.empty())
            engine.interactionBreakpoints.assign(engine.interactions.size(), 0);
        engine.interactionBreakpoints[0] = 1;
    }
    const bool started = startRun();
    if (!started) {
        stop();
        return false;
    }
    currentModel()->interactionBreakpoints = breakpoints;
    expressions_ = std::make_unique<CUserExpressions>(model_, *currentModel(), language_);
    return true;
}

void CSimulationSession::stop() {
    ruleIndex_ = RULE_INDEX{};
    // The user expressions go before the engine model they are bound to.
    if (expressions_ != nullptr)
        expressions_->clear();
    expressions_.reset();
    unloadModel();
    if (marked_)
        model_.rollback();
    marked_ = false;
}

bool advanceCurrentSimulation(int mode, const DURATION_REQUEST& askDuration) {
    TLV_SEQUENCE_INT* sequence = currentSequence();
    TLV_STATE_INT* state = sequence == nullptr ? nullptr : sequence->currentState();
    if (state == nullptr)
        return !process_reporter().report("FS_no_simulation");
    if (!state->paused()) {
        ACTION_ARGUMENTS none;
        if (!doAction(ACTION_CHOOSE_TRANSITION, none))
            return !process_reporter().report("FS_choose_transition");
        const double bound = nextConstantTimeDate(*state);
        const double sojourn = constantTimeSojourn(*state);
        const bool unbounded = bound < 0.0;
        if (sojourn < bound || (unbounded && askDuration)) {
            double duration = sojourn;
            if (askDuration) {
                const std::optional<double> entered = askDuration(bound <= 0.0 ? -1.0 : bound);
                if (!entered)
                    return true;
                duration = *entered;
                if (duration < 0.0 || duration > (bound <= 0.0 ? unboundedDuration : bound))
                    return !process_reporter().report("TLVSEQ_error_trans_duration");
            }
            ACTION_ARGUMENTS arguments;
            arguments.duration = duration;
            if (!doAction(ACTION_SET_DURATION, arguments))
                return false;
        }
    }
    return sequence->advance(mode);
}

// --- CSequenceSession ---

bool CSimulationSession::hasSequence() const {
    return running();
}

std::vector<CRecordedStep> CSimulationSession::recordedSteps() const {
    std::vector<CRecordedStep> steps;
    TLV_SEQUENCE_INT* s = sequence();
    if (s == nullptr)
        return steps;
    const TLV_MODEL& engine = s->model;
    for (const STEP_RECORD& record : s->stepRecords) {
        CRecordedStep step;
        step.date = record.date;
        for (const auto& [rule, transition] : record.firings)
            for (std::size_t i = 0; i < engine.selectedOccurrences.size(); ++i)
                if (engine.selectedOccurrences[i] == rule) {
                    step.fired.push_back(
                        CFiredTransition{static_cast<int>(i + 1), static_cast<int>(transition)});
                    break;
                }
        steps.push_back(std::move(step));
    }
    return steps;
}

CSequenceTransition CSimulationSession::transitionNames(int rule, int transition) const {
    CSequenceTransition names;
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr || rule < 1 ||
        static_cast<std::size_t>(rule) > engine->selectedOccurrences.size())
        return names;
    const RIR_OCCURRENCE& occ = engine->occurrences[engine->selectedOccurrences[rule - 1] - 1];
    names.rule = engine->symbols.text(occ.name);
    names.object = engine->symbols.text(occ.object);
    if (transition >= 1 && static_cast<std::size_t>(transition) <= occ.transitions.size() &&
        occ.transitions[transition - 1].name != 0)
        names.transition = engine->symbols.text(occ.transitions[transition - 1].name);
    return names;
}

bool CSimulationSession::goToBeginning() {
    return running() && doAction(ACTION_GO_TO_BEGINNING);
}

int CSimulationSession::findRule(const std::string& rule, const std::string& object) const {
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr)
        return -1;
    const SYMBOL r = engine->symbols.find(rule.c_str());
    const SYMBOL o = engine->symbols.find(object.c_str());
    if (r == 0 || o == 0)
        return -1;
    const auto keyOf = [](SYMBOL object, SYMBOL name) {
        return static_cast<std::uint64_t>(object) << 32 | static_cast<std::uint32_t>(name);
    };
    RULE_INDEX& index = ruleIndex_;
    if (index.model != engine || index.occurrences != engine->occurrences.data() ||
        index.occurrenceCount != engine->occurrences.size() ||
        index.selected != engine->selectedOccurrences.data() ||
        index.selectedCount != engine->selectedOccurrences.size()) {
        index.rules.clear();
        for (std::size_t i = 0; i < engine->selectedOccurrences.size(); ++i) {
            const RIR_OCCURRENCE& occ = engine->occurrences[engine->selectedOccurrences[i] - 1];
            index.rules.emplace(keyOf(occ.object, occ.name), static_cast<int>(i + 1));
        }
        index.model = engine;
        index.occurrences = engine->occurrences.data();
        index.occurrenceCount = engine->occurrences.size();
        index.selected = engine->selectedOccurrences.data();
        index.selectedCount = engine->selectedOccurrences.size();
    }
    // The index is checked against the rule it gives, and a name it does not hold is looked
    // for as before: a selection made again in the same place cannot mislead it.
    const auto found = index.rules.find(keyOf(o, r));
    if (found != index.rules.end()) {
        const auto i = static_cast<std::size_t>(found->second - 1);
        const RIR_OCCURRENCE& occ = engine->occurrences[engine->selectedOccurrences[i] - 1];
        if (occ.name == r && occ.object == o)
            return found->second;
    }
    for (std::size_t i = 0; i < engine->selectedOccurrences.size(); ++i) {
        const RIR_OCCURRENCE& occ = engine->occurrences[engine->selectedOccurrences[i] - 1];
        if (occ.name == r && occ.object == o)
            return static_cast<int>(i + 1);
    }
    return -1;
}

int CSimulationSession::findTransition(int ruleIndex, const std::string& transition) const {
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr || ruleIndex < 1 ||
        static_cast<std::size_t>(ruleIndex) > engine->selectedOccurrences.size())
        return 0;
    const RIR_OCCURRENCE& occ =
        engine->occurrences[engine->selectedOccurrences[ruleIndex - 1] - 1];
    for (std::size_t t = 0; t < occ.transitions.size(); ++t) {
        const SYMBOL name = occ.transitions[t].name;
        const std::string text = name == 0 ? std::string() : engine->symbols.text(name);
        if (text == transition)
            return static_cast<int>(t + 1);
    }
    return 0;
}

int CSimulationSession::plannedTransition(int ruleIndex) const {
    const TLV_STATE_INT* state = currentState();
    if (state == nullptr || ruleIndex < 1 ||
        static_cast<std::size_t>(ruleIndex) > state->records().size())
        return 0;
    return static_cast<int>(state->records()[ruleIndex - 1].choice);
}

double CSimulationSession::plannedDate(int ruleIndex) const {
    const TLV_STATE_INT* state = currentState();
    if (state == nullptr || ruleIndex < 1 ||
        static_cast<std::size_t>(ruleIndex) > state->records().size())
        return -1.0;
    return state->records()[ruleIndex - 1].date;
}

double CSimulationSession::stateDate() const {
    const TLV_STATE_INT* state = currentState();
    return state == nullptr ? 0.0 : state->date;
}

bool CSimulationSession::setTransition(int ruleIndex, int transition) {
    TLV_STATE_INT* state = currentState();
    return state != nullptr && ruleIndex >= 1 && transition >= 0 &&
           state->setTransition(static_cast<std::uint32_t>(ruleIndex),
                                static_cast<std::uint32_t>(transition));
}

bool CSimulationSession::setTransitionDuration(double duration, bool report) {
    TLV_STATE_INT* state = currentState();
    return state != nullptr && state->setTransitionDuration(duration, report);
}

bool CSimulationSession::advance(int mode) {
    TLV_SEQUENCE_INT* s = sequence();
    return s != nullptr && s->advance(mode);
}
