/// @file
/// Whole simulations driven through the window's widgets alone, on small fixture models:
/// starting and stopping, the planning and its choices, stepping, durations, the stack of
/// states, the status and its fields, the state view and its table form, what a screen
/// reader finds, and the panels step by step against what `tlv0 step --json` reports.
#include "debugger/configuration.h"
#include "debugger/process_state.h"
#include "debugger/simulation_session.h"
#include "gui/dialogs.h"
#include "gui/etat_sys_table_model.h"
#include "gui/etat_sys_tree_model.h"
#include "gui/ihm_tlv0debug.h"
#include "gui/visu_msg_dlg.h"
#include "window_fixture.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <cmath>
#include <memory>

namespace {} // namespace

// Drives a live window and compares what its widgets show with texts written out in full or with
// the console stepper's replies. Qt Test runs each private slot as one test, between init() and
// cleanup(), so a test owns its window and leaves no simulation to the next; the helpers above the
// slots are plain methods and are not run as tests. They turn panels into string lists, so one
// comparison covers order, nesting and check marks. A dialog is answered by queueing the reply on
// `dialogs_` before the click that opens it, since that click returns after the dialog has closed.
class SimulationWindowTest : public QObject, public CWindowFixture {
    Q_OBJECT

private:
    // One string with line breaks: the kind of state, then the mean date, then the sequence
    // probability. Tests match its start for the kind alone, or the whole text. It is empty once
    // the simulation is stopped.
    QString status() const { return child<QLabel>("EtatTextLabel")->text(); }
    // One line per item, indented two spaces per level, with "[x] " or "[ ] " before an item that
    // has a check box. Collapsed children are listed too, so expansion has to be tested on the
    // items themselves.
    QStringList planning() const { return treeTexts(child<QTreeWidget>("PlanningTreeWidget")); }
    QStringList stack() const { return treeTexts(child<QTreeWidget>("PileTreeWidget")); }
    // Gives one line per modified variable, such as "P1.running FALSE <- TRUE": object, attribute,
    // value now, value before.
    QStringList changed() const {
        QStringList out;
        auto* tree = child<QTreeWidget>("VarModifTreeWidget");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            out << QStringLiteral("%1.%2 %3 <- %4")
                       .arg(item->text(0), item->text(1), item->text(2), item->text(3));
        }
        // Sorting makes the comparison independent of the order of the rows, so the lists written
        // in the tests must be in sorted order as well.
        out.sort();
        return out;
    }
    /// The index (column `column`) of an attribute row of the state view.
    QModelIndex attribute(const QString& object, const QString& name, int column) const {
        // Walks the four levels of the tree: type, object, nature, attribute. Each level is
        // reached through the column 0 index of the one above; `column` applies to the final row
        // alone. The search starts afresh at each call, so a test need not keep an index across a
        // step.
        CEtatSysTreeModel* model = window_->stateModel();
        for (int t = 0; t < model->rowCount(); ++t) {
            const QModelIndex type = model->index(t, 0);
            for (int o = 0; o < model->rowCount(type); ++o) {
                const QModelIndex objectIndex = model->index(o, 0, type);
                if (objectIndex.data().toString() != object)
                    continue;
                // The nature is not part of the lookup: the first attribute of that name under the
                // object is taken, whichever nature holds it.
                for (int n = 0; n < model->rowCount(objectIndex); ++n) {
                    const QModelIndex nature = model->index(n, 0, objectIndex);
                    for (int a = 0; a < model->rowCount(nature); ++a)
                        if (model->index(a, 0, nature).data().toString() == name)
                            return model->index(a, column, nature);
                }
            }
        }
        // An object or attribute that is not found gives an invalid index. Its data is an invalid
        // variant, which reads as an empty text, so a misspelt name fails a comparison with a real
        // value instead of crashing.
        return {};
    }
    // Column 2 holds the current value; column 0 is the name and column 1 the domain.
    QString value(const QString& object, const QString& name) const {
        return attribute(object, name, 2).data().toString();
    }
    /// Checks or unchecks a planning item as a click on its box would.
    void setChecked(const QString& text, bool checked) {
        // The search covers every level and wants the item's exact text, without the "[x]" mark
        // that planning() puts before it but with the probability if that is displayed, as in
        // "(0.1) refuses".
        auto* tree = child<QTreeWidget>("PlanningTreeWidget");
        const QList<QTreeWidgetItem*> found =
            tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        // Guards front() against an empty list and refuses an ambiguous text. A failed check
        // returns from this helper alone; the calling test goes on, already marked as failed.
        QCOMPARE(found.size(), 1);
        // The tree signals the change during this call, so the window reacts before it returns. A
        // message expected in response must have its answer queued beforehand.
        found.front()->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
    /// The next message viewer is read and closed; gives where its text will be.
    std::shared_ptr<QString> answerViewer() {
        // The text is shared because the lambda runs later, when the dialog opens, after this
        // method has returned. The caller holds the same string and reads it after the action that
        // opened the viewer.
        auto text = std::make_shared<QString>();
        dialogs_->answerExec([text](QDialog& dialog) {
            // Another kind of dialog leaves the text empty, so the caller's search in it fails and
            // shows that the viewer did not come.
            if (auto* viewer = qobject_cast<CVisuMsgDlg*>(&dialog))
                *text = viewer->text();
            return int(QDialog::Accepted);
        });
        return text;
    }
    /// Pastes `text` over a field's text, as the engineer would: one edit of the whole text.
    void paste(const char* field, const QString& text) {
        auto* edit = child<QLineEdit>(field);
        // A disabled field means a simulation is still running: the test has to stop it before it
        // edits a parameter.
        QVERIFY(edit->isEnabled());
        QApplication::clipboard()->setText(text);
        // With the whole text selected, the paste replaces it in one edit. Typed key by key,
        // "1e-30" would pass through "1e-", which is not a number, and could be refused half way.
        edit->selectAll();
        edit->paste();
    }

private Q_SLOTS:
    // Runs once, before the first test. The folder made here is the one the export test later
    // hands to the console stepper as its configuration home.
    void initTestCase() { makeUserFolder(); }

    // Runs before each test, so that each starts from a new window. Durations are not asked for by
    // default; aDurationIsEnteredBoundOrCancelled() turns the question on for itself.
    void init() {
        openWatchedWindow();
        // Stepping shows no message box of information.
        child<QCheckBox>("SaisieDateCheckBox")->setChecked(false);
    }

    // Qt Test calls this after a failed test too, so a simulation left running by an early return
    // does not outlive its window.
    void cleanup() { closeWindow(); }

    void aStartIsRefusedWithoutAGroupOrAConstantValue() {
        window_->loadModelFile(TALVEN_SOURCE_DIR "/examples/pumps.tv");
        auto* groups = child<QListWidget>("GroupesListWidget");
        QVERIFY(groups->count() > 0);
        // All the groups are unchecked, since a single one left checked would be a selection and
        // the start would not be refused for this reason.
        for (int i = 0; i < groups->count(); ++i)
            groups->item(i)->setCheckState(Qt::Unchecked);
        dialogs_->answerMessage(QMessageBox::Ok);
        child<QAction>("actionLancer")->trigger();
        QVERIFY2(dialogs_->shown().back().text.contains(QStringLiteral("No group is selected")),
                 qPrintable(dialogs_->shown().back().text));
        // A refusal must leave the window as if nothing had been asked: no session running, the
        // start action still enabled and the state view empty.
        QVERIFY(!window_->session()->running());
        QVERIFY(child<QAction>("actionLancer")->isEnabled());
        QCOMPARE(window_->stateModel()->rowCount(), 0);

        // The second refusal has another cause and another form: a constant without a value is
        // reported in the message viewer, not in a message box, so it is answered through
        // answerViewer().
        load("constants/overrides.tv");
        const std::shared_ptr<QString> viewed = answerViewer();
        child<QAction>("actionLancer")->trigger();
        QVERIFY2(viewed->contains(QStringLiteral("GLOBAL(missing)")), qPrintable(*viewed));
        QVERIFY(!window_->session()->running());
        QVERIFY(child<QTreeWidget>("PlanningTreeWidget")->topLevelItemCount() == 0);
    }

    void timedAndInstantaneousStatesShowTheirPlanning() {
        load("rows.tv");
        child<QAction>("actionLancer")->trigger();
        // The interactive start waits before the first state's interaction rules.
        QVERIFY(!child<QAction>("actionLancer")->isEnabled());
        // Before the interaction rules have run, the state is under construction. It has a date
        // and a probability but no planning, because what is due depends on the values those rules
        // will write.
        QCOMPARE(status(), QStringLiteral("Etat en cours de construction\nDate moyenne : 0\n"
                                          "Proba séquence : 1"));
        QCOMPARE(planning(), QStringList());
        click("SuivantPushButton");
        QCOMPARE(status(), QStringLiteral("Etat tangible\nDate moyenne : 0\nProba séquence : 1"));
        // Transitions are grouped by date. The failure falls at the current date, 0, and is
        // checked as the one to fire; the timer, due at 5, has no box.
        QCOMPARE(planning(), QStringList({"Date : 0", "  [x] EXP failure(P1) / breaks", "Date : 5",
                                          "  C_T timer(V1) / opens"}));
        auto* tree = child<QTreeWidget>("PlanningTreeWidget");
        // The first date is opened for the reader and the later one stays closed. planning()
        // cannot tell the two apart, hence the check on the items.
        QVERIFY(tree->topLevelItem(0)->isExpanded());
        QVERIFY(!tree->topLevelItem(1)->isExpanded());
        QCOMPARE(tree->topLevelItem(0)->child(0)->data(0, Qt::UserRole).toInt(), 2);

        // The pump fails: its start-up is instantaneous, the most probable outcome chosen.
        click("SuivantPushButton");
        QVERIFY(status().startsWith(QStringLiteral("Etat instantané\n")));
        QCOMPARE(planning(), QStringList({"Date : 0", "  start(P1)", "    [ ] (0.1) refuses",
                                          "    [x] (0.9) succeeds"}));
        QVERIFY(tree->topLevelItem(0)->child(0)->isExpanded());
        // Without probabilities the outcomes are their names; the checks stay.
        child<QCheckBox>("AfficherProbaINSCheckBox")->setChecked(false);
        QCOMPARE(planning(),
                 QStringList({"Date : 0", "  start(P1)", "    [ ] refuses", "    [x] succeeds"}));
        // The probabilities must be back before the next step: setChecked() looks for the full
        // text "(0.1) refuses", which does not exist while they are hidden.
        child<QCheckBox>("AfficherProbaINSCheckBox")->setChecked(true);
        QCOMPARE(planning().at(2), QStringLiteral("    [ ] (0.1) refuses"));

        // Choosing by checking moves the check; unchecking is refused and undone.
        setChecked(QStringLiteral("(0.1) refuses"), true);
        QCOMPARE(planning(), QStringList({"Date : 0", "  start(P1)", "    [x] (0.1) refuses",
                                          "    [ ] (0.9) succeeds"}));
        // The choice is still pending. With a mission time of 0 the status gives the probability
        // of the state itself, so it stays at 1 and does not become 0.1.
        QVERIFY(status().endsWith(QStringLiteral("Proba séquence : 1")));
        dialogs_->answerMessage(QMessageBox::Ok);
        // One outcome has to stay chosen, so the box is checked again by the window itself. The
        // lines below test both the message and the restored mark.
        setChecked(QStringLiteral("(0.1) refuses"), false);
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Attention"));
        QCOMPARE(dialogs_->shown().back().text,
                 QStringLiteral("Il n'est pas possible de désactiver une transition.\n"
                                "Choisissez la transition à activer."));
        QCOMPARE(planning().at(2), QStringLiteral("    [x] (0.1) refuses"));
        click("SuivantPushButton");
        // Proof that the manual choice was fired and not the default one: the attempt is counted,
        // from 0 to 1, yet the pump does not run. Had "succeeds" fired, `running` would be TRUE.
        QCOMPARE(value("P1", "starts"), QStringLiteral("1"));
        QCOMPARE(value("P1", "running"), QStringLiteral("FALSE"));

        // Stopping empties every panel.
        child<QAction>("actionArreter")->trigger();
        QCOMPARE(planning(), QStringList());
        QCOMPARE(stack(), QStringList());
        QCOMPARE(status(), QString());
        QCOMPARE(window_->stateModel()->rowCount(), 0);
        QCOMPARE(window_->stateTable()->rowCount(), 0);
        QCOMPARE(child<QTreeWidget>("VarModifTreeWidget")->topLevelItemCount(), 0);
        QVERIFY(child<QAction>("actionLancer")->isEnabled());
    }

    // An outcome of probability 1 leaves nothing to choose, so its rule is kept folded while the
    // option is on, as it is when the window opens. Turning the option off unfolds the rule at
    // once, without a step.
    void aCertainInstantaneousOutcomeStaysCollapsedWhenAsked() {
        load("planning_certain.tv");
        // Without interaction rules the first state is complete at once.
        child<QAction>("actionLancer")->trigger();
        auto* tree = child<QTreeWidget>("PlanningTreeWidget");
        QCOMPARE(planning(), QStringList({"Date : 0", "  ask(Valve)", "    [ ] (0) sticks",
                                          "    [x] (1) opens"}));
        QVERIFY(!tree->topLevelItem(0)->child(0)->isExpanded());
        child<QCheckBox>("CacherTransINSProba1CheckBox")->setChecked(false);
        QVERIFY(tree->topLevelItem(0)->child(0)->isExpanded());
    }

    // The four ways forward differ in where they stop: after one rule, at the end of a stage, at a
    // breakpoint or at the end of the state. The test follows one failure through them and reads,
    // after each click, which attributes have been written so far.
    void steppingByRuleBreakpointStageAndState() {
        load("rows.tv");
        startAndSettle();
        // The failure fires, then the rules of the new state one at a time.
        click("RSuivantePushButton");
        // This first click fires the transition and stops before any rule of the new state. The
        // values are therefore still those of the state left, `running` included, and there is no
        // planning yet.
        QVERIFY(status().startsWith(QStringLiteral("Etat en cours de construction")));
        QCOMPARE(planning(), QStringList());
        QCOMPARE(value("P1", "running"), QStringLiteral("TRUE"));
        QCOMPARE(child<QTreeWidget>("PileTreeWidget")->topLevelItemCount(), 1); // the state left
        click("RSuivantePushButton");
        QCOMPARE(value("P1", "running"), QStringLiteral("FALSE"));
        // One rule has run: it cleared `running`. The rule that raises `no_flow` comes later in
        // the same stage, so the two values tell exactly how far the state has got.
        QCOMPARE(value("P1", "no_flow"), QStringLiteral("FALSE"));
        // The first stage to its end: the second has not run yet.
        click("ESuivantPushButton");
        QVERIFY(status().startsWith(QStringLiteral("Etat en cours de construction")));
        QCOMPARE(value("P1", "no_flow"), QStringLiteral("TRUE"));
        // `fed` is written by a later stage. Its old value here shows that the stage button
        // stopped at the boundary and did not run on.
        QCOMPARE(value("GLOBAL", "fed"), QStringLiteral("TRUE"));
        // Finishes the state rule by rule, however many rules remain up to three. The test on the
        // status ends the loop as soon as the state is complete, because one more click would fire
        // the next transition.
        for (int rule = 0; rule < 3 && status().startsWith(QStringLiteral("Etat en cours")); ++rule)
            click("RSuivantePushButton");
        // The stages ran: what they wrote shows, and the state is complete at last.
        QCOMPARE(value("GLOBAL", "fed"), QStringLiteral("FALSE"));
        QCOMPARE(value("GLOBAL", "mode"), QStringLiteral("'degraded'"));
        QVERIFY(status().startsWith(QStringLiteral("Etat instantané")));
        // Still one entry: stepping through rules completes the same state, and only firing a
        // transition adds to the stack.
        QCOMPARE(child<QTreeWidget>("PileTreeWidget")->topLevelItemCount(), 1);
        // Without any breakpoint "->|" runs the whole state.
        click("BPSuivantPushButton");
        // Starting from a complete state, the button fires the checked outcome, "succeeds", and
        // carries the new state to its end. Hence the second entry on the stack.
        QVERIFY(status().startsWith(QStringLiteral("Etat tangible")));
        QCOMPARE(value("P1", "running"), QStringLiteral("TRUE"));
        QCOMPARE(child<QTreeWidget>("PileTreeWidget")->topLevelItemCount(), 2);
    }

    void aDurationIsEnteredBoundOrCancelled() {
        load("rows.tv");
        startAndSettle();
        child<QCheckBox>("SaisieDateCheckBox")->setChecked(true);
        // Cancelled: nothing changes.
        dialogs_->answerNumber(std::nullopt);
        click("SuivantPushButton");
        // The bound in the question is the wait until the next planned date: the timer is due at 5
        // and the state began at 0, so the failure has to come before 5.
        QCOMPARE(dialogs_->shown().back().text,
                 QStringLiteral("Choisissez la durée de la transition(inférieure à 5)"));
        QCOMPARE(stack(), QStringList());
        QVERIFY(status().startsWith(QStringLiteral("Etat tangible")));
        // Above its bound: refused, the state stays.
        dialogs_->answerNumber(7.0);
        // Two answers are queued, for the two dialogs of one click: the number 7, then the error
        // box that refuses it because 7 is above 5.
        dialogs_->answerMessage(QMessageBox::Ok);
        click("SuivantPushButton");
        QCOMPARE(dialogs_->shown().back().kind, CDialogs::Kind::critical);
        QVERIFY2(dialogs_->shown().back().text.contains(QStringLiteral("transition duration")),
                 qPrintable(dialogs_->shown().back().text));
        // An empty stack shows that the refused duration did not fire the transition.
        QCOMPARE(stack(), QStringList());
        // Entered: the failure happens at 2.
        dialogs_->answerNumber(2.0);
        click("SuivantPushButton");
        // The entry gives the state's beginning and end, 0 and 0 + 2 = 2. The new state begins
        // where the old one ended, so its planning opens at date 2.
        QCOMPARE(stack(), QStringList({"1 Date 0 - 2 ; Etat Tangible Nb de choix : 1",
                                       "  breaks DE failure DE P1"}));
        QCOMPARE(planning().front(), QStringLiteral("Date : 2"));
    }

    void backFirstAndRestartKeepTheStackRight() {
        load("rows.tv");
        startAndSettle();
        // Back at the first state changes nothing shown.
        const QStringList firstPlanning = planning();
        dialogs_->answerMessage(QMessageBox::Ok);
        // There is no state to go back to, so a message is shown and its answer was queued just
        // above. The panels must come out as they were.
        click("PrecedentPushButton");
        QCOMPARE(planning(), firstPlanning);
        QCOMPARE(stack(), QStringList());
        click("SuivantPushButton"); // the failure
        click("SuivantPushButton"); // the start-up succeeds
        // The latest state is on top and takes two lines: the state, then the transition that left
        // it. The start-up offered two outcomes, so "Nb de choix : 2"; the failure was the single
        // choice of the first state.
        const QStringList two = {
            "2 Date 0 - 0 ; Etat Instantané Nb de choix : 2", "  succeeds DE start DE P1",
            "1 Date 0 - 0 ; Etat Tangible Nb de choix : 1", "  breaks DE failure DE P1"};
        QCOMPARE(stack(), two);
        QCOMPARE(changed(), QStringList({"GLOBAL.fed TRUE <- FALSE", "P1.no_flow FALSE <- TRUE",
                                         "P1.running TRUE <- FALSE", "P1.starts 1 <- 0"}));
        click("PrecedentPushButton");
        // mid(2) drops the two lines of the top entry, leaving the failure's. Going back one state
        // takes exactly one entry off.
        QCOMPARE(stack(), two.mid(2));
        QVERIFY(status().startsWith(QStringLiteral("Etat instantané")));
        // The list is again the one the failure produced, compared with the first state. It is not
        // the start-up's changes read backwards: `mode` is in it, which the start-up did not
        // touch.
        QCOMPARE(changed(),
                 QStringList({"GLOBAL.fed FALSE <- TRUE", "GLOBAL.mode 'degraded' <- 'normal'",
                              "P1.no_flow TRUE <- FALSE", "P1.running FALSE <- TRUE"}));
        // The bold values are those listed.
        QVERIFY(attribute("P1", "running", 2).data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(attribute("P1", "running", 2).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(240, 240, 240));
        // `starts` went to 1 in the state just undone. Here it is 0, as it was in the first state,
        // so it carries no font of its own.
        QVERIFY(!attribute("P1", "starts", 2).data(Qt::FontRole).isValid());
        QCOMPARE(attribute("P1", "running", 2).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(Qt::red));
        QCOMPARE(attribute("P1", "running", 3).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(Qt::green));
        click("SuivantPushButton");
        // Two states are on the stack again, and this button drops both at once. The first state
        // has no predecessor to be compared with, so its list of changes is empty.
        click("RetourPushButton");
        QCOMPARE(stack(), QStringList());
        QCOMPARE(planning(), firstPlanning);
        QCOMPARE(value("P1", "running"), QStringLiteral("TRUE"));
        QCOMPARE(changed(), QStringList());
        click("SuivantPushButton");
        // Unlike the return to the first state, which restores it complete with its planning, a
        // restart builds it again and waits before its interaction rules.
        click("RedemarrerPushButton");
        // A fresh first state, waiting before its rules again.
        QCOMPARE(stack(), QStringList());
        QVERIFY(status().startsWith(QStringLiteral("Etat en cours de construction")));
        QCOMPARE(value("P1", "running"), QStringLiteral("TRUE"));
    }

    void theStatusFollowsTheMissionTimeAndRefusesBadValues() {
        load("rows.tv");
        startAndSettle();
        click("SuivantPushButton");
        // Mission time 0: the state's own cumulative probability, 1 by the failure's choice.
        QCOMPARE(status(),
                 QStringLiteral("Etat instantané\nDate moyenne : 1000\nProba séquence : 1"));
        // The fields are the engineer's while no simulation runs.
        QVERIFY(!child<QLineEdit>("TempsMissionLineEdit")->isEnabled());
        // Stopping gives the fields back; paste() fails on a disabled one.
        child<QAction>("actionArreter")->trigger();
        // One value is a number outside the range, the other is not a number. Both end the same
        // way: a message, then the last accepted text, "0", back in the field.
        for (const QString& bad : {QStringLiteral("-1"), QStringLiteral("abc")}) {
            dialogs_->answerMessage(QMessageBox::Ok);
            paste("TempsMissionLineEdit", bad);
            QCOMPARE(dialogs_->shown().back().text, QStringLiteral("Valeur incorrecte"));
            QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Erreur"));
            QCOMPARE(child<QLineEdit>("TempsMissionLineEdit")->text(), QStringLiteral("0"));
        }
        paste("TempsMissionLineEdit", QStringLiteral("100"));
        // An accepted text takes effect at once, without a validation key or a start.
        QCOMPARE(window_->missionTime(), 100.0);
        dialogs_->answerMessage(QMessageBox::Ok);
        paste("Eps2LineEdit", QStringLiteral("-0.5"));
        QCOMPARE(child<QLineEdit>("Eps2LineEdit")->text(), QStringLiteral("0"));
        paste("Eps2LineEdit", QStringLiteral("1e-30"));
        // The second field feeds index 1. The value is held in single precision, so it is compared
        // with 1e-30f widened to double, which is not quite the double 1e-30. The field keeps the
        // text as it was entered.
        QCOMPARE(window_->epsilon(1), double(1e-30f));
        QCOMPARE(child<QLineEdit>("Eps2LineEdit")->text(), QStringLiteral("1e-30"));

        // The failure at rate 0.001 before 100, then the start-up's chosen outcome (0.9).
        startAndSettle();
        click("SuivantPushButton");
        QCOMPARE(child<QLineEdit>("TempsMissionLineEdit")->text(), QStringLiteral("100"));
        // The probability of a failure before 100 is 1 - exp(-0.1) = 0.0951626; times 0.9 for the
        // checked outcome it gives 0.0856463. With a mission time set, the pending choice does
        // count, unlike at mission time 0.
        const double expected = (1.0 - std::exp(-0.001 * 100.0)) * 0.9;
        QCOMPARE(status(), QStringLiteral("Etat instantané\nDate moyenne : 1000\nProba "
                                          "séquence : %1")
                               .arg(expected, 0, 'g', 6));
    }

    void aValueTypedInTheStateViewIsPlannedAgain() {
        load("rows.tv");
        startAndSettle();
        // The edit goes through a real editor widget with real key events, so the window is shown
        // and the rows are expanded before any cell is opened.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        auto* view = child<QTreeView>("EtatSystemeTreeView");
        view->expandAll();
        // Opens the cell's editor, replaces its text and confirms with Return, which is the path
        // an engineer's edit takes through the delegate and the model. The checks inside return
        // from this lambda alone.
        auto type = [&](const QModelIndex& index, const QString& text) {
            view->setCurrentIndex(index);
            view->edit(index);
            // The view makes its editor a child of its viewport. One editor at a time must exist
            // for this search to find the right one.
            auto* editor = view->viewport()->findChild<QLineEdit*>();
            QVERIFY(editor != nullptr);
            QCOMPARE(editor->text(), index.data().toString());
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
            // The delegate hands the text on, and lets its editor go, from the event loop.
            QCoreApplication::processEvents();
            // processEvents() may leave deferred deletions pending when no event loop is running,
            // so they are sent explicitly. Otherwise the next call could find the previous editor
            // instead of its own.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // Not an expression of its type: refused, the value stays.
        dialogs_->answerMessage(QMessageBox::Ok);
        type(attribute("P1", "starts", 2), QStringLiteral("abc"));
        // Makes sure a message was shown before back() reads it, as back() on an empty list is
        // undefined.
        QVERIFY(!dialogs_->shown().empty());
        QVERIFY(dialogs_->shown().back().text.startsWith(QStringLiteral("Expression incorrecte")));
        QCOMPARE(value("P1", "starts"), QStringLiteral("0"));
        // An expression of other attributes, computed in the current state.
        type(attribute("P1", "running", 2), QStringLiteral("open(V1)"));
        // V1 is closed, so open(V1) gives FALSE, and that result is what the cell shows.
        QCOMPARE(value("P1", "running"), QStringLiteral("FALSE"));
        // `running` alone has changed. After a failure `no_flow`, `fed` and `mode` change with it,
        // so this edit has planned the state again without running its rules.
        QCOMPARE(changed(), QStringList({"P1.running FALSE <- TRUE"}));
        // The pump no longer runs: its start-up is due now, and nothing else.
        QVERIFY(status().startsWith(QStringLiteral("Etat instantané")));
        QCOMPARE(planning(), QStringList({"Date : 0", "  start(P1)", "    [ ] (0.1) refuses",
                                          "    [x] (0.9) succeeds"}));
        // The name and the domain are not edited.
        QVERIFY(!(attribute("P1", "running", 0).flags() & Qt::ItemIsEditable));
        QVERIFY(!(attribute("P1", "running", 1).flags() & Qt::ItemIsEditable));
        QCOMPARE(attribute("GLOBAL", "mode", 1).data().toString(),
                 QStringLiteral("SYMBOLIQUE : 'normal' 'degraded'"));
        // Types, objects and categories name their rows across the columns, as they are opened.
        view->collapseAll();
        // Two parents up from an attribute: the first is its nature, the second its object.
        const QModelIndex object = attribute("V1", "open", 0).parent().parent();
        QCOMPARE(object.data().toString(), QStringLiteral("V1"));
        // Spanning is set on rows as their parent is opened. Everything was collapsed just above
        // because expand() on a row already open would signal nothing, and the span under test
        // would not be set anew.
        QVERIFY(view->isFirstColumnSpanned(object.parent().row(), QModelIndex()));
        view->expand(object.parent());
        view->expand(object);
        QVERIFY(view->isFirstColumnSpanned(object.row(), object.parent()));
        QVERIFY(view->isFirstColumnSpanned(0, object));
        const QModelIndex category = object.model()->index(0, 0, object);
        view->expand(category);
        // An attribute row must not span: its other columns hold the domain and the values, which
        // a spanned first column would cover.
        QVERIFY(!view->isFirstColumnSpanned(0, category));
        window_->hide();
    }

    void aStepTellsTheViewsOnlyTheRowsThatChanged() {
        load("rows.tv");
        startAndSettle();
        CEtatSysTreeModel* model = window_->stateModel();
        // The spy is made once the first state is complete, so the updates of the start are not
        // counted.
        QSignalSpy told(model, &QAbstractItemModel::dataChanged);
        // Unfolds each signal's range into attribute names and empties the spy, so that a call
        // reports what was told since the one before. A row told twice appears twice and fails the
        // comparison.
        auto toldRows = [&] {
            QStringList out;
            for (const QList<QVariant>& signal : told) {
                const auto from = signal.at(0).value<QModelIndex>();
                const auto to = signal.at(1).value<QModelIndex>();
                for (int row = from.row(); row <= to.row(); ++row)
                    out << model->index(row, 0, from.parent()).data().toString();
            }
            out.sort();
            told.clear();
            return out;
        };
        // The failure: what its state changed, and nothing else of the seven rows.
        click("SuivantPushButton");
        QCOMPARE(toldRows(), QStringList({"fed", "mode", "no_flow", "running"}));
        // The start-up: what changed then, and what had changed before (its previous value).
        click("SuivantPushButton");
        // `mode` was 'normal', then 'degraded' after the failure, and stays 'degraded' now. Its
        // value has not moved but its previous value and its bold have, so its row must be told
        // once more. `starts` is new, going from 0 to 1.
        QCOMPARE(toldRows(), QStringList({"fed", "mode", "no_flow", "running", "starts"}));
        // Back to the first state: every row is told again.
        click("RetourPushButton");
        QCOMPARE(toldRows().size(), 7);
    }

    void theTableFormIsSortedStably() {
        load("rows.tv");
        startAndSettle();
        // One step first, so that the table has values that differ from those of the start.
        click("SuivantPushButton");
        auto* view = child<QTreeView>("EtatSystemeTreeView");
        child<QAction>("actionArbreTable")->trigger();
        CEtatSysTableModel* table = window_->stateTable();
        // The action puts another model in the same view. The cast gives both sides of the
        // comparison the same pointer type, which QCOMPARE requires.
        QCOMPARE(view->model(), static_cast<QAbstractItemModel*>(table));
        // The table has one row per attribute, with no rows for types, objects or natures.
        QCOMPARE(table->rowCount(), 7);
        auto column = [&](int c) {
            QStringList out;
            for (int r = 0; r < table->rowCount(); ++r)
                out << table->index(r, c).data().toString();
            return out;
        };
        // Sorts by attribute name, in column 3. Column 5, the value, must follow row by row:
        // `gamma` second with 0.1, `mode` third with 'degraded'.
        view->sortByColumn(3, Qt::AscendingOrder);
        QCOMPARE(column(3),
                 QStringList({"fed", "gamma", "mode", "no_flow", "open", "running", "starts"}));
        QCOMPARE(column(5),
                 QStringList({"FALSE", "0.1", "'degraded'", "TRUE", "FALSE", "FALSE", "0"}));
        // By type the rows of one type keep the order they had.
        view->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(column(0).mid(0, 3), QStringList({"Pump", "Pump", "Pump"}));
        // The order by name survives inside each type: no_flow, running, starts for the pump, then
        // fed, gamma, mode for the globals. A descending sort must not reverse rows whose types
        // are equal.
        QCOMPARE(column(3),
                 QStringList({"no_flow", "running", "starts", "open", "fed", "gamma", "mode"}));
        // A step repaints the table's changed rows with the new values.
        QSignalSpy repainted(table, &QAbstractItemModel::dataChanged);
        click("SuivantPushButton");
        QVERIFY(!repainted.isEmpty());
        // Row 1 is `running` in the order just set. The start-up has made it TRUE, and the step
        // has left the sorted order in place.
        QCOMPARE(column(5).at(1), QStringLiteral("TRUE"));
        QCOMPARE(table->index(1, 5).data(Qt::FontRole).value<QFont>().bold(), true);
        child<QAction>("actionArbreTable")->trigger();
    }

    void aScreenReaderFindsTheDocksThePlanningTheValuesAndTheStatus() {
        load("rows.tv");
        startAndSettle();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Both trees are opened in full so that their inner rows can be reached from the
        // accessibility tree.
        child<QTreeView>("EtatSystemeTreeView")->expandAll();
        child<QTreeWidget>("PlanningTreeWidget")->expandAll();
        QStringList texts;
        QStringList unnamed;
        // Collects the name and the value of every node reached, and notes the controls a screen
        // reader could not announce. It is a std::function because the lambda calls itself; the
        // depth limit of 40 stops a hierarchy that loops.
        std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node,
                                                                   int depth) {
            if (node == nullptr || depth > 40)
                return;
            texts << node->text(QAccessible::Name) << node->text(QAccessible::Value);
            const QAccessible::Role role = node->role();
            // These roles are things the user acts on, so they need a name. Containers, labels and
            // the like are not required to have one.
            const bool control =
                role == QAccessible::PushButton || role == QAccessible::EditableText ||
                role == QAccessible::SpinBox || role == QAccessible::ComboBox ||
                role == QAccessible::CheckBox || role == QAccessible::RadioButton ||
                role == QAccessible::Tree || role == QAccessible::List;
            // Invisible controls are left out, and so are Qt's own inner widgets, whose object
            // names begin with "qt_". Other controls without a name are listed by object name, so
            // that a failure says which widget to correct.
            if (control && node->text(QAccessible::Name).isEmpty() && !node->state().invisible &&
                node->object() != nullptr &&
                !node->object()->objectName().startsWith(QLatin1String("qt_")))
                unnamed << node->object()->objectName();
            for (int c = 0; c < node->childCount(); ++c)
                walk(node->child(c), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(window_.get()), 0);
        // One sample per kind of text: dock titles, planning lines, a value, a domain, a button's
        // description and a field's label.
        for (const QString& expected :
             {QStringLiteral("Commandes"), QStringLiteral("Pile des états"),
              QStringLiteral("Etat système"), QStringLiteral("Variables modifiées"),
              QStringLiteral("EXP failure(P1) / breaks"), QStringLiteral("C_T timer(V1) / opens"),
              QStringLiteral("'normal'"), QStringLiteral("SYMBOLIQUE : 'normal' 'degraded'"),
              QStringLiteral("Exécute la règle courante"), QStringLiteral("Temps mission")})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
        // The status is found as one text with its line breaks, the same string the label holds.
        QVERIFY2(texts.contains(status()), qPrintable(status()));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
        window_->hide();
    }

    /// The evaluation rows the window keeps for a model are the expression columns of what
    /// `tlv0 step` exports of that model with the same configuration, a text the model no
    /// longer reads included: the two exports of the start are the same file.
    void theExportHoldsTheExpressionsTheConsoleStepperExports() {
        const QString model = modelsDir + QStringLiteral("pumps.tv");
        configuration_->selectFile(model.toStdString());
        // Stored before the model is loaded, as if left over from an earlier model: `P9` is not
        // read in this one. The row must be kept all the same, as the count of 1 below shows.
        configuration_->setExpressions({"gone(P9) + 1"});
        QVERIFY(window_->loadModelFile(model.toStdString()));
        // The console stepper starts with its own settings, and the two exports are compared byte
        // for byte, so this start has to lead to the same first state.
        QVERIFY(window_->startSimulation(true, 200, 10, false, false, false));
        window_->UnLock(false);
        QStandardItemModel* rows = window_->evaluationModel();
        QCOMPARE(rows->rowCount(), 1);
        // Each click appends an empty row and the text is then set in the last one, so the
        // expressions follow the unreadable one in this order.
        for (const QString& text : {QStringLiteral("running(P1)"), QStringLiteral("2 * 21")}) {
            click("AjouterExprPushButton");
            rows->item(rows->rowCount() - 1, 0)->setText(text);
        }
        // Writes the expressions to the user's configuration, the one channel by which the stepper
        // learns them. It must come before the process is started.
        QVERIFY(configuration_->save());

        QTemporaryDir out;
        const QString made = out.filePath(QStringLiteral("window.csv"));
        dialogs_->answerSaveFile(made);
        child<QAction>("actionExporterSequence")->trigger();
        window_->stopSimulation();

        const QString wanted = out.filePath(QStringLiteral("console.csv"));
        QProcess stepper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The stepper reads the configuration just saved. The system-wide folder points nowhere,
        // so a configuration installed on the machine cannot alter the result.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), userFolder());
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/nonexistent"));
        stepper.setProcessEnvironment(environment);
        stepper.start(QStringLiteral(TLV0_PROGRAM), {QStringLiteral("step"), model});
        QVERIFY(stepper.waitForStarted());
        stepper.write(QByteArray("export ") + wanted.toLocal8Bit() + "\nquit\n");
        // Closing the input after the last command lets the stepper see the end of its commands,
        // so that it does not wait for more.
        stepper.closeWriteChannel();
        QVERIFY(stepper.waitForFinished(20000));
        const QByteArray replies = stepper.readAllStandardOutput() + stepper.readAllStandardError();
        // The expression the model cannot read must be named in the replies. Both output channels
        // are joined, so the test does not depend on which of them carries it.
        QVERIFY2(replies.contains("gone(P9) + 1"), replies.constData());

        QFile madeFile(made);
        QFile wantedFile(wanted);
        QVERIFY(madeFile.open(QIODevice::ReadOnly));
        QVERIFY2(wantedFile.open(QIODevice::ReadOnly), replies.constData());
        const QByteArray bytes = madeFile.readAll();
        // The header ends at the first carriage return, as the lines of the file end with one
        // before the line feed.
        const QByteArray header = bytes.left(bytes.indexOf('\r'));
        // The unreadable expression keeps its column, in first place, before the two added in the
        // window.
        QVERIFY2(header.endsWith(",gone(P9) + 1,running(P1),2 * 21"), header.constData());
        QCOMPARE(bytes, wantedFile.readAll());
    }

    /// The same choices on the same model, step by step: the window's planning, values and
    /// changed variables against the console stepper's replies.
    void thePanelsTellWhatTheConsoleStepperTells() {
        const QString model = fixturesDir + QStringLiteral("rows.tv");
        QProcess stepper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No configuration here, in contrast to the export test: both sides must run the model
        // with the settings given explicitly.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent"));
        stepper.setProcessEnvironment(environment);
        stepper.start(QStringLiteral(TLV0_PROGRAM),
                      {QStringLiteral("step"), QStringLiteral("--json"),
                       QStringLiteral("--no-config"), QStringLiteral("--no-optimise"), model});
        QVERIFY(stepper.waitForStarted());
        const int steps = 4;
        QByteArray commands;
        // Five rounds of four commands, for the first state and the four that follow. All are sent
        // at once and the replies are read after the process has ended, so the window is then
        // stepped against a finished record.
        for (int s = 0; s <= steps; ++s)
            commands += "plan\nstate\nchanged\nnext state\n";
        commands += "quit\n";
        stepper.write(commands);
        stepper.closeWriteChannel();
        QVERIFY(stepper.waitForFinished(20000));
        QList<QJsonObject> replies;
        // The stepper writes one JSON object per line. Blank lines, such as the one split() leaves
        // after the last line break, are skipped so that they do not shift the indices.
        for (const QByteArray& line : stepper.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                replies << QJsonDocument::fromJson(line).object();
        // 5 rounds of 4 replies and one for `quit` make 21. The loop below finds its replies by
        // position, so a missing or extra line would make it compare the wrong states.
        QCOMPARE(replies.size(), (steps + 1) * 4 + 1);

        load("rows.tv");
        // The counterpart of --no-optimise above. It is set before the start so that both sides
        // build the states in the same way.
        child<QCheckBox>("OptimRICheckBox")->setChecked(false);
        startAndSettle();

        // Writes a JSON value as the window does: true becomes TRUE, a number has six significant
        // digits, null is an empty text, and a symbol gets quotes, as in 'degraded'.
        auto valueText = [](const QJsonValue& v) -> QString {
            if (v.isBool())
                return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            if (v.isDouble())
                return QString::number(v.toDouble(), 'g', 6);
            if (v.isNull())
                return QString();
            return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
        };
        for (int s = 0; s <= steps; ++s) {
            if (s > 0)
                click("SuivantPushButton");
            // Round s starts at reply 4s: plan, state, changes, then the answer to `next state`,
            // which is not used. For s = 2 these are replies 8, 9 and 10.
            const QJsonObject plan = replies[s * 4];
            const QJsonObject state = replies[s * 4 + 1];
            const QJsonObject changes = replies[s * 4 + 2];
            // Planning: every candidate is a rule item, its chosen transition checked.
            QStringList expected;
            for (const QJsonValue& c : plan[QStringLiteral("candidates")].toArray()) {
                const QJsonObject candidate = c.toObject();
                const QString rule = candidate[QStringLiteral("rule")].toString();
                const QString object = candidate[QStringLiteral("object")].toString();
                const QJsonArray transitions = candidate[QStringLiteral("transitions")].toArray();
                const QString chosen = candidate[QStringLiteral("chosen")].toString();
                // An instantaneous rule gives a line for itself and one for each outcome, with its
                // probability and a mark on the chosen one. Other laws give a single line that
                // names the first transition.
                if (candidate[QStringLiteral("law")].toString() == QStringLiteral("INS")) {
                    expected << QStringLiteral("%1(%2)").arg(rule, object);
                    const QJsonArray p = candidate[QStringLiteral("probabilities")].toArray();
                    for (int t = 0; t < transitions.size(); ++t)
                        expected << QStringLiteral("[%1] (%2) %3")
                                        .arg(transitions[t].toString() == chosen ? 'x' : ' ')
                                        .arg(p[t].toDouble(), 0, 'g', 6)
                                        .arg(transitions[t].toString());
                } else {
                    const QString text = QStringLiteral("%1 %2(%3) / %4")
                                             .arg(candidate[QStringLiteral("law")].toString(), rule,
                                                  object, transitions[0].toString());
                    // A timed transition is checked when its date is the plan's date, the earliest
                    // one. The exact comparison of doubles holds because both numbers come from
                    // the same reply.
                    const bool now = candidate[QStringLiteral("date")].toDouble() ==
                                     plan[QStringLiteral("date")].toDouble();
                    expected << (now ? QStringLiteral("[x] ") + text : text);
                }
            }
            // The date headings have no indentation and are dropped. The rest is trimmed, and both
            // lists are sorted, because the window groups by date while the stepper lists its
            // candidates in its own order.
            QStringList shown;
            for (const QString& line : planning())
                if (line.startsWith(QLatin1String("  ")))
                    shown << line.trimmed();
            QStringList sortedShown = shown;
            sortedShown.sort();
            expected.sort();
            QCOMPARE(sortedShown, expected);
            const QString kind = plan[QStringLiteral("kind")].toString();
            // Any kind other than timed or instantaneous is expected to show as absorbing, the
            // state in which nothing is planned.
            QVERIFY2(status().startsWith(kind == QStringLiteral("timed")
                                             ? QStringLiteral("Etat tangible")
                                         : kind == QStringLiteral("instantaneous")
                                             ? QStringLiteral("Etat instantané")
                                             : QStringLiteral("Etat absorbant")),
                     qPrintable(status()));
            // Values: each attribute shows the stepper's value.
            for (const QJsonValue& a : state[QStringLiteral("attributes")].toArray()) {
                const QJsonObject attr = a.toObject();
                // An attribute absent from the window reads as an empty text, so it fails here
                // against any value but null.
                QCOMPARE(value(attr[QStringLiteral("object")].toString(),
                               attr[QStringLiteral("name")].toString()),
                         valueText(attr[QStringLiteral("value")]));
            }
            // Changed variables: the same attributes, the same values.
            QStringList changedExpected;
            for (const QJsonValue& a : changes[QStringLiteral("attributes")].toArray()) {
                const QJsonObject attr = a.toObject();
                changedExpected << QStringLiteral("%1.%2 %3 <- %4")
                                       .arg(attr[QStringLiteral("object")].toString(),
                                            attr[QStringLiteral("name")].toString(),
                                            valueText(attr[QStringLiteral("value")]),
                                            valueText(attr[QStringLiteral("previous")]));
            }
            // changed() returns a sorted list, so the expected one is sorted too before they are
            // compared.
            changedExpected.sort();
            QCOMPARE(changed(), changedExpected);
        }
        // The last state is absorbing: nothing more fires, and nothing changes.
        const QStringList last = planning();
        const QStringList stacked = stack();
        dialogs_->answerMessage(QMessageBox::Ok);
        // With nothing left to fire, the step is refused by a warning. The planning and the stack
        // saved just above must come out the same, so a refused step adds no entry.
        click("SuivantPushButton");
        QCOMPARE(dialogs_->shown().back().kind, CDialogs::Kind::warning);
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Erreur"));
        QCOMPARE(dialogs_->shown().back().text, QStringLiteral("Choose a transition to fire"));
        QCOMPARE(planning(), last);
        QCOMPARE(stack(), stacked);
    }
};

// Creates the QApplication that the widgets need and runs the slots in the order of their
// declaration. The generated file is included below because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_MAIN(SimulationWindowTest)
#include "simulation_window_test.moc"
