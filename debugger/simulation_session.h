/// @file
/// A debugging session on one loaded model: starting a simulation with the engineer's
/// options and constant values, advancing it, stopping it, and the sequence operations of
/// CSequenceSession on it. The window is a view over this class; the console tool drives the
/// same class without one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "debugger/constant_overrides.h"
#include "debugger/sequence_session.h"
#include "debugger/user_expression.h"
#include "foundations/catalogue.h"
#include "foundations/platform/platform.h"
#include "frontend/parse_param.h"

class CConfiguration;
class TLV_MODEL;
class TLV_SEQUENCE_INT;
class TLV_STATE_INT;

/// The debugger session's own messages (FS_ keys), ended by a null key.
const ERROR_MESSAGE_ROW* session_message_rows();
/// Registers them, the debugger's, the user expressions' and the engine's, once.
void registerSessionMessages();

/// What a start needs besides the model: the calculation options of the model's record.
struct CStartOptions {
    /// Group names to simulate, in list order; none is refused ("FS_no_group").
    std::vector<std::string> groups;
    bool optimiseRuleOrder = true;
    int maxTurns = 200;         ///< turns per interaction-rule stage
    int maxTurnsFixed = 10;     ///< turns in fixed-time rules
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

/// One advance of `mode` (0 rule, 1 breakpoint, 2 stage, 3 state) of the simulation service's
/// running sequence. A complete state must have a chosen transition ("FS_choose_transition");
/// its duration is the default one, or the one `askDuration` gives when set (a cancel gives
/// success without advancing).
bool advanceCurrentSimulation(int mode, const DURATION_REQUEST& askDuration = {});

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
    /// session on the model starts as this one did.
    CConfiguration* configuration = nullptr;

    /// Compiles the model with the entered constants and the rule order asked, loads it into
    /// the simulation service, selects the groups, sets the parameters and starts a run.
    /// Every refusal is reported; a failed start leaves no simulation.
    bool start(const CStartOptions& startOptions);
    /// Unloads the simulation and forgets what was added to the model since the start.
    void stop();

    bool advanceSimulation(int mode, const DURATION_REQUEST& askDuration = {}) {
        return advanceCurrentSimulation(mode, askDuration);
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

    PARSE_PARAM& model_;
    LANGUAGE language_;
    platform::WORKING_FOLDER workingFolder_;
    bool marked_ = false;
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
