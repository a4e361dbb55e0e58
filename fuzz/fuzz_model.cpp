/// @file
/// Fuzz target: a whole model text through the scanner, the parser and verification, as
/// `load` runs them, from memory instead of a file.
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_begin();
    // The first paragraph keyword of each input decides its language, as for a fresh program.
    set_process_language(LANG_NONE);
    scanner_set_language(0);
    // fmemopen refuses an empty buffer; a lone blank reads as an empty file.
    std::string text =
        size == 0 ? std::string(" ") : std::string(reinterpret_cast<const char*>(data), size);
    std::FILE* file = fmemopen(text.data(), text.size(), "r");
    if (file == nullptr)
        std::abort();
    ERROR_REPORTER& reporter = process_reporter();
    PARSE_PARAM model;
    int errors = reporter.total_error_count();
    scanner_set_restricted(true);
    parse_model_file(file, "fuzz.tv", model);
    std::fclose(file);
    if (reporter.total_error_count() == errors)
        verify(model);
    fuzz_end();
    return 0;
}
