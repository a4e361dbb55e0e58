/// @file
/// The main window's runs of states with the default choices, in slices from the event loop
/// so that the window stays alive and Stop is heard, and the jumps back along the stack.
#include "debugger/session_run.h"
#include "debugger/simulation_session.h"
#include "debugger/window_logic.h"
#include "foundations/process.h"
#include "ihm_tlv0debug.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>

namespace {

/// A slice aims at this much work, well below what the event loop can wait.
constexpr qint64 sliceTargetMs = 40;

// Turns the way a run ended into the line that finishRun shows: a run of 10 states ended by its
// count reads "Exécution arrêtée (10 états) : nombre d'états atteint". runSlice queues another
// slice on unfinished instead of finishing, so that kind does not come from there. A new kind
// needs its own case, or the reason stays empty.
QString stopText(const CRunStop& stop) {
    QString reason;
    switch (stop.kind) {
    case CRunStopKind::unfinished:
    case CRunStopKind::states:
        reason = QCoreApplication::translate("CIHMTlv0Debug", "nombre d'états atteint");
        break;
    case CRunStopKind::date:
        reason =
            QCoreApplication::translate("CIHMTlv0Debug", "l'événement suivant dépasse la date");
        break;
    case CRunStopKind::condition:
        reason = QCoreApplication::translate("CIHMTlv0Debug", "la condition est vraie");
        break;
    case CRunStopKind::absorbing:
        reason = QCoreApplication::translate("CIHMTlv0Debug", "état absorbant");
        break;
    case CRunStopKind::noChoice:
        reason = QCoreApplication::translate(
            "CIHMTlv0Debug", "aucune transition par défaut, désignez celle qui se déclenche");
        break;
    case CRunStopKind::breakpoint:
        reason = QCoreApplication::translate("CIHMTlv0Debug", "point d'arrêt");
        break;
    case CRunStopKind::watch:
        reason = QCoreApplication::translate("CIHMTlv0Debug", "variable surveillée modifiée");
        break;
    case CRunStopKind::breakWhen:
        reason = QCoreApplication::translate("CIHMTlv0Debug", "arrêt conditionnel vrai");
        break;
    case CRunStopKind::cancelled:
        reason = QCoreApplication::translate("CIHMTlv0Debug", "interrompue");
        break;
    case CRunStopKind::failed:
        reason = QCoreApplication::translate("CIHMTlv0Debug", "échec");
        break;
    }
    return QCoreApplication::translate("CIHMTlv0Debug", "Exécution arrêtée (%1 états) : %2")
        .arg(stop.states)
        .arg(reason);
}

} // namespace

// Creates the run controls as children of content and returns their grid, which the caller has to
// install. Nothing is connected or kept in a member here: the other methods find the controls
// again by object name, and the click slots follow Qt's on_name_signal pattern, so a renamed
// control must be renamed in startRun, runSlice, finishRun and lockForRun as well.
QLayout* CIHMTlv0Debug::buildRunControls(QWidget* content) {
    auto* grid = new QGridLayout;
    auto* count = new QSpinBox(content);
    count->setObjectName(QStringLiteral("RunNSpinBox"));
    // The upper bound also keeps the count within an int, which startRun needs to use it as the
    // range of the progress bar.
    count->setRange(1, 1000000);
    count->setValue(10);
    count->setAccessibleName(
        QCoreApplication::translate("CIHMTlv0Debug", "Nombre d'états à exécuter"));
    auto* run = new QPushButton(QCoreApplication::translate("CIHMTlv0Debug", "Exécuter"), content);
    run->setObjectName(QStringLiteral("ExecuterPushButton"));
    run->setToolTip(QCoreApplication::translate(
        "CIHMTlv0Debug", "Exécute ce nombre d'états avec les choix par défaut"));
    auto* until = new QLineEdit(content);
    until->setObjectName(QStringLiteral("JusquaLineEdit"));
    until->setPlaceholderText(
        QCoreApplication::translate("CIHMTlv0Debug", "date ou expression booléenne"));
    until->setAccessibleName(QCoreApplication::translate("CIHMTlv0Debug", "Jusqu'à"));
    auto* runUntil =
        new QPushButton(QCoreApplication::translate("CIHMTlv0Debug", "Exécuter jusqu'à"), content);
    runUntil->setObjectName(QStringLiteral("ExecuterJusquaPushButton"));
    runUntil->setToolTip(QCoreApplication::translate(
        "CIHMTlv0Debug", "Exécute jusqu'à la date, ou jusqu'à ce que l'expression soit vraie"));
    auto* progress = new QProgressBar(content);
    progress->setObjectName(QStringLiteral("RunProgressBar"));
    // A range of 0 to 1 at value 0 draws an empty, idle bar; 0 to 0 would make Qt animate it as
    // busy.
    progress->setRange(0, 1);
    progress->setValue(0);
    auto* stop = new QPushButton(QStringLiteral("Stop"), content);
    stop->setObjectName(QStringLiteral("StopRunPushButton"));
    stop->setToolTip(QCoreApplication::translate("CIHMTlv0Debug", "Interrompt l'exécution"));
    // lockForRun enables this button for the time of a run only.
    stop->setEnabled(false);
    auto* reason = new QLabel(content);
    reason->setObjectName(QStringLiteral("RunStatusLabel"));
    grid->addWidget(count, 0, 0);
    grid->addWidget(run, 0, 1);
    grid->addWidget(new QLabel(QCoreApplication::translate("CIHMTlv0Debug", "Jusqu'à"), content), 1,
                    0);
    grid->addWidget(until, 1, 1);
    grid->addWidget(runUntil, 1, 2);
    grid->addWidget(progress, 2, 0, 1, 2);
    grid->addWidget(stop, 2, 2);
    grid->addWidget(reason, 3, 0, 1, 3);
    return grid;
}

// Call it once, after the window's widgets exist: buttons, stack and search action are looked up
// by object name and used without a test, and a second call would append the key to each tool tip
// again.
void CIHMTlv0Debug::wireRuns() {
    stackMenu_ = new QMenu(this);
    stackMenu_->setObjectName(QStringLiteral("PileMenu"));
    auto* jump =
        new QAction(QCoreApplication::translate("CIHMTlv0Debug", "Revenir à cet état"), this);
    jump->setObjectName(QStringLiteral("actionRevenirEtat"));
    stackMenu_->addAction(jump);
    connect(jump, &QAction::triggered, this, &CIHMTlv0Debug::jumpToCurrentStackItem);
    auto* compare = new QAction(QCoreApplication::translate("CIHMTlv0Debug", "Comparer"), this);
    compare->setObjectName(QStringLiteral("actionComparerEtats"));
    stackMenu_->addAction(compare);
    connect(compare, &QAction::triggered, this, &CIHMTlv0Debug::compareSelectedStates);
    // This is the window's own search action, which the menu of the other trees shows as well;
    // adding it to a menu does not transfer ownership.
    stackMenu_->addAction(findChild<QAction*>(QStringLiteral("actionRechercherBas")));
    // The keys of the stepping buttons, wherever the focus is in the window, and told in
    // their tool tips.
    const struct {
        const char* button;
        QKeySequence key;
        const char* name;
    } keys[] = {
        {"RSuivantePushButton", QKeySequence(Qt::Key_F11), "RegleSuivanteShortcut"},
        {"SuivantPushButton", QKeySequence(Qt::Key_F10), "EtatSuivantShortcut"},
        {"BPSuivantPushButton", QKeySequence(Qt::Key_F5), "PointArretSuivantShortcut"},
        {"ESuivantPushButton", QKeySequence(Qt::SHIFT | Qt::Key_F11), "EtapeSuivanteShortcut"},
        {"PrecedentPushButton", QKeySequence(Qt::SHIFT | Qt::Key_F10), "EtatPrecedentShortcut"},
    };
    for (const auto& key : keys) {
        auto* button = findChild<QPushButton*>(QString::fromLatin1(key.button));
        auto* shortcut = new QShortcut(key.key, this);
        shortcut->setObjectName(QString::fromLatin1(key.name));
        // The button is the context object of the connection, so the captured pointer is not used
        // once the button is destroyed.
        connect(shortcut, &QShortcut::activated, button, [button] {
            // A locked button (during a run, without simulation) locks its key too.
            if (button->isEnabled())
                button->click();
        });
        // Both places are filled in one pass, so a percent sign in the existing tip is not taken
        // for a place to fill. A tip "T" with the key F10 becomes "T (F10)".
        button->setToolTip(QStringLiteral("%1 (%2)").arg(
            button->toolTip(), key.key.toString(QKeySequence::NativeText)));
    }

    // "Disposition par défaut" puts every dock back where a first run has it.
    auto* layoutAction =
        new QAction(QCoreApplication::translate("CIHMTlv0Debug", "Disposition par défaut"), this);
    layoutAction->setObjectName(QStringLiteral("actionDispositionParDefaut"));
    connect(layoutAction, &QAction::triggered, this,
            [this] { guardedWork([this] { applyDefaultLayout(); }); });
    auto* view = new QMenu(QCoreApplication::translate("CIHMTlv0Debug", "Affichage"), this);
    view->setObjectName(QStringLiteral("menuAffichage"));
    view->addAction(layoutAction);
    QMenu* help = findChild<QMenu*>(QStringLiteral("menuAide"));
    // The new menu goes just before the help menu; with a null action insertMenu appends it at the
    // end.
    menuBar()->insertMenu(help != nullptr ? help->menuAction() : nullptr, view);

    auto* stack = findChild<QTreeWidget*>(QStringLiteral("PileTreeWidget"));
    // Two states are selected to be compared.
    stack->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(stack, &QWidget::customContextMenuRequested, this, &CIHMTlv0Debug::stackContextMenu);
}

// The position is in viewport coordinates, which both itemAt and the mapping to the screen below
// rely on. A click inside a selection of several items leaves that selection whole, so that the
// comparison still sees all of it.
void CIHMTlv0Debug::stackContextMenu(const QPoint& position) {
    guardedWork([&] {
        auto* stack = findChild<QTreeWidget*>(QStringLiteral("PileTreeWidget"));
        // A click on an item outside the selection takes it alone, as elsewhere.
        if (QTreeWidgetItem* item = stack->itemAt(position); item != nullptr && !item->isSelected())
            stack->setCurrentItem(item);
        // The search goes from where the engineer stands: the tree keeps the focus.
        stack->setFocus(Qt::PopupFocusReason);
        // The entries are enabled afresh at each opening: the jump needs a current item, the
        // comparison at least one selected item, and both need that no run is active.
        findChild<QAction*>(QStringLiteral("actionRevenirEtat"))
            ->setEnabled(stack->currentItem() != nullptr && !runActive());
        findChild<QAction*>(QStringLiteral("actionComparerEtats"))
            ->setEnabled(!stack->selectedItems().isEmpty() && !runActive());
        stackMenu_->popup(stack->viewport()->mapToGlobal(position));
    });
}

// --- jumps ---

bool CIHMTlv0Debug::jumpToState(std::size_t number) {
    // Refused while a run is active, because runSlice advances the same session between events.
    // The result is false both for this refusal and for a failed move, but only the failed move
    // can show a message.
    if (session_ == nullptr || !session_->running() || runActive())
        return false;
    emptyMessageCollection();
    const bool ok = session_->goToState(number);
    // The text is copied before the collection ends, so that it can be shown afterwards.
    const std::string text = collectedMessages();
    endMessageCollection();
    if (ok) {
        refreshAfterStep();
        rebuildStack();
    } else if (!text.empty()) {
        displayMessage(this, text, 6, true);
    }
    return ok;
}

void CIHMTlv0Debug::on_PileTreeWidget_itemDoubleClicked(QTreeWidgetItem* item, int) {
    guardedWork([&] {
        if (item == nullptr)
            return;
        // A firing stands for the state it left.
        QTreeWidgetItem* state = item->parent() != nullptr ? item->parent() : item;
        // The state's number is kept under Qt::UserRole in the first column. An item without one
        // reads as 0, which is taken as no state, so nothing moves.
        const std::size_t number = state->data(0, Qt::UserRole).toULongLong();
        if (number != 0)
            jumpToState(number);
    });
}

void CIHMTlv0Debug::jumpToCurrentStackItem() {
    auto* stack = findChild<QTreeWidget*>(QStringLiteral("PileTreeWidget"));
    // Going through the double-click slot gives the menu the same rules: a null current item is
    // ignored, and a firing leads to its parent state.
    on_PileTreeWidget_itemDoubleClicked(stack->currentItem(), 0);
}

// --- runs ---

void CIHMTlv0Debug::on_ExecuterPushButton_clicked() {
    guardedWork([&] {
        CRunGoal goal;
        goal.states =
            static_cast<std::size_t>(findChild<QSpinBox*>(QStringLiteral("RunNSpinBox"))->value());
        startRun(goal);
    });
}

void CIHMTlv0Debug::on_ExecuterJusquaPushButton_clicked() {
    guardedWork([&] {
        const QString text =
            findChild<QLineEdit*>(QStringLiteral("JusquaLineEdit"))->text().trimmed();
        if (text.isEmpty())
            return;
        CRunGoal goal;
        bool number = false;
        // The C locale makes the reading independent of the machine's settings. "12.5" becomes a
        // date; "x > 3" does not read as a number and is passed on as a condition in Latin-1.
        const double date = QLocale::c().toDouble(text, &number);
        if (number)
            goal.date = date;
        else
            goal.condition = text.toLatin1().toStdString();
        startRun(goal);
    });
}

void CIHMTlv0Debug::on_StopRunPushButton_clicked() {
    // Only a flag is set: the run's cancel function reads it. The slices run on the event loop's
    // own thread, so the click is handled between two of them, not in the middle of one.
    runCancelled_ = true;
}

// Starts a run without waiting for it: the goal is checked, the controls are locked and the first
// slice is queued. From there runSlice queues itself until the run ends, and finishRun unlocks the
// controls. Every refusal comes before run_ is set and anything is locked, so a refused run leaves
// nothing to undo.
void CIHMTlv0Debug::startRun(const CRunGoal& goal) {
    if (runActive())
        return;
    if (session_ == nullptr || !session_->running()) {
        // The collection is opened only to turn the report into the text for the message box.
        emptyMessageCollection();
        process_reporter().report("FS_no_simulation");
        const std::string text = collectedMessages();
        endMessageCollection();
        displayMessage(this, text, 6, true);
        return;
    }
    emptyMessageCollection();
    auto run = std::make_shared<CSessionRun>(*session_, goal);
    std::string refused = collectedMessages();
    endMessageCollection();
    if (!run->ready()) {
        // The expression evaluator's own messages, when it has some, replace what was collected;
        // the fixed text is used only if both are empty, so a refusal is never shown blank.
        if (session_->expressions() != nullptr && !session_->expressions()->lastMessages().empty())
            refused = session_->expressions()->lastMessages();
        if (refused.empty())
            refused = "Expression refusée";
        displayMessage(this, refused, 6, true);
        return;
    }
    // The flag must be cleared before the first slice, or a Stop from an earlier run would cancel
    // this one.
    runCancelled_ = false;
    run->cancel = [this] { return runCancelled_; };
    run_ = std::move(run);
    // The first slice is a single state, because the cost of a state is not known yet; runSlice
    // enlarges it from there.
    runSlice_ = 1;
    runTotal_ = goal.states;
    runMessages_.clear();
    auto* progress = findChild<QProgressBar*>(QStringLiteral("RunProgressBar"));
    // Without a count the bar only says that it runs.
    progress->setRange(0, runTotal_ != 0 ? static_cast<int>(runTotal_) : 0);
    progress->setValue(0);
    findChild<QLabel*>(QStringLiteral("RunStatusLabel"))
        ->setText(QCoreApplication::translate("CIHMTlv0Debug", "Exécution..."));
    lockForRun(true);
    // A zero timer lets the click handler return first, so that the window can repaint and show
    // the locked controls.
    QTimer::singleShot(0, this, &CIHMTlv0Debug::runSlice);
}

// Advances the run by one slice, then either finishes it or queues the next. A slice that finds
// run_ null does nothing, so a call left in the queue after the end is harmless.
void CIHMTlv0Debug::runSlice() {
    // Stays false unless the guarded work reaches its last line, which is how an exception is
    // noticed after guardedWork returns.
    bool goesOn = false;
    guardedWork([&] {
        if (run_ == nullptr)
            return;
        if (session_ == nullptr || !session_->running()) {
            CRunStop stop;
            // The simulation ended between two slices, so the run is closed as failed with the
            // states it had done. finishRun clears run_, which keeps the test at the end of the
            // method from finishing it twice.
            stop.kind = CRunStopKind::failed;
            stop.states = run_->states();
            finishRun(stop);
            return;
        }
        emptyMessageCollection();
        QElapsedTimer clock;
        clock.start();
        const CRunStop stop = run_->advance(runSlice_);
        // Under 20 ms the slice doubles, up to 1048576 states; from 20 to 40 ms it stays as it is;
        // above, it shrinks in proportion and never below 1. For example, 64 states in 100 ms give
        // 64 * 40 / 100 = 25 for the next slice.
        const qint64 spent = clock.elapsed();
        // Messages pile up over the slices and finishRun shows them once; a box for each slice
        // would interrupt the run.
        runMessages_ += collectedMessages();
        endMessageCollection();
        // The next slice is sized on this one, so that none holds the event loop long.
        if (spent < sliceTargetMs / 2)
            runSlice_ = std::min<std::size_t>(runSlice_ * 2, 1u << 20);
        else if (spent > sliceTargetMs)
            runSlice_ =
                std::max<std::size_t>(1, runSlice_ * static_cast<std::size_t>(sliceTargetMs) /
                                             static_cast<std::size_t>(spent));
        // The value is capped at the total. A run without a count keeps its busy bar, for which a
        // value has no meaning.
        if (runTotal_ != 0)
            findChild<QProgressBar*>(QStringLiteral("RunProgressBar"))
                ->setValue(static_cast<int>(std::min(run_->states(), runTotal_)));
        findChild<QLabel*>(QStringLiteral("RunStatusLabel"))
            ->setText(QCoreApplication::translate("CIHMTlv0Debug", "Exécution... (%1 états)")
                          .arg(run_->states()));
        if (stop.kind != CRunStopKind::unfinished)
            finishRun(stop);
        else
            QTimer::singleShot(0, this, &CIHMTlv0Debug::runSlice);
        goesOn = true;
    });
    // A slice that failed on an exception (already shown) ends the run: the controls must
    // not stay locked.
    if (!goesOn && run_ != nullptr) {
        CRunStop stop;
        stop.kind = CRunStopKind::failed;
        stop.states = run_->states();
        finishRun(stop);
    }
}

// Common end of a run, whatever stopped it. The run is released and the controls unlocked before
// anything is displayed, so that the window is usable again when a message box opens. The stop is
// read after run_ is reset, so it must not refer to data inside the run; runSlice passes its own
// local copy.
void CIHMTlv0Debug::finishRun(const CRunStop& stop) {
    run_.reset();
    lockForRun(false);
    auto* progress = findChild<QProgressBar*>(QStringLiteral("RunProgressBar"));
    // Leaves the busy or counting range and shows a full bar.
    progress->setRange(0, 1);
    progress->setValue(1);
    QString said = stopText(stop);
    // Which breaks stopped it, as the breakpoint list names them.
    QStringList named;
    // Break numbers count from 1, so number 3 is breaks()[2]; a number outside the list is
    // skipped.
    if (session_ != nullptr)
        for (std::size_t number : stop.stop.breaks)
            if (number >= 1 && number <= session_->breaks().size())
                named << breakDescription(session_->breaks()[number - 1]);
    if (!named.isEmpty())
        said += QStringLiteral(" (%1)").arg(named.join(QStringLiteral(", ")));
    findChild<QLabel*>(QStringLiteral("RunStatusLabel"))->setText(said);
    // This comes after the unlocking, so whatever the refresh sets on the controls is not
    // overwritten by the restored states.
    if (session_ != nullptr && session_->running())
        refreshAllDisplays();
    if (!runMessages_.empty())
        displayMessage(this, runMessages_, stop.kind == CRunStopKind::failed ? 6 : 1, true);
    runMessages_.clear();
}

// Disables all that could move or replace the session during a run, then restores it. Calls must
// alternate: a second lock without an unlock would record the controls as disabled, and they would
// stay so. startRun ensures it by returning early while a run is active.
void CIHMTlv0Debug::lockForRun(bool running) {
    if (running) {
        runLocked_.clear();
        for (const char* name :
             {"RSuivantePushButton", "BPSuivantPushButton", "ESuivantPushButton",
              "SuivantPushButton", "PrecedentPushButton", "RetourPushButton",
              "RedemarrerPushButton", "RunNSpinBox", "ExecuterPushButton", "JusquaLineEdit",
              "ExecuterJusquaPushButton", "PileTreeWidget", "PlanningTreeWidget",
              "EtatSystemeTreeView", "SequencesTreeWidget", "ReglesTreeWidget"})
            if (auto* widget = findChild<QWidget*>(QString::fromLatin1(name))) {
                // The state before the lock is remembered, so that a button already disabled does
                // not come back enabled after the run.
                runLocked_.emplace_back(widget, widget->isEnabled());
                widget->setEnabled(false);
            }
        for (const char* name :
             {"actionArreter", "actionLancer", "actionOuvrir", "actionSimulerSeq", "actionQuitter"})
            if (auto* action = findChild<QAction*>(QString::fromLatin1(name))) {
                // Actions are locked on their own because they can also be triggered from menus or
                // by keys, which disabling the widgets does not stop.
                runLocked_.emplace_back(action, action->isEnabled());
                action->setEnabled(false);
            }
    } else {
        // Widgets and actions share one list, and the cast tells which setEnabled to call.
        for (const auto& [object, enabled] : runLocked_) {
            if (auto* widget = qobject_cast<QWidget*>(object))
                widget->setEnabled(enabled);
            else if (auto* action = qobject_cast<QAction*>(object))
                action->setEnabled(enabled);
        }
        runLocked_.clear();
    }
    // Stop works the other way round from the rest: it is enabled exactly while the others are
    // locked.
    findChild<QPushButton*>(QStringLiteral("StopRunPushButton"))->setEnabled(running);
}
