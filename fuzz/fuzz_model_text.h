/// @file
/// A model text through the loader's text entry, which reads it as `load` reads a file: the
/// model targets' shared entry.
#pragma once

#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/scanner.h"

#include <string>

/// True when the text parsed and verified without error.
inline bool fuzz_load_model_text(const std::string& text, PARSE_PARAM& model) {
    // The first paragraph keyword of each input decides its language, as for a fresh program.
    set_process_language(LANG_NONE);
    scanner_set_language(0);
    ERROR_REPORTER& reporter = process_reporter();
    const int errors = reporter.total_error_count();
    return load_text(model, text, "fuzz.tv") && reporter.total_error_count() == errors;
}
