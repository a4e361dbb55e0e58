/// @file
/// The console companion: one program, several commands (check, ...), each reading its own
/// options. Kept apart from main() so that tests run the commands in-process.
#pragma once

#include <string>
#include <vector>

/// Runs `tlv0 ARGS...` (ARGS without the program name); gives the exit status.
int tlv0_main(const std::vector<std::string>& args);

/// `check [-lang f|e] MODEL.tv`: 0 when the model loads and verifies, 1 otherwise.
int tlv0_check(const std::vector<std::string>& args);

/// `compile [-lang f|e] [-optim] MODEL.tv -o MODEL.rir`: load, verify, optionally optimise the
/// interaction-rule order, write the compiled model; 0 on success, 1 otherwise.
int tlv0_compile(const std::vector<std::string>& args);

/// `print [-lang f|e] [-grp G]... MODEL.tv|MODEL.rir`: loads the model (compiling a model text
/// on the fly), builds the sub-model of the groups (all when none), computes the initial values
/// and writes the model text to standard output; 0 on success, 1 otherwise.
int tlv0_print(const std::vector<std::string>& args);

/// `step [-lang f|e] [-grp G]... [--json] MODEL.tv|MODEL.rir`: starts a simulation and runs the
/// stepper's commands read from standard input; 0 at the end of the input or after quit, 1
/// when the simulation does not start.
int tlv0_step(const std::vector<std::string>& args);

/// `eval [-lang f|e] [-grp G]... MODEL.tv EXPRESSION...`: the value of each expression in the
/// initial state, one line each; 1 when one is wrong or the simulation does not start.
int tlv0_eval(const std::vector<std::string>& args);

/// `verify [-lang f|e] [-grp G]... MODEL.tv SEQUENCES.fds [-o VERIFIED.fds]`: replays every
/// sequence of the file with the model's recorded calculation options, reports each failure
/// and the summary, and writes the sequences with their validity when asked; 0 when the
/// verification ran, whatever it found, 1 when it could not run.
int tlv0_verify(const std::vector<std::string>& args);
