/// @file
/// Process-wide catalogues and reporter.
#include "foundations/process.h"

// Each object is a function-local static built on first call. The reporter's construction calls
// message_catalogue(), so that catalogue is complete before the reporter and destroyed after it.
DISPLAY_CATALOGUE& message_catalogue() {
    static DISPLAY_CATALOGUE catalogue;
    return catalogue;
}

DISPLAY_CATALOGUE& model_keyword_catalogue() {
    static DISPLAY_CATALOGUE catalogue;
    return catalogue;
}

ERROR_REPORTER& process_reporter() {
    static ERROR_REPORTER reporter(message_catalogue(), nullptr, stderr);
    return reporter;
}

void set_process_language(LANGUAGE language) {
    message_catalogue().set_language(language);
    model_keyword_catalogue().set_language(language);
}
