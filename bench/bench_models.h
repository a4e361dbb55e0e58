/// @file
/// The generated models the benchmarks measure, and loading one the way the programs do.
#pragma once

#include "frontend/model/parse_param.h"

#include <cstdint>
#include <string>
#include <vector>

/// One model text of the folder, by its nominal size.
struct BENCH_MODEL {
    int size_mb = 0;
    std::string path;
    std::int64_t bytes = 0;
};

/// The folder given by --models=DIR (removed from argv) or by TALVEN_BENCH_MODELS; empty when
/// neither is set.
std::string bench_models_folder(int& argc, char** argv);

/// The models "model-<N>mb.tv" of the folder, for the sizes asked, smallest first; missing ones
/// are skipped.
std::vector<BENCH_MODEL> bench_models(const std::string& folder, const std::vector<int>& sizes);

/// Loads and verifies like the console's check: the file decides its vocabulary. False when
/// any error was reported.
bool bench_load(PARSE_PARAM& model, const std::string& path);
