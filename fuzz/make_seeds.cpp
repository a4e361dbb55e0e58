/// @file
/// Makes the seeds that cannot be copied from the fixtures: a compiled model file for every
/// model that loads, and the text of every compiled expression of those models.
///
/// Usage: fuzz_seeds RIR_DIR EXPRESSION_DIR MODEL.tv...
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/scanner.h"
#include "rir/rir_file.h"

#include <cstdio>
#include <set>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RIR_DIR EXPRESSION_DIR MODEL.tv...\n", argv[0]);
        return 2;
    }
    const std::string rir_dir = argv[1];
    const std::string expression_dir = argv[2];
    process_reporter().install_accumulator();
    std::set<std::string> expressions;
    int written = 0;
    for (int i = 3; i < argc; ++i) {
        set_process_language(LANG_NONE);
        scanner_set_language(0);
        PARSE_PARAM model;
        if (!load(model, argv[i]))
            continue; // the fixtures of error messages make model seeds only
        std::string name = std::to_string(written++) + ".rir";
        if (!write_rir(model, platform::join_path(rir_dir, name).c_str())) {
            std::fprintf(stderr, "cannot write a compiled model of %s\n", argv[i]);
            return 1;
        }
        const PARSE_TLV_EXPR_TAB& nodes = model.expressions.compiled();
        for (EXPR_NUMBER n = 1; n <= nodes.size(); ++n)
            expressions.insert(nodes.text(n));
    }
    int count = 0;
    for (const std::string& text : expressions) {
        std::string path = platform::join_path(expression_dir, std::to_string(count++) + ".txt");
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
            std::fclose(out) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%d compiled models, %d expressions\n", written, count);
    return written > 0 ? 0 : 1;
}
