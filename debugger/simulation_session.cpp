/// @file
/// The debugging session: start, advance and stop, and the sequence operations on the
/// simulation service.
#include "debugger/simulation_session.h"

#include "debugger/calculation_options.h"
#include "debugger/configuration.h"
#include "exec/tlv_model.h"
#include "foundations/error_reporter.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "simulation/sequence_probability.h"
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
    forgetDuration();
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
    const std::string path = startOptions.compiledFile.empty()
                                 ? platform::join_path(platform::temp_dir(), "model.rir")
                                 : startOptions.compiledFile;
    if (!compile(startOptions, path)) {
        stop();
        return false;
    }

    if (!loadRir(path.c_str()) || !selectGroups(startOptions.groups, false) ||
        !setCalculationParameters(startOptions)) {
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
    watchedBefore_.clear();
    forgetDuration();
    compiledOnly_ = false;
    // The user expressions go before the engine model they are bound to.
    if (expressions_ != nullptr)
        expressions_->clear();
    expressions_.reset();
    unloadModel();
    if (marked_)
        model_.rollback();
    marked_ = false;
}

CActionResult runCollecting(const std::function<bool()>& action) {
    ERROR_REPORTER& reporter = process_reporter();
    const COLLECTION_SCOPE collection(reporter);
    CActionResult result;
    result.ok = action();
    for (const ERROR_REPORTER::ACCUMULATED_MESSAGE& m : reporter.accumulated_messages())
        result.messages.push_back(CActionMessage{m.key, m.criticity, m.text, m.context});
    if (const char* text = reporter.accumulated_text())
        result.text = text;
    return result;
}

bool CSimulationSession::startCompiled(const std::string& path,
                                       const std::vector<std::string>& groups,
                                       const CCompiledLimits& limits) {
    ruleIndex_ = RULE_INDEX{};
    forgetDuration();
    if (running() || currentModel() != nullptr)
        return !process_reporter().report("FS_already_running");
    std::vector<std::string> names = groups;
    // Without a record, the service's own limits stand but for the options given, as they
    // always did for a compiled model.
    const std::int32_t turns = limits.maxTurns.value_or(0); // 0 keeps the limit
    const std::int32_t fixedTurns = limits.maxTurnsFixed.value_or(0);
    const std::int32_t simultaneity = limits.forbidSimultaneous ? -1 : 0;
    const std::int32_t independence = limits.checkIndependence ? -1 : 0;
    if (!loadRir(path.c_str()) || !selectGroups(names, false) ||
        !setParameter(PARAMETER_MAX_TURNS, &turns) ||
        (limits.maxTurnsFixed && !setParameter(PARAMETER_MAX_TURNS_FIXED, &fixedTurns)) ||
        !setParameter(PARAMETER_SIMULTANEITY, &simultaneity) ||
        !setParameter(PARAMETER_DEPENDENCE, &independence) || !startRun()) {
        stop();
        return false;
    }
    compiledOnly_ = true;
    return true;
}

bool CSimulationSession::chooseTransition(int ruleIndex, int transition) {
    // An entered duration stays: the advance gives it to what is designated then.
    TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return !process_reporter().report("FS_no_simulation");
    return ruleIndex >= 1 && transition >= 0 &&
           state->setTransition(static_cast<std::uint32_t>(ruleIndex),
                                static_cast<std::uint32_t>(transition));
}

bool CSimulationSession::chooseTransition(const std::string& object, const std::string& rule,
                                          const std::string& transition) {
    if (!running())
        return !process_reporter().report("FS_no_simulation");
    ACTION_ARGUMENTS arguments;
    arguments.object = object.c_str();
    arguments.rule = rule.empty() ? nullptr : rule.c_str();
    arguments.transition = transition.empty() ? nullptr : transition.c_str();
    // The state's own designation: the simulation object's adds "Action completed" to what
    // is, for the one who chose, a choice that succeeded or not.
    return currentState()->chooseTransitionByNames(arguments.object, arguments.rule,
                                                   arguments.transition);
}

double CSimulationSession::durationBound() const {
    const TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return -1.0;
    const double bound = nextConstantTimeDate(*state);
    return bound <= 0.0 ? -1.0 : bound - state->date;
}

double CSimulationSession::defaultDuration() const {
    const TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return 0.0;
    const double sojourn = constantTimeSojourn(*state);
    return sojourn <= 0.0 ? 0.0 : sojourn - state->date;
}

bool CSimulationSession::enterDuration(double duration) {
    TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return !process_reporter().report("FS_no_simulation");
    forgetDuration();
    if (!state->setTransitionDuration(duration, true)) {
        // What would have been accepted; a sojourn bounded by no constant-time event has no
        // bound to give.
        const double bound = state->stateKind == STATE_INSTANTANEOUS ? 0.0 : durationBound();
        if (bound >= 0.0)
            process_reporter().report("FS_duration_bound", bound);
        return false;
    }
    entered_ = ENTERED_DURATION{state, duration};
    return true;
}

bool CSimulationSession::advance(CStepMode mode, const DURATION_REQUEST& askDuration) {
    TLV_SEQUENCE_INT* s = sequence();
    TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return !process_reporter().report("FS_no_simulation");
    if (!state->paused()) {
        ACTION_ARGUMENTS none;
        if (!doAction(ACTION_CHOOSE_TRANSITION, none)) {
            forgetDuration();
            return !process_reporter().report("FS_choose_transition");
        }
        const bool entered = entered_.state == state;
        const double bound = nextConstantTimeDate(*state);
        const double sojourn = constantTimeSojourn(*state);
        const bool unbounded = bound < 0.0;
        if (entered) {
            // The duration entered for this state is the sojourn of what is designated now,
            // which a choice made since the entry may have replanned: it is given again, or
            // refused with its bound.
            const double duration = entered_.duration;
            forgetDuration();
            if (!enterDuration(duration))
                return false;
        } else if (sojourn < bound || (unbounded && askDuration)) {
            double duration = sojourn;
            if (askDuration) {
                // The bound is asked and checked as a duration, from the state's date: the
                // date of the constant-time event itself would let through, in a state
                // entered after 0, durations the state then refuses.
                const double limit = durationBound();
                const std::optional<double> asked = askDuration(limit);
                if (!asked)
                    return true;
                duration = *asked;
                if (!(duration >= 0.0) || duration > (limit < 0.0 ? unboundedDuration : limit)) {
                    process_reporter().report("TLVSEQ_error_trans_duration");
                    if (limit >= 0.0)
                        process_reporter().report("FS_duration_bound", limit);
                    return false;
                }
            }
            ACTION_ARGUMENTS arguments;
            arguments.duration = duration;
            if (!doAction(ACTION_SET_DURATION, arguments))
                return false;
        }
    }
    forgetDuration();
    watchedBefore_.clear();
    const TLV_MODEL& engine = *currentModel();
    if (engine.attributes.watchedCount() != 0)
        for (std::size_t i = 0; i < engine.attributes.size(); ++i)
            if (engine.attributes[i].watched())
                watchedBefore_.emplace_back(i, state->storedValue(engine.attributes[i]));
    return s->advance(static_cast<std::int32_t>(mode));
}

bool CSimulationSession::back() {
    if (!running())
        return !process_reporter().report("FS_no_simulation");
    forgetDuration();
    // The service's action succeeds at the first state too, after saying that it cannot go
    // back: for the one who asked, nothing was done.
    if (currentState()->predecessor == nullptr)
        return !process_reporter().report("TLVSEQ_error_no_backtrack");
    return doAction(ACTION_BACKTRACK);
}

bool CSimulationSession::first() {
    if (!running())
        return !process_reporter().report("FS_no_simulation");
    forgetDuration();
    return doAction(ACTION_GO_TO_BEGINNING);
}

bool CSimulationSession::restart(bool stepInitialPhase) {
    if (!running())
        return !process_reporter().report("FS_no_simulation");
    forgetDuration();
    TLV_MODEL& engine = *currentModel();
    // The breakpoint holds the new initial phase for stepping only during the restart.
    const bool held =
        stepInitialPhase && !engine.interactions.empty() && !engine.interactionBreakpoint(1);
    if (held)
        setInteractionBreakpoint(1, true);
    const bool ok = doAction(ACTION_RESTART);
    if (held)
        setInteractionBreakpoint(1, false);
    return ok;
}

bool CSimulationSession::setValue(std::size_t attribute, const ValueRecord& value) {
    TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return !process_reporter().report("FS_no_simulation");
    TLV_MODEL& engine = *currentModel();
    if (attribute >= engine.attributes.size())
        return false;
    ATTRIBUTE_INFO& info = engine.attributes[attribute];
    if (!info.variable) {
        const RIR_OBJECT* object = info.object >= 1 && info.object <= engine.objects.size()
                                       ? &engine.objects[info.object - 1]
                                       : nullptr;
        const std::string objectName =
            object != nullptr && object->name != 0 ? engine.symbols.text(object->name) : "";
        const std::string name = info.name != 0 ? engine.symbols.text(info.name) : "";
        return !process_reporter().report("FS_constant_not_editable", objectName.c_str(),
                                          name.c_str());
    }
    // The engineer's own change is no watched change: the next advance must not stop on it.
    const bool triggered = state->watchTriggered;
    state->setAttributeValue(info, value);
    state->watchTriggered = triggered;
    // A paused advance plans the state when its phase ends, from the values it then has.
    if (state->paused())
        return true;
    forgetDuration();
    return state->computePlanning();
}

void CSimulationSession::setProbabilityBounds(double fastState, double smallValue, double merge) {
    SEQUENCE_PROBABILITY_BOUNDS& bounds = sequenceProbabilityBounds();
    bounds.fastStateBound = fastState;
    bounds.smallValueBound = smallValue;
    bounds.mergeTolerance = merge;
}

CStateStatus CSimulationSession::status() const {
    CStateStatus status;
    const TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return status;
    status.building = state->paused();
    status.kind = state->stateKind;
    status.date = state->date;
    status.nextDate = state->nextDate;
    status.meanDate = state->cumulativeMeanDate;
    status.stepProbability = state->stepProbability;
    status.cumulativeProbability = state->cumulativeProbability;
    status.stateNumber = sequence()->stepRecords.size();
    return status;
}

RECORD_NUMBER CSimulationSession::interactionRuleNamed(const std::string& rule,
                                                       const std::string& object) const {
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr)
        return 0;
    const SYMBOL r = engine->symbols.find(rule.c_str());
    const SYMBOL o = engine->symbols.find(object.c_str());
    for (std::size_t i = 0; r != 0 && o != 0 && i < engine->interactions.size(); ++i)
        if (engine->interactions[i].name == r && engine->interactions[i].object == o)
            return static_cast<RECORD_NUMBER>(i + 1);
    return 0;
}

RECORD_NUMBER CSimulationSession::occurrenceRuleNamed(const std::string& rule,
                                                      const std::string& object) const {
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr)
        return 0;
    const SYMBOL r = engine->symbols.find(rule.c_str());
    const SYMBOL o = engine->symbols.find(object.c_str());
    for (std::size_t i = 0; r != 0 && o != 0 && i < engine->occurrences.size(); ++i)
        if (engine->occurrences[i].name == r && engine->occurrences[i].object == o)
            return static_cast<RECORD_NUMBER>(i + 1);
    return 0;
}

long CSimulationSession::attributeNamed(const std::string& attribute,
                                        const std::string& object) const {
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr)
        return -1;
    const SYMBOL o = engine->symbols.find(object.c_str());
    const SYMBOL a = engine->symbols.find(attribute.c_str());
    const RECORD_NUMBER number = o == 0 ? 0 : engine->object_number(o);
    for (const ATTRIBUTE_INFO& info : engine->attributes)
        if (number != 0 && a != 0 && info.object == number && info.name == a)
            return static_cast<long>(engine->attributes.indexOf(info));
    return -1;
}

bool CSimulationSession::interactionBreakpoint(RECORD_NUMBER rule) const {
    const TLV_MODEL* engine = currentModel();
    return engine != nullptr && engine->interactionBreakpoint(rule);
}

bool CSimulationSession::occurrenceBreakpoint(RECORD_NUMBER rule) const {
    const TLV_MODEL* engine = currentModel();
    return engine != nullptr && engine->occurrenceBreakpoint(rule);
}

namespace {

void setFlag(std::vector<std::uint8_t>& flags, std::size_t count, RECORD_NUMBER rule, bool set) {
    if (rule < 1 || rule > count)
        return;
    if (flags.size() < count)
        flags.resize(count, 0);
    flags[rule - 1] = set ? 1 : 0;
}

} // namespace

void CSimulationSession::setInteractionBreakpoint(RECORD_NUMBER rule, bool set) {
    if (TLV_MODEL* engine = currentModel())
        setFlag(engine->interactionBreakpoints, engine->interactions.size(), rule, set);
}

void CSimulationSession::setOccurrenceBreakpoint(RECORD_NUMBER rule, bool set) {
    if (TLV_MODEL* engine = currentModel())
        setFlag(engine->occurrenceBreakpoints, engine->occurrences.size(), rule, set);
}

bool CSimulationSession::watched(std::size_t attribute) const {
    const TLV_MODEL* engine = currentModel();
    return engine != nullptr && attribute < engine->attributes.size() &&
           engine->attributes[attribute].watched();
}

bool CSimulationSession::setWatched(std::size_t attribute, bool set) {
    TLV_MODEL* engine = currentModel();
    return engine != nullptr && attribute < engine->attributes.size() &&
           engine->attributes.setWatched(engine->attributes[attribute], set);
}

bool CSimulationSession::clearBreakpoints() {
    TLV_MODEL* engine = currentModel();
    if (engine == nullptr)
        return true;
    engine->interactionBreakpoints.clear();
    engine->occurrenceBreakpoints.clear();
    bool cleared = true;
    for (ATTRIBUTE_INFO& info : engine->attributes)
        cleared = engine->attributes.setWatched(info, false) && cleared;
    return cleared;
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
    forgetDuration();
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
    forgetDuration();
    TLV_STATE_INT* state = currentState();
    return state != nullptr && ruleIndex >= 1 && transition >= 0 &&
           state->setTransition(static_cast<std::uint32_t>(ruleIndex),
                                static_cast<std::uint32_t>(transition));
}

bool CSimulationSession::setTransitionDuration(double duration, bool report) {
    forgetDuration();
    TLV_STATE_INT* state = currentState();
    return state != nullptr && state->setTransitionDuration(duration, report);
}

bool CSimulationSession::advance(int mode) {
    forgetDuration();
    TLV_SEQUENCE_INT* s = sequence();
    return s != nullptr && s->advance(mode);
}
