/// @file
/// Engine benchmarks: initial values and the initial saturation of a large model, stage
/// saturation against a hand-written loop doing the same work, the preparation of a stage
/// whose rules all write one attribute, and the probability of a whole sequence.
#include "bench_models.h"
#include "bench_suites.h"
#include "exec/stage_program.h"
#include "exec/stages.h"
#include "exec/tlv_model.h"
#include "foundations/process.h"
#include "rir/rir_file.h"
#include "simulation/sequence_probability.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

/// Collects what is reported while it lives: a stage that reaches its turn limit reports it.
class QUIET_REPORTER {
public:
    QUIET_REPORTER() { process_reporter().install_accumulator(); }
    ~QUIET_REPORTER() { process_reporter().remove_accumulator(); }
    QUIET_REPORTER(const QUIET_REPORTER&) = delete;
    QUIET_REPORTER& operator=(const QUIET_REPORTER&) = delete;
};

/// The model text compiled as the debugger does at a simulation start: loaded, written as a
/// compiled model file beside the text and read back. Null when any step fails.
std::unique_ptr<TLV_MODEL> compiled_model(const std::string& text_path) {
    const std::string rir_path =
        std::filesystem::path(text_path).replace_extension(".engine.rir").string();
    {
        PARSE_PARAM container;
        if (!bench_load(container, text_path) || !write_rir(container, rir_path.c_str()))
            return nullptr;
    }
    auto model = std::make_unique<TLV_MODEL>();
    if (!model->read(rir_path.c_str()))
        return nullptr;
    return model;
}

/// The sub-model of every group with its reference values laid out, not yet completed.
bool prepare(TLV_MODEL& model) {
    return model.buildSubModel(std::vector<SYMBOL>{}, true) && model.layoutReferenceValues();
}

std::size_t rule_count(const TLV_MODEL& model) {
    std::size_t rules = 0;
    for (const SUB_MODEL_STAGE& stage : model.stages)
        rules += stage.rules.size();
    return rules;
}

/// The compiled form of a model read once per process: reading it costs more than what is
/// measured on it, and every benchmark of the model starts from the same file.
const std::string& compiled_once(const std::string& text_path) {
    static std::string text, rir;
    if (text != text_path) {
        text = text_path;
        rir.clear();
        const std::string path =
            std::filesystem::path(text_path).replace_extension(".engine.rir").string();
        PARSE_PARAM container;
        if (bench_load(container, text_path) && write_rir(container, path.c_str()))
            rir = path;
    }
    return rir;
}

/// Completion of a freshly read model: the evaluation table, every attribute's initial value
/// and the links of the references. Reading the model and building its sub-model are not
/// part of it.
void initial_values(benchmark::State& state, std::string path) {
    const std::string& rir = compiled_once(path);
    if (rir.empty()) {
        state.SkipWithError("the model does not load");
        return;
    }
    std::size_t attributes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<TLV_MODEL>();
        bool ready = model->read(rir.c_str()) && prepare(*model);
        attributes = model->attributes.size();
        state.ResumeTiming();
        bool ok = ready && model->completeModel(true);
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the model does not complete");
            break;
        }
    }
    state.counters["attributes"] = static_cast<double>(attributes);
}

/// The interaction-rule phase of the first state: every stage saturated from the initial
/// values, as a simulation start does.
void initial_saturation(benchmark::State& state, std::string path) {
    const std::string& rir = compiled_once(path);
    auto model = std::make_unique<TLV_MODEL>();
    if (rir.empty() || !model->read(rir.c_str()) || !prepare(*model) ||
        !model->completeModel(true)) {
        state.SkipWithError("the model does not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto values = std::make_unique<ATTR_VALUES>(model->referenceValues);
        state.ResumeTiming();
        bool ok = runInteractionRules(model->actionTable, *values);
        state.PauseTiming();
        values.reset();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the initial saturation fails");
            break;
        }
    }
    state.counters["objects"] = static_cast<double>(model->objects.size());
    state.counters["rules"] = static_cast<double>(rule_count(*model));
    state.counters["variable_bytes"] = static_cast<double>(model->referenceValues.variableSize());
}

/// The first saturation of a stage whose rules all write one attribute, its program made
/// afresh each time as at a simulation start: the cost of preparing a stage, which must grow
/// with its rules.
void stage_preparation(benchmark::State& state, std::string path) {
    auto model = compiled_model(path);
    if (model == nullptr || !prepare(*model) || !model->completeModel(true) ||
        model->stages.size() != 1) {
        state.SkipWithError("the model does not load");
        return;
    }
    std::vector<std::unique_ptr<STAGE_PROGRAM>>& programs = model->actionTable.stagePrograms;
    for (auto _ : state) {
        state.PauseTiming();
        programs.clear();
        ATTR_VALUES values(model->referenceValues);
        state.ResumeTiming();
        if (!runInteractionRules(model->actionTable, values)) {
            state.SkipWithError("the saturation fails");
            break;
        }
        state.PauseTiming();
        if (programs.empty() || programs.front() == nullptr || !programs.front()->usable()) {
            state.SkipWithError("the stage ran without its program");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["rules"] = static_cast<double>(rule_count(*model));
    if (!programs.empty() && programs.front() != nullptr)
        state.counters["program_MB"] = static_cast<double>(programs.front()->heldBytes()) / 1e6;
}

/// The never-stabilising stage run up to the turn limit, which it reports; `per_application`
/// is the CPU time of one rule application, in seconds.
void stage_saturation(benchmark::State& state, std::string path) {
    auto model = compiled_model(path);
    if (model == nullptr || !prepare(*model) || !model->completeModel(true) ||
        model->stages.size() != 1) {
        state.SkipWithError("the model does not load");
        return;
    }
    const auto turns = static_cast<std::int32_t>(state.range(0));
    model->maxTurns = turns;
    const SUB_MODEL_STAGE& stage = model->stages.front();
    ATTR_VALUES values(model->referenceValues);
    ATTR_VALUES snapshot(values);
    QUIET_REPORTER quiet;
    for (auto _ : state) {
        snapshot.takeSnapshot(values);
        int result = runStageInteractive(stage, model->actionTable, values, snapshot, turns,
                                         nullptr, nullptr);
        // Reaching the limit is the expected end: the stage never stabilises.
        if (result != PHASE_FAILED) {
            state.SkipWithError("the stage stabilised");
            break;
        }
    }
    const double applications = static_cast<double>(stage.rules.size()) * turns;
    state.counters["applications"] = applications;
    state.counters["per_application"] = benchmark::Counter(
        applications, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["variable_bytes"] = static_cast<double>(values.variableSize());
}

/// The turn alone: comparing the variable part with the snapshot and copying it.
void stage_turn(benchmark::State& state, std::string path) {
    auto model = compiled_model(path);
    if (model == nullptr || !prepare(*model) || !model->completeModel(true)) {
        state.SkipWithError("the model does not load");
        return;
    }
    ATTR_VALUES values(model->referenceValues);
    ATTR_VALUES snapshot(values);
    for (auto _ : state) {
        bool same = values.sameVariableValues(snapshot);
        benchmark::DoNotOptimize(same);
        snapshot.takeSnapshot(values);
        benchmark::ClobberMemory();
    }
    state.counters["variable_bytes"] = static_cast<double>(values.variableSize());
}

/// The same rules written by hand on a plain array of the same number of booleans: rule i
/// reads value i-1 (the first reads the last) and value i, then negates value i or clears it;
/// each turn ends with the same comparison with a snapshot and the same copy. Compiled with
/// the flags of the engine, it is the least an interpreter of these rules could cost.
void hand_written_loop(benchmark::State& state) {
    const auto rules = static_cast<std::size_t>(state.range(0));
    const auto turns = static_cast<std::int32_t>(state.range(1));
    std::vector<std::uint8_t> values(rules), snapshot(rules);
    for (std::size_t i = 0; i < rules; ++i)
        values[i] = i % 2 == 0 ? 1 : 0; // as b1 = TRUE, b2 = FALSE, ...
    for (auto _ : state) {
        std::memcpy(snapshot.data(), values.data(), rules);
        std::int32_t turn = 0;
        for (;;) {
            std::uint8_t* v = values.data();
            benchmark::DoNotOptimize(v);
            for (std::size_t i = 0; i < rules; ++i) {
                const std::uint8_t before = v[i == 0 ? rules - 1 : i - 1];
                if (before != 0 || v[i] == 0)
                    v[i] = v[i] == 0 ? 1 : 0;
                else
                    v[i] = 0;
            }
            benchmark::ClobberMemory();
            ++turn;
            if (std::memcmp(values.data(), snapshot.data(), rules) == 0 || turn >= turns)
                break;
            std::memcpy(snapshot.data(), values.data(), rules);
        }
        benchmark::DoNotOptimize(turn);
    }
    const double applications = static_cast<double>(rules) * turns;
    state.counters["applications"] = applications;
    state.counters["per_application"] = benchmark::Counter(
        applications, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// The never-stabilising stage saturated as a session saturates it: the whole phase through
/// the stepping walk, with no pause asked, its used rules recorded into a list of the room a
/// state gives them. `per_application` is the CPU time of one rule application, in seconds.
void session_saturation(benchmark::State& state, std::string path) {
    auto model = compiled_model(path);
    if (model == nullptr || !prepare(*model) || !model->completeModel(true) ||
        model->stages.size() != 1) {
        state.SkipWithError("the model does not load");
        return;
    }
    const auto turns = static_cast<std::int32_t>(state.range(0));
    model->maxTurns = turns;
    ATTR_VALUES values(model->referenceValues);
    USED_RULES used;
    used.reserve(usedRulesReserve);
    QUIET_REPORTER quiet;
    for (auto _ : state) {
        used.clear();
        STEPPING_POSITION position;
        const int result =
            runInteractionRulesInteractive(model->actionTable, values, position, &used);
        if (result != PHASE_FAILED) {
            state.SkipWithError("the stage stabilised");
            break;
        }
    }
    const double applications = static_cast<double>(model->stages.front().rules.size()) * turns;
    state.counters["applications"] = applications;
    state.counters["per_application"] = benchmark::Counter(
        applications, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["used_entries"] = static_cast<double>(used.size());
}

/// What the native loops share: `turns` turns of `rule` over `rules` values of type T, each
/// turn ended by the comparison with a snapshot and the copy the engine makes.
template <typename T, typename RULE>
void native_turns(benchmark::State& state, std::vector<T>& values, RULE rule) {
    const std::size_t rules = values.size();
    const auto turns = static_cast<std::int32_t>(state.range(1));
    std::vector<T> snapshot(values);
    const std::size_t bytes = rules * sizeof(T);
    for (auto _ : state) {
        std::memcpy(snapshot.data(), values.data(), bytes);
        std::int32_t turn = 0;
        for (;;) {
            T* v = values.data();
            benchmark::DoNotOptimize(v);
            for (std::size_t i = 0; i < rules; ++i) {
                rule(v, i);
                // One rule after the other, as an interpreter applies them: the empty asm
                // keeps the compiler from applying several at once in vector registers.
                __asm__ volatile("");
            }
            benchmark::ClobberMemory();
            ++turn;
            if (std::memcmp(values.data(), snapshot.data(), bytes) == 0 || turn >= turns)
                break;
            std::memcpy(snapshot.data(), values.data(), bytes);
        }
        benchmark::DoNotOptimize(turn);
    }
    const double applications = static_cast<double>(rules) * turns;
    state.counters["applications"] = applications;
    state.counters["per_application"] = benchmark::Counter(
        applications, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// The shape unstable-mixed by hand: value 2j the boolean b_j, 2j + 1 the integer k_j (one
/// array of 32-bit values, as the engine keeps integers in words).
void native_mixed(benchmark::State& state) {
    const auto rules = static_cast<std::size_t>(state.range(0));
    const std::size_t pairs = (rules + 1) / 2;
    std::vector<std::int32_t> values(2 * pairs);
    for (std::size_t j = 0; j < pairs; ++j)
        values[2 * j] = j % 2 == 0 ? 1 : 0;
    const std::size_t last = 2 * (pairs - 1);
    native_turns(state, values, [last](std::int32_t* v, std::size_t i) {
        if (i % 2 == 0) {
            const std::int32_t before = v[i == 0 ? last : i - 2];
            v[i] = (before != 0 || v[i] == 0) ? (v[i] == 0 ? 1 : 0) : 0;
        } else {
            v[i] = v[i - 1] != 0 ? v[i] + 1 : v[i] - 1;
        }
    });
}

/// The shape unstable-real by hand.
void native_real(benchmark::State& state) {
    std::vector<double> values(static_cast<std::size_t>(state.range(0)));
    for (std::size_t j = 0; j < values.size(); ++j)
        values[j] = j % 2 == 0 ? 0.0 : 1.0;
    native_turns(state, values, [](double* v, std::size_t i) {
        v[i] = v[i] < 1.0 ? v[i] * 2.0 + 1.0 : (v[i] - 1.0) / 2.0;
    });
}

/// The shape unstable-symbols by hand: symbols as the numbers of their texts.
void native_symbols(benchmark::State& state) {
    constexpr std::uint32_t running = 7, stopped = 11;
    std::vector<std::uint32_t> values(static_cast<std::size_t>(state.range(0)));
    for (std::size_t j = 0; j < values.size(); ++j)
        values[j] = j % 2 == 0 ? running : stopped;
    native_turns(state, values, [](std::uint32_t* v, std::size_t i) {
        v[i] = v[i] == running ? stopped : running;
    });
}

/// The shape unstable-deep by hand: 100 booleans that stay false read before each rule's own.
void native_deep(benchmark::State& state) {
    const auto rules = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> values(100 + rules);
    for (std::size_t i = 0; i < rules; ++i)
        values[100 + i] = i % 2 == 0 ? 1 : 0;
    native_turns(state, values, [rules](std::uint8_t* v, std::size_t i) {
        if (i < 100)
            return; // the booleans that stay false have no rule
        std::uint8_t any = 0;
        for (std::size_t t = 0; t < 100 && any == 0; ++t) {
            any = v[t];
            __asm__ volatile("");
        }
        const std::uint8_t before = v[i == 100 ? 100 + rules - 1 : i - 1];
        if (any != 0 || before != 0 || v[i] == 0)
            v[i] = v[i] == 0 ? 1 : 0;
        else
            v[i] = 0;
    });
    const double applications = static_cast<double>(rules) * static_cast<double>(state.range(1));
    state.counters["applications"] = applications;
    state.counters["per_application"] = benchmark::Counter(
        applications, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// Rate sums of a recorded sequence on a model of `components` components (the rates of the
/// generated models): each step fails a working component, whose failure rate leaves the sum
/// and whose larger repair rate joins it, so that every state has a sum of its own.
std::vector<double> failure_sequence(std::size_t steps, std::size_t components) {
    std::mt19937 random(1);
    const double factors[] = {0.5, 0.8, 1.0, 1.25, 2.0, 3.0};
    const double repairs[] = {0.02, 0.05, 0.1, 0.25};
    std::vector<double> failure(components), repair(components);
    double sum = 0.0;
    for (std::size_t c = 0; c < components; ++c) {
        failure[c] = 1e-4 * factors[random() % 6];
        repair[c] = repairs[random() % 4];
        sum += failure[c];
    }
    std::vector<double> sums{sum};
    std::vector<std::uint8_t> failed(components, 0);
    for (std::size_t s = 0; s < steps; ++s) {
        std::size_t c = random() % components;
        while (failed[c] != 0)
            c = (c + 1) % components;
        failed[c] = 1;
        sum += repair[c] - failure[c];
        sums.push_back(sum);
    }
    return sums;
}

/// The probability of the whole sequence at its last state, over a mission time of 10 hours,
/// without safeguards (every state's sum is a pole of its own), as users get it: summed along
/// the uniformised chain.
void sequence_probability(benchmark::State& state) {
    const auto steps = static_cast<std::size_t>(state.range(0));
    const std::vector<double> sums =
        failure_sequence(steps, std::max<std::size_t>(1000, 2 * steps));
    SEQUENCE_PROBABILITY_INPUT input;
    input.rateSums = sums;
    input.cumulativeProbability = 0.5;
    input.stepProbability = 1.0;
    SEQUENCE_PROBABILITY_WORK work;
    const SEQUENCE_PROBABILITY_BOUNDS exact;
    double p = 0.0;
    for (auto _ : state) {
        p = sequenceProbability(10.0, input, work, exact);
        benchmark::DoNotOptimize(p);
    }
    state.counters["states"] = static_cast<double>(sums.size());
    state.counters["poles"] = static_cast<double>(work.poleCount);
    // The value itself: a probability, whatever the number of states.
    state.counters["time_factor"] = p / (input.cumulativeProbability * input.stepProbability);
}

/// The same sequences summed from the residues of their poles, for the cost of what the chain
/// replaced: the value is lost in cancellation from a few tens of states (see time_factor).
void sequence_probability_residues(benchmark::State& state) {
    const auto steps = static_cast<std::size_t>(state.range(0));
    const std::vector<double> sums =
        failure_sequence(steps, std::max<std::size_t>(1000, 2 * steps));
    SEQUENCE_PROBABILITY_WORK work;
    const SEQUENCE_PROBABILITY_BOUNDS exact;
    double factor = 0.0;
    for (auto _ : state) {
        factor = sequenceTimeFactorByResidues(10.0, sums, work, exact);
        benchmark::DoNotOptimize(factor);
    }
    state.counters["states"] = static_cast<double>(sums.size());
    state.counters["poles"] = static_cast<double>(work.poleCount);
    state.counters["time_factor"] = factor;
}

/// The time factor of the states whose rate sums `rateOf` gives (from the state's index), at
/// the mean of their total time.
template <typename RATE>
void time_factor_at_mean(benchmark::State& state, RATE rateOf) {
    const auto states = static_cast<std::size_t>(state.range(0));
    std::vector<double> sums;
    double mean = 0.0;
    for (std::size_t i = 0; i < states; ++i) {
        sums.push_back(rateOf(i, states));
        mean += 1.0 / sums.back();
    }
    SEQUENCE_PROBABILITY_WORK work;
    const SEQUENCE_PROBABILITY_BOUNDS exact;
    double factor = 0.0;
    for (auto _ : state) {
        factor = sequenceTimeFactor(mean, sums, work, exact);
        benchmark::DoNotOptimize(factor);
    }
    state.counters["states"] = static_cast<double>(states);
    state.counters["time_factor"] = factor;
}

/// A component failing (0.01) and repaired (0.1) in turn: two poles of multiplicity up to
/// 5 000, which the residues' recursion cannot expand at all.
void sequence_probability_repairable(benchmark::State& state) {
    time_factor_at_mean(state, [](std::size_t i, std::size_t) { return i % 2 == 0 ? 0.01 : 0.1; });
}

/// States whose rate sums spread over ten decades: each passes its weight on at its own pace,
/// the chain's hardest shape.
void sequence_probability_spread(benchmark::State& state) {
    time_factor_at_mean(state, [](std::size_t i, std::size_t states) {
        return 1e-4 * std::pow(10.0, 10.0 * static_cast<double>(i) / states);
    });
}

} // namespace

void register_engine_benchmarks(const std::string& folder) {
    const std::filesystem::path dir(folder);
    std::error_code error;
    const std::string large = (dir / "model-100kobj.tv").string();
    if (std::filesystem::exists(large, error)) {
        // Each iteration reads the model afresh, untimed: a few are enough.
        benchmark::RegisterBenchmark("InitialValues/100kObjects", initial_values, large)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("InitialSaturation/100kObjects", initial_saturation, large)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    const std::string unstable = (dir / "model-unstable.tv").string();
    if (std::filesystem::exists(unstable, error)) {
        // A turn limit of 2000 rather than the engine's 200000: the cost of an application
        // does not depend on it, and the full limit takes a hundred times longer.
        benchmark::RegisterBenchmark("StageSaturation/1000rules", stage_saturation, unstable)
            ->ArgName("turns")
            ->Arg(2000)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("StageTurn/1000rules", stage_turn, unstable);
    }
    // Each saturated as a session does, beside its native loop; about two million rule
    // applications at each size.
    struct SESSION_MODEL {
        const char* shape;
        const char* file;
        int rules;
        void (*native)(benchmark::State&);
    };
    const SESSION_MODEL sessions[] = {
        {"booleans", "model-unstable.tv", 1000, hand_written_loop},
        {"booleans", "model-unstable-100000.tv", 100000, hand_written_loop},
        {"mixed", "model-mixed-1000.tv", 1000, native_mixed},
        {"mixed", "model-mixed-100000.tv", 100000, native_mixed},
        {"real", "model-real-1000.tv", 1000, native_real},
        {"symbols", "model-symbols-1000.tv", 1000, native_symbols},
        {"deep", "model-deep-1000.tv", 1000, native_deep},
    };
    for (const SESSION_MODEL& session : sessions) {
        const std::string file = (dir / session.file).string();
        if (!std::filesystem::exists(file, error))
            continue;
        // A deep condition reads a hundred values: a tenth of the turns.
        const int turns = (std::string(session.shape) == "deep" ? 200000 : 2000000) / session.rules;
        const std::string suffix =
            std::string(session.shape) + "/" + std::to_string(session.rules) + "rules";
        benchmark::RegisterBenchmark(("SessionSaturation/" + suffix).c_str(), session_saturation,
                                     file)
            ->ArgName("turns")
            ->Arg(turns)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("NativeLoop/" + suffix).c_str(), session.native)
            ->ArgNames({"rules", "turns"})
            ->Args({session.rules, turns})
            ->Unit(benchmark::kMillisecond);
    }
    for (int rules : {1000, 10000, 100000}) {
        const std::string alarms =
            (dir / ("model-" + std::to_string(rules) + "alarms.tv")).string();
        if (std::filesystem::exists(alarms, error))
            benchmark::RegisterBenchmark(
                ("StagePreparation/" + std::to_string(rules) + "writersOfOneAlarm").c_str(),
                stage_preparation, alarms)
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("HandWrittenLoop/1000rules", hand_written_loop)
        ->ArgNames({"rules", "turns"})
        ->Args({1000, 2000})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SequenceProbability", sequence_probability)
        ->ArgName("steps")
        ->Arg(10)
        ->Arg(100)
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SequenceProbabilityResidues", sequence_probability_residues)
        ->ArgName("steps")
        ->Arg(10)
        ->Arg(100)
        ->Arg(1000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("SequenceProbabilityRepairable", sequence_probability_repairable)
        ->ArgName("states")
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SequenceProbabilitySpread", sequence_probability_spread)
        ->ArgName("states")
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMillisecond);
}
