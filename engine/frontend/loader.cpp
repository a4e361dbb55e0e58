/// @file
/// Loading a model source file.
#include "frontend/loader.h"

#include <cstdio>

#include "foundations/process.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"

bool load(PARSE_PARAM& model, const char* path) {
    ERROR_REPORTER& reporter = process_reporter();
    std::FILE* file = path != nullptr ? std::fopen(path, "r") : nullptr;
    if (file == nullptr) {
        reporter.report("ALL_error_in_open_file", path != nullptr ? path : "");
        return false;
    }
    int errors = reporter.total_error_count();
    scanner_set_restricted(true);
    parse_model_file(file, path, model);
    std::fclose(file);
    // A model that already has errors is not verified: its messages would only repeat them.
    if (reporter.total_error_count() != errors)
        return false;
    return verify(model);
}
