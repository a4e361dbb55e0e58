/// @file
/// Collecting what the process reporter writes, for tests.
#pragma once

#include "foundations/error_reporter.h"
#include "foundations/process.h"

#include <string>

/// Collects what is reported while it lives instead of writing it.
class CAPTURE {
public:
    CAPTURE() { process_reporter().install_accumulator(); }
    ~CAPTURE() { process_reporter().remove_accumulator(); }
    CAPTURE(const CAPTURE&) = delete;
    CAPTURE& operator=(const CAPTURE&) = delete;

    std::string text() const {
        const char* t = process_reporter().accumulated_text();
        return t == nullptr ? std::string() : std::string(t);
    }
};
