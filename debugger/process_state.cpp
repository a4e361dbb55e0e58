/// @file
/// Back to the process-wide state of a program start.
#include "debugger/process_state.h"

#include "debugger/configuration.h"
#include "exec/rng.h"
#include "exec/stages.h"
#include "foundations/process.h"
#include "foundations/xml.h"
#include "frontend/scanner.h"
#include "simulation/sequence_probability.h"
#include "simulation/simulation.h"

#include <cstdio>

void resetProcessState() {
    // The simulation goes first: its model owns the states the snapshot may still refer to.
    unloadModel();
    phaseSnapshot().clear();
    resetRngs();
    sequenceProbabilityBounds() = SEQUENCE_PROBABILITY_BOUNDS{};

    ERROR_REPORTER& reporter = process_reporter();
    reporter.remove_accumulator();
    reporter.reset_counts();
    reporter.set_minimum_criticity(1);
    reporter.pop_context(0);
    reporter.set_stream(stderr);

    set_process_language(LANG_NONE);
    scanner_set_language(LANG_NONE);
    resetDebuggerConfiguration();

    pretty_output = true;
    declare_encoding = true;
    utf8_output = false;
}
