/// @file
/// Fuzz target: the user's configuration file through the debugger's reader, then the merged
/// configuration written out again.
#include "debugger/configuration.h"
#include "foundations/platform/platform.h"
#include "foundations/xml.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

/// Folders of this process alone, so that parallel fuzzers do not read each other's inputs.
struct FOLDERS {
    std::string input;
    std::string output;
    std::string inputFile;
    std::string outputFile;
};

const FOLDERS& folders() {
    static const FOLDERS f = [] {
        FOLDERS made;
        std::string base = platform::join_path(
            platform::temp_dir(), "talven_fuzz_configuration_" + std::to_string(::getpid()));
        made.input = platform::join_path(base, "in");
        made.output = platform::join_path(base, "out");
        made.inputFile = platform::join_path(
            platform::join_path(made.input, CConfiguration::folderName), CConfiguration::fileName);
        made.outputFile = platform::join_path(
            platform::join_path(made.output, CConfiguration::folderName), CConfiguration::fileName);
        platform::make_directories(platform::join_path(made.input, CConfiguration::folderName));
        return made;
    }();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FOLDERS& f = folders();
    std::FILE* out = std::fopen(f.inputFile.c_str(), "wb");
    if (out == nullptr)
        return 0;
    bool written = std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written)
        return 0;
    // A file saved by the previous input would be merged into this one's.
    platform::remove_file(f.outputFile);
    fuzz_begin();
    {
        CConfiguration user({}, f.input);
        user.load();
        (void)user.current();
        // The save writes into the user's folder only: the same file, read as the system
        // file, is merged and saved into a folder of its own.
        CConfiguration merged({f.input}, f.output);
        merged.load();
        (void)merged.save();
    }
    xml_symbols().clear();
    fuzz_end();
    return 0;
}
