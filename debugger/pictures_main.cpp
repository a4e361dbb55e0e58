/// @file
/// Tlv0DebugPictures: shows the real window on a model and saves pictures of it, for the
/// documentation. Run on a display of its own (scripts/screenshot starts one); the engineer's
/// configuration is neither read nor written.
#include "debugger/configuration.h"
#include "debugger/simulation_session.h"
#include "debugger/window_logic.h"
#include "exec/tlv_state.h"
#include "foundations/process.h"
#include "gui/dialogs.h"
#include "gui/ihm_tlv0debug.h"
#include "gui/window_language.h"
#if TALVEN_HAS_CHARTS
#include "gui/ihm_curves.h"
#endif

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

/// Lets the window paint itself before it is shot.
void settle(qint64 milliseconds = 500) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

/// The row of the state view whose text is this attribute's, under its object's row.
QModelIndex attributeRow(const QAbstractItemModel& model, const QModelIndex& parent,
                         const QString& object, const QString& attribute, bool under = false) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const QString text = index.data().toString();
        const bool inside = under || text == object;
        if (inside && text == attribute && !model.hasChildren(index))
            return index;
        if (const QModelIndex found = attributeRow(model, index, object, attribute, inside);
            found.isValid())
            return found;
    }
    return {};
}

bool save(const QPixmap& picture, const QString& path) {
    if (picture.isNull() || !picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: Tlv0DebugPictures MODEL.tv FOLDER\n");
        return 1;
    }
    QTemporaryDir scratch;
    CConfiguration configuration({}, QFile::encodeName(scratch.path()).toStdString());
    CIHMTlv0Debug window(configuration);
    emptyMessageCollection();
    const bool loaded = window.loadModelFile(argv[1]);
    const std::string messages = collectedMessages();
    endMessageCollection();
    if (!loaded) {
        std::fprintf(stderr, "%s", messages.c_str());
        return 1;
    }
    // Every constant shown, so that the picture tells what the panel holds.
    auto* filter = window.findChild<QComboBox*>(QStringLiteral("AffichageCstComboBox"));
    filter->setCurrentIndex(0);
    window.on_AffichageCstComboBox_activated(0);
    window.show();
    settle();

    const QString folder = QFile::decodeName(argv[2]);
    QDir().mkpath(folder);
    QScreen* screen = window.screen();
    const QRect frame = window.frameGeometry();
    bool ok = save(screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()),
                   folder + QStringLiteral("/tlv0debug_window.png"));
    // The options panel alone, at a size that shows all of it.
    auto* options = window.findChild<QDockWidget*>(QStringLiteral("OptionsDockWidget"));
    options->setFloating(true);
    options->resize(640, 860);
    settle();
    ok = save(options->grab(), folder + QStringLiteral("/tlv0debug_options.png")) && ok;
    options->setFloating(false);

    // A simulation in progress: the first state settled, the first failure fired, so that the
    // planning offers a choice, the state view shows what changed and the stack a state left.
    // Any dialog is answered at once: a picture never waits on one.
    CScriptedDialogs answers;
    if (!window.startSimulation(true, 200, 10, false, false, true)) {
        std::fprintf(stderr, "the simulation did not start\n");
        return 1;
    }
    for (int step = 0; step < 2; ++step)
        window.findChild<QPushButton*>(QStringLiteral("SuivantPushButton"))->click();
    // Opened row by row, as the engineer opens them.
    auto* stateView = window.findChild<QTreeView*>(QStringLiteral("EtatSystemeTreeView"));
    std::function<void(const QModelIndex&)> open = [&](const QModelIndex& parent) {
        for (int row = 0; row < stateView->model()->rowCount(parent); ++row) {
            const QModelIndex index = stateView->model()->index(row, 0, parent);
            stateView->expand(index);
            open(index);
        }
    };
    open(QModelIndex());
    window.findChild<QTreeWidget*>(QStringLiteral("PileTreeWidget"))->expandAll();
    window.findChild<QDockWidget*>(QStringLiteral("PileDockWidget"))->raise();
    settle();
    const QRect running = window.frameGeometry();
    ok = save(screen->grabWindow(0, running.x(), running.y(), running.width(), running.height()),
              folder + QStringLiteral("/tlv0debug_simulation.png")) &&
         ok;
    auto* state = window.findChild<QDockWidget*>(QStringLiteral("EtatSystemeDockWidget"));
    state->setFloating(true);
    state->resize(720, 520);
    settle();
    ok = save(state->grab(), folder + QStringLiteral("/tlv0debug_state.png")) && ok;
    state->setFloating(false);
    window.stopSimulation();

    // The rules tree with a breakpoint on the last stage's first rule, the engine paused
    // before it after the first pump's failure.
    emptyMessageCollection();
    auto* rules = window.findChild<QTreeWidget*>(QStringLiteral("ReglesTreeWidget"));
    bool stepped = window.startSimulation(true, 200, 10, false, false, true);
    window.refreshRuleViews();
    CSimulationSession* session = window.session();
    stepped = stepped && rules->topLevelItemCount() > 1 && session->advance(CStepMode::state);
    if (stepped) {
        QTreeWidgetItem* lastStage = rules->topLevelItem(rules->topLevelItemCount() - 1);
        rules->setCurrentItem(lastStage->child(0));
        window.on_AddBPRPushButton_clicked();
        stepped = session->chooseTransition("P1", "failure", "breaks") &&
                  session->advance(CStepMode::breakpoint);
        window.refreshRuleViews();
    }
    if (!stepped) {
        std::fprintf(stderr, "%s", collectedMessages().c_str());
        endMessageCollection();
        return 1;
    }
    endMessageCollection();
    rules->expandAll();
    rules->resizeColumnToContents(0);
    auto* rulesDock = window.findChild<QDockWidget*>(QStringLiteral("ReglesSystemeDockWidget"));
    rulesDock->setFloating(true);
    rulesDock->resize(760, 560);
    settle();
    ok = save(rulesDock->grab(), folder + QStringLiteral("/tlv0debug_rules.png")) && ok;
    rulesDock->setFloating(false);
    window.stopSimulation();

    // The sequences panel after a verification of the example's sequence file, when there is
    // one beside the model.
    const QString sequences = QFileInfo(QFile::decodeName(argv[1])).path() + QLatin1Char('/') +
                              QFileInfo(QFile::decodeName(argv[1])).completeBaseName() +
                              QStringLiteral(".fds");
    if (QFileInfo::exists(sequences)) {
        emptyMessageCollection();
        const bool verified =
            window.verifySequences(QFile::encodeName(sequences).toStdString(), std::nullopt);
        endMessageCollection();
        if (!verified)
            return 1;
        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("SequencesTreeWidget"));
        tree->expandAll();
        auto* dock = window.findChild<QDockWidget*>(QStringLiteral("SequencesDockWidget"));
        dock->setFloating(true);
        dock->resize(520, 640);
        settle();
        ok = save(dock->grab(), folder + QStringLiteral("/tlv0debug_sequences.png")) && ok;
    }
#if TALVEN_HAS_CHARTS
    // The curves of the pumps and the tank over a few states: the first pump fails, the
    // second is demanded and fails too, then the first is repaired.
    window.stopSimulation();
    emptyMessageCollection();
    CCourbesWidget* curves = window.curves();
    bool plotted = window.startSimulation(true, 200, 10, false, false, false);
    session = window.session();
    if (plotted) {
        window.UnLock(false);
        curves->addCurve(QStringLiteral("running(P1)"), "running(P1)");
        curves->addCurve(QStringLiteral("running(P2)"), "running(P2)");
        curves->addCurve(QStringLiteral("fed(GLOBAL)"), "fed(GLOBAL)");
        struct STEP {
            const char* pump;
            const char* rule;
            const char* transition;
            double duration;
        };
        const STEP walk[] = {{"P1", "failure", "breaks", 120.0},
                             {"P2", "failure", "breaks", 60.0},
                             {"P1", "repair", "fixed", 15.0}};
        for (const STEP& step : walk) {
            plotted = plotted && session->chooseTransition(step.pump, step.rule, step.transition) &&
                      session->enterDuration(step.duration) && window.advanceSimulation(3);
            // The second pump's start is an instantaneous state of its own.
            while (plotted && session->currentState()->stateKind == STATE_INSTANTANEOUS)
                plotted = window.advanceSimulation(3);
        }
    }
    if (!plotted) {
        std::fprintf(stderr, "%s", collectedMessages().c_str());
        endMessageCollection();
        return 1;
    }
    endMessageCollection();
    auto* curvesDock = window.findChild<QDockWidget*>(QStringLiteral("CourbesDockWidget"));
    curvesDock->setFloating(true);
    curvesDock->resize(900, 420);
    settle();
    ok = save(curvesDock->grab(), folder + QStringLiteral("/tlv0debug_curves.png")) && ok;
#endif

    // A run in progress: the count of states far beyond what a few hundred milliseconds
    // reach, so that the bar and the status show it going when the panel is shot.
    window.stopSimulation();
    emptyMessageCollection();
    bool runShot = window.startSimulation(true, 200, 10, false, false, true);
    endMessageCollection();
    if (!runShot) {
        std::fprintf(stderr, "the simulation of the run did not start\n");
        return 1;
    }
    // No break of an earlier picture may end the run before it is shot.
    window.findChild<QPushButton*>(QStringLiteral("ToutSupprimerBreakPushButton"))->click();
    auto* commands = window.findChild<QDockWidget*>(QStringLiteral("CommandesDockWidget"));
    commands->setFloating(true);
    commands->resize(560, 420);
    settle();
    auto* count = window.findChild<QSpinBox*>(QStringLiteral("RunNSpinBox"));
    count->setValue(count->maximum());
    window.findChild<QPushButton*>(QStringLiteral("ExecuterPushButton"))->click();
    settle(400);
    runShot = window.runActive() &&
              window.findChild<QProgressBar*>(QStringLiteral("RunProgressBar"))->value() > 0;
    if (runShot)
        ok = save(commands->grab(), folder + QStringLiteral("/tlv0debug_run.png")) && ok;
    window.findChild<QPushButton*>(QStringLiteral("StopRunPushButton"))->click();
    QElapsedTimer ending;
    ending.start();
    while (window.runActive() && ending.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!runShot || window.runActive()) {
        std::fprintf(stderr, "the run was not seen going, or did not stop\n");
        return 1;
    }
    commands->setFloating(false);

    // The breakpoint manager holding one break of each kind, set from the window's own
    // buttons, after the first pump's failure stopped on one of them.
    window.stopSimulation();
    emptyMessageCollection();
    bool hit = window.startSimulation(true, 200, 10, false, false, true);
    window.refreshRuleViews();
    session = window.session();
    hit = hit && rules->topLevelItemCount() > 1;
    if (hit) {
        window.findChild<QPushButton*>(QStringLiteral("ToutSupprimerBreakPushButton"))->click();
        QTreeWidgetItem* lastStage = rules->topLevelItem(rules->topLevelItemCount() - 1);
        rules->setCurrentItem(lastStage->child(0));
        window.findChild<QPushButton*>(QStringLiteral("AddBPRPushButton"))->click();
        const QModelIndex watched = attributeRow(*stateView->model(), QModelIndex(),
                                                 QStringLiteral("P2"), QStringLiteral("running"));
        hit = watched.isValid();
        if (hit) {
            stateView->setCurrentIndex(watched);
            window.findChild<QPushButton*>(QStringLiteral("AddBPAPushButton"))->click();
        }
        window.findChild<QLineEdit*>(QStringLiteral("ConditionBreakLineEdit"))
            ->setText(QStringLiteral("NOT running(P1) AND NOT running(P2)"));
        window.findChild<QPushButton*>(QStringLiteral("AjouterBreakPushButton"))->click();
        hit = hit && session->breaks().size() == 3 && session->advance(CStepMode::state) &&
              session->chooseTransition("P1", "failure", "breaks");
        if (hit)
            window.findChild<QPushButton*>(QStringLiteral("BPSuivantPushButton"))->click();
        hit = hit && std::any_of(session->breaks().begin(), session->breaks().end(),
                                 [](const CBreak& entry) { return entry.hits > 0; });
    }
    if (!hit) {
        std::fprintf(stderr, "no break was hit\n%s", collectedMessages().c_str());
        endMessageCollection();
        return 1;
    }
    endMessageCollection();
    window.refreshBreaks();
    auto* breaksTree = window.findChild<QTreeWidget*>(QStringLiteral("PointsArretTreeWidget"));
    for (int column = 0; column < breaksTree->columnCount(); ++column)
        breaksTree->resizeColumnToContents(column);
    auto* breaksDock = window.findChild<QDockWidget*>(QStringLiteral("PointsArretDockWidget"));
    breaksDock->setFloating(true);
    breaksDock->resize(640, 300);
    settle();
    ok = save(breaksDock->grab(), folder + QStringLiteral("/tlv0debug_breakpoints.png")) && ok;
    breaksDock->setFloating(false);

    // The window in English, a simulation in progress as in the French picture.
    window.stopSimulation();
    window.hide();
    if (!installWindowLanguage(LANG_ENGLISH)) {
        std::fprintf(stderr, "the English texts of the window are missing\n");
        return 1;
    }
    set_process_language(LANG_ENGLISH);
    {
        CIHMTlv0Debug english(configuration);
        emptyMessageCollection();
        const bool started = english.loadModelFile(argv[1]) &&
                             english.startSimulation(true, 200, 10, false, false, true);
        endMessageCollection();
        if (!started) {
            std::fprintf(stderr, "the English window did not start its simulation\n");
            return 1;
        }
        for (int step = 0; step < 2; ++step)
            english.findChild<QPushButton*>(QStringLiteral("SuivantPushButton"))->click();
        english.findChild<QTreeWidget*>(QStringLiteral("PileTreeWidget"))->expandAll();
        english.show();
        settle();
        const QRect shown = english.frameGeometry();
        ok = save(screen->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height()),
                  folder + QStringLiteral("/tlv0debug_window_english.png")) &&
             ok;
        english.stopSimulation();
    }
    return ok ? 0 : 1;
}
