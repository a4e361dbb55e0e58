/// @file
/// The debugger's window on the 10 000-component model, offscreen and shown: the first state
/// displayed after a start, and each step forward or back with every panel refreshed and
/// repainted. The state view reads its values on demand, so a step should cost what it
/// changed and what is visible, not the model's 100 000 attributes. And a run of 100 000
/// states from the window on the 1 000-component model, beside the replay of what it walked.
#include "bench_models.h"
#include "debugger/configuration.h"
#include "debugger/sequence_ops.h"
#include "debugger/simulation_session.h"
#include "gui/dialogs.h"
#include "gui/etat_sys_tree_model.h"
#include "gui/ihm_tlv0debug.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

std::string modelPath;
std::string runModelPath;

/// A window on the model, shown offscreen, its dialogs answered by cancelling.
struct WINDOW_FIXTURE {
    QTemporaryDir folder;
    CScriptedDialogs dialogs;
    std::unique_ptr<CConfiguration> configuration;
    std::unique_ptr<CIHMTlv0Debug> window;

    bool open(const std::string& path = modelPath) {
        qputenv("TMPDIR", folder.path().toLocal8Bit());
        configuration = std::make_unique<CConfiguration>(std::vector<std::string>{"/nonexistent"},
                                                         (folder.path() + "/config").toStdString());
        window = std::make_unique<CIHMTlv0Debug>(*configuration);
        window->show();
        QCoreApplication::processEvents();
        return window->loadModelFile(path);
    }
    bool start() {
        window->findChild<QAction*>(QStringLiteral("actionLancer"))->trigger();
        settle();
        return window->session() != nullptr && window->session()->running();
    }
    void click(const char* name) {
        window->findChild<QPushButton*>(QString::fromLatin1(name))->click();
        settle();
    }
    /// What a step leaves to the event loop: the repaint of what the panels show.
    void settle() { QCoreApplication::processEvents(); }
    ~WINDOW_FIXTURE() {
        if (window != nullptr)
            window->stopSimulation();
        window.reset();
    }
};

void startSimulation(benchmark::State& state) {
    WINDOW_FIXTURE fixture;
    if (!fixture.open()) {
        state.SkipWithError("the model could not be loaded");
        return;
    }
    for (auto _ : state) {
        if (!fixture.start()) {
            state.SkipWithError("the simulation did not start");
            return;
        }
        state.PauseTiming();
        fixture.window->stopSimulation();
        state.ResumeTiming();
    }
}

/// The window's own share of a start: the state view's rows made and every panel filled.
void firstDisplay(benchmark::State& state) {
    WINDOW_FIXTURE fixture;
    if (!fixture.open() || !fixture.start()) {
        state.SkipWithError("the simulation did not start");
        return;
    }
    for (auto _ : state) {
        fixture.window->stateModel()->rebuild(fixture.window->session());
        fixture.window->refreshAllDisplays();
        fixture.settle();
    }
    state.counters["changed"] =
        static_cast<double>(fixture.window->stateModel()->changedRows().size());
}

void stepForward(benchmark::State& state) {
    WINDOW_FIXTURE fixture;
    if (!fixture.open() || !fixture.start()) {
        state.SkipWithError("the simulation did not start");
        return;
    }
    // The first state's rules, then the state view's first level open.
    fixture.click("SuivantPushButton");
    fixture.window->findChild<QTreeView*>(QStringLiteral("EtatSystemeTreeView"))
        ->expand(fixture.window->stateModel()->index(0, 0));
    std::size_t steps = 0;
    for (auto _ : state) {
        fixture.click("SuivantPushButton");
        // A long sequence is no part of one step: back to the first state now and then.
        if (++steps % 200 == 0) {
            state.PauseTiming();
            fixture.click("RetourPushButton");
            state.ResumeTiming();
        }
    }
    state.counters["changed"] =
        static_cast<double>(fixture.window->stateModel()->changedRows().size());
}

void stepBack(benchmark::State& state) {
    WINDOW_FIXTURE fixture;
    if (!fixture.open() || !fixture.start()) {
        state.SkipWithError("the simulation did not start");
        return;
    }
    fixture.click("SuivantPushButton");
    for (auto _ : state) {
        state.PauseTiming();
        fixture.click("SuivantPushButton");
        state.ResumeTiming();
        fixture.click("PrecedentPushButton");
    }
}

/// "Exécuter" with 100 000 states, from the first state, until the run's slices end: the
/// advances, the progress told after each slice, the panels refreshed once at the end. Then,
/// untimed by the benchmark but timed here, the replay of the sequence the run walked as
/// `tlv0 verify` replays it, so that both rates come from the same states.
void runStates(benchmark::State& state, int states) {
    WINDOW_FIXTURE fixture;
    if (!fixture.open(runModelPath) || !fixture.start()) {
        state.SkipWithError("the simulation did not start");
        return;
    }
    auto* count = fixture.window->findChild<QSpinBox*>(QStringLiteral("RunNSpinBox"));
    auto* run = fixture.window->findChild<QPushButton*>(QStringLiteral("ExecuterPushButton"));
    std::optional<CRecordedSequence> walked;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.click("RetourPushButton");
        count->setValue(states);
        state.ResumeTiming();
        run->click();
        while (fixture.window->runActive())
            QCoreApplication::processEvents();
        state.PauseTiming();
        walked = sequenceFromSession(*fixture.window->session());
        state.ResumeTiming();
    }
    if (!walked || walked->branches.size() != static_cast<std::size_t>(states)) {
        const std::string why = "the run stopped short: " +
                                fixture.window->findChild<QLabel*>(QStringLiteral("RunStatusLabel"))
                                    ->text()
                                    .toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    state.counters["states"] = states;
    state.counters["states_per_second"] =
        benchmark::Counter(static_cast<double>(states) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    process_reporter().install_accumulator();
    const auto begun = std::chrono::steady_clock::now();
    const CReplayStop stop = replaySequence(*fixture.window->session(), *walked, false);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begun;
    process_reporter().remove_accumulator();
    if (stop.kind != CReplayStop::Kind::none) {
        state.SkipWithError("the replay of the run's sequence stopped");
        return;
    }
    const double replayRate = static_cast<double>(states) / spent.count();
    state.counters["replay_steps_per_second"] = replayRate;
    // The rate of the window's run over the replay's, the run's time read as the benchmark
    // counts it.
    state.counters["run_over_replay"] = benchmark::Counter(
        static_cast<double>(states) * static_cast<double>(state.iterations()) / replayRate,
        benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = bench_models_folder(argc, argv);
    modelPath = folder + "/model-10000comp.tv";
    runModelPath = folder + "/model-1000comp.tv";
    if (folder.empty() || !std::filesystem::exists(modelPath)) {
        std::fprintf(stderr, "talven_window_bench: give a folder holding model-10000comp.tv with "
                             "--models=DIR or TALVEN_BENCH_MODELS; scripts/bench makes one\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    registerSessionMessages();
    benchmark::RegisterBenchmark("Window/10000components/start", startSimulation)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("Window/10000components/firstDisplay", firstDisplay)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Window/10000components/stepForward", stepForward)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Window/10000components/stepBack", stepBack)
        ->Unit(benchmark::kMillisecond);
    if (std::filesystem::exists(runModelPath))
        benchmark::RegisterBenchmark("Window/1000components/run100000states",
                                     [](benchmark::State& s) { runStates(s, 100000); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
