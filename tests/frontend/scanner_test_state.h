/// @file
/// The scanner and the process reporter as the front-end tests want them: the scanner's
/// language left to the text, messages in a chosen language and collected; all put back when
/// the test ends.
#pragma once

#include "foundations/process.h"
#include "frontend/scanner.h"

class SCANNER_TEST_STATE {
public:
    explicit SCANNER_TEST_STATE(LANGUAGE language) {
        scanner_set_language(0);
        set_process_language(language);
        process_reporter().install_accumulator();
    }
    ~SCANNER_TEST_STATE() {
        scanner_close();
        scanner_set_language(0);
        set_process_language(LANG_NONE);
        process_reporter().remove_accumulator();
    }
    SCANNER_TEST_STATE(const SCANNER_TEST_STATE&) = delete;
    SCANNER_TEST_STATE& operator=(const SCANNER_TEST_STATE&) = delete;
};
