/// @file
/// Replay benchmarks: a long recorded sequence replayed on a model of 1 000 components, as
/// the debugger's batch verification does, at two lengths so that the growth shows.
#include "bench_models.h"
#include "bench_suites.h"
#include "debugger/sequence_ops.h"
#include "debugger/session_run.h"
#include "debugger/simulation_session.h"
#include "exec/stage_program.h"
#include "exec/tlv_state.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "simulation/simulation.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A started session on the model and the first `steps` steps of the sequence file the
/// generator wrote beside it (`genmodel --sequence`: one component fails or is repaired a
/// step, one time unit after the step before).
struct REPLAY_FIXTURE {
    PARSE_PARAM model;
    std::unique_ptr<CSimulationSession> session;
    CRecordedSequence sequence;
    std::string compiled;

    bool build(const std::string& path, int steps) {
        process_reporter().install_accumulator();
        const bool ok = start(path) && read(sequencePath(path), steps);
        process_reporter().remove_accumulator();
        return ok;
    }

    static std::string sequencePath(const std::string& path) {
        return std::filesystem::path(path).replace_extension(".fds").string();
    }

    ~REPLAY_FIXTURE() {
        session.reset();
        if (!compiled.empty())
            platform::remove_file(compiled);
    }

    bool start(const std::string& path) {
        if (!bench_load(model, path))
            return false;
        session = std::make_unique<CSimulationSession>(model, model_keyword_catalogue().language());
        CStartOptions options;
        options.groups = modelGroupNames(model);
        options.interactive = false;
        compiled = std::filesystem::path(path).replace_extension(".replay.rir").string();
        options.compiledFile = compiled;
        return session->start(options);
    }

private:
    bool read(const std::string& file, int steps) {
        CSequenceList sequences;
        if (!loadSequenceFile(file, sequences) ||
            sequences.front().branches.size() < static_cast<std::size_t>(steps))
            return false;
        sequence = std::move(sequences.front());
        sequence.branches.resize(static_cast<std::size_t>(steps));
        return true;
    }
};

/// What the states of a sequence hold, on average from the current state back to the first:
/// their values (the variable part) and all they hold besides (the planning's records with
/// their law values, the active list, the used-rules list, the state's own fields), as they
/// are kept: most states behind the current one as their differences from their successor.
void countStateBytes(benchmark::State& state, const TLV_STATE_INT* last) {
    double states = 0, variable = 0, held = 0, planning = 0, whole = 0;
    for (const TLV_STATE* s = last; s != nullptr; s = s->predecessor) {
        ++states;
        variable += s->variableSize();
        planning += static_cast<double>(s->planningBytes());
        held += static_cast<double>(sizeof(TLV_STATE_INT) + s->variableSize() + s->planningBytes());
        if (!s->keptAsDifferences())
            ++whole;
    }
    if (states == 0)
        return;
    state.counters["variable_bytes_per_state"] = variable / states;
    state.counters["bytes_per_state"] = held / states;
    state.counters["planning_bytes_per_state"] = planning / states;
    state.counters["whole_states"] = whole / states;
}

void replay(benchmark::State& state, const std::string& path, int steps) {
    // For comparison: every state kept whole, as before the states behind were kept as
    // their differences from their successor.
    TLV_STATE::statesBehindAsDifferences = std::getenv("TALVEN_BENCH_WHOLE_STATES") == nullptr;
    REPLAY_FIXTURE fixture;
    if (!fixture.build(path, steps)) {
        state.SkipWithError("the model or its sequence file could not be read");
        return;
    }
    process_reporter().install_accumulator();
    const STAGE_PROGRAM_COUNTS before = stageProgramCounts();
    for (auto _ : state) {
        const CReplayStop stop = replaySequence(*fixture.session, fixture.sequence, false);
        if (stop.kind != CReplayStop::Kind::none) {
            state.SkipWithError("the replay stopped");
            break;
        }
        process_reporter().install_accumulator();
    }
    process_reporter().remove_accumulator();
    countStateBytes(state, fixture.session->currentState());
    // What the saturations did: the applications are the work left once the rules whose
    // values did not change are passed over.
    const double walked = static_cast<double>(steps) * static_cast<double>(state.iterations());
    state.counters["applied_per_step"] =
        static_cast<double>(stageProgramCounts().applied - before.applied) / walked;
    state.counters["passed_over_per_step"] =
        static_cast<double>(stageProgramCounts().passedOver - before.passedOver) / walked;
    state.counters["replayed_per_step"] =
        static_cast<double>(stageProgramCounts().replayed - before.replayed) / walked;
    state.counters["programs_made"] =
        static_cast<double>(stageProgramCounts().built - before.built);
    state.counters["steps"] = steps;
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(steps) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

/// Reading every state of a replayed sequence once, as a debugger going through it does:
/// from the newest, each state comes back from its successor; from the oldest, through the
/// successors up to the next state kept whole. What the states hold is counted after the
/// reads, which leave only the states read last whole.
void readStates(benchmark::State& state, const std::string& path, int steps, bool oldestFirst) {
    TLV_STATE::statesBehindAsDifferences = true;
    REPLAY_FIXTURE fixture;
    if (!fixture.build(path, steps)) {
        state.SkipWithError("the model or its sequence file could not be read");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        process_reporter().install_accumulator();
        const CReplayStop stop = replaySequence(*fixture.session, fixture.sequence, false);
        process_reporter().remove_accumulator();
        if (stop.kind != CReplayStop::Kind::none) {
            state.SkipWithError("the replay stopped");
            break;
        }
        std::vector<const TLV_STATE*> chain;
        for (const TLV_STATE* s = fixture.session->currentState(); s != nullptr; s = s->predecessor)
            chain.push_back(s);
        if (oldestFirst)
            std::reverse(chain.begin(), chain.end());
        state.ResumeTiming();
        std::size_t candidates = 0;
        for (const TLV_STATE* s : chain)
            candidates += s->records().size() + s->active().size();
        benchmark::DoNotOptimize(candidates);
    }
    countStateBytes(state, fixture.session->currentState());
    state.counters["states"] = steps + 1;
    state.counters["states_per_second"] =
        benchmark::Counter(static_cast<double>(steps + 1) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

/// A run of `states` states from the first one, each taking the transition the engine plans
/// by default and its default duration, as a run of the debugger or `tlv0 step` does (run N).
/// The states it walks are its own: on this model, the first component's failure and repair
/// over and over, whose chain of stages is longer than most.
void runStates(benchmark::State& state, const std::string& path, int states) {
    TLV_STATE::statesBehindAsDifferences = true;
    REPLAY_FIXTURE fixture;
    if (!fixture.start(path)) {
        state.SkipWithError("the model could not be started");
        return;
    }
    process_reporter().install_accumulator();
    for (auto _ : state) {
        state.PauseTiming();
        fixture.session->goToBeginning();
        process_reporter().install_accumulator();
        state.ResumeTiming();
        CRunGoal goal;
        goal.states = static_cast<std::size_t>(states);
        CSessionRun run(*fixture.session, goal);
        const CRunStop stop = run.advance();
        if (stop.kind != CRunStopKind::states) {
            const std::string why = std::string("the run stopped: ") + runStopName(stop.kind);
            state.SkipWithError(why.c_str());
            break;
        }
    }
    process_reporter().remove_accumulator();
    countStateBytes(state, fixture.session->currentState());
    state.counters["states"] = states;
    state.counters["states_per_second"] =
        benchmark::Counter(static_cast<double>(states) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

} // namespace

void register_replay_benchmarks(const std::string& folder) {
    const std::string path = folder + "/model-1000comp.tv";
    const bool chains = std::filesystem::exists(path) &&
                        std::filesystem::exists(REPLAY_FIXTURE::sequencePath(path));
    for (int steps : {1000, 10000}) {
        if (!chains)
            break;
        benchmark::RegisterBenchmark(
            ("Replay/1000components/" + std::to_string(steps) + "steps").c_str(),
            [path, steps](benchmark::State& s) { replay(s, path, steps); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    // Steps that each fire one of many independent occurrence rules: what a step costs beyond
    // what it touches grows with the model.
    for (int components : {500, 5000, 25000}) {
        const std::string flat = folder + "/model-" + std::to_string(components) + "flat.tv";
        if (!std::filesystem::exists(flat) ||
            !std::filesystem::exists(REPLAY_FIXTURE::sequencePath(flat)))
            continue;
        benchmark::RegisterBenchmark(
            ("ReplayOccurrences/" + std::to_string(2 * components) + "rules/2000steps").c_str(),
            [flat](benchmark::State& s) { replay(s, flat, 2000); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    if (std::filesystem::exists(path))
        benchmark::RegisterBenchmark("RunStates/1000components/100000states",
                                     [path](benchmark::State& s) { runStates(s, path, 100000); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    for (bool oldestFirst : {false, true}) {
        if (!chains)
            break;
        benchmark::RegisterBenchmark(
            (std::string("ReadStates/1000components/10000steps/") +
             (oldestFirst ? "oldestFirst" : "newestFirst"))
                .c_str(),
            [path, oldestFirst](benchmark::State& s) { readStates(s, path, 10000, oldestFirst); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
}
