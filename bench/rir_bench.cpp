/// @file
/// Compiled-model file benchmarks: writing and reading the RIR form of the largest model.
#include "bench_models.h"
#include "bench_suites.h"
#include "rir/rir_file.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>

namespace {

/// Loaded once for both benchmarks: a 50 MB load costs seconds and is measured elsewhere.
const PARSE_PARAM* loaded_model(const BENCH_MODEL& model) {
    static std::unique_ptr<PARSE_PARAM> container;
    static bool tried = false;
    if (!tried) {
        tried = true;
        container = std::make_unique<PARSE_PARAM>();
        if (!bench_load(*container, model.path))
            container.reset();
    }
    return container.get();
}

std::string rir_path(const BENCH_MODEL& model) {
    return std::filesystem::path(model.path).replace_extension(".rir").string();
}

double file_mb(const std::string& path) {
    std::error_code error;
    auto bytes = std::filesystem::file_size(path, error);
    return error ? 0.0 : static_cast<double>(bytes) / 1e6;
}

void rir_write(benchmark::State& state, const BENCH_MODEL& model) {
    const PARSE_PARAM* container = loaded_model(model);
    if (container == nullptr) {
        state.SkipWithError("the model does not load");
        return;
    }
    std::string path = rir_path(model);
    for (auto _ : state) {
        if (!write_rir(*container, path.c_str())) {
            state.SkipWithError("the RIR file cannot be written");
            break;
        }
    }
    double mb = file_mb(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mb * 1e6));
    state.counters["rir_MB"] = mb;
    state.counters["text_MB"] = static_cast<double>(model.bytes) / 1e6;
}

void rir_read(benchmark::State& state, const BENCH_MODEL& model) {
    const PARSE_PARAM* container = loaded_model(model);
    std::string path = rir_path(model);
    // Written afresh so that the read does not depend on the write benchmark having run.
    if (container == nullptr || !write_rir(*container, path.c_str())) {
        state.SkipWithError("the RIR file cannot be written");
        return;
    }
    for (auto _ : state) {
        auto rir = std::make_unique<RIR_MODEL>();
        bool ok = read_rir(path.c_str(), *rir);
        // Freeing is not part of a read: the simulation keeps the model it loaded.
        state.PauseTiming();
        rir.reset();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the RIR file cannot be read");
            break;
        }
    }
    double mb = file_mb(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mb * 1e6));
    state.counters["rir_MB"] = mb;
}

} // namespace

void register_rir_benchmarks(const std::string& folder) {
    std::vector<BENCH_MODEL> largest = bench_models(folder, {50});
    if (largest.empty())
        return;
    benchmark::RegisterBenchmark("RirWrite/50MB", rir_write, largest.front())
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
    benchmark::RegisterBenchmark("RirRead/50MB", rir_read, largest.front())
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
}
