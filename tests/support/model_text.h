/// @file
/// Loading a model given as text through the real loader, for tests.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/scanner.h"

/// Writes `text` to a temporary .tv file, loads it into `model` with undetermined languages
/// (the text decides), and removes the file. Diagnostics go to the process reporter.
inline bool load_model_text(PARSE_PARAM& model, const std::string& text,
                            const char* name = "model.tv") {
    std::string dir = platform::join_path(platform::temp_dir(),
                                          "talven_test_" + std::to_string(::getpid()));
    ::mkdir(dir.c_str(), 0700);
    std::string path = platform::join_path(dir, name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    model.clear();
    bool ok = load(model, path.c_str());
    platform::remove_file(path);
    ::rmdir(dir.c_str());
    return ok;
}
