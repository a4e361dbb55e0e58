/// @file
/// Process-wide catalogues and reporter.
#include "foundations/process.h"

#include <new>

DISPLAY_CATALOGUE& message_catalogue() {
    static DISPLAY_CATALOGUE catalogue;
    return catalogue;
}

DISPLAY_CATALOGUE& model_keyword_catalogue() {
    static DISPLAY_CATALOGUE catalogue;
    return catalogue;
}

ERROR_REPORTER& process_reporter() {
    // The argument call completes the catalogue before the reporter, so at exit the catalogue is
    // destroyed after it.
    static ERROR_REPORTER reporter(message_catalogue(), nullptr, stderr);
    return reporter;
}

void set_process_language(LANGUAGE language) {
    message_catalogue().set_language(language);
    model_keyword_catalogue().set_language(language);
}

bool run_within_memory(const std::function<void()>& work) {
    ERROR_REPORTER& reporter = process_reporter();
    // With 2 contexts open here and 5 at the throw, the handler drops 3 and keeps the caller's 2.
    const int depth = reporter.context_depth();
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        // Must come before the report, whose contexts could otherwise name destroyed objects.
        reporter.pop_context(depth);
        reporter.report("ALL_out_of_memory");
        return false;
    }
}
