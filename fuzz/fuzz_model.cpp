/// @file
/// Fuzz target: a whole model text through the scanner, the parser and verification, as
/// `load` runs them, from memory instead of a file.
#include "fuzz_model_text.h"
#include "fuzz_support.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_begin();
    {
        PARSE_PARAM model;
        fuzz_load_model_text(std::string(reinterpret_cast<const char*>(data), size), model);
    }
    fuzz_end();
    return 0;
}
