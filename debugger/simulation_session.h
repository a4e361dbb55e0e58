/// @file
/// A debugging session on one loaded model: starting a simulation with the engineer's
/// options and constant values, advancing it, stopping it, and the sequence operations of
/// CSequenceSession on it. The window is a view over this class; the console tool drives the
/// same class without one.
#pragma once

#include "debugger/configuration.h"
#include "debugger/constant_overrides.h"
#include "debugger/sequence_session.h"
#include "debugger/user_expression.h"
#include "exec/attr_values.h"
#include "foundations/catalogue.h"
#include "foundations/platform/platform.h"
#include "frontend/model/parse_param.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TLV_MODEL;
class TLV_SEQUENCE_INT;
class TLV_STATE_INT;

/// The debugger session's own messages (FS_ keys), ended by a null key.
const ERROR_MESSAGE_ROW* session_message_rows();
/// Registers them, the debugger's, the user expressions' and the engine's, once.
void registerSessionMessages();

/// What a start needs besides the model: the calculation options of the model's record.
/// The limits a compiled model is started with: what is not given keeps the simulation
/// service's own.
struct CCompiledLimits {
    std::optional<std::int32_t> maxTurns;
    std::optional<std::int32_t> maxTurnsFixed;
    bool forbidSimultaneous = false;
    bool checkIndependence = false;
};

struct CStartOptions {
    /// Group names to simulate, in list order; none is refused ("FS_no_group").
    std::vector<std::string> groups;
    bool optimiseRuleOrder = true;
    int maxTurns = 200;     ///< turns per interaction-rule stage
    int maxTurnsFixed = 10; ///< turns in fixed-time rules
    bool forbidSimultaneous = false;
    bool checkIndependence = false;
    /// Interactive: the initial state waits before its interaction rules, so that they can
    /// be stepped; otherwise the initial phase runs at once.
    bool interactive = true;
    CConstantOverrideList constants;
    /// Where the compiled model is written; empty: a working copy in a folder of the
    /// session's own, which no other user can read or replace and which is removed as soon
    /// as the model is loaded.
    std::string compiledFile;
};

/// The names of every group of a loaded model, implicit ones first, as the groups list shows
/// them.
std::vector<std::string> modelGroupNames(const PARSE_PARAM& model);

/// Asks for the duration of the next sojourn: given the bound (negative: none), gives the
/// duration, or nothing when the engineer cancels.
using DURATION_REQUEST = std::function<std::optional<double>(double bound)>;

/// How far one advance goes: one rule, to the next breakpoint or watched change, to the next
/// stage, or the whole state.
enum class CStepMode : std::int32_t { rule = 0, breakpoint = 1, stage = 2, state = 3 };

/// What the status line tells of the current state.
struct CStateStatus {
    bool building = false; ///< an advance is paused in it
    std::int32_t kind = 0; ///< STATE_KIND
    double date = 0.0;
    double nextDate = -1.0;
    double meanDate = -1.0; ///< cumulative; negative when unknown
    double stepProbability = 0.0;
    double cumulativeProbability = 0.0;
    std::size_t stateNumber = 0; ///< its place in the sequence, 1 for the first state
};

/// What one action reported: its success and each message, in order.
struct CActionMessage {
    std::string key; ///< empty for a text without key
    int criticity = 0;
    std::string text;                 ///< without the criticity keyword
    std::vector<std::string> context; ///< the context lines shown before it
};
struct CActionResult {
    bool ok = false;
    std::vector<CActionMessage> messages;
    /// The messages as the reporter writes them, keywords and context lines included.
    std::string text;
};
/// Runs `action` with the reporter collecting what it reports, as each command of the window
/// does, and gives what it collected.
CActionResult runCollecting(const std::function<bool()>& action);

/// One break of the session's list: as set, and what the current simulation made of it.
struct CBreak : CBreakSetting {
    /// Advances it stopped in the current simulation.
    std::size_t hits = 0;
    /// It names something of the running simulation: its rule number, its attribute's
    /// model-order index + 1, or its user expression's index; 0 when it does not.
    std::size_t resolved = 0;
};

/// Which break stopped the last advance, if one did.
struct CAdvanceStop {
    enum class Kind { none, breakpoint, watch, condition };
    Kind kind = Kind::none;
    /// The breaks that stopped it (numbers from 1 in the list): one breakpoint or condition,
    /// every watch whose attribute changed.
    std::vector<std::size_t> breaks;
};

/// The attributes whose values differ between two states.
struct CStateDifference {
    std::size_t attribute = 0; ///< model-order index
    std::string object;
    std::string name;
    std::int32_t domain = 0;
    ValueRecord first;  ///< in the first state named
    ValueRecord second; ///< in the second
};

class CSimulationSession : public CSequenceSession {
public:
    /// `model` is loaded and verified; `modelLanguage` the vocabulary it was read in. Both
    /// outlive the session.
    CSimulationSession(PARSE_PARAM& model, LANGUAGE modelLanguage);
    ~CSimulationSession() override;
    CSimulationSession(const CSimulationSession&) = delete;
    CSimulationSession& operator=(const CSimulationSession&) = delete;

    /// The options `startSimulation()` uses.
    CStartOptions options;
    /// When set, every start remembers its options in the current record, so that the next
    /// session on the model starts as this one did; the break list and the evaluation tool's
    /// texts are kept there as they change, and a session that was given none takes the
    /// record's at its first start.
    CConfiguration* configuration = nullptr;

    /// Compiles the model with the entered constants and the rule order asked, loads it into
    /// the simulation service, selects the groups, sets the parameters and starts a run.
    /// Every refusal is reported; a failed start leaves no simulation.
    bool start(const CStartOptions& startOptions);
    /// Starts on a compiled model without its text, with the groups named (all for none):
    /// nothing can be compiled, no expression read and no constant entered then.
    bool startCompiled(const std::string& path, const std::vector<std::string>& groups,
                       const CCompiledLimits& limits = {});
    /// Unloads the simulation and forgets what was added to the model since the start.
    void stop();
    /// The running simulation came from the model text (not from a compiled file).
    bool fromSource() const { return running() && !compiledOnly_; }

    // Driving the current state.

    /// Designates the rule (index from 1 in the selected rules) and transition that fire.
    /// While the state is being built nothing is planned to choose from: the choice, like an
    /// entered duration, is refused ("FS_state_being_built").
    bool chooseTransition(int ruleIndex, int transition);
    /// Designates the rule and transition by their names (an empty transition name: the
    /// rule's transition without name; an empty rule name: any rule of the object).
    bool chooseTransition(const std::string& object, const std::string& rule,
                          const std::string& transition);
    /// Enters the duration of the coming sojourn. The next advance of this state gives it to
    /// the transition designated then, as long as the state stays current; a refusal, now or
    /// then, is reported with the bound.
    bool enterDuration(double duration);
    /// The largest duration the coming sojourn accepts (the next constant-time date), or a
    /// negative value without bound.
    double durationBound() const;
    /// The duration an advance takes when none is entered.
    double defaultDuration() const;
    /// One advance of the current sequence. A complete state must have a chosen transition
    /// ("FS_choose_transition"); its duration is the one entered, or the one `askDuration`
    /// gives when set (a cancel gives success without advancing), or the default one.
    bool advance(CStepMode mode, const DURATION_REQUEST& askDuration = {});
    bool advanceSimulation(int mode, const DURATION_REQUEST& askDuration = {}) {
        return advance(static_cast<CStepMode>(mode), askDuration);
    }
    /// Back one state; refused ("TLVSEQ_error_no_backtrack") at the first one.
    bool back();
    /// Back to the first state, planned again; a first state still being built stays where
    /// its phase is held, for the next advance to resume.
    bool first();
    /// A fresh first state; with `stepInitialPhase` it waits before its interaction rules.
    bool restart(bool stepInitialPhase);
    CStateStatus status() const;
    /// Overwrites the value of a variable attribute (model-order index) in the current state
    /// and plans a complete state again, so that the planning follows the value. A constant is
    /// refused ("FS_constant_not_editable"): its value is shared by every state.
    bool setValue(std::size_t attribute, const ValueRecord& value);
    /// The engine-wide bounds of the sequence probability over a mission time: the fast-state
    /// bound, the small-value bound and the merge tolerance.
    static void setProbabilityBounds(double fastState, double smallValue, double merge);

    // Breakpoints and watches.

    /// The number (from 1) of the interaction or occurrence rule of these names, or 0.
    RECORD_NUMBER interactionRuleNamed(const std::string& rule, const std::string& object) const;
    RECORD_NUMBER occurrenceRuleNamed(const std::string& rule, const std::string& object) const;
    /// The model-order index of the attribute of these names, or -1.
    long attributeNamed(const std::string& attribute, const std::string& object) const;
    bool interactionBreakpoint(RECORD_NUMBER rule) const;
    bool occurrenceBreakpoint(RECORD_NUMBER rule) const;
    void setInteractionBreakpoint(RECORD_NUMBER rule, bool set);
    void setOccurrenceBreakpoint(RECORD_NUMBER rule, bool set);
    bool watched(std::size_t attribute) const;
    bool setWatched(std::size_t attribute, bool set);
    /// Removes every breakpoint, watch and conditional break.
    bool clearBreakpoints();

    // The break list: rule breakpoints, watches and conditional breaks, by names, kept across
    // simulations. The engine's flags follow its enabled entries; the setters above add and
    // delete entries of it.

    const std::vector<CBreak>& breaks() const { return breaks_; }
    /// Adds a break (enabled as given) and gives its number from 1; an equal one already
    /// listed is not added twice, its number is given. While a simulation runs, names that
    /// name nothing and conditions that are no boolean expression are refused (0).
    std::size_t addBreak(const CBreakSetting& setting);
    bool enableBreak(std::size_t number, bool enabled);
    bool deleteBreak(std::size_t number);
    /// Replaces the list (a record's breaks): entries that name nothing in the running
    /// simulation are kept, without effect, and said so.
    void restoreBreaks(const std::vector<CBreakSetting>& settings);
    /// The list as the configuration keeps it.
    std::vector<CBreakSetting> breakSettings() const;
    /// What stopped the last advance.
    const CAdvanceStop& lastStop() const { return lastStop_; }
    /// The evaluation tool's expression texts, in row order: what the record keeps of them.
    const std::vector<std::string>& evaluationTexts() const { return evaluationTexts_; }
    void setEvaluationTexts(std::vector<std::string> texts);

    // Moving along the sequence.

    /// The current state has a choice the engine makes by itself (an advance needs no
    /// designation); nothing is reported.
    bool hasDefaultChoice() const;
    /// Back to state `number` (from 1) of the sequence, as that many "back one state" would.
    bool goToState(std::size_t number);
    /// Every attribute whose value differs between states `first` and `second` (from 1) of
    /// the current sequence, in model order; nothing when one of them is not in it
    /// ("FS_no_state" reported, `ok` false).
    std::vector<CStateDifference> stateDifferences(std::size_t first, std::size_t second,
                                                   bool& ok) const;
    /// The watched attributes (model-order indexes) and their values in the current state
    /// when the last advance began: what a watch that stopped it is compared with.
    const std::vector<std::pair<std::size_t, ValueRecord>>& watchedBefore() const {
        return watchedBefore_;
    }

    bool running() const;
    TLV_MODEL* engineModel() const;
    TLV_SEQUENCE_INT* sequence() const;
    TLV_STATE_INT* currentState() const;
    /// The user expressions of the running simulation; null while none runs.
    CUserExpressions* expressions() { return expressions_.get(); }
    PARSE_PARAM& frontEnd() { return model_; }

    // CSequenceSession
    bool hasSequence() const override;
    std::vector<CRecordedStep> recordedSteps() const override;
    CSequenceTransition transitionNames(int rule, int transition) const override;
    bool isRunning() const override { return running(); }
    bool goToBeginning() override;
    int findRule(const std::string& rule, const std::string& object) const override;
    int findTransition(int ruleIndex, const std::string& transition) const override;
    int plannedTransition(int ruleIndex) const override;
    double plannedDate(int ruleIndex) const override;
    double stateDate() const override;
    bool setTransition(int ruleIndex, int transition) override;
    bool setTransitionDuration(double duration, bool report) override;
    bool advance(int mode) override;
    bool startSimulation() override { return start(options); }
    void stopSimulation() override { stop(); }

private:
    bool compile(const CStartOptions& startOptions, const std::string& path);
    /// Reports that the current state is being built, and fails.
    static bool refuseWhileBuilding();
    /// The duration entered for the current state, forgotten once it is no longer current.
    struct ENTERED_DURATION {
        const void* state = nullptr;
        double duration = 0.0;
    };
    void forgetDuration() { entered_ = ENTERED_DURATION{}; }
    /// Resolves the list against the running simulation and sets the engine's flags from
    /// its enabled entries; `report` says what names nothing.
    void applyBreaks(bool report);
    /// Resolves one entry; false when it names nothing of the running simulation.
    bool resolve(CBreak& entry, bool report);
    void rememberBreaks();
    /// The conditions are evaluated again before the next check, and no break stopped the
    /// state now current: where they stood is lost after a jump in the sequence.
    void forgetConditions();
    /// Notes the value of every enabled condition not known yet.
    void noteConditions();
    /// The enabled conditions that became true since their last check (numbers from 1);
    /// every condition's value is noted.
    std::vector<std::size_t> conditionsBecameTrue();
    /// A user-watched attribute differs from its value when the advance began.
    bool userWatchChanged() const;
    /// The engine's advance with the pauses only the conditions' watches made resumed, and,
    /// with `stops`, the conditions checked and the break that stopped it noted.
    bool advanceEngine(std::int32_t mode, bool stops);

    PARSE_PARAM& model_;
    LANGUAGE language_;
    platform::WORKING_FOLDER workingFolder_;
    bool marked_ = false;
    bool compiledOnly_ = false;
    ENTERED_DURATION entered_;
    std::vector<std::pair<std::size_t, ValueRecord>> watchedBefore_;
    std::vector<CBreak> breaks_;
    /// By break position: the condition's value at its last check, and whether it is known.
    std::vector<std::uint8_t> conditionTrue_;
    std::vector<std::uint8_t> conditionKnown_;
    /// By model-order attribute index: an enabled watch names it.
    std::vector<std::uint8_t> userWatched_;
    /// The same indexes listed in growing order: a step notes their values before it runs,
    /// and a model of 50 000 attributes watched in none is not worth a pass over all of them.
    std::vector<std::size_t> userWatchedList_;
    /// Some enabled condition is in effect.
    bool conditions_ = false;
    CAdvanceStop lastStop_;
    std::vector<std::string> evaluationTexts_;
    /// The list, the texts, were given to this session (else its first start takes the
    /// record's, rather than write none over them).
    bool breaksGiven_ = false;
    bool textsGiven_ = false;
    std::unique_ptr<CUserExpressions> expressions_;

    /// The selected rules by (object, rule) symbols, for findRule: a replay looks one up at
    /// every step. Made again whenever the selection it was made from is another.
    struct RULE_INDEX {
        const void* model = nullptr;
        const void* occurrences = nullptr;
        const void* selected = nullptr;
        std::size_t occurrenceCount = 0;
        std::size_t selectedCount = 0;
        std::unordered_map<std::uint64_t, int> rules; // first selected index from 1
    };
    mutable RULE_INDEX ruleIndex_;
};
