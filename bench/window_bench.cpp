/// @file
/// The debugger's window on the 10 000-component model, offscreen and shown: the first state
/// displayed after a start, and each step forward or back with every panel refreshed and
/// repainted. The state view reads its values on demand, so a step should cost what it
/// changed and what is visible, not the model's 100 000 attributes.
#include "bench_models.h"
#include "debugger/configuration.h"
#include "debugger/simulation_session.h"
#include "gui/dialogs.h"
#include "gui/etat_sys_tree_model.h"
#include "gui/ihm_tlv0debug.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string modelPath;

/// A window on the model, shown offscreen, its dialogs answered by cancelling.
struct WINDOW_FIXTURE {
    QTemporaryDir folder;
    CScriptedDialogs dialogs;
    std::unique_ptr<CConfiguration> configuration;
    std::unique_ptr<CIHMTlv0Debug> window;

    bool open() {
        qputenv("TMPDIR", folder.path().toLocal8Bit());
        configuration = std::make_unique<CConfiguration>(std::vector<std::string>{"/nonexistent"},
                                                         (folder.path() + "/config").toStdString());
        window = std::make_unique<CIHMTlv0Debug>(*configuration);
        window->show();
        QCoreApplication::processEvents();
        return window->loadModelFile(modelPath);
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

} // namespace

int main(int argc, char** argv) {
    std::string folder = bench_models_folder(argc, argv);
    modelPath = folder + "/model-10000comp.tv";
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
