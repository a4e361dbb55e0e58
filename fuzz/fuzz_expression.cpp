/// @file
/// Fuzz target: a user-typed expression against the example models, in both languages, as the
/// debugger's evaluator reads, checks and compiles it before forgetting it.
#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Loads two example models once at start-up, then parses each input as an expression against both
// of them. The models live as long as the process, so each run rolls its model back before the
// next input. The language stored beside a model is the one its loading settled on, and it is put
// back before that model is used.
struct LOADED {
    std::unique_ptr<PARSE_PARAM> model;
    LANGUAGE language;
};

LOADED examples[2];

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* files[2] = {TALVEN_SOURCE_DIR "/examples/pompes.tv",
                            TALVEN_SOURCE_DIR "/examples/pumps.tv"};
    for (int i = 0; i < 2; ++i) {
        // Loading settles the language from the file's keywords, so it is cleared before each
        // model; otherwise the second file would start in the language of the first.
        set_process_language(LANG_NONE);
        scanner_set_language(0);
        examples[i].model = std::make_unique<PARSE_PARAM>();
        if (!load(*examples[i].model, files[i])) {
            std::fprintf(stderr, "cannot load %s\n", files[i]);
            std::exit(1);
        }
        examples[i].language = model_keyword_catalogue().language();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The fuzzer's buffer has no ending zero, which the copy adds for c_str().
    std::string text(reinterpret_cast<const char*>(data), size);
    for (LOADED& loaded : examples) {
        fuzz_begin();
        set_process_language(loaded.language);
        scanner_set_language(loaded.language);
        PARSE_PARAM& model = *loaded.model;
        EXPR_NUMBER number = parse_expression_text(model.expressions, model.symbols, text.c_str());
        if (number != 0)
            model.expressions.check_and_compile(number, 0, nullptr);
        // Done outside the test, so a refused expression is rolled back as well.
        model.rollback();
        fuzz_end();
    }
    return 0;
}
