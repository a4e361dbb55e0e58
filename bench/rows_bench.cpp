/// @file
/// The state view's rows on the 10 000-component model: made once per start, then refreshed
/// after a step by one comparison of the two states and the texts of what changed only.
#include "bench_models.h"
#include "bench_suites.h"
#include "debugger/session_rows.h"
#include "debugger/simulation_session.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>

namespace {

/// A session started on the model, advanced by one state when it can be.
struct ROWS_FIXTURE {
    PARSE_PARAM model;
    std::unique_ptr<CSimulationSession> session;
    std::string compiled;

    bool build(const std::string& path) {
        process_reporter().install_accumulator();
        bool ok = bench_load(model, path);
        if (ok) {
            session =
                std::make_unique<CSimulationSession>(model, model_keyword_catalogue().language());
            CStartOptions options;
            options.groups = modelGroupNames(model);
            options.interactive = false;
            compiled = std::filesystem::path(path).replace_extension(".rows.rir").string();
            options.compiledFile = compiled;
            ok = session->start(options);
            // A model that cannot advance is refreshed against its initial values.
            if (ok)
                session->advance(CStepMode::state);
        }
        process_reporter().remove_accumulator();
        return ok;
    }

    ~ROWS_FIXTURE() {
        session.reset();
        if (!compiled.empty())
            platform::remove_file(compiled);
    }
};

void buildRows(benchmark::State& state, const std::string& path) {
    ROWS_FIXTURE fixture;
    if (!fixture.build(path)) {
        state.SkipWithError("the model could not be started");
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        const CStateRows view(*fixture.session);
        rows = view.rows().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void refreshRows(benchmark::State& state, const std::string& path) {
    ROWS_FIXTURE fixture;
    if (!fixture.build(path)) {
        state.SkipWithError("the model could not be started");
        return;
    }
    const CStateRows view(*fixture.session);
    std::size_t changed = 0;
    for (auto _ : state) {
        const std::vector<CModifiedRow> modified = modifiedRows(view);
        changed = modified.size();
        benchmark::DoNotOptimize(changed);
    }
    state.counters["rows"] = static_cast<double>(view.rows().size());
    state.counters["changed"] = static_cast<double>(changed);
}

} // namespace

void register_rows_benchmarks(const std::string& folder) {
    const std::string path = folder + "/model-10000comp.tv";
    if (!std::filesystem::exists(path))
        return;
    benchmark::RegisterBenchmark("StateRows/10000components/build", [path](benchmark::State& s) {
        buildRows(s, path);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StateRows/10000components/refresh", [path](benchmark::State& s) {
        refreshRows(s, path);
    })->Unit(benchmark::kMillisecond);
}
