/// @file
/// Fuzz target: a sequence file through the debugger's reader, from the file as the panel opens it.
#include "debugger/sequence_file.h"
#include "foundations/platform/platform.h"
#include "foundations/xml.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

/// One file per process, so that parallel fuzzers do not read each other's inputs.
const std::string& input_path() {
    static const std::string path = platform::join_path(
        platform::temp_dir(), "talven_fuzz_sequence_" + std::to_string(::getpid()) + ".fds");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(input_path().c_str(), "wb");
    if (out == nullptr)
        return 0;
    bool written = std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written)
        return 0;
    fuzz_begin();
    {
        CSequenceList sequences;
        (void)loadSequenceFile(input_path(), sequences);
    }
    // Bounded memory over millions of inputs, each starting from the same state.
    xml_symbols().clear();
    fuzz_end();
    return 0;
}
