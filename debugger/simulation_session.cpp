/// @file
/// The debugging session: start, advance and stop, and the sequence operations on the
/// simulation service.
#include "debugger/simulation_session.h"

#include "debugger/calculation_options.h"
#include "debugger/configuration.h"
#include "exec/tlv_model.h"
#include "exec/tlv_state.h"
#include "foundations/error_reporter.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/model/law_table.h"
#include "simulation/sequence_probability.h"
#include "simulation/simulation.h"

#include <algorithm>
#include <cmath>

namespace {

/// The largest duration the engineer may enter when no constant-time event bounds it.
constexpr double unboundedDuration = 1e200;

// Rules are numbered from 1, so rule 3 is flags[2]; a number outside 1..count is ignored. A
// shorter vector is first filled up with zeros to count, which covers an engine whose table is
// still empty.
void setFlag(std::vector<std::uint8_t>& flags, std::size_t count, RECORD_NUMBER rule, bool set) {
    if (rule < 1 || rule > count)
        return;
    if (flags.size() < count)
        flags.resize(count, 0);
    flags[rule - 1] = set ? 1 : 0;
}

/// Two stored values of one domain differ; two NaN are the same value to the one reading
/// them, though the engine counts every NaN it stores as a change.
bool valuesDiffer(std::int32_t domain, const ValueRecord& a, const ValueRecord& b) {
    switch (domain) {
    // Booleans are compared as truth values: two different non-zero payloads are the same true.
    case DOMAIN_BOOLEEN:
        return (a.payload.boolean != 0) != (b.payload.boolean != 0);
    case DOMAIN_REEL:
        return a.payload.real != b.payload.real &&
               !(std::isnan(a.payload.real) && std::isnan(b.payload.real));
    default:
        return a.payload.integer != b.payload.integer;
    }
}

// Symbol 0 stands for no name and gives an empty text without asking the symbol table.
std::string symbolText(const TLV_MODEL& model, SYMBOL symbol) {
    return symbol == 0 ? std::string() : std::string(model.symbols.text(symbol));
}

// What makes two breaks the same entry of the list: the kind, then the expression for a condition,
// or object and name for the other kinds. Whether a break is enabled plays no part, so adding a
// disabled one again finds it instead of listing it twice.
bool sameBreak(const CBreakSetting& a, const CBreakSetting& b) {
    if (a.kind != b.kind)
        return false;
    return a.kind == CBreakKind::condition ? a.expression == b.expression
                                           : a.object == b.object && a.name == b.name;
}

/// The number (from 1) of the rule of `rules` (the model's interaction or occurrence rules)
/// named `rule` of object `object`, or 0.
template <typename RULES>
RECORD_NUMBER ruleNamed(const TLV_MODEL& engine, const RULES& rules, const std::string& rule,
                        const std::string& object) {
    // find gives 0 for a text that is no symbol of the model; no rule can then match, and the loop
    // does not run at all.
    const SYMBOL r = engine.symbols.find(rule.c_str());
    const SYMBOL o = engine.symbols.find(object.c_str());
    for (std::size_t i = 0; r != 0 && o != 0 && i < rules.size(); ++i)
        if (rules[i].name == r && rules[i].object == o)
            return static_cast<RECORD_NUMBER>(i + 1);
    return 0;
}

// The break is described by names, not by the rule's number, so that resolve can find the rule
// again in the engine model of a later start.
template <typename RULE>
CBreakSetting ruleBreak(const TLV_MODEL& engine, CBreakKind kind, const RULE& rule) {
    CBreakSetting setting;
    setting.kind = kind;
    setting.name = symbolText(engine, rule.name);
    setting.object = symbolText(engine, rule.object);
    return setting;
}

/// Sets or clears the break of `setting` in the session's list: an entry already listed is
/// enabled or deleted, a new one added only when set.
bool switchBreak(CSimulationSession& session, const CBreakSetting& setting, bool set) {
    // This refers to the session's own list, which enableBreak and deleteBreak alter. The loop
    // therefore returns straight after calling one of them and does not go on over a changed list.
    const std::vector<CBreak>& breaks = session.breaks();
    for (std::size_t i = 0; i < breaks.size(); ++i)
        if (sameBreak(breaks[i], setting))
            return set ? session.enableBreak(i + 1, true) : session.deleteBreak(i + 1);
    // Clearing a break that is not listed succeeds with nothing done; setting one fails when
    // addBreak refuses it with 0.
    return !set || session.addBreak(setting) != 0;
}

} // namespace

// Groups without a name are left out, so a position in the result is not the group's position in
// the model.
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

// stop may roll the model back, and the session holds that model by reference: the model has to
// outlive the session.
CSimulationSession::~CSimulationSession() {
    stop();
}

// No flag is kept for this: a simulation runs as long as there is a current sequence.
bool CSimulationSession::running() const {
    return currentSequence() != nullptr;
}

TLV_MODEL* CSimulationSession::engineModel() const {
    return currentModel();
}

TLV_SEQUENCE_INT* CSimulationSession::sequence() const {
    return currentSequence();
}

// Null when nothing runs. Callers test this pointer before using the state, and fetch it again
// after an advance, which can make another state current.
TLV_STATE_INT* CSimulationSession::currentState() const {
    TLV_SEQUENCE_INT* s = currentSequence();
    return s == nullptr ? nullptr : s->currentState();
}

// The model is reordered only when the option and its present order disagree, so starting again
// with the same option leaves the order alone.
bool CSimulationSession::compile(const CStartOptions& startOptions, const std::string& path) {
    // The optimised order is kept between starts; the model's own order comes back when the
    // option is turned off.
    if (startOptions.optimiseRuleOrder && !model_.optimised())
        model_.optimise(true);
    else if (!startOptions.optimiseRuleOrder && model_.optimised())
        model_.optimise(false);
    return writeCompiledModel(model_, startOptions.constants, path);
}

// Starts from the source model: checks, compiles to a file, loads it, selects groups, sets the
// parameters, runs the initial phase, then brings back the breaks and expressions. A refusal
// before the mark returns directly, since nothing has been changed in the model; from the mark on,
// a failure goes through stop, which unloads the engine and rolls the model back.
bool CSimulationSession::start(const CStartOptions& startOptions) {
    ruleIndex_ = RULE_INDEX{};
    forgetDuration();
    ERROR_REPORTER& reporter = process_reporter();
    // A loaded engine model without a sequence also refuses the start, since loading needs the
    // place free.
    if (running() || currentModel() != nullptr)
        return !reporter.report("FS_already_running");
    if (model_.objects.empty())
        return !reporter.report("FS_empty_model");
    if (startOptions.groups.empty())
        return !reporter.report("FS_no_group");
    // The options are recorded before the constants are checked, so they are kept even when the
    // start then fails.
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

    // Pairs with the rollback in stop. marked_ tells stop that there is a mark to go back to;
    // startCompiled sets none, and its simulations end without a rollback.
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
    // Loading is tried only after a successful compilation. Both results are kept in variables so
    // that the working file is removed first, whether the steps succeeded or not, and the failures
    // are handled afterwards.
    const bool compiled = compile(startOptions, path);
    const bool loaded = compiled && loadRir(path.c_str());
    // Loaded, the model no longer needs its file.
    if (working)
        workingFolder_.remove(path);
    if (!compiled) {
        stop();
        return false;
    }

    // The order matters: groups are selected in the loaded model, and the parameters are set
    // before startRun uses them. The first step that fails ends the chain.
    if (!loaded || !selectGroups(startOptions.groups, false) ||
        !setCalculationParameters(startOptions)) {
        stop();
        return false;
    }

    TLV_MODEL& engine = *currentModel();
    // Having no occurrence rules or no interaction rules is reported but does not prevent the
    // start.
    if (engine.occurrences.empty())
        reporter.report("FS_no_occurrence_rule");
    if (engine.interactions.empty())
        reporter.report("FS_no_interaction_rule");

    // The breakpoint holds the initial phase for stepping only during the start.
    std::vector<std::uint8_t> breakpoints = engine.interactionBreakpoints;
    if (startOptions.interactive && !engine.interactions.empty()) {
        if (engine.interactionBreakpoints.empty())
            engine.interactionBreakpoints.assign(engine.interactions.size(), 0);
        // Rule 1 is flags[0]. The copy taken above is put back once the run has started; if the
        // start fails there is nothing to put back, because stop unloads the engine.
        engine.interactionBreakpoints[0] = 1;
    }
    const bool started = startRun();
    if (!started) {
        stop();
        return false;
    }
    currentModel()->interactionBreakpoints = breakpoints;
    // The evaluator must exist before the breaks are applied below: without it, resolve answers
    // false for a conditional break.
    expressions_ = std::make_unique<CUserExpressions>(model_, *currentModel(), language_);
    forgetConditions();
    for (CBreak& entry : breaks_)
        entry.hits = 0;
    // The configuration's breaks are taken only if this session has not had a list of its own yet.
    // A break added before the first start sets breaksGiven_ through rememberBreaks, and the
    // session's list then stands instead of the recorded one.
    if (configuration != nullptr && configuration->hasCurrent() && !breaksGiven_)
        restoreBreaks(configuration->current().breaks);
    else
        applyBreaks(true);
    // Has to come before rememberBreaks, which writes the texts to the configuration along with
    // the breaks: otherwise the recorded texts would be replaced by the session's still empty
    // list.
    if (configuration != nullptr && configuration->hasCurrent() && !textsGiven_)
        evaluationTexts_ = configuration->current().expressions;
    textsGiven_ = true;
    rememberBreaks();
    return true;
}

// Ends the simulation and drops what refers to the engine's numbering. The breaks and the
// evaluation texts themselves stay, for the next start. It also serves as the clean-up of a start
// that failed halfway, so it must cope with members that were not set yet.
void CSimulationSession::stop() {
    ruleIndex_ = RULE_INDEX{};
    watchedBefore_.clear();
    // A resolved number belongs to one engine model or one evaluator. With 0 the next start looks
    // the break up again instead of using a number that may mean another rule, attribute or
    // expression there.
    for (CBreak& entry : breaks_)
        entry.resolved = 0;
    userWatched_.clear();
    userWatchedList_.clear();
    conditions_ = false;
    lastStop_ = CAdvanceStop{};
    forgetDuration();
    compiledOnly_ = false;
    // The user expressions go before the engine model they are bound to.
    if (expressions_ != nullptr)
        expressions_->clear();
    expressions_.reset();
    unloadModel();
    // Only start sets a mark; without this test a rollback would be asked for after startCompiled,
    // or twice when the destructor follows a stop.
    if (marked_)
        model_.rollback();
    marked_ = false;
}

// The action runs inside a collection scope, and its messages are copied into the result before
// the scope closes. The caller therefore gets the outcome and the messages together, and can show
// them after the reporter has gone on to something else.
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

// Starts from an already compiled file, with no source model behind it: there is no mark and no
// expression evaluator, and the configuration is neither read nor written here. Breaks on rules
// and watches are resolved by name as in start, while a conditional break stays unresolved.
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
    // This value is passed on only if the limit was given, as the test below shows; the 0 of
    // value_or is not sent as a limit.
    const std::int32_t fixedTurns = limits.maxTurnsFixed.value_or(0);
    const std::int32_t simultaneity = limits.forbidSimultaneous ? -1 : 0;
    const std::int32_t independence = limits.checkIndependence ? -1 : 0;
    // The parameters come after the loading and the selection and before startRun. A failure
    // anywhere in the chain leads to stop, which unloads what had been loaded so far.
    if (!loadRir(path.c_str()) || !selectGroups(names, false) ||
        !setParameter(PARAMETER_MAX_TURNS, &turns) ||
        (limits.maxTurnsFixed && !setParameter(PARAMETER_MAX_TURNS_FIXED, &fixedTurns)) ||
        !setParameter(PARAMETER_SIMULTANEITY, &simultaneity) ||
        !setParameter(PARAMETER_DEPENDENCE, &independence) || !startRun()) {
        stop();
        return false;
    }
    compiledOnly_ = true;
    forgetConditions();
    for (CBreak& entry : breaks_)
        entry.hits = 0;
    // Rules and attributes that the compiled model does not have are reported, and their breaks
    // stay in the list unresolved.
    applyBreaks(true);
    return true;
}

bool CSimulationSession::refuseWhileBuilding() {
    // A state being built has no planning yet: its kind and records are those it was copied
    // with, which would refuse a sound choice (an unplanned first state passes for absorbing)
    // or accept one that the planning made at its end then drops.
    return !process_reporter().report("FS_state_being_built");
}

bool CSimulationSession::chooseTransition(int ruleIndex, int transition) {
    // An entered duration stays: the advance gives it to what is designated then.
    TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return !process_reporter().report("FS_no_simulation");
    if (state->paused())
        return refuseWhileBuilding();
    // Negative numbers are refused before the conversion: -1 would become 4294967295. The upper
    // limits are left to the state, and transition 0 is passed on as it is.
    return ruleIndex >= 1 && transition >= 0 &&
           state->setTransition(static_cast<std::uint32_t>(ruleIndex),
                                static_cast<std::uint32_t>(transition));
}

// Designates by name instead of by number. An empty rule or transition is handed over as null,
// meaning not given, while the object is passed even when empty. The pointers lead into the
// caller's strings and are used only during this call.
bool CSimulationSession::chooseTransition(const std::string& object, const std::string& rule,
                                          const std::string& transition) {
    if (!running())
        return !process_reporter().report("FS_no_simulation");
    if (currentState()->paused())
        return refuseWhileBuilding();
    ACTION_ARGUMENTS arguments;
    arguments.object = object.c_str();
    arguments.rule = rule.empty() ? nullptr : rule.c_str();
    arguments.transition = transition.empty() ? nullptr : transition.c_str();
    // The state's own designation: the simulation object's adds "Action completed" to what
    // is, for the one who chose, a choice that succeeded or not.
    return currentState()->chooseTransitionByNames(arguments.object, arguments.rule,
                                                   arguments.transition);
}

// The longest sojourn that the next constant-time event allows, as a duration from the state's
// date, or -1 when there is no such event. In a state entered at 5 with the event at 12 it is 7.
double CSimulationSession::durationBound() const {
    const TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return -1.0;
    const double bound = nextConstantTimeDate(*state);
    return bound <= 0.0 ? -1.0 : bound - state->date;
}

// Like durationBound, a duration from the state's date, but 0 when there is no state or no sojourn
// to propose. A state at 5 with a sojourn ending at 8 gives 3.
double CSimulationSession::defaultDuration() const {
    const TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return 0.0;
    const double sojourn = constantTimeSojourn(*state);
    return sojourn <= 0.0 ? 0.0 : sojourn - state->date;
}

// Gives the duration to the state at once, so that a bad value is refused while it is being
// entered, and remembers it for advance, which gives it again after its own designation. A refused
// entry leaves none remembered, not even an earlier one.
bool CSimulationSession::enterDuration(double duration) {
    TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return !process_reporter().report("FS_no_simulation");
    if (state->paused())
        return refuseWhileBuilding();
    forgetDuration();
    if (!state->setTransitionDuration(duration, true)) {
        // What would have been accepted; a sojourn bounded by no constant-time event has no
        // bound to give.
        const double bound = state->stateKind == STATE_INSTANTANEOUS ? 0.0 : durationBound();
        if (bound >= 0.0)
            process_reporter().report("FS_duration_bound", bound);
        return false;
    }
    // The state is kept along with the duration: advance uses the entry only if that same state is
    // still current.
    entered_ = ENTERED_DURATION{state, duration};
    return true;
}

// A complete state goes through three steps before the engine moves: a transition is designated,
// the duration is settled, and the remembered entry is dropped. A paused state skips them, since
// its advance is already under way and only has to be continued.
bool CSimulationSession::advance(CStepMode mode, const DURATION_REQUEST& askDuration) {
    // What stopped the advance before is no answer for this one, even if it does not happen.
    lastStop_ = CAdvanceStop{};
    TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return !process_reporter().report("FS_no_simulation");
    if (!state->paused()) {
        // No names are given, so the state is asked for its own designation; it can fail when
        // several choices are open, and one then has to be made first.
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
            // enterDuration records the duration again for this state, so the value is copied out
            // first and the entry is cleared once more before the engine advances.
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
                // No answer means that the advance was given up. The result is true because
                // nothing failed, but the state is still the same one, so true alone does not
                // prove that a step was made.
                if (!asked)
                    return true;
                duration = *asked;
                // Written as a negation so that NaN is refused too, since each comparison with it
                // is false. With a limit of 7, a duration of 7 passes and 7.5 does not; with no
                // limit, unboundedDuration is the ceiling.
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
    // Done for paused states as well: the state is about to change, and an entry must not reach a
    // later one.
    forgetDuration();
    return advanceEngine(static_cast<std::int32_t>(mode), true);
}

// Compares the current state with the values noted when the advance began, for the engineer's own
// watches only. The attributes watched on behalf of conditions are not in watchedBefore_, which is
// how advanceEngine tells the two apart. It needs a running simulation.
bool CSimulationSession::userWatchChanged() const {
    const TLV_STATE_INT* state = currentState();
    const TLV_MODEL& engine = *currentModel();
    for (const auto& [index, before] : watchedBefore_) {
        const ATTRIBUTE_INFO& info = engine.attributes[index];
        if (valuesDiffer(info.domain, before, state->storedValue(info)))
            return true;
    }
    return false;
}

// Moves the engine on until the step asked for is done or something stops it, and records the
// reason in lastStop_. With stops false, conditions are not checked and no break is recorded or
// counted. The engine may pause for reasons that concern nobody, and the loop then simply sends it
// on.
bool CSimulationSession::advanceEngine(std::int32_t mode, bool stops) {
    TLV_SEQUENCE_INT* s = sequence();
    lastStop_ = CAdvanceStop{};
    watchedBefore_.clear();
    {
        // The references end with this block, because the advance below can make another state
        // current. The values are noted once, before the loop, so a change is measured from the
        // start of the whole advance even if the engine is sent on several times.
        const TLV_STATE_INT& state = *currentState();
        const TLV_MODEL& engine = *currentModel();
        for (std::size_t i : userWatchedList_)
            watchedBefore_.emplace_back(i, state.storedValue(engine.attributes[i]));
    }
    if (stops && conditions_)
        noteConditions();
    // A condition can change only after a rule that changed one of the attributes it reads:
    // those are watched, and the pause after such a rule is where it is checked. Stepping
    // by stage or by state, it is checked once the state is complete.
    const bool byRule = mode == static_cast<std::int32_t>(CStepMode::rule) ||
                        mode == static_cast<std::int32_t>(CStepMode::breakpoint);
    for (;;) {
        // A failed advance returns with lastStop_ empty, as it was cleared above.
        if (!s->advance(mode))
            return false;
        TLV_STATE_INT& state = *currentState();
        const bool paused = state.paused();
        if (stops && conditions_ && (byRule || !paused)) {
            if (std::vector<std::size_t> numbers = conditionsBecameTrue(); !numbers.empty()) {
                // Conditions are looked at before watches. When one rule both makes a condition
                // true and changes a watched attribute, the stop is told as a condition and the
                // watch gains no hit.
                lastStop_.kind = CAdvanceStop::Kind::condition;
                for (std::size_t number : numbers)
                    ++breaks_[number - 1].hits;
                lastStop_.breaks = std::move(numbers);
                return true;
            }
        }
        if (!paused)
            return true;
        // True for a pause after a rule was applied, false for one before the next rule; the first
        // can come from a watch, the second from a breakpoint or from stepping.
        const bool afterRule = state.position.resumeAfter;
        // Stopped only for a condition's attribute: the engine goes on as it would have.
        if (afterRule && conditions_ && !userWatchChanged())
            continue;
        if (!stops)
            return true;
        if (afterRule) {
            const TLV_MODEL& engine = *currentModel();
            for (std::size_t i = 0; i < breaks_.size(); ++i) {
                const CBreak& entry = breaks_[i];
                if (entry.kind != CBreakKind::watch || !entry.enabled || entry.resolved == 0)
                    continue;
                // resolved holds the attribute's index plus 1, so that 0 can mean unresolved.
                const std::size_t index = entry.resolved - 1;
                for (const auto& [watched, before] : watchedBefore_)
                    if (watched == index &&
                        valuesDiffer(engine.attributes[index].domain, before,
                                     state.storedValue(engine.attributes[index]))) {
                        // Several watches can stop the same advance: all those whose value differs
                        // are listed, and each gains a hit.
                        lastStop_.kind = CAdvanceStop::Kind::watch;
                        lastStop_.breaks.push_back(i + 1);
                        ++breaks_[i].hits;
                    }
            }
        } else if (mode == static_cast<std::int32_t>(CStepMode::breakpoint) &&
                   state.position.rule != 0) {
            // Stage 0 is the firing of the transitions, where the rule number counts among the
            // occurrence rules; in a later stage it counts among the interaction rules. Rule 3 may
            // thus mean two different rules, and the kind must match as well as the number.
            const CBreakKind kind =
                state.position.stage == 0 ? CBreakKind::occurrence : CBreakKind::interaction;
            for (std::size_t i = 0; i < breaks_.size(); ++i)
                if (breaks_[i].kind == kind && breaks_[i].enabled &&
                    breaks_[i].resolved == state.position.rule) {
                    lastStop_.kind = CAdvanceStop::Kind::breakpoint;
                    lastStop_.breaks.push_back(i + 1);
                    ++breaks_[i].hits;
                    // The list holds one entry per rule at most, so there is nothing more to find.
                    break;
                }
        }
        // A pause made by stepping alone gets here with no break recorded, and lastStop_ stays
        // empty.
        return true;
    }
}

bool CSimulationSession::back() {
    if (!running())
        return !process_reporter().report("FS_no_simulation");
    forgetDuration();
    // The service's action succeeds at the first state too, after saying that it cannot go
    // back: for the one who asked, nothing was done.
    if (currentState()->predecessor == nullptr)
        return !process_reporter().report("TLVSEQ_error_no_backtrack");
    // What the conditions were in the state being left is no starting point for the one returned
    // to. The next advance notes them afresh there.
    forgetConditions();
    return doAction(ACTION_BACKTRACK);
}

bool CSimulationSession::first() {
    if (!running())
        return !process_reporter().report("FS_no_simulation");
    forgetDuration();
    forgetConditions();
    return doAction(ACTION_GO_TO_BEGINNING);
}

bool CSimulationSession::restart(bool stepInitialPhase) {
    if (!running())
        return !process_reporter().report("FS_no_simulation");
    forgetDuration();
    TLV_MODEL& engine = *currentModel();
    // The breakpoint holds the new initial phase for stepping only during the restart.
    // Held on the engine's flag alone: it is no break of the list.
    const bool held =
        stepInitialPhase && !engine.interactions.empty() && !engine.interactionBreakpoint(1);
    forgetConditions();
    if (held)
        setFlag(engine.interactionBreakpoints, engine.interactions.size(), 1, true);
    const bool ok = doAction(ACTION_RESTART);
    // Cleared whether the restart succeeded or not, so that the hold cannot act as a breakpoint
    // later. The model is asked for again rather than taken from the reference above.
    if (held)
        setFlag(currentModel()->interactionBreakpoints, currentModel()->interactions.size(), 1,
                false);
    return ok;
}

// Changes a variable of the current state by hand, then plans the state again unless it is still
// being built. An index outside the table gives false without a message; a constant is refused
// with its object and name.
bool CSimulationSession::setValue(std::size_t attribute, const ValueRecord& value) {
    TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return !process_reporter().report("FS_no_simulation");
    TLV_MODEL& engine = *currentModel();
    if (attribute >= engine.attributes.size())
        return false;
    ATTRIBUTE_INFO& info = engine.attributes[attribute];
    if (!info.variable) {
        // Object numbers start at 1. A number outside the table, or an object without a name,
        // leaves the name in the message empty.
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
    // Nor does it make a condition true or false for the next advance: that one begins from
    // the values now shown.
    std::fill(conditionKnown_.begin(), conditionKnown_.end(), 0);
    // A paused advance plans the state when its phase ends, from the values it then has.
    if (state->paused())
        return true;
    // The planning is made anew from the changed value, so a duration entered for the old planning
    // no longer applies.
    forgetDuration();
    return state->computePlanning();
}

// The bounds are changed through a reference, in place, and not stored in the session. The three
// values are taken as given, with no check of their range.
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
    // While this is true, the kind, dates and probabilities below are not final, because the state
    // has not been planned yet.
    status.building = state->paused();
    status.kind = state->stateKind;
    status.date = state->date;
    status.nextDate = state->nextDate;
    status.meanDate = state->cumulativeMeanDate;
    status.stepProbability = state->stepProbability;
    status.cumulativeProbability = state->cumulativeProbability;
    // One record per state of the sequence makes their number the current state's own number, from
    // 1; goToState relies on this.
    status.stateNumber = sequence()->stepRecords.size();
    return status;
}

// Gives the rule's number in the engine's whole table of interaction rules, from 1, or 0 when
// there is no engine or no such rule. Breakpoint numbers are of this kind; findRule instead gives
// a position among the selected occurrence rules.
RECORD_NUMBER CSimulationSession::interactionRuleNamed(const std::string& rule,
                                                       const std::string& object) const {
    const TLV_MODEL* engine = currentModel();
    return engine == nullptr ? 0 : ruleNamed(*engine, engine->interactions, rule, object);
}

RECORD_NUMBER CSimulationSession::occurrenceRuleNamed(const std::string& rule,
                                                      const std::string& object) const {
    const TLV_MODEL* engine = currentModel();
    return engine == nullptr ? 0 : ruleNamed(*engine, engine->occurrences, rule, object);
}

// Gives an index from 0, hence -1 for not found, unlike the rule lookups, which count from 1 and
// use 0.
long CSimulationSession::attributeNamed(const std::string& attribute,
                                        const std::string& object) const {
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr)
        return -1;
    const SYMBOL o = engine->symbols.find(object.c_str());
    const SYMBOL a = engine->symbols.find(attribute.c_str());
    const RECORD_NUMBER number = o == 0 ? 0 : engine->object_number(o);
    // An unknown object or attribute name gives 0, which is tested here so that it cannot match a
    // table entry that itself holds 0.
    for (const ATTRIBUTE_INFO& info : engine->attributes)
        if (number != 0 && a != 0 && info.object == number && info.name == a)
            return static_cast<long>(engine->attributes.indexOf(info));
    return -1;
}

// Reads the flag that the engine obeys and not the list of breaks, so a break that is listed but
// disabled answers false.
bool CSimulationSession::interactionBreakpoint(RECORD_NUMBER rule) const {
    const TLV_MODEL* engine = currentModel();
    return engine != nullptr && engine->interactionBreakpoint(rule);
}

bool CSimulationSession::occurrenceBreakpoint(RECORD_NUMBER rule) const {
    const TLV_MODEL* engine = currentModel();
    return engine != nullptr && engine->occurrenceBreakpoint(rule);
}

// Goes through the list of breaks instead of writing the engine's flag. applyBreaks rebuilds the
// flags from the list, so a flag set directly would be lost at the next change of any break.
void CSimulationSession::setInteractionBreakpoint(RECORD_NUMBER rule, bool set) {
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr || rule < 1 || rule > engine->interactions.size())
        return;
    switchBreak(*this, ruleBreak(*engine, CBreakKind::interaction, engine->interactions[rule - 1]),
                set);
}

void CSimulationSession::setOccurrenceBreakpoint(RECORD_NUMBER rule, bool set) {
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr || rule < 1 || rule > engine->occurrences.size())
        return;
    switchBreak(*this, ruleBreak(*engine, CBreakKind::occurrence, engine->occurrences[rule - 1]),
                set);
}

// True for the engineer's own watches only. An attribute that the engine watches because a
// condition reads it answers false.
bool CSimulationSession::watched(std::size_t attribute) const {
    return attribute < userWatched_.size() && userWatched_[attribute] != 0;
}

bool CSimulationSession::setWatched(std::size_t attribute, bool set) {
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr || attribute >= engine->attributes.size())
        return false;
    const ATTRIBUTE_INFO& info = engine->attributes[attribute];
    CBreakSetting setting;
    setting.kind = CBreakKind::watch;
    setting.name = symbolText(*engine, info.name);
    setting.object = symbolText(*engine, engine->objects[info.object - 1].name);
    return switchBreak(*this, setting, set);
}

bool CSimulationSession::clearBreakpoints() {
    // conditionTrue_ and conditionKnown_ run parallel to breaks_, one entry per break, and have to
    // be emptied with it. applyBreaks then clears the engine's flags and watches.
    breaks_.clear();
    conditionTrue_.clear();
    conditionKnown_.clear();
    applyBreaks(false);
    rememberBreaks();
    return true;
}

// Finds what a break refers to in the loaded model and stores it in resolved: a rule's number, an
// attribute's index plus 1, or an expression's index. 0 means not found in all three cases.
// Messages are given only if report is true, as when a simulation starts; addBreak and later
// changes stay silent.
bool CSimulationSession::resolve(CBreak& entry, bool report) {
    ERROR_REPORTER& reporter = process_reporter();
    switch (entry.kind) {
    case CBreakKind::interaction:
        entry.resolved = interactionRuleNamed(entry.name, entry.object);
        break;
    case CBreakKind::occurrence:
        entry.resolved = occurrenceRuleNamed(entry.name, entry.object);
        break;
    case CBreakKind::watch: {
        const long attribute = attributeNamed(entry.name, entry.object);
        entry.resolved = attribute < 0 ? 0 : static_cast<std::size_t>(attribute) + 1;
        if (entry.resolved == 0 && report)
            reporter.report("FS_break_attribute_unknown", entry.name.c_str(), entry.object.c_str());
        return entry.resolved != 0;
    }
    case CBreakKind::condition:
        if (expressions_ == nullptr) {
            entry.resolved = 0;
            return false;
        }
        // applyBreaks resolves the whole list at each change. An expression already read with the
        // same text is kept, so it is not added to the evaluator again each time.
        if (entry.resolved != 0 && expressions_->valid(entry.resolved) &&
            expressions_->text(entry.resolved) == entry.expression)
            return true;
        entry.resolved = expressions_->add(entry.expression, DOMAIN_BOOLEEN);
        if (entry.resolved == 0 && report)
            reporter.report("FS_break_condition_refused", entry.expression.c_str());
        return entry.resolved != 0;
    }
    if (entry.resolved == 0 && report)
        reporter.report("FS_break_rule_unknown", entry.name.c_str(), entry.object.c_str());
    return entry.resolved != 0;
}

// Makes the engine's flags and watches anew from the list, which is the one source for them. It is
// called after each change of the list and does not adjust single flags. Without an engine only
// the parallel vectors are brought to size, and the rest waits for the start.
void CSimulationSession::applyBreaks(bool report) {
    conditionTrue_.resize(breaks_.size(), 0);
    conditionKnown_.resize(breaks_.size(), 0);
    TLV_MODEL* engine = currentModel();
    if (engine == nullptr)
        return;
    engine->interactionBreakpoints.assign(engine->interactions.size(), 0);
    engine->occurrenceBreakpoints.assign(engine->occurrences.size(), 0);
    userWatched_.assign(engine->attributes.size(), 0);
    std::vector<std::uint8_t> watch(engine->attributes.size(), 0);
    conditions_ = false;
    for (CBreak& entry : breaks_) {
        // A disabled break is resolved too, which keeps its number current and reports it if
        // unknown, but it sets no flag.
        if (!resolve(entry, report) || !entry.enabled)
            continue;
        switch (entry.kind) {
        case CBreakKind::interaction:
            engine->interactionBreakpoints[entry.resolved - 1] = 1;
            break;
        case CBreakKind::occurrence:
            engine->occurrenceBreakpoints[entry.resolved - 1] = 1;
            break;
        case CBreakKind::watch:
            // Two tables are filled. With a watch on attribute 4 and a condition reading 4 and 7,
            // watch marks both while userWatched_ marks only 4. The engine then pauses when 7
            // changes, advanceEngine checks the condition, and goes on if it has not become true.
            userWatched_[entry.resolved - 1] = 1;
            watch[entry.resolved - 1] = 1;
            break;
        case CBreakKind::condition:
            conditions_ = true;
            for (std::size_t attribute : expressions_->attributesRead(entry.resolved))
                if (attribute < watch.size())
                    watch[attribute] = 1;
            break;
        }
    }
    // The marked indices are listed once here, so that each advance notes the few watched values
    // without going through all attributes.
    userWatchedList_.clear();
    for (std::size_t i = 0; i < userWatched_.size(); ++i)
        if (userWatched_[i] != 0)
            userWatchedList_.push_back(i);
    // Set for each attribute, on or off, since the watch of a deleted or disabled break has to be
    // taken away as well.
    for (std::size_t i = 0; i < watch.size(); ++i)
        engine->attributes.setWatched(engine->attributes[i], watch[i] != 0);
}

void CSimulationSession::rememberBreaks() {
    // Set even without a configuration: from now on the session's own list counts, and a later
    // start does not replace it with a recorded one.
    breaksGiven_ = true;
    if (configuration == nullptr || !configuration->hasCurrent())
        return;
    configuration->setBreaks(breakSettings());
    configuration->setExpressions(evaluationTexts_);
}

std::vector<CBreakSetting> CSimulationSession::breakSettings() const {
    // Each element is cut down to its CBreakSetting part. The resolved number and the hits belong
    // to one simulation and are not recorded.
    return std::vector<CBreakSetting>(breaks_.begin(), breaks_.end());
}

void CSimulationSession::setEvaluationTexts(std::vector<std::string> texts) {
    evaluationTexts_ = std::move(texts);
    textsGiven_ = true;
    // The texts only: before a start the breaks are not yet the record's, and writing them
    // would put none over those the record keeps.
    if (configuration != nullptr && configuration->hasCurrent())
        configuration->setExpressions(evaluationTexts_);
}

// Returns the break's number from 1, or 0 if it is refused. A break already listed gives its
// existing number and is left as it is, disabled or not. While nothing runs, a break is accepted
// unchecked, because its names can only be looked up after a start.
std::size_t CSimulationSession::addBreak(const CBreakSetting& setting) {
    for (std::size_t i = 0; i < breaks_.size(); ++i)
        if (sameBreak(breaks_[i], setting))
            return i + 1;
    CBreak entry;
    // Only the setting is copied; the resolved number and the hits keep the initial values of a
    // new entry.
    static_cast<CBreakSetting&>(entry) = setting;
    if (running() && !resolve(entry, false))
        return 0;
    breaks_.push_back(std::move(entry));
    conditionTrue_.push_back(0);
    // Not known yet: the next advance first notes the condition's value, so one that is already
    // true when added does not stop it.
    conditionKnown_.push_back(0);
    applyBreaks(false);
    rememberBreaks();
    return breaks_.size();
}

bool CSimulationSession::enableBreak(std::size_t number, bool enabled) {
    if (number < 1 || number > breaks_.size())
        return !process_reporter().report("FS_no_break", static_cast<int>(number),
                                          static_cast<int>(breaks_.size()));
    breaks_[number - 1].enabled = enabled;
    // A disabled condition is not followed, so its last known value may be out of date. Once
    // enabled again, it is noted afresh at the next advance.
    conditionKnown_[number - 1] = 0;
    applyBreaks(false);
    rememberBreaks();
    return true;
}

// The breaks that follow move up by one: after break 2 of 4 is deleted, the former 3 is number 2.
// Numbers held by a caller are out of date from then on.
bool CSimulationSession::deleteBreak(std::size_t number) {
    if (number < 1 || number > breaks_.size())
        return !process_reporter().report("FS_no_break", static_cast<int>(number),
                                          static_cast<int>(breaks_.size()));
    const auto at = static_cast<std::ptrdiff_t>(number - 1);
    breaks_.erase(breaks_.begin() + at);
    // The same position is removed from all three vectors; otherwise each later condition would be
    // compared with its neighbour's value.
    conditionTrue_.erase(conditionTrue_.begin() + at);
    conditionKnown_.erase(conditionKnown_.begin() + at);
    applyBreaks(false);
    rememberBreaks();
    return true;
}

// Replaces the list with the recorded settings, leaving out repeated ones, because the rest of the
// class counts on one entry per break. Breaks that cannot be resolved are reported but stay
// listed, so they are not lost from the record.
void CSimulationSession::restoreBreaks(const std::vector<CBreakSetting>& settings) {
    breaks_.clear();
    for (const CBreakSetting& setting : settings) {
        bool listed = false;
        for (const CBreak& entry : breaks_)
            listed = listed || sameBreak(entry, setting);
        if (listed)
            continue;
        CBreak entry;
        static_cast<CBreakSetting&>(entry) = setting;
        breaks_.push_back(std::move(entry));
    }
    conditionTrue_.assign(breaks_.size(), 0);
    conditionKnown_.assign(breaks_.size(), 0);
    breaksGiven_ = true;
    applyBreaks(true);
}

void CSimulationSession::forgetConditions() {
    lastStop_ = CAdvanceStop{};
    // The values in conditionTrue_ may stay: they are not used while the matching conditionKnown_
    // is 0.
    std::fill(conditionKnown_.begin(), conditionKnown_.end(), 0);
}

// Takes the starting values for the coming advance. A condition already known is skipped, as its
// value from the last check still stands; after a move in the sequence, a change made by hand or a
// new enabling it is evaluated here.
void CSimulationSession::noteConditions() {
    TLV_STATE_INT* state = currentState();
    for (std::size_t i = 0; i < breaks_.size(); ++i) {
        const CBreak& entry = breaks_[i];
        if (entry.kind != CBreakKind::condition || !entry.enabled || entry.resolved == 0 ||
            conditionKnown_[i] != 0)
            continue;
        const CUserValue value = expressions_->evaluate(entry.resolved, *state);
        // An evaluation that fails counts as false, so the condition can still stop a later
        // advance once it can be evaluated and is true.
        conditionTrue_[i] = value.ok && value.value.payload.boolean != 0 ? 1 : 0;
        conditionKnown_[i] = 1;
    }
}

// Evaluates the enabled conditions in the current state and gives the numbers of those that were
// known to be false and are now true. For the values false, true, true, false, true in turn, it
// reports the second and the fifth. It goes through the whole list even after a match, so that
// each stored value is up to date for the next check.
std::vector<std::size_t> CSimulationSession::conditionsBecameTrue() {
    TLV_STATE_INT* state = currentState();
    std::vector<std::size_t> numbers;
    for (std::size_t i = 0; i < breaks_.size(); ++i) {
        const CBreak& entry = breaks_[i];
        if (entry.kind != CBreakKind::condition || !entry.enabled || entry.resolved == 0)
            continue;
        const CUserValue value = expressions_->evaluate(entry.resolved, *state);
        const bool now = value.ok && value.value.payload.boolean != 0;
        // It stops when it becomes true, not at every rule while it stays so.
        if (now && conditionKnown_[i] != 0 && conditionTrue_[i] == 0)
            numbers.push_back(i + 1);
        conditionTrue_[i] = now ? 1 : 0;
        conditionKnown_[i] = 1;
    }
    return numbers;
}

// Tells whether an advance can go ahead without a transition being designated by hand. A paused
// state answers true, because its advance only has to be continued.
bool CSimulationSession::hasDefaultChoice() const {
    const TLV_STATE_INT* state = currentState();
    if (state == nullptr)
        return false;
    if (state->paused())
        return true;
    if (state->stateKind == STATE_ABSORBING || state->nextDate < state->date)
        return false;
    if (state->stateKind == STATE_INSTANTANEOUS)
        return true;
    // As the state's own designation without names counts them: constant-time rules due at
    // the next date fire together, any other rule there is one choice more.
    int total = 0;
    bool constant = false;
    const std::vector<RULE_RECORD>& records = state->records();
    for (std::uint32_t index : state->active()) {
        if (records[index].date != state->nextDate)
            continue;
        if (state->ruleAt(index).law == LAW_C_T)
            constant = true;
        else
            ++total;
    }
    // Three constant-time rules due together make one choice, so the answer is true; two of them
    // with one other rule make 1 + 1 = 2, and one has to be designated.
    return total + (constant ? 1 : 0) == 1;
}

// Goes back only: the number must lie between 1 and that of the current state, and the current
// number itself does nothing and succeeds. From state 7 to state 4 it goes back three times. If
// one of these fails, the session stays at the state reached so far.
bool CSimulationSession::goToState(std::size_t number) {
    if (!running())
        return !process_reporter().report("FS_no_simulation");
    const std::size_t count = status().stateNumber;
    if (number < 1 || number > count)
        return !process_reporter().report("FS_no_state", static_cast<int>(number),
                                          static_cast<int>(count));
    while (status().stateNumber > number)
        if (!back())
            return false;
    return true;
}

// ok separates the two meanings of an empty result: true when the states hold the same values,
// false when they could not be compared. The states are numbered from 1, in either order.
std::vector<CStateDifference>
CSimulationSession::stateDifferences(std::size_t first, std::size_t second, bool& ok) const {
    std::vector<CStateDifference> differences;
    ok = false;
    TLV_SEQUENCE_INT* s = sequence();
    if (s == nullptr) {
        process_reporter().report("FS_no_simulation");
        return differences;
    }
    const std::size_t count = s->stepRecords.size();
    for (std::size_t n : {first, second})
        if (n < 1 || n > count) {
            process_reporter().report("FS_no_state", static_cast<int>(n), static_cast<int>(count));
            return differences;
        }
    const TLV_STATE_INT* a = nullptr;
    const TLV_STATE_INT* b = nullptr;
    std::size_t n = 1;
    // One walk from the first state finds both. The two tests are independent, so asking for the
    // same state twice also works, and count keeps the walk within the recorded states.
    for (const TLV_STATE* state = s->firstState(); state != nullptr && n <= count;
         state = state->successor, ++n) {
        if (n == first)
            a = static_cast<const TLV_STATE_INT*>(state);
        if (n == second)
            b = static_cast<const TLV_STATE_INT*>(state);
    }
    if (a == nullptr || b == nullptr)
        return differences;
    ok = true;
    const TLV_MODEL& engine = s->model;
    for (std::size_t i = 0; i < engine.attributes.size(); ++i) {
        const ATTRIBUTE_INFO& info = engine.attributes[i];
        const ValueRecord va = a->storedValue(info);
        const ValueRecord vb = b->storedValue(info);
        if (!valuesDiffer(info.domain, va, vb))
            continue;
        CStateDifference d;
        d.attribute = i;
        d.object = symbolText(engine, engine.objects[info.object - 1].name);
        d.name = symbolText(engine, info.name);
        d.domain = info.domain;
        d.first = va;
        d.second = vb;
        differences.push_back(std::move(d));
    }
    return differences;
}

// --- CSequenceSession ---

bool CSimulationSession::hasSequence() const {
    return running();
}

// The engine records fired rules by their number in the whole model, while a recorded step holds
// positions among the selected rules, from 1. With rules 3, 5 and 9 selected, a firing of rule 5
// becomes 2. A rule that is not in the selection is left out of the step.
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

// The way back from recordedSteps: a position among the selected rules is turned into names. Both
// tables number from 1, hence the two subtractions: with rules 3, 5 and 9 selected, position 2
// gives rule 5, at occurrences[4]. A position out of range gives empty names, and an unnamed
// transition leaves only its own name empty.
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
    forgetConditions();
    // Whatever was entered or known before is dropped first, even if the return to the beginning
    // then fails.
    if (!running() || !doAction(ACTION_GO_TO_BEGINNING))
        return false;
    // A recorded sequence begins in the saturated initial state: a first state still held
    // for stepping runs the rest of its phase first, stopping at nothing, as the replayed
    // states do.
    return !currentState()->paused() ||
           advanceEngine(static_cast<std::int32_t>(CStepMode::state), false);
}

// Gives the rule's position among the selected occurrence rules, from 1, or -1. Recorded sequences
// look up many rules by name, so the positions are kept in an index that is built at the first
// call and again when the engine's tables have changed.
int CSimulationSession::findRule(const std::string& rule, const std::string& object) const {
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr)
        return -1;
    const SYMBOL r = engine->symbols.find(rule.c_str());
    const SYMBOL o = engine->symbols.find(object.c_str());
    if (r == 0 || o == 0)
        return -1;
    const auto keyOf = [](SYMBOL object, SYMBOL name) {
        // Object and name share one 64-bit key, the object in the upper half: object 2 with name 7
        // gives 8589934599. The name is made unsigned first, so that it cannot spill into the
        // object's half.
        return static_cast<std::uint64_t>(object) << 32 | static_cast<std::uint32_t>(name);
    };
    RULE_INDEX& index = ruleIndex_;
    // The tables are recognised by address and size, which costs little on each call. start,
    // startCompiled and stop also drop the index, since a new engine could lie at the address of
    // the old one.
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

// Gives the transition's number from 1, or 0 if there is none. An empty name matches the first
// transition without a name, so the empty names given by transitionNames can be looked up again.
int CSimulationSession::findTransition(int ruleIndex, const std::string& transition) const {
    const TLV_MODEL* engine = currentModel();
    if (engine == nullptr || ruleIndex < 1 ||
        static_cast<std::size_t>(ruleIndex) > engine->selectedOccurrences.size())
        return 0;
    const RIR_OCCURRENCE& occ = engine->occurrences[engine->selectedOccurrences[ruleIndex - 1] - 1];
    for (std::size_t t = 0; t < occ.transitions.size(); ++t) {
        const SYMBOL name = occ.transitions[t].name;
        const std::string text = name == 0 ? std::string() : engine->symbols.text(name);
        if (text == transition)
            return static_cast<int>(t + 1);
    }
    return 0;
}

// The records are in the order of the selected rules, so position 1 is records()[0]. The result is
// 0 if nothing is chosen, and also if there is no state or no such rule.
int CSimulationSession::plannedTransition(int ruleIndex) const {
    const TLV_STATE_INT* state = currentState();
    if (state == nullptr || ruleIndex < 1 ||
        static_cast<std::size_t>(ruleIndex) > state->records().size())
        return 0;
    return static_cast<int>(state->records()[ruleIndex - 1].choice);
}

// -1 stands for no state or no such rule; a caller has to tell it from a planned date.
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

// The replay's counterpart of chooseTransition. It reports nothing itself, does not refuse a
// paused state, and drops an entered duration, because a replay brings its own.
bool CSimulationSession::setTransition(int ruleIndex, int transition) {
    forgetDuration();
    TLV_STATE_INT* state = currentState();
    return state != nullptr && ruleIndex >= 1 && transition >= 0 &&
           state->setTransition(static_cast<std::uint32_t>(ruleIndex),
                                static_cast<std::uint32_t>(transition));
}

// Unlike enterDuration, this hands the duration straight to the state without remembering it, so
// the matching advance does not give it a second time.
bool CSimulationSession::setTransitionDuration(double duration, bool report) {
    forgetDuration();
    TLV_STATE_INT* state = currentState();
    return state != nullptr && state->setTransitionDuration(duration, report);
}

bool CSimulationSession::advance(int mode) {
    forgetDuration();
    // A replay stops at nothing the engineer set: the conditions' watches are gone through,
    // and the conditions are not checked, so what they were before is no longer where they
    // stand.
    forgetConditions();
    // Without a sequence the result is false, with no message. Unlike the other advance, this one
    // designates no transition and settles no duration: the replay has to set both beforehand.
    return sequence() != nullptr && advanceEngine(mode, false);
}
