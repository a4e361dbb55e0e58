/// @file
/// The rules, search and sequences panels of the debugger's window, driven by the object
/// names of their widgets with scripted dialogs. The simulation is advanced through the
/// session, then the rules views are refreshed as a step of the window refreshes them.
#include "debugger/configuration.h"
#include "debugger/display_colours.h"
#include "debugger/process_state.h"
#include "debugger/session_rows.h"
#include "debugger/simulation_session.h"
#include "debugger/window_logic.h"
#include "exec/tlv_state.h"
#include "file_size_limit.h"
#include "foundations/process.h"
#include "gui/dialogs.h"
#include "gui/etat_sys_table_model.h"
#include "gui/etat_sys_tree_model.h"
#include "gui/ihm_tlv0debug.h"
#include "gui/visu_msg_dlg.h"
#include "window_fixture.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>

namespace {

// Each byte becomes one character, so accented Latin-1 texts of the session compare equal to what
// the widgets show. The size is passed explicitly, so the conversion does not depend on a
// terminating zero and an empty string gives an empty result.
QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A file that cannot be opened gives the same empty array as an empty file. A test that compares
// two reads must therefore first check that one of them is not empty, as the failed save test
// does, or two failed reads would count as equal.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// Qt Test runs init() before and cleanup() after every test slot and every data row, so each test
// gets its own window and loads its own model. The usual path is to load, start, advance by the
// buttons, then compare the widgets with rows computed from the same session. The helpers stay
// outside the private slots section, since Qt Test would run a slot declared there as a test. The
// fixture is inherited privately and its members are used directly.
class PanelsTest : public QObject, CWindowFixture {
    Q_OBJECT

private:
    QTreeWidget* rules() const { return child<QTreeWidget>("ReglesTreeWidget"); }
    QTreeWidget* sequencesTree() const { return child<QTreeWidget>("SequencesTreeWidget"); }
    CSimulationSession& session() const { return *window_->session(); }

    // A failing QVERIFY returns from this helper only. The test is already marked as failed, but
    // its remaining statements still run after the call.
    void load(const QString& path) { QVERIFY(window_->loadModelFile(path.toStdString())); }
    void loadRows() { load(fixturesDir + QStringLiteral("rows.tv")); }
    void loadPumps() { load(modelsDir + QStringLiteral("pumps.tv")); }

    // The rules views are refreshed by hand once the start has returned, and the result of the
    // start is handed back for the caller to check. Tests that also need the state view call
    // fillStateModel() afterwards.
    bool startInteractive() {
        const bool ok = window_->startSimulation(true, 200, 10, false, false, true);
        window_->refreshRuleViews();
        return ok;
    }

    /// Advances by the step button of `mode`, as the engineer does.
    void advance(CStepMode mode) {
        // The last alternative is the button for CStepMode::state, and it also catches any mode
        // that is not listed. A new step mode needs its own line here, or it would silently press
        // that button.
        const char* button = mode == CStepMode::rule         ? "RSuivantePushButton"
                             : mode == CStepMode::breakpoint ? "BPSuivantPushButton"
                             : mode == CStepMode::stage      ? "ESuivantPushButton"
                                                             : "SuivantPushButton";
        auto* push = window_->findChild<QPushButton*>(QString::fromLatin1(button));
        // The button must be enabled as well as present, because click() does nothing on a
        // disabled button. Without this check a step that never took place would only show up
        // later, as a puzzling difference in the panels.
        QVERIFY(push != nullptr && push->isEnabled());
        push->click();
    }

    /// The rules-tree item whose column 0 reads `text`.
    QTreeWidgetItem* ruleItem(const QString& text) const {
        // The iterator walks the whole tree depth first, nested items included, and the first
        // match wins. A text that occurs under several rules, such as "ALORS", therefore gives the
        // topmost one. The result is null when nothing matches or the tree is empty.
        for (QTreeWidgetItemIterator it(rules()); *it != nullptr; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }

    // Column 0 carries the marker of the place where the engine is paused, while breakpoint icons
    // sit in column 1. Looking at column 0 alone keeps the two apart, so a rule with a breakpoint
    // is not counted as marked. The items come in tree order.
    QList<QTreeWidgetItem*> markedItems() const {
        QList<QTreeWidgetItem*> marked;
        for (QTreeWidgetItemIterator it(rules()); *it != nullptr; ++it)
            if (!(*it)->icon(0).isNull())
                marked << *it;
        return marked;
    }

    /// The state view, the planning and the other panels as the window shows them after a
    /// step.
    void fillStateModel() { window_->refreshAllDisplays(); }

    QModelIndex attributeItem(const QString& object, const QString& name) const {
        QAbstractItemModel* model = window_->stateModel();
        // The session takes the attribute's name before its object, the reverse of this helper's
        // own parameters.
        const long wanted = session().attributeNamed(name.toStdString(), object.toStdString());
        std::vector<QModelIndex> pending{QModelIndex()};
        // The model is walked with an explicit stack, from the invisible root down. Only a row
        // without children can match, so group and object rows are passed over even if they carry
        // a value for the role. Each row that does not match is pushed and its own children are
        // looked at later. An invalid index means that no leaf stands for the attribute.
        while (!pending.empty()) {
            const QModelIndex parent = pending.back();
            pending.pop_back();
            for (int r = 0; r < model->rowCount(parent); ++r) {
                const QModelIndex index = model->index(r, 0, parent);
                if (!model->hasChildren(index) &&
                    index.data(CIHMTlv0Debug::attributeIndexRole).toLongLong() == wanted)
                    return index;
                pending.push_back(index);
            }
        }
        return QModelIndex();
    }

    /// The names of the attribute the state view shows as current.
    QString currentAttribute() const {
        // A negative index means that the current row is no attribute, and the result is then
        // empty. Otherwise the index is turned into a row of a freshly built CStateRows, which
        // must outlive the reference taken into it. The result has the form "running(P1)", the
        // form the search tests expect.
        const long index = window_->selectedAttributeIndex();
        if (index < 0)
            return QString();
        const CStateRows rows(session());
        const CStateRow& row = rows.rows()[static_cast<std::size_t>(rows.rowOf(index))];
        return latin1(row.name) + QLatin1Char('(') + latin1(row.object) + QLatin1Char(')');
    }

    // Reads whatever item is current, so a branch gives "ALORS" and a stage gives its heading. An
    // empty string means that there is no current item.
    QString currentRule() const {
        return rules()->currentItem() == nullptr ? QString() : rules()->currentItem()->text(0);
    }

    QString lastShown() const {
        return dialogs_->shown().empty() ? QString() : dialogs_->shown().back().text;
    }

private Q_SLOTS:
    void initTestCase() { makeUserFolder(); }

    // The window is opened in French because the tests compare literal French texts, from the
    // headings of the rules tree to the messages of the dialogs.
    void init() { openWatchedWindow(LANG_FRENCH); }

    void cleanup() { closeWindow(); }

    // --- the rules tree ---

    void rulesTreeShowsTheSessionRows() {
        loadRows();
        QVERIFY(startInteractive());
        const CRulesTree rows = rulesTree(session());
        // Item 0 groups the occurrence rules and the stages follow it, hence the added one. With
        // the two stages of this model the tree has 3 top-level items, and rows.stages[1] is found
        // at topLevelItem(2).
        QCOMPARE(rules()->topLevelItemCount(), static_cast<int>(rows.stages.size()) + 1);
        QTreeWidgetItem* occurrences = rules()->topLevelItem(0);
        QCOMPARE(occurrences->text(0), QStringLiteral("Règles d'occurrence"));
        QVERIFY(occurrences->isFirstColumnSpanned());
        QCOMPARE(occurrences->childCount(), static_cast<int>(rows.occurrences.children.size()));
        QTreeWidgetItem* failure = ruleItem(QStringLiteral("failure DE P1"));
        QVERIFY(failure != nullptr);
        QCOMPARE(failure->text(1), QStringLiteral("SI running(P1)"));
        // The first 23 characters are exactly "DEFAILLANCE breaks LOI ", the final blank included.
        // What follows describes the law and is deliberately left out of the comparison.
        QCOMPARE(failure->child(0)->text(0).left(23), QStringLiteral("DEFAILLANCE breaks LOI "));
        QTreeWidgetItem* start = ruleItem(QStringLiteral("start DE P1"));
        QVERIFY(start != nullptr);
        QCOMPARE(start->childCount(), 2);
        QVERIFY(start->child(1)->text(0).startsWith(QStringLiteral("TRANSITION succeeds LOI ")));
        QCOMPARE(rules()->topLevelItem(1)->text(0), QStringLiteral("Etape propagation"));
        QCOMPARE(rules()->topLevelItem(2)->text(0), QStringLiteral("Etape synthesis"));
        QTreeWidgetItem* balance = rules()->topLevelItem(2)->child(0);
        QVERIFY(balance->text(0).startsWith(QStringLiteral("balance DE ")));
        QCOMPARE(balance->text(1), QStringLiteral("SI no_flow(P1)"));
        QCOMPARE(balance->childCount(), 2);
        QCOMPARE(balance->child(0)->text(0), QStringLiteral("ALORS"));
        QCOMPARE(balance->child(0)->text(1), latin1(rows.stages[1].children[0].children[0].value));
        // The comparison above would also hold for a single action. The comma proves that the
        // fixture has several actions in this branch, which the reading aid test needs in order to
        // have something to cut.
        QVERIFY(balance->child(0)->text(1).contains(QLatin1Char(',')));
        QCOMPARE(balance->child(1)->text(0), QStringLiteral("SINON"));
        // The stop rule has no ELSE branch: no item for it.
        QCOMPARE(ruleItem(QStringLiteral("stop DE P1"))->childCount(), 1);

        // Stopping empties the tree; a new start builds it again.
        window_->stopSimulation();
        QCOMPARE(rules()->topLevelItemCount(), 0);
        QVERIFY(startInteractive());
        QCOMPARE(rules()->topLevelItemCount(), 3);
    }

    void breakpointFromATransitionLandsOnItsRule() {
        loadRows();
        QVERIFY(startInteractive());
        QTreeWidgetItem* failure = ruleItem(QStringLiteral("failure DE P1"));
        const RECORD_NUMBER rule = session().occurrenceRuleNamed("failure", "P1");
        QVERIFY(rule != 0);
        // The selected row is the transition under the rule, not the rule itself. The breakpoint
        // must go to the parent rule in the session, and the icon must appear on the rule's row
        // while the transition's row stays without one.
        rules()->setCurrentItem(failure->child(0));
        child<QPushButton>("AddBPRPushButton")->click();
        QVERIFY(session().occurrenceBreakpoint(rule));
        // The icon is drawn: the window's images are part of the program.
        QVERIFY(!failure->icon(1).pixmap(16).isNull());
        QVERIFY(failure->child(0)->icon(1).isNull());

        // A branch stands for its interaction rule.
        QTreeWidgetItem* balance = rules()->topLevelItem(2)->child(0);
        // "balance DE " is 11 characters long, so mid(11) leaves just the name of the object.
        // Taking it from the tree spares the test from knowing which object comes first in the
        // stage.
        const RECORD_NUMBER interaction =
            session().interactionRuleNamed("balance", balance->text(0).mid(11).toStdString());
        QVERIFY(interaction != 0);
        rules()->setCurrentItem(balance->child(1));
        child<QPushButton>("AddBPRPushButton")->click();
        QVERIFY(session().interactionBreakpoint(interaction));
        QVERIFY(!balance->icon(1).isNull());

        // A top-level item is no rule.
        rules()->setCurrentItem(rules()->topLevelItem(1));
        child<QPushButton>("AddBPRPushButton")->click();
        QVERIFY(rules()->topLevelItem(1)->icon(1).isNull());

        // The interaction rule's breakpoint is still set at this point. Removing the occurrence
        // rule's one must leave it alone, which also gives the rebuilt tree below one flag to show
        // and one to leave out.
        rules()->setCurrentItem(failure);
        child<QPushButton>("DelBPRPushButton")->click();
        QVERIFY(!session().occurrenceBreakpoint(rule));
        QVERIFY(failure->icon(1).isNull());
        QVERIFY(session().interactionBreakpoint(interaction));
        // A tree built again for the same simulation shows the flags it finds.
        rules()->clear();
        // clear() deleted every item, so the pointers failure and balance must not be used from
        // here on. The rows are looked up again in the tree that this call builds.
        window_->refreshRuleViews();
        QVERIFY(!rules()->topLevelItem(2)->child(0)->icon(1).isNull());
        QVERIFY(ruleItem(QStringLiteral("failure DE P1"))->icon(1).isNull());
    }

    void watchesGoOnAttributesOnly() {
        loadRows();
        QVERIFY(startInteractive());
        fillStateModel();
        auto* view = child<QTreeView>("EtatSystemeTreeView");
        const QModelIndex running = attributeItem(QStringLiteral("P1"), QStringLiteral("running"));
        QVERIFY(running.isValid());
        const long index = session().attributeNamed("running", "P1");
        // An object row is no attribute.
        view->setCurrentIndex(running.parent().parent());
        // The attribute lies two levels below its object, hence the two parent() calls above. For
        // such a row the window reports -1, and pressing the watch button must leave the attribute
        // underneath unwatched.
        QCOMPARE(window_->selectedAttributeIndex(), -1L);
        child<QPushButton>("AddBPAPushButton")->click();
        QVERIFY(!session().watched(static_cast<std::size_t>(index)));

        // Any column of the attribute's row names it.
        view->setCurrentIndex(running.siblingAtColumn(2));
        QCOMPARE(window_->selectedAttributeIndex(), index);
        child<QPushButton>("AddBPAPushButton")->click();
        QVERIFY(session().watched(static_cast<std::size_t>(index)));
        // The icon is read from the model at column 0, although the watch was set with column 2
        // current. The mark thus belongs to the row and does not depend on the cell that was
        // selected.
        QVERIFY(!running.data(Qt::DecorationRole).value<QIcon>().isNull());

        // In table form the row leads to the same attribute.
        child<QAction>("actionArbreTable")->trigger();
        QVERIFY(view->model() == window_->stateTable());
        int tableRow = -1;
        // The row is found through the tree index it refers to, so the test relies on no
        // particular order of the table. If no row refers to the attribute, tableRow stays at -1
        // and the check after the loop fails.
        for (int r = 0; r < window_->stateTable()->rowCount(); ++r)
            if (window_->stateTable()->attributeIndex(r) == running)
                tableRow = r;
        QVERIFY(tableRow >= 0);
        view->setCurrentIndex(window_->stateTable()->index(tableRow, 1));
        QCOMPARE(window_->selectedAttributeIndex(), index);
        child<QPushButton>("DelBPAPushButton")->click();
        QVERIFY(!session().watched(static_cast<std::size_t>(index)));
        // The watch was removed through the table, yet the tree's own index must have lost its
        // icon. Both forms thus show the same flags, whichever of them was used to change one.
        QVERIFY(running.data(Qt::DecorationRole).isNull());
        child<QAction>("actionArbreTable")->trigger();
    }

    void breakpointAdvanceStopsBeforeTheRuleAndAfterTheWatchedChange() {
        loadRows();
        QVERIFY(startInteractive());
        fillStateModel();
        // The first state has to be completed before a transition can be chosen. The breakpoint is
        // set after that, so it can only stop the interaction rules that follow the pump's
        // failure.
        advance(CStepMode::state);
        QVERIFY(session().chooseTransition("P1", "failure", "breaks"));
        QTreeWidgetItem* balance = rules()->topLevelItem(2)->child(0);
        rules()->setCurrentItem(balance->child(0));
        child<QPushButton>("AddBPRPushButton")->click();

        advance(CStepMode::breakpoint);
        CPausePlace place = pausePlace(session());
        QVERIFY(place.paused);
        QCOMPARE(latin1(place.ruleName), QStringLiteral("balance"));
        QVERIFY(!place.after);
        // The breakpoint was set from the THEN branch, but the current item and the marker must
        // both be the rule's own row. The list comparison also proves that no second row is
        // marked.
        QCOMPARE(rules()->currentItem(), balance);
        QCOMPARE(markedItems(), QList<QTreeWidgetItem*>{balance});

        // Without the breakpoint, the watch on fed stops the advance after the rule that
        // changed it.
        rules()->setCurrentItem(balance);
        child<QPushButton>("DelBPRPushButton")->click();
        // The object's name comes from the previous pause, so place must still hold it here and is
        // read again only after the next advance. The engine is waiting before balance on that
        // object, and this watches the attribute that the rule is about to change.
        child<QTreeView>("EtatSystemeTreeView")
            ->setCurrentIndex(attributeItem(latin1(place.object), QStringLiteral("fed")));
        QVERIFY(window_->selectedAttributeIndex() >= 0);
        child<QPushButton>("AddBPAPushButton")->click();
        advance(CStepMode::breakpoint);
        place = pausePlace(session());
        QVERIFY(place.paused);
        // The same rule is reported as in the first pause, but now as already executed. This flag
        // is what tells a stop by a watch from a stop by a breakpoint, since the marker stands on
        // the same row in both cases.
        QVERIFY(place.after);
        QCOMPARE(latin1(place.ruleName), QStringLiteral("balance"));
        QCOMPARE(markedItems(), QList<QTreeWidgetItem*>{balance});
        // The advance runs to the end of the state, past the watch that is still set. Once the
        // engine no longer stands at any rule, the marker must be gone.
        advance(CStepMode::state);
        QVERIFY(markedItems().isEmpty());
    }

    void stageAndStateAdvancesIgnoreBreakpointsAndWatches() {
        loadRows();
        QVERIFY(startInteractive());
        fillStateModel();
        // One breakpoint goes on the first rule of each stage and, further down, a watch on an
        // attribute that the failure concerns. Neither kind of advance tested here may stop at any
        // of them.
        for (QTreeWidgetItem* rule :
             {rules()->topLevelItem(2)->child(0), rules()->topLevelItem(1)->child(0)}) {
            rules()->setCurrentItem(rule);
            child<QPushButton>("AddBPRPushButton")->click();
        }
        auto* view = child<QTreeView>("EtatSystemeTreeView");
        view->setCurrentIndex(attributeItem(QStringLiteral("P1"), QStringLiteral("running")));
        child<QPushButton>("AddBPAPushButton")->click();

        // The initial phase runs whole.
        advance(CStepMode::state);
        QVERIFY(!session().status().building);
        QVERIFY(session().chooseTransition("P1", "failure", "breaks"));
        int stages = 0;
        // Each pass runs one stage. The bound of 10 ends the test with a failure if the state were
        // never completed, as QVERIFY returns from the slot. At least two passes are required
        // afterwards, which proves that the first advance stopped between stages and did not run
        // to the end of the state.
        do {
            advance(CStepMode::stage);
            const CPausePlace place = pausePlace(session());
            // Only between stages: never at a rule.
            if (place.paused)
                QCOMPARE(place.ruleItem, -1L);
            QVERIFY(++stages < 10);
        } while (session().status().building);
        QVERIFY(stages >= 2);
    }

    void markerFollowsTheEngine() {
        loadRows();
        QVERIFY(startInteractive());
        // Waiting before the interaction rules of the first state: no rule is next yet.
        QVERIFY(markedItems().isEmpty());
        int steps = 0;
        // Each pass is one press of the rule button. While the engine is paused, exactly one row
        // is marked and it is also the current one. When the last step completes the state there
        // is no pause, so the marker must have vanished and the loop is left without counting that
        // step.
        while (session().status().building) {
            advance(CStepMode::rule);
            const CPausePlace place = pausePlace(session());
            if (!place.paused) {
                QVERIFY(markedItems().isEmpty());
                break;
            }
            QCOMPARE(markedItems().size(), 1);
            QTreeWidgetItem* marked = markedItems().front();
            QCOMPARE(rules()->currentItem(), marked);
            // A pause can stand at a rule or at a stage as a whole. In the first case the marker
            // is on the row "name DE object", in the second on the stage's heading, such as "Etape
            // propagation". A negative ruleItem tells the two apart.
            if (place.ruleItem >= 0)
                QCOMPARE(marked->text(0), latin1(place.ruleName + " DE " + place.object));
            else
                QCOMPARE(marked->text(0), QStringLiteral("Etape ") + latin1(place.stageName));
            QVERIFY(++steps < 20);
        }
        // A state that was completed at once would leave the loop without having checked any
        // marker. Two counted pauses are the minimum that shows the marker moving.
        QVERIFY(steps >= 2);
    }

    void rulesUsedAreTheSteppersRows() {
        loadRows();
        QVERIFY(startInteractive());
        advance(CStepMode::state);
        QVERIFY(session().chooseTransition("P1", "failure", "breaks"));
        advance(CStepMode::state);
        auto* used = child<QTreeWidget>("ReglesUtiliseesTreeWidget");
        const std::vector<CUsedStage> rows = usedRows(session(), true);
        // Without this check an empty panel compared with an empty list would pass, and the loops
        // below would verify nothing.
        QVERIFY(!rows.empty());
        QCOMPARE(used->topLevelItemCount(), static_cast<int>(rows.size()));
        for (std::size_t s = 0; s < rows.size(); ++s) {
            QTreeWidgetItem* stage = used->topLevelItem(static_cast<int>(s));
            QCOMPARE(stage->text(0), latin1(rows[s].name));
            QCOMPARE(stage->childCount(), static_cast<int>(rows[s].rules.size()));
            for (std::size_t r = 0; r < rows[s].rules.size(); ++r) {
                QTreeWidgetItem* rule = stage->child(static_cast<int>(r));
                // The object stands in column 0 and the rule's name in column 1, the other way
                // round from the "name DE object" of the rules tree. The search from this panel
                // has to put them back in order.
                QCOMPARE(rule->text(0), latin1(rows[s].rules[r].object));
                QCOMPARE(rule->text(1), latin1(rows[s].rules[r].name));
                QCOMPARE(rule->text(2), rows[s].rules[r].thenBranch ? QStringLiteral("ALORS")
                                                                    : QStringLiteral("SINON"));
            }
        }
        // After the pump's failure its stop rule takes its THEN branch, and so does balance.
        QTreeWidgetItem* propagation = used->topLevelItem(0);
        QCOMPARE(propagation->text(0), QStringLiteral("propagation"));
        bool stopThen = false;
        for (int r = 0; r < propagation->childCount(); ++r)
            stopThen = stopThen || (propagation->child(r)->text(0) == QStringLiteral("P1") &&
                                    propagation->child(r)->text(1) == QStringLiteral("stop") &&
                                    propagation->child(r)->text(2) == QStringLiteral("ALORS"));
        QVERIFY(stopThen);
    }

    void readingAidCutsActionsAndKeepsConditions() {
        loadRows();
        QVERIFY(startInteractive());
        // The dialogs are searched for again at each call. A viewer with WA_DeleteOnClose is
        // deleted by the event loop after close() and is still found until then, so the tests wait
        // for the count to reach 0 with QTRY_COMPARE instead of checking it at once.
        auto viewers = [this] {
            QList<CVisuMsgDlg*> found;
            for (CVisuMsgDlg* viewer :
                 window_->findChildren<CVisuMsgDlg*>(QStringLiteral("LectureRegleDlg")))
                found << viewer;
            return found;
        };
        QTreeWidgetItem* balance = rules()->topLevelItem(2)->child(0);
        const QString actions = balance->child(0)->text(1);
        // The signal is emitted directly, so no mouse position or visible row is needed. The test
        // also continues right after it, which shows that the viewer is opened without waiting for
        // it to be closed.
        Q_EMIT rules()->itemDoubleClicked(balance->child(0), 0);
        QCOMPARE(viewers().size(), 1);
        CVisuMsgDlg* viewer = viewers().front();
        QVERIFY(viewer->isVisible());
        QVERIFY(!viewer->isModal());
        QVERIFY(viewer->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(viewer->testAttribute(Qt::WA_DeleteOnClose));
        const QString shown = viewer->text();
        // The same characters, cut after the comma.
        QCOMPARE(QString(shown).remove(QLatin1Char('\n')), actions);
        // There is one line break for each comma, and removing the breaks gives the original text
        // back. Together with the check of the first line, this excludes lost characters, added
        // blanks and breaks in other places.
        QCOMPARE(shown.count(QLatin1Char('\n')), actions.count(QLatin1Char(',')));
        QVERIFY(shown.startsWith(actions.section(QLatin1Char(','), 0, 0) + QStringLiteral(",\n")));
        viewer->close();
        QTRY_COMPARE(viewers().size(), 0);

        // A rule's condition shows as it is; an item without text shows nothing.
        Q_EMIT rules()->itemDoubleClicked(balance, 0);
        QCOMPARE(viewers().size(), 1);
        QCOMPARE(viewers().front()->text(), balance->text(1));
        viewers().front()->close();
        QTRY_COMPARE(viewers().size(), 0);
        Q_EMIT rules()->itemDoubleClicked(rules()->topLevelItem(1), 0);
        QCOMPARE(viewers().size(), 0);
    }

    void readingAidOnTwoCommas() {
        load(fixturesDir + QStringLiteral("panels/reading_aid.tv"));
        QVERIFY(startInteractive());
        QTreeWidgetItem* then = ruleItem(QStringLiteral("ALORS"));
        QVERIFY(then != nullptr);
        const QString actions = then->text(1);
        const int first = actions.indexOf(QLatin1Char(','));
        // For "a,b,c", first is 1 and second is 3. The expected text is then "a,", a line break,
        // "b,", a line break, two blanks and "c". Each comma stays at the end of its line, and
        // only what follows the second one is indented.
        const int second = actions.indexOf(QLatin1Char(','), first + 1);
        QVERIFY(first > 0 && second > first);
        QVERIFY(actions.indexOf(QLatin1Char('(')) < second);
        Q_EMIT rules()->itemDoubleClicked(then, 1);
        auto* viewer = window_->findChild<CVisuMsgDlg*>(QStringLiteral("LectureRegleDlg"));
        QVERIFY(viewer != nullptr);
        // Up to the first comma, up to the second, then the rest indented by two blanks.
        QCOMPARE(viewer->text(), actions.left(first + 1) + QLatin1Char('\n') +
                                     actions.mid(first + 1, second - first) +
                                     QStringLiteral("\n  ") + actions.mid(second + 1));
        viewer->close();
    }

    // --- the search tool ---

    void searchFollowsTheFocus_data() {
        // The column holds the object name of the tree that gets the focus, except for
        // "PlanningOutcome". That one is no widget: the test turns it into the planning tree with
        // the outcome row as its current item.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("found");
        // The trees always search downward, whichever action asked.
        for (bool down : {true, false}) {
            const char* way = down ? " down" : " up";
            QTest::addRow("modified variables%s", way)
                << "VarModifTreeWidget" << down << "running(P1)";
            QTest::addRow("rules used%s", way)
                << "ReglesUtiliseesTreeWidget" << down << "stop DE P1";
            QTest::addRow("stack%s", way) << "PileTreeWidget" << down << "start DE P1";
            QTest::addRow("planning rule%s", way)
                << "PlanningTreeWidget" << down << "failure DE P1";
            QTest::addRow("planning outcome%s", way) << "PlanningOutcome" << down << "start DE P1";
        }
    }

    void searchFollowsTheFocus() {
        QFETCH(QString, focus);
        QFETCH(bool, down);
        QFETCH(QString, found);
        loadRows();
        QVERIFY(startInteractive());
        fillStateModel();
        // Keyboard focus needs a window that is really shown, and the search decides by the
        // focused widget. The test therefore waits for the window to be exposed before it sets the
        // focus.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The rows the other panels show, in their own forms.
        auto* modified = child<QTreeWidget>("VarModifTreeWidget");
        // The row is appended by hand and later read back as topLevelItem(0), so the panel must be
        // empty at this point. Object and attribute are in separate columns, from which the search
        // has to build running(P1).
        modified->addTopLevelItem(
            new QTreeWidgetItem(QStringList{QStringLiteral("P1"), QStringLiteral("running"),
                                            QStringLiteral("FAUX"), QStringLiteral("VRAI")}));
        auto* used = child<QTreeWidget>("ReglesUtiliseesTreeWidget");
        auto* stage = new QTreeWidgetItem(used, QStringList{QStringLiteral("propagation")});
        new QTreeWidgetItem(stage, QStringList{QStringLiteral("P1"), QStringLiteral("stop"),
                                               QStringLiteral("ALORS")});
        auto* stack = child<QTreeWidget>("PileTreeWidget");
        auto* state = new QTreeWidgetItem(stack, QStringList{QStringLiteral("1 Date 0 - 0")});
        // The row names the outcome, the rule and the object, all joined by " DE ". The search
        // must drop the first part: from "refuses DE start DE P1" it has to reach the rule "start
        // DE P1".
        new QTreeWidgetItem(state, QStringList{QStringLiteral("refuses DE start DE P1")});
        auto* planning = child<QTreeWidget>("PlanningTreeWidget");
        auto* date = new QTreeWidgetItem(planning, QStringList{QStringLiteral("Date : 0")});
        // Here the rule's name is in the middle of the text, after the kind of law and before the
        // outcome. From "EXP failure(P1) / breaks" the search must find "failure DE P1".
        auto* timed =
            new QTreeWidgetItem(date, QStringList{QStringLiteral("EXP failure(P1) / breaks")});
        // An instantaneous transition has its outcomes as children, and "refuses" alone names no
        // rule. The rule has to be taken from the parent row, which is why the outcome row is
        // tested as a case of its own.
        auto* instantaneous = new QTreeWidgetItem(date, QStringList{QStringLiteral("start(P1)")});
        auto* outcome = new QTreeWidgetItem(instantaneous, QStringList{QStringLiteral("refuses")});

        // The rules tree and the state view stand at their first row: only a downward search
        // finds anything from there.
        rules()->setCurrentItem(rules()->topLevelItem(0));
        child<QTreeView>("EtatSystemeTreeView")
            ->setCurrentIndex(window_->stateModel()->index(0, 0));
        QTreeWidget* focused = nullptr;
        if (focus == QStringLiteral("PlanningOutcome")) {
            focused = planning;
            planning->setCurrentItem(outcome);
        } else {
            focused = child<QTreeWidget>(focus.toLatin1().constData());
            QTreeWidgetItem* current = focused == modified ? modified->topLevelItem(0)
                                       : focused == used   ? stage->child(0)
                                       : focused == stack  ? state->child(0)
                                                           : timed;
            focused->setCurrentItem(current);
        }
        focused->setFocus();
        // If the focus had gone elsewhere, the search would read another source and the result
        // would say nothing about this tree. Checking it first makes such a failure easy to
        // recognise.
        QCOMPARE(window_->focusWidget(), focused);
        child<QAction>(down ? "actionRechercherBas" : "actionRechercherHaut")->trigger();
        // The expected text itself tells where to look. A rule is written with " DE " and must be
        // current in the rules tree, while an attribute such as running(P1) must be current in the
        // state view.
        if (found.contains(QStringLiteral(" DE ")))
            QCOMPARE(currentRule(), found);
        else
            QCOMPARE(currentAttribute(), found);
    }

    void searchWithTheFieldsGoesBothWays() {
        loadRows();
        QVERIFY(startInteractive());
        fillStateModel();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        auto* object = child<QLineEdit>("ObjetLineEdit");
        auto* caract = child<QLineEdit>("CaractLineEdit");
        // With the focus in a field, the search takes its patterns from the two fields and honours
        // the direction of the action. With the focus in one of the trees it would follow that
        // tree's current row.
        object->setFocus();
        auto down = [this] { child<QAction>("actionRechercherBas")->trigger(); };
        auto up = [this] { child<QAction>("actionRechercherHaut")->trigger(); };

        // Rules: every rule of P1 in tree order, then back.
        child<QRadioButton>("ReglesRadioButton")->setChecked(true);
        object->setText(QStringLiteral("P1"));
        // Without a current item a downward search begins at the top, so the first press gives
        // P1's first rule.
        rules()->setCurrentItem(nullptr);
        down();
        QCOMPARE(currentRule(), QStringLiteral("failure DE P1"));
        down();
        QCOMPARE(currentRule(), QStringLiteral("start DE P1"));
        down();
        QCOMPARE(currentRule(), QStringLiteral("stop DE P1"));
        up();
        QCOMPARE(currentRule(), QStringLiteral("start DE P1"));
        // Patterns are whole-text and case-sensitive.
        object->setText(QStringLiteral("p1"));
        down();
        QCOMPARE(currentRule(), QStringLiteral("start DE P1"));
        object->setText(QStringLiteral("P"));
        down();
        QCOMPARE(currentRule(), QStringLiteral("start DE P1"));
        // "P." covers the whole of "P1", whereas "P" alone did not match it. Upward from "start DE
        // P1" no rule satisfies both patterns, so the current item stays. Downward the next one is
        // "stop DE P1".
        object->setText(QStringLiteral("P."));
        caract->setText(QStringLiteral("st.*"));
        up();
        QCOMPARE(currentRule(), QStringLiteral("start DE P1"));
        down();
        QCOMPARE(currentRule(), QStringLiteral("stop DE P1"));
        // Upward without a current item starts at the last.
        rules()->setCurrentItem(nullptr);
        // Two empty fields restrict nothing, so any rule matches. The search upward then stops at
        // the last rule of the tree, which belongs to balance.
        object->clear();
        caract->clear();
        up();
        QVERIFY(currentRule().startsWith(QStringLiteral("balance DE ")));

        // Variables, in the state view.
        child<QRadioButton>("VariableRadioButton")->setChecked(true);
        object->setText(QStringLiteral("P1"));
        caract->setText(QStringLiteral("st.*"));
        down();
        QCOMPARE(currentAttribute(), QStringLiteral("starts(P1)"));
        // With the name left empty every attribute of P1 matches. The steps that follow visit
        // running, starts and no_flow in the order of the state view, going up once and then down
        // twice.
        caract->clear();
        up();
        QCOMPARE(currentAttribute(), QStringLiteral("running(P1)"));
        down();
        QCOMPARE(currentAttribute(), QStringLiteral("starts(P1)"));
        // The pump's effect comes after its attributes.
        down();
        QCOMPARE(currentAttribute(), QStringLiteral("no_flow(P1)"));
        // Nothing found: the selection stays, either way.
        object->setText(QStringLiteral("nothing"));
        up();
        QCOMPARE(currentAttribute(), QStringLiteral("no_flow(P1)"));
        down();
        QCOMPARE(currentAttribute(), QStringLiteral("no_flow(P1)"));
        child<QRadioButton>("ReglesRadioButton")->setChecked(true);
        // The object field still holds "nothing" from the check before, so this search fails in
        // the rules tree as well. The rule noted here must remain current, both now and after the
        // invalid pattern below.
        const QString rule = currentRule();
        down();
        QCOMPARE(currentRule(), rule);

        // A pattern that is no regular expression is told, not silently found nowhere.
        object->setText(QStringLiteral("P1("));
        // The answer is queued before the action, because the message opens while trigger() is
        // still running. The parenthesis in "P1(" is never closed, which makes the pattern
        // invalid, and the message must quote it.
        dialogs_->answerMessage(QMessageBox::Ok);
        down();
        QVERIFY(lastShown().contains(QStringLiteral("P1(")));
        QCOMPARE(currentRule(), rule);
    }

    void searchRaisesATabbedDock() {
        loadRows();
        QVERIFY(startInteractive());
        fillStateModel();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        auto* state = child<QDockWidget>("EtatSystemeDockWidget");
        auto* rulesDock = child<QDockWidget>("ReglesSystemeDockWidget");
        auto* sequences = child<QDockWidget>("SequencesDockWidget");
        // The three docks share one place, and raising the sequences hides the other two. Their
        // visible regions change only once the event loop has run, hence the QTRY checks. They
        // must be seen empty first, or finding them visible after the search would prove nothing.
        window_->tabifyDockWidget(sequences, state);
        window_->tabifyDockWidget(sequences, rulesDock);
        sequences->raise();
        QTRY_VERIFY(state->visibleRegion().isEmpty());
        QTRY_VERIFY(rulesDock->visibleRegion().isEmpty());
        child<QLineEdit>("ObjetLineEdit")->setFocus();
        child<QLineEdit>("ObjetLineEdit")->setText(QStringLiteral("V1"));
        child<QAction>("actionRechercherBas")->trigger();
        QCOMPARE(currentAttribute(), QStringLiteral("open(V1)"));
        QTRY_VERIFY(!state->visibleRegion().isEmpty());
        // The first search went to the state view without any choice of a radio button. Now the
        // same field searches the rules, and it is the other hidden dock that must come to the
        // front.
        child<QRadioButton>("ReglesRadioButton")->setChecked(true);
        child<QAction>("actionRechercherBas")->trigger();
        QCOMPARE(currentRule(), QStringLiteral("timer DE V1"));
        QTRY_VERIFY(!rulesDock->visibleRegion().isEmpty());
    }

    void contextMenusOfferTheSearch() {
        loadRows();
        for (const char* name : {"PlanningTreeWidget", "PileTreeWidget",
                                 "ReglesUtiliseesTreeWidget", "VarModifTreeWidget"}) {
            auto* tree = child<QTreeWidget>(name);
            QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
            // The signal stands for a right click. The menu is inspected after the call returns,
            // so it has to be shown without blocking: a menu that waits for a choice would hang
            // the test here.
            Q_EMIT tree->customContextMenuRequested(QPoint(5, 5));
            // The stack's menu goes back to a state or compares two, then searches.
            const bool stack = QByteArray(name) == "PileTreeWidget";
            auto* menu = child<QMenu>(stack ? "PileMenu" : "RechercheMenu");
            QVERIFY2(menu->isVisible(), name);
            // The search entry is common to all four trees. For the stack, the list is replaced by
            // three actions, the last of which is read from the old list. The new elements are
            // built before the assignment, so front() is still valid then.
            QList<QAction*> expected{child<QAction>("actionRechercherBas")};
            if (stack)
                expected = {child<QAction>("actionRevenirEtat"),
                            child<QAction>("actionComparerEtats"), expected.front()};
            QCOMPARE(menu->actions(), expected);
            menu->hide();
        }
        QCOMPARE(sequencesTree()->contextMenuPolicy(), Qt::ActionsContextMenu);
        QStringList actions;
        // With this policy Qt builds the menu from the widget's own actions, in the order in which
        // they were added. Comparing that list therefore checks both the content and the order of
        // the menu without opening it.
        for (QAction* action : sequencesTree()->actions())
            actions << action->objectName();
        QCOMPARE(actions, QStringList({"actionSimulerSeq", "actionSupprimerSeq",
                                       "actionSelectionnerTout", "actionDeselectionnerTout"}));
    }

    // --- the sequences panel ---

    void aRecordedSequenceIsSavedLoadedAndVerified() {
        loadPumps();
        QVERIFY(startInteractive());
        // The first state's interaction rules, then the pump's failure after 10 hours, then
        // its replacement's start (instantaneous).
        advance(CStepMode::state);
        QVERIFY(session().chooseTransition("P1", "failure", "breaks"));
        QVERIFY(session().enterDuration(10.0));
        advance(CStepMode::state);
        QVERIFY(session().chooseTransition("P2", "start", "success"));
        advance(CStepMode::state);
        // Three state advances were made but only two branches are expected. The first advance
        // completed the initial state and fired no transition, so it is not part of the sequence.
        child<QAction>("actionAjouterSeq")->trigger();
        QCOMPARE(sequencesTree()->topLevelItemCount(), 1);
        QTreeWidgetItem* sequence = sequencesTree()->topLevelItem(0);
        QCOMPARE(sequence->text(0), QStringLiteral("Séquence"));
        QCOMPARE(sequence->checkState(0), Qt::Unchecked);
        // A sequence that was never verified has no background at all, rather than a neutral
        // colour. The same state shows in the file as the absence of the VALIDITE attribute.
        QVERIFY(sequence->data(0, Qt::BackgroundRole).isNull());
        QVERIFY(sequence->flags().testFlag(Qt::ItemIsEditable));
        // Column 0 gets no editor: only the name is edited in place.
        QStyleOptionViewItem option;
        QVERIFY(sequencesTree()->itemDelegateForColumn(0)->createEditor(
                    sequencesTree()->viewport(), option, QModelIndex()) == nullptr);
        QCOMPARE(sequence->childCount(), 2);
        QCOMPARE(sequence->child(0)->text(0), QStringLiteral("Branche N°1 durée"));
        QCOMPARE(sequence->child(0)->text(1), QStringLiteral("10"));
        QCOMPARE(sequence->child(0)->child(0)->text(1), QStringLiteral("failure(P1):breaks"));
        QCOMPARE(sequence->child(1)->text(0), QStringLiteral("Branche N°2 durée"));
        QCOMPARE(sequence->child(1)->child(0)->text(1), QStringLiteral("start(P2):success"));
        // Column 1 holds the name that can be edited. The accents are there on purpose, to prove
        // that the name survives being written as UTF-8 and read back.
        sequence->setText(1, QStringLiteral("panne été"));

        const QString file = folder_->path() + QStringLiteral("/recorded.fds");
        // A file left by an earlier run is removed, so that whatever is read back below was
        // written by this save.
        QFile::remove(file);
        dialogs_->answerSaveFile(file);
        child<QAction>("actionSauverSequences")->trigger();
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Fichier de séquences"));
        QCOMPARE(child<QPlainTextEdit>("FichierSequencesPlainTextEdit")->toPlainText(), file);
        QCOMPARE(QString::fromStdString(configuration_->current().sequenceFile), file);
        const QByteArray written = readAll(file);
        QVERIFY(written.startsWith("<?xml version= \"1.0\" encoding=\"UTF-8\" ?>"));
        // The bytes C3 A9 are the UTF-8 form of "é". A hexadecimal escape in a C++ literal runs on
        // as long as hexadecimal digits follow, and the "t" after the first one ends it. A letter
        // from a to f there would be swallowed.
        QVERIFY(written.contains("NOM=\"panne \xC3\xA9t\xC3\xA9\""));
        QVERIFY(!written.contains("VALIDITE"));
        QVERIFY(written.contains("DUREE=\"10\""));

        // Verification with nothing checked fails and says so.
        window_->stopSimulation();
        dialogs_->answerMessage(QMessageBox::Ok);
        child<QAction>("actionVerifierSeq")->trigger();
        QVERIFY(lastShown().contains(QStringLiteral("Aucune séquence n'est sélectionnée")));

        sequencesTree()->clear();
        dialogs_->answerOpenFile(file);
        child<QAction>("actionChargerSequences")->trigger();
        QCOMPARE(sequencesTree()->topLevelItemCount(), 1);
        sequence = sequencesTree()->topLevelItem(0);
        QCOMPARE(sequence->text(1), QStringLiteral("panne été"));
        // Unlike a recorded sequence, one read from a file arrives checked. The verification below
        // therefore needs no selection first.
        QCOMPARE(sequence->checkState(0), Qt::Checked);
        QCOMPARE(sequence->child(0)->text(0), QStringLiteral("Branche N°1 durée"));
        QCOMPARE(sequence->child(1)->text(0), QStringLiteral("Branche N°2 durée"));

        dialogs_->answerMessage(QMessageBox::Ok);
        child<QAction>("actionVerifierSeq")->trigger();
        QCOMPARE(dialogs_->shown().back().kind, CDialogs::Kind::information);
        QVERIFY(lastShown().contains(QStringLiteral("0 erreurs sur 1")));
        // A verdict reached in this window has full green, 255. One read from a file has 230, so
        // the user can tell a fresh result from a stored one. A valid sequence also has no tool
        // tip.
        QCOMPARE(sequence->background(0).color(), QColor(0, 255, 0));
        QCOMPARE(sequence->toolTip(0), QString());
        QVERIFY(!session().running());

        // Saved again, the file now says the sequence is valid.
        child<QAction>("actionSauverSequences")->trigger();
        QVERIFY(readAll(file).contains("VALIDITE=\"OK\" NOM="));
    }

    void verificationColoursEachKindOfFailure() {
        loadPumps();
        dialogs_->answerOpenFile(fixturesDir + QStringLiteral("panels/verdicts.fds"));
        child<QAction>("actionChargerSequences")->trigger();
        QCOMPARE(sequencesTree()->topLevelItemCount(), 4);
        // Loaded validities are shown in the lighter colours.
        QTreeWidgetItem* first = sequencesTree()->topLevelItem(0);
        // The file says that this sequence failed in branch 9, yet the verification below finds it
        // valid. Starting from a wrong verdict shows that the colour and the tool tip are replaced
        // and not merely added where none existed.
        QCOMPARE(first->background(0).color(), QColor(230, 0, 0));
        QCOMPARE(first->toolTip(0), QStringLiteral("Erreur en branche 9"));
        QVERIFY(sequencesTree()->topLevelItem(1)->data(0, Qt::BackgroundRole).isNull());

        dialogs_->answerMessage(QMessageBox::Ok);
        child<QAction>("actionVerifierSeq")->trigger();
        QVERIFY(lastShown().contains(QStringLiteral("3 erreurs sur 4")));
        // The numbers in the tool tips count from 1 and the fields count from 0. "Erreur en
        // branche 2 transition 1" thus corresponds to branch 1, transition 0.
        struct {
            const char* tip;
            int branch;     // the red branch, -1 for none
            int transition; // the red transition in it, -1 for the branch itself
        } const expected[] = {
            {"", -1, -1},
            {"Erreur en branche 2 transition 1", 1, 0}, // a rule the model lacks
            {"Erreur en branche 3 transition 1", 2, 0}, // a transition no longer planned
            {"Erreur en branche 2", 1, -1},             // a duration the state refuses
        };
        for (int i = 0; i < 4; ++i) {
            QTreeWidgetItem* sequence = sequencesTree()->topLevelItem(i);
            const QString tip = QString::fromUtf8(expected[i].tip);
            QCOMPARE(sequence->toolTip(0), tip);
            QCOMPARE(sequence->background(0).color(),
                     tip.isEmpty() ? QColor(0, 255, 0) : QColor(255, 0, 0));
            for (int b = 0; b < sequence->childCount(); ++b) {
                QTreeWidgetItem* branch = sequence->child(b);
                // The red goes to the most precise item only. In the second row, transition 0 of
                // branch 1 is red and the branch itself is not. In the fourth row, transition is
                // -1, so the branch is red and none of its transitions is. In the first row,
                // branch is -1 and nothing matches.
                const bool redBranch = b == expected[i].branch && expected[i].transition < 0;
                QCOMPARE(branch->data(0, Qt::BackgroundRole).isValid(), redBranch);
                for (int t = 0; t < branch->childCount(); ++t)
                    QCOMPARE(branch->child(t)->data(0, Qt::BackgroundRole).isValid(),
                             b == expected[i].branch && t == expected[i].transition);
            }
        }

        // Saved and read back: each verdict is kept, in the file's colours.
        const QString file = folder_->path() + QStringLiteral("/verdicts.fds");
        dialogs_->answerSaveFile(file);
        // A file is already associated with the list, so this command is used to be asked for
        // another name. The fixture's own verdicts.fds thus stays as it is, and the copy goes to
        // the temporary folder.
        child<QAction>("actionSauverSousSequences")->trigger();
        sequencesTree()->clear();
        dialogs_->answerOpenFile(file);
        child<QAction>("actionChargerSequences")->trigger();
        QCOMPARE(sequencesTree()->topLevelItemCount(), 4);
        QCOMPARE(sequencesTree()->topLevelItem(0)->background(0).color(), QColor(0, 230, 0));
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(sequencesTree()->topLevelItem(i)->background(0).color(), QColor(230, 0, 0));
            QCOMPARE(sequencesTree()->topLevelItem(i)->toolTip(0),
                     QString::fromUtf8(expected[i].tip));
        }
    }

    void verdictsReadOnADarkPalette() {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(53, 53, 53));
        dark.setColor(QPalette::Base, QColor(42, 42, 42));
        sequencesTree()->setPalette(dark);
        loadPumps();
        dialogs_->answerOpenFile(fixturesDir + QStringLiteral("panels/verdicts.fds"));
        child<QAction>("actionChargerSequences")->trigger();
        // CRgb holds 8-bit components while QColor returns int. The casts are required, because
        // braces do not accept a narrowing conversion, and they lose nothing since the components
        // lie between 0 and 255.
        auto rgb = [](const QColor& c) {
            return CRgb{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                        static_cast<std::uint8_t>(c.blue())};
        };
        QTreeWidgetItem* loadedFailed = sequencesTree()->topLevelItem(0);
        // The stored verdict is again shown in a weaker shade than a fresh one: 135 here against
        // 160 for the failing branch below. The text colour must also give a contrast of at least
        // 4.5 on it.
        QCOMPARE(loadedFailed->background(0).color(), QColor(135, 0, 0));
        QVERIFY(contrastRatio(rgb(loadedFailed->foreground(0).color()),
                              rgb(loadedFailed->background(0).color())) >= 4.5);

        dialogs_->answerMessage(QMessageBox::Ok);
        child<QAction>("actionVerifierSeq")->trigger();
        QTreeWidgetItem* valid = sequencesTree()->topLevelItem(0);
        QCOMPARE(valid->background(0).color(), QColor(0, 110, 0));
        QVERIFY(contrastRatio(rgb(valid->foreground(0).color()),
                              rgb(valid->background(0).color())) >= 4.5);
        // The failing branch of a failed sequence is marked in the same readable red.
        QTreeWidgetItem* branch = sequencesTree()->topLevelItem(3)->child(1);
        QCOMPARE(branch->background(0).color(), QColor(160, 0, 0));
        QVERIFY(contrastRatio(rgb(branch->foreground(0).color()),
                              rgb(branch->background(0).color())) >= 4.5);
    }

    void aFailedLoadKeepsThePanel_data() {
        // Qt Test calls the data function before init(), so no window has been opened for the row
        // yet. Only what initTestCase prepared and the fixture's folders can be used here.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("viewer"); // a text on several lines goes to the viewer
        // The expected message is empty, and contains() accepts an empty text anywhere. For this
        // row it is the later check for a text that is not blank that proves something was
        // reported.
        QTest::addRow("model text") << modelsDir + QStringLiteral("pumps.tv") << QString() << true;
        QTest::addRow("other document")
            << fixturesDir + QStringLiteral("panels/not_sequences.xml")
            << QStringLiteral("Aucune séquence n'est lisible dans le fichier :\n\t") + fixturesDir +
                   QStringLiteral("panels/not_sequences.xml")
            << true;
        QTest::addRow("empty list") << fixturesDir + QStringLiteral("panels/empty.fds")
                                    << QStringLiteral("Aucune séquence n'est lisible") << true;
        QTest::addRow("unknown element")
            << fixturesDir + QStringLiteral("panels/unknown_tag.fds")
            << QStringLiteral("unknown_tag.fds(4) Tag 'ETAPE'") << false;
        QTest::addRow("empty object") << fixturesDir + QStringLiteral("panels/empty_object.fds")
                                      << QStringLiteral("OBJET") << true;
        QTest::addRow("missing file")
            << folder_->path() + QStringLiteral("/none.fds") << QStringLiteral("none.fds") << false;
    }

    void aFailedLoadKeepsThePanel() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(bool, viewer);
        loadPumps();
        const QString kept = fixturesDir + QStringLiteral("panels/verdicts.fds");
        dialogs_->answerOpenFile(kept);
        child<QAction>("actionChargerSequences")->trigger();
        // The whole list is copied, so that the comparison after the failed load covers names,
        // branches and verdicts and not just the number of sequences.
        const CSequenceList before = window_->sequences();
        QCOMPARE(before.size(), std::size_t(4));

        dialogs_->answerOpenFile(file);
        QString shown;
        // The viewer runs its own loop inside trigger(), so its text has to be read by the
        // scripted answer while the dialog exists. The cast is not checked: a row with viewer set
        // to true must really lead to a CVisuMsgDlg. The returned 0 is the result of the dialog.
        if (viewer)
            dialogs_->answerExec([&shown](QDialog& dialog) {
                shown = static_cast<CVisuMsgDlg&>(dialog).text();
                return 0;
            });
        else
            dialogs_->answerMessage(QMessageBox::Ok);
        child<QAction>("actionChargerSequences")->trigger();
        if (!viewer) {
            QCOMPARE(dialogs_->shown().back().kind, CDialogs::Kind::critical);
            shown = lastShown();
        }
        QVERIFY2(shown.contains(message), qPrintable(shown));
        QVERIFY(!shown.trimmed().isEmpty());
        // A failed load must leave all three in agreement: the sequences, the file name in the
        // panel and the one in the configuration. If a name had changed, the next save would write
        // the old sequences into the wrong file.
        QVERIFY(window_->sequences() == before);
        QCOMPARE(child<QPlainTextEdit>("FichierSequencesPlainTextEdit")->toPlainText(), kept);
        QCOMPARE(QString::fromStdString(configuration_->current().sequenceFile), kept);
    }

    void aFailedSaveKeepsThePreviousFile() {
        loadPumps();
        const QString file = folder_->path() + QStringLiteral("/kept.fds");
        // QFile::copy() refuses to overwrite an existing file, so a copy left by an earlier test
        // has to go first.
        QFile::remove(file);
        QVERIFY(QFile::copy(fixturesDir + QStringLiteral("panels/verdicts.fds"), file));
        dialogs_->answerOpenFile(file);
        child<QAction>("actionChargerSequences")->trigger();
        const QByteArray previous = readAll(file);
        QVERIFY(!previous.isEmpty());
        // The panel now differs from the file. Without this change the contents could compare
        // equal even if the save had succeeded.
        sequencesTree()->topLevelItem(0)->setText(1, QStringLiteral("renamed"));
        dialogs_->answerMessage(QMessageBox::Ok);
        {
            // A full disk, even for root.
            FILE_SIZE_LIMIT limit(64);
            child<QAction>("actionSauverSequences")->trigger();
        }
        QCOMPARE(dialogs_->shown().back().kind, CDialogs::Kind::critical);
        QVERIFY(lastShown().contains(QStringLiteral("kept.fds")));
        // The old contents must be intact to the last byte, so the new text may not be written
        // straight over the file. The renamed sequence also stays in the panel, so that no work is
        // lost and the save can be repeated.
        QCOMPARE(readAll(file), previous);
        QCOMPARE(sequencesTree()->topLevelItem(0)->text(1), QStringLiteral("renamed"));
        // Once the disk has room again the same command writes it.
        child<QAction>("actionSauverSequences")->trigger();
        QVERIFY(readAll(file).contains("NOM=\"renamed\""));
    }

    void saveAsWithoutSequencesOnlyInforms() {
        loadPumps();
        dialogs_->answerMessage(QMessageBox::Ok);
        child<QAction>("actionSauverSequences")->trigger();
        // One dialog in all means that no file name was asked for before the user learned that
        // there was nothing to save.
        QCOMPARE(dialogs_->shown().size(), std::size_t(1));
        QCOMPARE(dialogs_->shown().back().kind, CDialogs::Kind::information);
        QCOMPARE(dialogs_->shown().back().title, QStringLiteral("Information"));
        QVERIFY(lastShown().contains(QStringLiteral("Aucune séquence à sauvegarder")));
    }

    void checksDeletionAndSimulation() {
        loadPumps();
        dialogs_->answerOpenFile(fixturesDir + QStringLiteral("panels/verdicts.fds"));
        child<QAction>("actionChargerSequences")->trigger();
        child<QAction>("actionDeselectionnerTout")->trigger();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(sequencesTree()->topLevelItem(i)->checkState(0), Qt::Unchecked);
        child<QAction>("actionSelectionnerTout")->trigger();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(sequencesTree()->topLevelItem(i)->checkState(0), Qt::Checked);

        // Deleting from a transition deletes its whole sequence.
        const QString third = sequencesTree()->topLevelItem(2)->text(1);
        // The current item is two levels below the sequence. Once its sequence is gone, the third
        // one moves up to index 1, which the comparison of names confirms.
        sequencesTree()->setCurrentItem(sequencesTree()->topLevelItem(1)->child(1)->child(0));
        child<QAction>("actionSupprimerSeq")->trigger();
        QCOMPARE(sequencesTree()->topLevelItemCount(), 3);
        QCOMPARE(sequencesTree()->topLevelItem(1)->text(1), third);

        // Simulating the sequence whose second transition is no longer planned: it stops
        // there, says why, and the simulation stays where it stopped.
        QTreeWidgetItem* sequence = sequencesTree()->topLevelItem(1);
        // The simulation is started from a branch, yet it must play the whole sequence that
        // contains it, from the beginning.
        sequencesTree()->setCurrentItem(sequence->child(0));
        dialogs_->answerMessage(QMessageBox::Ok);
        child<QAction>("actionSimulerSeq")->trigger();
        QVERIFY(
            lastShown().contains(QStringLiteral("La transition refusal(P2) ne peut être tirée")));
        // The replay moves the selection to the transition that could not be fired, the first one
        // of branch 3. It stopped in state 3, whereas the complete replay of the first sequence
        // further down reaches state 4.
        QCOMPARE(sequencesTree()->currentItem(), sequence->child(2)->child(0));
        QVERIFY(session().running());
        QCOMPARE(session().status().stateNumber, std::size_t(3));
        // The rules views show the state reached; the validity did not change.
        QCOMPARE(rules()->topLevelItemCount(), 3);
        QVERIFY(child<QTreeWidget>("ReglesUtiliseesTreeWidget")->topLevelItemCount() > 0);
        // This is still the shade of a verdict read from the file. Simulating a sequence shows
        // where it stops but does not count as verifying it.
        QCOMPARE(sequence->background(0).color(), QColor(230, 0, 0));
        QVERIFY(child<QAction>("actionArreter")->isEnabled());
        window_->stopSimulation();

        // A sequence that replays says nothing.
        sequencesTree()->setCurrentItem(sequencesTree()->topLevelItem(0));
        // No answer is queued for this run, since no message is expected. The selection must also
        // come back to, or stay on, the sequence itself.
        child<QAction>("actionSimulerSeq")->trigger();
        QVERIFY(session().running());
        QCOMPARE(session().status().stateNumber, std::size_t(4));
        QCOMPARE(sequencesTree()->currentItem(), sequencesTree()->topLevelItem(0));
    }
};

// The macro supplies main() with the application object that widgets need. The include after it
// brings in the code moc generates for this file, which is required because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(PanelsTest)
#include "panels_test.moc"
