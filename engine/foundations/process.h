/// @file
/// The process-wide catalogues and reporter. Each program has one of each, created on first
/// use (before any program logic runs) and destroyed at exit.
#pragma once

#include "foundations/catalogue.h"
#include "foundations/error_reporter.h"

#include <functional>

/// The catalogue that gives the reporter its language and keyword texts.
DISPLAY_CATALOGUE& message_catalogue();

/// The catalogue of the model language's keyword texts ("VRAI"/"TRUE", ...).
DISPLAY_CATALOGUE& model_keyword_catalogue();

/// The reporter every subsystem reports through; it writes to standard error.
ERROR_REPORTER& process_reporter();

/// Sets the language of both catalogues.
void set_process_language(LANGUAGE language);

/// Runs `work`; false when the machine ran out of memory meanwhile. The message contexts
/// `work` had pushed, which may name what the unwinding destroyed, are dropped, and
/// "ALL_out_of_memory" is reported.
bool run_within_memory(const std::function<void()>& work);
