/// @file
/// A model text through the scanner, the parser and verification, as `load` runs them, from
/// memory instead of a file: the model targets' shared entry.
#pragma once

#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"

#include <cstdio>
#include <cstdlib>
#include <string>

/// True when the text parsed and verified without error.
inline bool fuzz_load_model_text(const std::string& text, PARSE_PARAM& model) {
    // The first paragraph keyword of each input decides its language, as for a fresh program.
    set_process_language(LANG_NONE);
    scanner_set_language(0);
    // fmemopen refuses an empty buffer; a lone blank reads as an empty file.
    std::string buffer = text.empty() ? std::string(" ") : text;
    std::FILE* file = fmemopen(buffer.data(), buffer.size(), "r");
    if (file == nullptr)
        std::abort();
    ERROR_REPORTER& reporter = process_reporter();
    const int errors = reporter.total_error_count();
    scanner_set_restricted(true);
    parse_model_file(file, "fuzz.tv", model);
    std::fclose(file);
    return reporter.total_error_count() == errors && verify(model) &&
           reporter.total_error_count() == errors;
}
