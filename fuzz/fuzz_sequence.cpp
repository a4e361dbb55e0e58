/// @file
/// Fuzz target: a sequence file through the debugger's reader, from the file as the panel opens
/// it; the sequences read are then verified against a model, as `tlv0 verify` does, so that
/// any names, transitions and durations a file may hold are replayed.
#include "debugger/sequence_file.h"
#include "debugger/sequence_ops.h"
#include "debugger/simulation_session.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "foundations/xml.h"
#include "frontend/loader.h"
#include "frontend/model/model_keywords.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

/// One file per process, so that parallel fuzzers do not read each other's inputs.
const std::string& input_path() {
    static const std::string path = platform::join_path(
        platform::temp_dir(), "talven_fuzz_sequence_" + std::to_string(::getpid()) + ".fds");
    return path;
}

/// The two pumps of the simulation fixtures, whose recorded sequences are among the seeds,
/// loaded once.
CSimulationSession& session() {
    static PARSE_PARAM source;
    static const std::unique_ptr<CSimulationSession> made = [] {
        registerSessionMessages();
        process_reporter().install_accumulator();
        const std::string path =
            std::string(TALVEN_SOURCE_DIR) + "/tests/fixtures/simulation/two_pumps.tv";
        if (!load(source, path.c_str())) {
            std::fprintf(stderr, "cannot load %s:\n%s\n", path.c_str(),
                         process_reporter().accumulated_text());
            std::abort();
        }
        process_reporter().remove_accumulator();
        auto s = std::make_unique<CSimulationSession>(source, model_keyword_catalogue().language());
        s->options.groups = modelGroupNames(source);
        s->options.interactive = false;
        s->options.compiledFile = platform::join_path(
            platform::temp_dir(), "talven_fuzz_sequence_" + std::to_string(::getpid()) + ".rir");
        return s;
    }();
    return *made;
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
        if (loadSequenceFile(input_path(), sequences))
            verifySequences(session(), sequences, std::nullopt, std::nullopt);
    }
    // Bounded memory over millions of inputs, each starting from the same state.
    xml_symbols().clear();
    fuzz_end();
    return 0;
}
