/// @file
/// Finding the generated models and loading them.
#include "bench_models.h"

#include "foundations/process.h"
#include "frontend/loader.h"
#include "frontend/scanner.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

// Finds the model folder from the environment or the command line, lists the sized model files
// present there, and loads one while watching the process-wide error count. The last --models=
// argument wins over the environment variable; the other arguments are shifted down over the
// removed ones in the caller's own array.
std::string bench_models_folder(int& argc, char** argv) {
    std::string folder;
    const char* environment = std::getenv("TALVEN_BENCH_MODELS");
    if (environment != nullptr)
        folder = environment;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--models=", 9) == 0)
            folder = argv[i] + 9;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // Keeps argv null-terminated at its new length: three entries with one --models= leave argc at
    // 2 and argv[2] null.
    argv[argc] = nullptr;
    return folder;
}

std::vector<BENCH_MODEL> bench_models(const std::string& folder, const std::vector<int>& sizes) {
    std::vector<BENCH_MODEL> models;
    for (int size : sizes) {
        std::filesystem::path path =
            std::filesystem::path(folder) / ("model-" + std::to_string(size) + "mb.tv");
        std::error_code error;
        auto bytes = std::filesystem::file_size(path, error);
        if (!error)
            models.push_back({size, path.string(), static_cast<std::int64_t>(bytes)});
    }
    return models;
}

bool bench_load(PARSE_PARAM& model, const std::string& path) {
    // Each load starts undetermined, as the debugger does, so that every run costs the same.
    message_catalogue().set_language(LANG_NONE);
    model_keyword_catalogue().set_language(LANG_NONE);
    scanner_set_language(LANG_NONE);
    ERROR_REPORTER& reporter = process_reporter();
    // The count covers the whole process, so only its change tells whether this load reported an
    // error.
    int errors = reporter.total_error_count();
    return load(model, path.c_str()) && reporter.total_error_count() == errors;
}
