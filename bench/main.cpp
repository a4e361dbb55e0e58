/// @file
/// The benchmark program: finds the generated models, registers every suite, runs them.
#include "bench_models.h"
#include "bench_suites.h"

#include <benchmark/benchmark.h>
#include <cstdio>

int main(int argc, char** argv) {
    std::string folder = bench_models_folder(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    if (folder.empty() || bench_models(folder, {1, 5, 10, 50}).empty()) {
        std::fprintf(stderr, "talven_bench: give a folder of generated models (model-<N>mb.tv) "
                             "with --models=DIR or TALVEN_BENCH_MODELS; scripts/bench makes one\n");
        return 2;
    }
    // Suites skip what they cannot find, so a folder with fewer models still runs.
    register_frontend_benchmarks(folder);
    register_rir_benchmarks(folder);
    register_engine_benchmarks(folder);
    register_replay_benchmarks(folder);
    register_rows_benchmarks(folder);
    register_dendrix_benchmarks(folder);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
