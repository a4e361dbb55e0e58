/// @file
/// Loading a model given as text through the real loader, for tests.
#pragma once

#include "frontend/loader.h"

#include <string>

/// Loads `text` into an emptied `model` as the file `name` would load. Diagnostics go to the
/// process reporter.
inline bool load_model_text(PARSE_PARAM& model, const std::string& text,
                            const char* name = "model.tv") {
    model.clear();
    return load_text(model, text, name);
}
