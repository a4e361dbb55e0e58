/// @file
/// Loading a model source file.
#include "frontend/loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundations/process.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"

bool load(PARSE_PARAM& model, const char* path) {
    ERROR_REPORTER& reporter = process_reporter();
    errno = 0;
    std::FILE* file = path != nullptr ? std::fopen(path, "r") : nullptr;
    if (file == nullptr) {
        const int reason = errno;
        reporter.report("ALL_error_in_open_file", path != nullptr ? path : "");
        if (reason != 0)
            reporter.report("SCAN_system_reason", std::strerror(reason));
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
