/// @file
/// The simulation service: the one simulation object of a program, which loads a compiled
/// model, builds its sub-model, starts an interactive sequence and carries out the
/// debugger's actions on it, and the free functions through which everything reaches it.
#pragma once

#include "exec/tlv_model.h"
#include "simulation/sequence.h"

#include <cstdint>
#include <string>
#include <vector>

/// Identifiers of `doAction`.
enum SIMULATION_ACTION : std::int32_t {
    ACTION_NONE = 0,
    ACTION_RESTART = 1,
    ACTION_BACKTRACK = 2,
    ACTION_GO_TO_BEGINNING = 3,
    ACTION_CHOOSE_TRANSITION = 7, // object, rule, transition names
    ACTION_STEP = 8,
    ACTION_SET_DURATION = 10, // duration
};

/// Identifiers of `setParameter`; the others are stored without effect.
enum SIMULATION_PARAMETER : std::int32_t {
    PARAMETER_MAX_TURNS = 1,       // turns of a stage; 0 keeps the previous maximum
    PARAMETER_MAX_TURNS_FIXED = 2, // turns in fixed-time rules
    PARAMETER_REAL = 3,            // the one real parameter
    PARAMETER_OWN_FIRST = 4,       // 4, 5 and 6: the simulation object's own
    PARAMETER_OWN_LAST = 6,
    PARAMETER_STARTED = 7,
    PARAMETER_SIMULTANEITY = 10, // 0 off, 1 warn, 2 error
    PARAMETER_DEPENDENCE = 11,   // 0 off, 1 warn, 2 error
};

/// The arguments of an action; names may be null.
struct ACTION_ARGUMENTS {
    const char* object = nullptr;
    const char* rule = nullptr;
    const char* transition = nullptr;
    double duration = 0.0;
};

class TLV_SIMULATION {
public:
    TLV_SIMULATION() = default;
    TLV_SIMULATION(const TLV_SIMULATION&) = delete;
    TLV_SIMULATION& operator=(const TLV_SIMULATION&) = delete;
    /// Deletes the sequence and, when owned, the model.
    virtual ~TLV_SIMULATION();

    /// Loads the compiled model at `path`, waiting for the file to appear: up to
    /// `loadRetries` more tries, `loadRetryMilliseconds` apart.
    bool loadRir(const char* path);
    /// `value` is read as a 32-bit integer or a double according to `identifier`.
    bool setParameter(std::int32_t identifier, const void* value);
    /// Builds the sub-model of the named groups (all for none); "TOUT" and "SANS_NOM" stand
    /// for the keywords of the message language.
    bool selectGroups(const std::vector<std::string>& names, bool optimise);
    bool startRun();
    void unloadModel();
    bool doAction(std::int32_t identifier, const ACTION_ARGUMENTS& arguments);

    TLV_SEQUENCE_INT* sequence() const { return sequence_; }
    TLV_MODEL* model() const { return model_; }

    /// How long `loadRir` waits for a file that is not there yet.
    int loadRetries = 50;
    int loadRetryMilliseconds = 100;

    /// The stored values of the parameters without effect in this system, by identifier.
    std::int32_t integerParameters[12] = {};
    double realParameter = 0.0;
    /// The simulation object's own parameters 4, 5 and 6.
    std::int32_t ownParameters[3] = {-1, 0, 0};

private:
    TLV_SEQUENCE_INT* sequence_ = nullptr;
    TLV_MODEL* model_ = nullptr;
    bool ownsModel_ = false;
};

/// The program's simulation object.
TLV_SIMULATION& simulation();

// The facade: each acts on the program's simulation object.
bool loadRir(const char* path);
bool setParameter(std::int32_t identifier, const void* value);
bool selectGroups(const std::vector<std::string>& names, bool optimise);
bool startRun();
void unloadModel();
bool doAction(std::int32_t identifier, const ACTION_ARGUMENTS& arguments = {});
TLV_SEQUENCE_INT* currentSequence();
TLV_MODEL* currentModel();

/// The next constant-time date of a state (-1.0 when none), or 0.0 in an instantaneous state.
double nextConstantTimeDate(const TLV_STATE& state);
/// The same date when the state is not instantaneous and has no candidate of a law other
/// than the constant-time law, else 0.0.
double constantTimeSojourn(const TLV_STATE& state);
