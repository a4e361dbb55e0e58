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
