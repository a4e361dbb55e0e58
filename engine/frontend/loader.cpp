/// @file
/// Loading a model source file, or model text held in memory.
#include "frontend/loader.h"

#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

/// What a file and a text share once they are open: the scan, the parse and verification,
/// with `name` in their messages.
bool load_stream(PARSE_PARAM& model, std::FILE* file, const char* name) {
    ERROR_REPORTER& reporter = process_reporter();
    int errors = reporter.total_error_count();
    scanner_set_restricted(true);
    parse_model_file(file, name, model);
    std::fclose(file);
    // A model that already has errors is not verified: its messages would only repeat them.
    if (reporter.total_error_count() != errors)
        return false;
    return verify(model);
}

} // namespace

bool load(PARSE_PARAM& model, const char* path) {
    errno = 0;
    std::FILE* file = path != nullptr ? std::fopen(path, "r") : nullptr;
    if (file == nullptr) {
        const int reason = errno;
        ERROR_REPORTER& reporter = process_reporter();
        reporter.report("ALL_error_in_open_file",
                        platform::name_text(path != nullptr ? path : "").c_str());
        if (reason != 0)
            reporter.report("SCAN_system_reason", std::strerror(reason));
        return false;
    }
    return load_stream(model, file, path);
}

bool load_text(PARSE_PARAM& model, std::string_view text, const char* name) {
    if (name == nullptr)
        name = "";
    // The text is read through a stream of its own, so that it takes the very path of a file's
    // bytes through the scanner. Reading never writes into the buffer; an empty text still
    // needs an address.
    char empty = '\0';
    void* bytes = text.empty() ? &empty : const_cast<char*>(text.data());
    std::FILE* file = fmemopen(bytes, text.size(), "r");
    if (file == nullptr) {
        process_reporter().report("ALL_error_in_open_file", name);
        return false;
    }
    return load_stream(model, file, name);
}
