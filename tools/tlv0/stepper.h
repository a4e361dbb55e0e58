/// @file
/// The scriptable stepper behind `tlv0 step`: one command a line on a running simulation,
/// one reply per command, as readable text or as one JSON object a line.
#pragma once

#include "debugger/sequence_export.h"
#include "debugger/sequence_file.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CSimulationSession;
class CStateRows;
struct CRunGoal;

class TLV0_STEPPER {
public:
    /// Works on the session's running simulation. Started from a compiled model, without its
    /// text, it reads no expression and records or replays no sequence.
    TLV0_STEPPER(CSimulationSession& session, std::FILE* out, bool json);
    ~TLV0_STEPPER();

    /// The sequences `replay` chooses from; `record` adds to them and `save` writes them.
    CSequenceList sequences;
    /// The model the simulation came from, which `save` never replaces.
    std::string modelFile;

    /// Runs one command line (ISO-8859-1) and writes its reply. False after `quit`. A file
    /// name is taken from `typed`, the line as it came, since a name is the system's bytes.
    bool execute(const std::string& line, const std::string& typed);
    bool execute(const std::string& line) { return execute(line, line); }
    /// Runs every line of `in` until `quit` or its end.
    void run(std::FILE* in);
    /// A command failed (refused, reported an error, or was given wrongly).
    bool failed() const { return failed_; }

private:
    struct REPLY;

    void plan(REPLY& reply);
    void choose(const std::vector<std::string>& words, REPLY& reply);
    void duration(const std::vector<std::string>& words, REPLY& reply);
    void next(const std::vector<std::string>& words, REPLY& reply);
    void action(int identifier, REPLY& reply);
    void state(const std::vector<std::string>& words, bool changedOnly, REPLY& reply);
    void used(REPLY& reply);
    void evaluate(const std::string& text, REPLY& reply);
    void breakpoint(const std::vector<std::string>& words, REPLY& reply);
    void watch(const std::vector<std::string>& words, REPLY& reply);
    void clear(REPLY& reply);
    void probability(const std::vector<std::string>& words, REPLY& reply);
    void record(const std::string& name, REPLY& reply);
    void save(const std::string& path, REPLY& reply);
    void replay(const std::vector<std::string>& words, REPLY& reply);
    void listSequences(REPLY& reply);
    // The expressions an export writes the values of, and the export.
    void expressionRows(const std::vector<std::string>& words, const std::string& text,
                        REPLY& reply);
    void exportSequence(const std::string& path, REPLY& reply);
    // The break list, runs, jumps and differences of states.
    void breakWhen(const std::string& text, REPLY& reply);
    void listBreaks(REPLY& reply);
    void changeBreak(const std::vector<std::string>& words, REPLY& reply);
    void runStates(const std::vector<std::string>& words, REPLY& reply);
    void runUntil(const std::string& text, REPLY& reply);
    void run(const CRunGoal& goal, REPLY& reply);
    void goToState(const std::vector<std::string>& words, REPLY& reply);
    void difference(const std::vector<std::string>& words, REPLY& reply);
    /// Which breaks stopped the last advance, and where it stands when it is paused.
    void stopLines(REPLY& reply);
    void write(const REPLY& reply);
    /// Leaves out the service's "Action completed" of a command that failed or paused.
    static void dropCompletion(REPLY& reply);
    const CStateRows& stateRows();

    CSimulationSession& session_;
    std::unique_ptr<CStateRows> stateRows_;
    std::FILE* out_;
    bool json_;
    bool failed_ = false;
    /// The rows of the evaluation tool, in the order they were added.
    std::vector<CExportExpression> exportExpressions_;
};
