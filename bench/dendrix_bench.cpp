/// @file
/// Fault-tree benchmarks: the tree of a unit's loss on the chains models of 100, 1 000 and
/// 10 000 components, and on the wide models of 1 000 and 10 000, one whole run of the
/// generator per iteration, so that the growth with the number of components shows; and the
/// tree of 3 000, 30 000 and 300 000 variable tests, one per sensor.
#include "bench_suites.h"
#include "dendrix_case.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace {

/// The files of the model's run, prepared once per process: the benchmark is entered again
/// for each trial of an iteration count, and the compilation is not what is measured. The
/// files stay in the models folder, which the caller owns.
/// `sensors` is 0 for a chains or wide model, else the sensors whose faults are tested.
const DENDRIX_CASE* prepared_once(const std::string& path, int sensors) {
    static std::string text;
    static DENDRIX_CASE files;
    static bool ready = false;
    if (text != path) {
        text = path;
        files = dendrix_case(path);
        ready = sensors == 0 ? prepare_dendrix_case(path, files)
                             : prepare_dendrix_sensors_case(path, files, sensors);
    }
    return ready ? &files : nullptr;
}

/// One whole run, as the console program does it: the compiled model read, the parameter
/// file read, the tree built and laid out, the document written.
void dendrix_run(benchmark::State& state, const std::string& path, int components,
                 int sensors = 0) {
    if (sensors != 0)
        state.counters["tests"] = sensors;
    else
        state.counters["components"] = components;
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(
            ("no model " + std::filesystem::path(path).filename().string() + " in the folder")
                .c_str());
        return;
    }
    const DENDRIX_CASE* files = prepared_once(path, sensors);
    if (files == nullptr) {
        state.SkipWithError("the model does not compile");
        return;
    }
    std::string reason;
    bool ok = true;
    for (auto _ : state) {
        if (!run_dendrix_case(*files, reason)) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        state.SkipWithError(("the tree is not built: " + reason).c_str());
        return;
    }
    const long gates = dendrix_gate_count(*files);
    if (gates > 0)
        state.counters["gates"] = static_cast<double>(gates);
    else
        state.SkipWithError("the document written holds no gate");
}

} // namespace

void register_dendrix_benchmarks(const std::string& folder) {
    // The chains models, and the models whose unit is lost when any one component fails:
    // one condition ORs every component, a gate as long as the model once simplified.
    struct SHAPE {
        const char* name;
        const char* file;
        std::initializer_list<int> sizes;
    };
    for (const SHAPE& shape : {SHAPE{"Dendrix", "comp", {100, 1000, 10000}},
                               SHAPE{"DendrixWide", "wide", {1000, 10000}}})
        for (int components : shape.sizes) {
            const std::string path =
                folder + "/model-" + std::to_string(components) + shape.file + ".tv";
            benchmark::RegisterBenchmark(
                (std::string(shape.name) + "/" + std::to_string(components) + "components").c_str(),
                [path, components](benchmark::State& s) { dendrix_run(s, path, components); })
                ->Unit(benchmark::kMillisecond)
                // The construction runs on a thread of its own, whose time the benchmark's
                // thread does not see.
                ->UseRealTime();
        }
    // One tree of as many top gates as the parameter file has tests, one per sensor.
    for (int sensors : {3000, 30000, 300000}) {
        const std::string path = folder + "/model-" + std::to_string(sensors) + "sensors.tv";
        benchmark::RegisterBenchmark(
            ("DendrixTests/" + std::to_string(sensors) + "tests").c_str(),
            [path, sensors](benchmark::State& s) { dendrix_run(s, path, 0, sensors); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}
