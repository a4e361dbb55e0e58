/// @file
/// Fuzz target: a fault-tree parameter file through the generator's reader, against a model
/// compiled once from the fault-tree fixtures.
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "foundations/xml.h"
#include "frontend/loader.h"
#include "ft_messages.h"
#include "ft_param_file.h"
#include "fuzz_support.h"
#include "rir/rir_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Reads each input as a parameter document against one compiled fault-tree model that all inputs
// share. The first input pays for the model: the source is loaded, written as a compiled file and
// read back. The size of the symbol pool at that moment is kept, and each run cuts the pool back
// to it, so names from one input do not reach the next.
struct LOADED_MODEL {
    std::unique_ptr<RIR_MODEL> model;
    std::size_t poolMark = 0;
};

LOADED_MODEL& loaded() {
    static LOADED_MODEL l = [] {
        LOADED_MODEL made;
        register_dendrix_messages();
        // Collects the diagnostics of the compilation, so that they can be printed if it fails.
        process_reporter().install_accumulator();
        PARSE_PARAM source;
        const std::string path =
            std::string(TALVEN_SOURCE_DIR) + "/tests/fixtures/faulttree/models/valves.tv";
        // The process number keeps parallel fuzzers from writing the same file.
        const std::string rir = platform::join_path(
            platform::temp_dir(), "talven_fuzz_tree_parameters_" + std::to_string(::getpid()));
        made.model = std::make_unique<RIR_MODEL>();
        if (!load(source, path.c_str()) || !write_rir(source, rir.c_str()) ||
            !read_rir(rir.c_str(), *made.model)) {
            std::fprintf(stderr, "cannot compile %s:\n%s\n", path.c_str(),
                         process_reporter().accumulated_text());
            std::abort();
        }
        platform::remove_file(rir);
        process_reporter().remove_accumulator();
        // Taken after the reading, so the model's own names lie below the mark and survive the
        // truncation.
        made.poolMark = made.model->symbols.pool_size();
        return made;
    }();
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Must come before fuzz_begin: the first call installs and removes an accumulator of its own.
    LOADED_MODEL& l = loaded();
    fuzz_begin();
    {
        // The parser lives in an inner block, so it is gone before the XML texts are emptied
        // below.
        XML_PARSER parser(process_reporter());
        if (parser.load_text("params.xml",
                             std::string_view(reinterpret_cast<const char*>(data), size)) &&
            parser.root() != nullptr) {
            FT_PARAM_FILE result;
            read_parameter_document(*parser.root(), *l.model, result);
        }
    }
    // Every input starts from the model as compiled: the names it interned are forgotten.
    l.model->symbols.truncate(l.poolMark);
    xml_symbols().clear();
    fuzz_end();
    return 0;
}
