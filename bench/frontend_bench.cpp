/// @file
/// Front-end benchmarks: load and verify in MB of model text per second, beside the floor.
#include "bench_models.h"
#include "bench_suites.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

void load_and_verify(benchmark::State& state, const BENCH_MODEL& model) {
    for (auto _ : state) {
        // Making and freeing the container is not part of a load: the debugger keeps one.
        state.PauseTiming();
        auto container = std::make_unique<PARSE_PARAM>();
        state.ResumeTiming();
        bool ok = bench_load(*container, model.path);
        state.PauseTiming();
        container.reset();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the model does not load");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * model.bytes);
    state.counters["text_MB"] = static_cast<double>(model.bytes) / 1e6;
}

/// The least any front end must do: bring every byte in once and look at it.
void read_and_checksum(benchmark::State& state, const BENCH_MODEL& model) {
    std::vector<unsigned char> buffer(1 << 16);
    for (auto _ : state) {
        std::FILE* file = std::fopen(model.path.c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("the model cannot be opened");
            break;
        }
        std::uint64_t hash = 14695981039346656037ull; // FNV-1a: one dependent step per byte
        std::size_t count;
        while ((count = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
            for (std::size_t i = 0; i < count; ++i)
                hash = (hash ^ buffer[i]) * 1099511628211ull;
        std::fclose(file);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(state.iterations() * model.bytes);
}

void optimise_order(benchmark::State& state, const BENCH_MODEL& model) {
    PARSE_PARAM container;
    if (!bench_load(container, model.path)) {
        state.SkipWithError("the model does not load");
        return;
    }
    for (auto _ : state) {
        container.optimise(true);
        state.PauseTiming();
        container.optimise(false); // back to declaration order for the next turn
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * model.bytes);
    state.counters["rules"] = static_cast<double>(container.interactions.size());
}

} // namespace

void register_frontend_benchmarks(const std::string& folder) {
    for (const BENCH_MODEL& model : bench_models(folder, {1, 5, 10, 50})) {
        std::string size = std::to_string(model.size_mb) + "MB";
        benchmark::RegisterBenchmark(("LoadVerify/" + size).c_str(), load_and_verify, model)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark(("ReadChecksum/" + size).c_str(), read_and_checksum, model)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
    // One object of 20 000 attributes, each named by a rule of its own: lookups of attributes
    // by name must not scan the object.
    const std::string wide = folder + "/model-wide.tv";
    std::error_code error;
    if (std::filesystem::exists(wide, error)) {
        auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(wide, error));
        benchmark::RegisterBenchmark("LoadVerify/WideObject", load_and_verify,
                                     BENCH_MODEL{0, wide, bytes})
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0);
    }
    // Four shapes at three sizes ten times apart, so that the time of each grows with its
    // text: one sum of many terms (as deep as it is long), many small rules writing one
    // attribute, many small objects, and one label as long as the model (one token).
    struct SHAPE {
        const char* name;
        const char* suffix;
        std::vector<int> sizes;
    };
    const SHAPE shapes[] = {{"sum", "sum", {10000, 100000, 1000000}},
                            {"rules", "alarms", {1000, 10000, 100000}},
                            {"objects", "sensors", {3000, 30000, 300000}},
                            {"label", "label", {100000, 1000000, 10000000}}};
    for (const SHAPE& shape : shapes) {
        for (int count : shape.sizes) {
            const std::string path =
                folder + "/model-" + std::to_string(count) + shape.suffix + ".tv";
            if (!std::filesystem::exists(path, error))
                continue;
            auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path, error));
            benchmark::RegisterBenchmark(
                ("LoadShape/" + std::string(shape.name) + "/" + std::to_string(count)).c_str(),
                load_and_verify, BENCH_MODEL{0, path, bytes})
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
        }
    }
    // Two sizes ten times apart show how the optimiser grows with the model.
    for (const BENCH_MODEL& model : bench_models(folder, {5, 50}))
        benchmark::RegisterBenchmark(
            ("OptimiseOrder/" + std::to_string(model.size_mb) + "MB").c_str(), optimise_order,
            model)
            ->Unit(benchmark::kMillisecond);
    // One unit of 1 000 and of 10 000 components: its propagation chains run along all of
    // them, so the closures of its rules, taken together, grow with the square of the model.
    for (int components : {1000, 10000}) {
        const std::string chains = folder + "/model-" + std::to_string(components) + "comp.tv";
        if (!std::filesystem::exists(chains, error))
            continue;
        auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(chains, error));
        benchmark::RegisterBenchmark(
            ("OptimiseOrder/chains" + std::to_string(components) + "components").c_str(),
            optimise_order, BENCH_MODEL{0, chains, bytes})
            ->Unit(benchmark::kMillisecond);
    }
}
