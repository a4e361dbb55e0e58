/// @file
/// What every fuzz target shares: a silent reporter whose every message must be catalogued,
/// and internal-inconsistency lines turned into findings.
#pragma once

#include <cstddef>
#include <cstdint>

/// Starts one input: diagnostics are collected in memory instead of being written.
void fuzz_begin();

/// Ends one input: stops the run when a diagnostic was reported under a key that no table
/// registers, since the user would see a placeholder instead of a message.
void fuzz_end();

/// Lets the internal diagnostic `tag` of `unit` pass without ending the run: for a target that
/// reaches code where the system's own rules give that diagnostic for a valid input.
void fuzz_tolerate_assertion(const char* unit, const char* tag);
