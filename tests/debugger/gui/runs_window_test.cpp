/// @file
/// The window's runs of states and jumps along the stack, driven through its widgets on
/// small fixture models: a jump shows what as many "état <-" show, a run stops where it was
/// asked, at an absorbing state, at a watch, or when Stop is pressed, and the controls are
/// locked while it goes on.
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
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

/// What the panels show of the current state.
struct SHOWN {
    QString status;
    QStringList planning;
    QStringList stack;
    // The cells of the changed-variables list in one flat run, row after row and column after
    // column, so a moved row or a changed cell makes two snapshots differ.
    QStringList changed;
    // The texts of `count`, `high` and `level`, in that order; the tests read `count` as
    // `values.front()`.
    QStringList values;
    // Compares all five fields, so one QCOMPARE can check a whole snapshot.
    bool operator==(const SHOWN&) const = default;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each test, so each one starts on a freshly opened window. The helpers stay under plain
// `private`, since as slots without arguments they would be run as tests too. QObject has to come
// first among the bases, as moc requires.
class RunsWindowTest : public QObject, public CWindowFixture {
    Q_OBJECT

private:
    QString runStatus() const { return child<QLabel>("RunStatusLabel")->text(); }
    /// The row of attribute `name` in the state view, column 0.
    QModelIndex attributeRow(const QString& name) const {
        // Searches depth first and gives the first row without children that bears the name,
        // whatever object it lies under; an invalid index means that none was found.
        CEtatSysTreeModel* model = window_->stateModel();
        // A std::function and not `auto`, because the lambda calls itself and so needs a name with
        // a known type inside its own body.
        std::function<QModelIndex(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex index = model->index(r, 0, parent);
                // The test on the row count keeps an object or group of the same name from being
                // taken for the attribute: only a leaf matches.
                if (index.data().toString() == name && model->rowCount(index) == 0)
                    return index;
                const QModelIndex found = walk(index);
                if (found.isValid())
                    return found;
            }
            return QModelIndex();
        };
        return walk(QModelIndex());
    }
    /// The value of attribute `name` of GLOBAL in the state view.
    QString value(const QString& name) const {
        CEtatSysTreeModel* model = window_->stateModel();
        // The same walk as in attributeRow(), but it gives the text of column 2 on the row found,
        // the column that holds the value.
        std::function<QString(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex index = model->index(r, 0, parent);
                if (index.data().toString() == name && model->rowCount(index) == 0)
                    return model->index(r, 2, parent).data().toString();
                const QString found = walk(index);
                // isNull() and not isEmpty(): a null string means "not found in this branch",
                // while a value that is empty but not null still ends the search.
                if (!found.isNull())
                    return found;
            }
            return QString();
        };
        return walk(QModelIndex());
    }
    // Takes the snapshot from the widgets and the state view as they stand now, without waiting
    // for anything, so a test calls it once a step or a run has ended.
    SHOWN shown() const {
        SHOWN out;
        out.status = child<QLabel>("EtatTextLabel")->text();
        out.planning = treeTexts(child<QTreeWidget>("PlanningTreeWidget"));
        out.stack = treeTexts(child<QTreeWidget>("PileTreeWidget"));
        auto* changed = child<QTreeWidget>("VarModifTreeWidget");
        for (int i = 0; i < changed->topLevelItemCount(); ++i)
            for (int c = 0; c < changed->columnCount(); ++c)
                out.changed << changed->topLevelItem(i)->text(c);
        // This order fixes the places in `values`, which the tests and the names in the comparison
        // test rely on.
        for (const char* name : {"count", "high", "level"})
            out.values << value(QString::fromLatin1(name));
        return out;
    }
    bool running() const { return window_->runActive(); }
    /// Waits for the run to end, with the event loop turning.
    void waitForRun() { QTRY_VERIFY_WITH_TIMEOUT(!running(), 20000); }

private Q_SLOTS:
    // Runs once, before the first init(), so the folder is there before a window is opened.
    void initTestCase() { makeUserFolder(); }

    void init() {
        openWatchedWindow();
        // Each test starts with this box clear, whatever the window shows on opening.
        child<QCheckBox>("SaisieDateCheckBox")->setChecked(false);
    }

    void cleanup() { closeWindow(); }

    void aJumpBackShowsWhatAsManyStepsBackShow() {
        load("runs.tv");
        startAndSettle();
        for (int i = 0; i < 4; ++i)
            click("SuivantPushButton");
        // Four steps from `count` 0 give `count` 4 and four rows on the stack; this snapshot is
        // the reference for both returns forward below.
        const SHOWN ahead = shown();
        for (int i = 0; i < 3; ++i)
            click("PrecedentPushButton");
        const SHOWN back = shown();
        // Pins the place to a known value, 4 - 3 = 1; without it the comparisons below could agree
        // on a wrong state.
        QCOMPARE(back.values.front(), QStringLiteral("1"));
        for (int i = 0; i < 3; ++i)
            click("SuivantPushButton");
        // Going forward again must rebuild the very same display, so that the jump below starts
        // from the state the steps back started from.
        QCOMPARE(shown(), ahead);

        // The stack's fourth row from the top is the state three steps back.
        auto* stack = child<QTreeWidget>("PileTreeWidget");
        // The double click needs real geometry: the window must be laid out and exposed before a
        // row's rectangle means anything.
        window_->resize(1400, 1000);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        QCOMPARE(stack->topLevelItemCount(), 4);
        // The top row is the newest. With `count` at 4 the rows 0, 1, 2 and 3 hold the states with
        // `count` 3, 2, 1 and 0, so row 2 is the one that three steps back reach.
        QTreeWidgetItem* target = stack->topLevelItem(2);
        // Scrolling comes before the rectangle is read, because visualItemRect() is relative to
        // the viewport and would be stale after a scroll.
        stack->scrollToItem(target);
        const QRect place = stack->visualItemRect(target);
        // A double click begins with a click, as the view expects.
        QTest::mouseClick(stack->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(stack->viewport(), Qt::LeftButton, {}, place.center());
        const SHOWN jumped = shown();
        // Compared field by field, and not as one SHOWN, so that a failure tells which panel
        // differs and with what texts.
        QCOMPARE(jumped.status, back.status);
        QCOMPARE(jumped.planning, back.planning);
        QCOMPARE(jumped.stack, back.stack);
        QCOMPARE(jumped.values, back.values);
        QCOMPARE(jumped.changed, back.changed);

        // The menu's entry on a firing goes back to the state that fired it.
        for (int i = 0; i < 3; ++i)
            click("SuivantPushButton");
        QCOMPARE(shown(), ahead);
        // Row 3 is the oldest state, `count` 0, and its first child is one of its firings. Going
        // back to it leaves nothing beneath, hence the empty stack expected below.
        QTreeWidgetItem* firing = stack->topLevelItem(3)->child(0);
        QVERIFY(firing != nullptr);
        stack->setCurrentItem(firing);
        child<QAction>("actionRevenirEtat")->trigger();
        QCOMPARE(shown().stack, QStringList());
        QCOMPARE(shown().values.front(), QStringLiteral("0"));
    }

    void aRunOfNStatesStopsEarlyAtAnAbsorbingState() {
        load("runs.tv");
        startAndSettle();
        // From `count` 0 with an empty stack, two states lead to `count` 2 and two rows: each
        // state left behind adds one row.
        child<QSpinBox>("RunNSpinBox")->setValue(2);
        click("ExecuterPushButton");
        waitForRun();
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("2"));
        QCOMPARE(runStatus(),
                 QStringLiteral("Exécution arrêtée (2 états) : nombre d'états atteint"));
        QCOMPARE(child<QTreeWidget>("PileTreeWidget")->topLevelItemCount(), 2);
        // More than the model can give: from `count` 2 only three states remain before the
        // absorbing one at 5. The label counts the states of this run, 3, while the stack holds
        // those of both runs, 2 + 3 = 5.
        child<QSpinBox>("RunNSpinBox")->setValue(50);
        click("ExecuterPushButton");
        waitForRun();
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("5"));
        QCOMPARE(value(QStringLiteral("level")), QStringLiteral("'high'"));
        QCOMPARE(runStatus(), QStringLiteral("Exécution arrêtée (3 états) : état absorbant"));
        QCOMPARE(child<QTreeWidget>("PileTreeWidget")->topLevelItemCount(), 5);
        // The end of a run must give the controls back: the run button works again and Stop no
        // longer does.
        QVERIFY(child<QPushButton>("ExecuterPushButton")->isEnabled());
        QVERIFY(!child<QPushButton>("StopRunPushButton")->isEnabled());
    }

    void aRunUntilADateOrACondition() {
        load("runs.tv");
        startAndSettle();
        // The same field takes a date or a condition. With 5 the run stays on the state at 4,
        // since entering the next one would take it to 6.
        child<QLineEdit>("JusquaLineEdit")->setText(QStringLiteral("5"));
        click("ExecuterJusquaPushButton");
        waitForRun();
        // The state at 4 waits for the tick at 6, past the date.
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("2"));
        QVERIFY2(runStatus().endsWith(QStringLiteral("dépasse la date")), qPrintable(runStatus()));
        // This run starts where the previous one stopped, at `count` 2, so it needs two more
        // states to reach 4 and the label says 2, not 4.
        child<QLineEdit>("JusquaLineEdit")->setText(QStringLiteral("count = 4"));
        click("ExecuterJusquaPushButton");
        waitForRun();
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("4"));
        QCOMPARE(runStatus(),
                 QStringLiteral("Exécution arrêtée (2 états) : la condition est vraie"));
        // An expression that is not boolean is refused, and said so.
        auto viewed = std::make_shared<QString>();
        // Set before the click, because the dialog is answered while the click is being handled.
        // The text is held by a shared pointer captured by value, so the handler may outlive this
        // test's local variables.
        dialogs_->answerExec([viewed](QDialog& dialog) {
            if (auto* viewer = qobject_cast<CVisuMsgDlg*>(&dialog))
                *viewed = viewer->text();
            return int(QDialog::Accepted);
        });
        child<QLineEdit>("JusquaLineEdit")->setText(QStringLiteral("count +"));
        click("ExecuterJusquaPushButton");
        // Checked without waiting: the refusal must come before any run is started, and the value
        // below shows that the state has not moved.
        QVERIFY(!running());
        QVERIFY2(viewed->contains(QStringLiteral("Error")), qPrintable(*viewed));
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("4"));
    }

    void aRunStopsAtAWatchAndLocksTheControlsMeanwhile() {
        load("runs.tv");
        startAndSettle();
        CBreakSetting watch;
        watch.kind = CBreakKind::watch;
        watch.object = "GLOBAL";
        watch.name = "high";
        // The first break added to a session gets the number 1; the test on F5 below relies only
        // on the number not being 0.
        QCOMPARE(window_->session()->addBreak(watch), std::size_t(1));
        // Far more states than the watch needs, so that the number asked cannot be what ends the
        // run.
        child<QSpinBox>("RunNSpinBox")->setValue(50);
        click("ExecuterPushButton");
        // The click returns while the run is still active, and the checks that follow do not turn
        // the event loop, so the locked controls can be observed before the run moves on.
        QVERIFY(running());
        QVERIFY(!child<QPushButton>("SuivantPushButton")->isEnabled());
        QVERIFY(!child<QPushButton>("ExecuterPushButton")->isEnabled());
        QVERIFY(!child<QAction>("actionArreter")->isEnabled());
        QVERIFY(child<QPushButton>("StopRunPushButton")->isEnabled());
        waitForRun();
        // The stop comes after 2 of the 50 states, and the message names the variable by its
        // object and its name.
        QCOMPARE(runStatus(),
                 QStringLiteral("Exécution arrêtée (2 états) : variable surveillée modifiée "
                                "(GLOBAL.high)"));
        QCOMPARE(value(QStringLiteral("high")), QStringLiteral("TRUE"));
        QVERIFY(child<QPushButton>("SuivantPushButton")->isEnabled());
        QVERIFY(child<QAction>("actionArreter")->isEnabled());
        // One stop counts as one hit, however many states the run went through before it.
        QCOMPARE(window_->session()->breaks().front().hits, std::size_t(1));
    }

    void stopEndsALongRunBetweenTwoSlices() {
        load("endless.tv");
        startAndSettle();
        // The largest number the box accepts, so that the run cannot finish by itself before Stop
        // is pressed.
        child<QSpinBox>("RunNSpinBox")->setValue(child<QSpinBox>("RunNSpinBox")->maximum());
        // Armed before the run starts, but it can fire only when the event loop turns, which
        // happens between two slices of the run.
        QTimer::singleShot(100, this, [this] { click("StopRunPushButton"); });
        click("ExecuterPushButton");
        QVERIFY(running());
        waitForRun();
        QVERIFY2(runStatus().endsWith(QStringLiteral(": interrompue")), qPrintable(runStatus()));
        // How far the run gets depends on the speed of the machine, so only bounds are checked.
        // toInt() gives 0 for a missing or unreadable value, which the test for more than 0 also
        // catches.
        const int count = value(QStringLiteral("count")).toInt();
        QVERIFY(count > 0);
        QVERIFY(count < child<QSpinBox>("RunNSpinBox")->maximum());
        // One row for each step of `count`: the interruption must fall between two states and
        // leave none half entered.
        QCOMPARE(child<QTreeWidget>("PileTreeWidget")->topLevelItemCount(), count);
        QVERIFY(child<QPushButton>("SuivantPushButton")->isEnabled());
    }

    void theBreakpointManagerListsEnablesCountsAndDeletes() {
        load("runs.tv");
        startAndSettle();
        auto* list = child<QTreeWidget>("PointsArretTreeWidget");
        // Stays attached to the list's model until the end of the test, so each insertion, change
        // and removal below is checked for consistency and reported as a test failure.
        QAbstractItemModelTester tester(list->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Gives each break as "kind | target | on or off | hits". Column 2 shows its state as a
        // check box, so the check state is read there and not a text.
        auto rows = [list] {
            QStringList out;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->topLevelItem(i);
                out << QStringLiteral("%1 | %2 | %3 | %4")
                           .arg(item->text(0), item->text(1),
                                item->checkState(2) == Qt::Checked ? QStringLiteral("on")
                                                                   : QStringLiteral("off"),
                                item->text(3));
            }
            return out;
        };
        QCOMPARE(rows(), QStringList());
        // A watch set from the state view, a condition typed in the manager, one from the
        // evaluation tool.
        CBreakSetting watch;
        watch.kind = CBreakKind::watch;
        watch.object = "GLOBAL";
        watch.name = "high";
        QCOMPARE(window_->session()->addBreak(watch), std::size_t(1));
        // The watch was added straight to the session, behind the window's back, so the list has
        // to be told. The breaks added through widgets below need no such call.
        window_->refreshBreaks();
        child<QLineEdit>("ConditionBreakLineEdit")->setText(QStringLiteral("count = 2"));
        click("AjouterBreakPushButton");
        // An accepted condition empties the field, ready for the next one.
        QCOMPARE(child<QLineEdit>("ConditionBreakLineEdit")->text(), QString());
        QStandardItemModel* evaluation = window_->evaluationModel();
        child<QPushButton>("AjouterExprPushButton")->click();
        evaluation->item(0, 0)->setText(QStringLiteral("count = 4"));
        // The action works on the current row of the evaluation view, so the row must be made
        // current before it is triggered.
        child<QTreeView>("EvaluationTreeView")->setCurrentIndex(evaluation->index(0, 0));
        child<QAction>("actionArreterQuandVrai")->trigger();
        QCOMPARE(rows(),
                 QStringList({"Surveillance | GLOBAL.high | on | 0",
                              "Condition | count = 2 | on | 0", "Condition | count = 4 | on | 0"}));

        // The watch disabled by its box: the condition stops the run, and counts it.
        list->topLevelItem(0)->setCheckState(2, Qt::Unchecked);
        QVERIFY(!window_->session()->breaks().front().enabled);
        child<QSpinBox>("RunNSpinBox")->setValue(50);
        click("ExecuterPushButton");
        waitForRun();
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("2"));
        QCOMPARE(rows(),
                 QStringList({"Surveillance | GLOBAL.high | off | 0",
                              "Condition | count = 2 | on | 1", "Condition | count = 4 | on | 0"}));
        // Disabled by the button, then deleted.
        list->clearSelection();
        list->topLevelItem(1)->setSelected(true);
        click("ActiverBreakPushButton");
        // Disabling keeps the hits already counted: the row goes from "on | 1" to "off | 1".
        QCOMPARE(rows().at(1), QStringLiteral("Condition | count = 2 | off | 1"));
        // Nothing is selected again here, so the deletion also shows that the row stays selected
        // after being disabled.
        click("SupprimerBreakPushButton");
        QCOMPARE(rows(), QStringList({"Surveillance | GLOBAL.high | off | 0",
                                      "Condition | count = 4 | on | 0"}));
        // The box still asks for 50 states. With the watch disabled and the first condition gone,
        // the run goes from `count` 2 to 4, where the last condition stops it.
        click("ExecuterPushButton");
        waitForRun();
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("4"));
        QCOMPARE(rows().at(1), QStringLiteral("Condition | count = 4 | on | 1"));
        // A condition that is no boolean expression is refused, says why, and is not listed.
        dialogs_->answerMessage(QMessageBox::Ok);
        // Unlike "count +", this one is a complete expression, but its value is a number, so it is
        // the type that gets it refused.
        child<QLineEdit>("ConditionBreakLineEdit")->setText(QStringLiteral("count + 1"));
        click("AjouterBreakPushButton");
        QVERIFY2(dialogs_->shown().back().text.contains(QStringLiteral("BOOLEAN")),
                 qPrintable(dialogs_->shown().back().text));
        QCOMPARE(list->topLevelItemCount(), 2);
        // A watch set from the state view's button is listed at once.
        const QModelIndex level = attributeRow(QStringLiteral("level"));
        QVERIFY(level.isValid());
        // Both buttons below work on the attribute that is current in the state view: the first
        // adds its watch, the second removes that same watch and leaves the other two breaks.
        child<QTreeView>("EtatSystemeTreeView")->setCurrentIndex(level);
        click("AddBPAPushButton");
        QCOMPARE(rows().last(), QStringLiteral("Surveillance | GLOBAL.level | on | 0"));
        click("DelBPAPushButton");
        QCOMPARE(list->topLevelItemCount(), 2);
        // The list and the session are both checked, since emptying only the display would leave
        // breaks that still stop runs.
        click("ToutSupprimerBreakPushButton");
        QCOMPARE(rows(), QStringList());
        QVERIFY(window_->session()->breaks().empty());
    }

    void comparingTwoStatesOfTheStackShowsWhatDiffers() {
        load("runs.tv");
        startAndSettle();
        // The values of each state as the state view shows them, as the stack will number them.
        const QStringList names = {"count", "high", "level"};
        std::vector<QStringList> seen;
        // Each snapshot is taken before its step, so `seen[0]` is the state with `count` 0. With
        // the one added after the loop there are five: four on the stack and the current one.
        for (int i = 0; i < 4; ++i) {
            seen.push_back(shown().values);
            click("SuivantPushButton");
        }
        seen.push_back(shown().values);
        // Takes positions counted from 1, as the stack numbers them, hence the - 1. For 1 and 4 it
        // compares `count` 0 with 3 and gives "GLOBAL count 0 3", then `high` and `level` if they
        // differ; equal values give no line.
        auto expected = [&](std::size_t first, std::size_t second) {
            QStringList out;
            for (int n = 0; n < names.size(); ++n)
                if (seen[first - 1][n] != seen[second - 1][n])
                    out << QStringLiteral("GLOBAL %1 %2 %3")
                               .arg(names[n], seen[first - 1][n], seen[second - 1][n]);
            return out;
        };
        // Reads the dialog as lines of object, attribute, first value and second value. A dialog
        // that is absent or hidden gives an empty list, the same as no difference, which is why
        // the first result is also checked not to be empty.
        auto differences = [this] {
            auto* dialog = window_->findChild<QDialog*>(QStringLiteral("DifferencesDialog"));
            QStringList out;
            if (dialog == nullptr || !dialog->isVisible())
                return out;
            auto* tree = dialog->findChild<QTreeWidget*>(QStringLiteral("DifferencesTreeWidget"));
            // The tree is already filled when the tester is made, and its constructor checks the
            // model at once.
            QAbstractItemModelTester tester(tree->model(),
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = tree->topLevelItem(i);
                out << QStringLiteral("%1 %2 %3 %4")
                           .arg(item->text(0), item->text(1), item->text(2), item->text(3));
            }
            return out;
        };
        auto* stack = child<QTreeWidget>("PileTreeWidget");
        // Comparing two states needs two rows selected together, which a single-selection list
        // would not let the user do.
        QCOMPARE(stack->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Top first: positions 4, 3, 2, 1.
        stack->clearSelection();
        stack->topLevelItem(3)->setSelected(true);
        // The top row is position 4, and selecting one of its children must count as selecting
        // that state.
        stack->topLevelItem(0)->child(0)->setSelected(true); // a firing: its state, 4
        child<QAction>("actionComparerEtats")->trigger();
        const QStringList oneFour = differences();
        QVERIFY(!oneFour.isEmpty());
        // The lines must also come in the order of `names`, with the older state's value on the
        // left.
        QCOMPARE(oneFour, expected(1, 4));
        QVERIFY(oneFour.contains(QStringLiteral("GLOBAL high FALSE TRUE")));
        // One state alone is compared with the current one.
        stack->clearSelection();
        // Row 1 is position 3, and the current state counts as the fifth: `count` 2 is compared
        // with 4.
        stack->topLevelItem(1)->setSelected(true);
        child<QAction>("actionComparerEtats")->trigger();
        QCOMPARE(differences(), expected(3, 5));
        // Nothing selected is said, and changes nothing.
        stack->clearSelection();
        // The answer is prepared before the action is triggered, as the message is shown during
        // it.
        dialogs_->answerMessage(QMessageBox::Ok);
        child<QAction>("actionComparerEtats")->trigger();
        QCOMPARE(dialogs_->shown().back().text,
                 QStringLiteral("Sélectionnez deux états de la pile."));
    }

    void theSteppingKeysAndTheDefaultLayout() {
        load("runs.tv");
        window_->resize(1400, 1000);
        window_->show();
        window_->activateWindow();
        // Qt delivers keyboard shortcuts only to the active window, so being exposed is not enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // The order of this table matters: `pressed` takes a button by its place in it, from 0 for
        // F11 to 4 for Shift+F10.
        const struct {
            const char* button;
            const char* key;
        } tips[] = {{"RSuivantePushButton", "F11"},
                    {"SuivantPushButton", "F10"},
                    {"BPSuivantPushButton", "F5"},
                    {"ESuivantPushButton", "Shift+F11"},
                    {"PrecedentPushButton", "Shift+F10"}};
        for (const auto& tip : tips)
            QVERIFY2(child<QPushButton>(tip.button)
                         ->toolTip()
                         .endsWith(QStringLiteral("(%1)").arg(QString::fromLatin1(tip.key))),
                     tip.button);
        // Launched directly, without startAndSettle(), because the F11 check needs a state that is
        // still being built.
        child<QAction>("actionLancer")->trigger();
        QVERIFY(window_->session()->running());
        QVERIFY(window_->session()->status().building);
        // Each key clicks its button and no other.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const auto& tip : tips)
            spies.push_back(std::make_unique<QSignalSpy>(child<QPushButton>(tip.button),
                                                         &QPushButton::clicked));
        // True only if the key clicked the expected button exactly once and none of the others.
        // The spies are cleared first, so each press is judged alone.
        auto pressed = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, std::size_t button) {
            for (auto& spy : spies)
                spy->clear();
            QTest::keyClick(window_.get(), key, modifiers);
            for (std::size_t b = 0; b < spies.size(); ++b)
                if (spies[b]->count() != (b == button ? 1 : 0))
                    return false;
            return true;
        };
        // F11: one rule; the state is still being built.
        QVERIFY(pressed(Qt::Key_F11, {}, 0));
        QVERIFY(window_->session()->status().building);
        // F10 completes it, and again enters the next state.
        QVERIFY(pressed(Qt::Key_F10, {}, 1));
        QVERIFY(!window_->session()->status().building);
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("0"));
        // The first F10 only finished the state under way, at `count` 0. This one leaves it, which
        // puts the first row on the stack.
        QVERIFY(pressed(Qt::Key_F10, {}, 1));
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("1"));
        QCOMPARE(child<QTreeWidget>("PileTreeWidget")->topLevelItemCount(), 1);
        // Shift+F10: back one state.
        QVERIFY(pressed(Qt::Key_F10, Qt::ShiftModifier, 4));
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("0"));
        QCOMPARE(child<QTreeWidget>("PileTreeWidget")->topLevelItemCount(), 0);
        // Shift+F11: the next stage, here the tick and the alarms after it.
        QVERIFY(pressed(Qt::Key_F11, Qt::ShiftModifier, 3));
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("1"));
        // Back to `count` 0, so that the run to the watch has a change from 0 to 1 ahead of it.
        QVERIFY(pressed(Qt::Key_F10, Qt::ShiftModifier, 4));
        // F5: on to the watch.
        CBreakSetting watch;
        watch.kind = CBreakKind::watch;
        watch.object = "GLOBAL";
        watch.name = "count";
        QVERIFY(window_->session()->addBreak(watch) != 0);
        QVERIFY(pressed(Qt::Key_F5, {}, 2));
        // The value alone would be the same after a plain step, so the reason for the stop is
        // checked as well.
        QCOMPARE(window_->session()->lastStop().kind, CAdvanceStop::Kind::watch);
        QCOMPARE(value(QStringLiteral("count")), QStringLiteral("1"));

        // The docks moved, floated and closed come back where a first run has them.
        auto dock = [this](const char* name) { return child<QDockWidget>(name); };
        // Three docks are disturbed in three ways, by area, by floating and by closing, as each is
        // undone differently when the layout is restored.
        window_->addDockWidget(Qt::LeftDockWidgetArea, dock("PileDockWidget"));
        dock("PointsArretDockWidget")->setFloating(true);
        dock("EvalDockWidget")->close();
        child<QAction>("actionDispositionParDefaut")->trigger();
        QCOMPARE(window_->dockWidgetArea(dock("PileDockWidget")), Qt::RightDockWidgetArea);
        QVERIFY(!dock("PointsArretDockWidget")->isFloating());
        QCOMPARE(window_->dockWidgetArea(dock("PointsArretDockWidget")), Qt::RightDockWidgetArea);
        QVERIFY(dock("EvalDockWidget")->isVisible());
        QCOMPARE(window_->dockWidgetArea(dock("EvalDockWidget")), Qt::BottomDockWidgetArea);
        // The area alone does not tell whether two docks share tabs or lie side by side, so the
        // grouping is checked too.
        QVERIFY(window_->tabifiedDockWidgets(dock("OptionsDockWidget"))
                    .contains(dock("PileDockWidget")));
    }
};

// Provides main() with the application object that widgets need. The .moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(RunsWindowTest)
#include "runs_window_test.moc"
