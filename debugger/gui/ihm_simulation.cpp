/// @file
/// The main window's simulation control: the step buttons and the advance with its duration,
/// the planning tree and the choice of what fires, the stack of states, the status label and
/// the mission-time and epsilon fields.
#include "debugger/configuration.h"
#include "debugger/session_rows.h"
#include "debugger/simulation_session.h"
#include "debugger/window_logic.h"
#include "dialogs.h"
#include "etat_sys_tree_model.h"
#include "foundations/process.h"
#include "ihm_tlv0debug.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <optional>

namespace {

// The length is passed explicitly, so a null character inside the text does not cut it short.
QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Six significant digits hide the rounding of a value parsed as `float`: 0.1 typed in a field is
// held as about 0.1000000015 and still reads "0.1".
QString fieldText(double value) {
    return QString::number(value, 'g', 6);
}

// Finds a candidate by its rule index, which is not its position in the vector. The pointer refers
// into `rows` and is valid only as long as those rows live; null means that the rule is not a
// candidate.
const CPlanningRule* candidate(const CPlanningRows& rows, int ruleIndex) {
    for (const CPlanningRule& rule : rows.candidates)
        if (rule.ruleIndex == ruleIndex)
            return &rule;
    return nullptr;
}

// An item that is not checkable gets no check state, and so no box.
// `on_PlanningTreeWidget_itemChanged` relies on that to ignore such items.
void setCheck(QTreeWidgetItem* item, bool checkable, bool checked) {
    if (!checkable)
        return;
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// --- stepping ---

void CIHMTlv0Debug::stepButton(int mode) {
    // The four step slots below differ only in the mode number passed through here to the session.
    guardedWork([&] { advanceSimulation(mode); });
}

void CIHMTlv0Debug::on_RSuivantePushButton_clicked() {
    stepButton(0);
}

void CIHMTlv0Debug::on_BPSuivantPushButton_clicked() {
    stepButton(1);
}

void CIHMTlv0Debug::on_ESuivantPushButton_clicked() {
    stepButton(2);
}

void CIHMTlv0Debug::on_SuivantPushButton_clicked() {
    stepButton(3);
}

// Advances the session by one step of the given mode, reports what happened and refreshes the
// displays. Returns false when no simulation is running or when the session refuses the step.
// Messages are shown here only if the collection was opened here; otherwise they stay in the
// caller's.
bool CIHMTlv0Debug::advanceSimulation(int mode) {
    ERROR_REPORTER& reporter = process_reporter();
    // A replay collects the messages of all its steps itself; a button collects its own.
    const bool ownCollection = !reporter.has_accumulator();
    if (ownCollection)
        emptyMessageCollection();
    bool ok = false;
    const void* before = nullptr;
    if (session_ == nullptr || !session_->running()) {
        ok = !reporter.report("FS_no_simulation");
    } else {
        // Kept only to be compared after the step, to tell whether the session moved to another
        // state; it is never dereferenced.
        before = session_->currentState();
        // Stays empty unless the user enters durations, so the session gets no function to ask
        // with.
        DURATION_REQUEST ask;
        if (enterDates_)
            ask = [this](double bound) -> std::optional<double> {
                QString label = tr("Choisissez la durée de la transition");
                if (bound > 0.0)
                    label += tr("(inférieure à %1)").arg(bound, 0, 'g', 6);
                // A positive bound serves as the upper limit of the input: with 12.5 the label
                // mentions it and the dialog accepts 0 to 12.5. Otherwise no limit is shown and
                // 1e200 stands for none.
                return dialogs().number(this, QStringLiteral("Tlv0Debug"), label, 0.0, 0.0,
                                        bound > 0.0 ? bound : 1e200, 6);
            };
        ok = session_->advanceSimulation(mode, ask);
    }
    if (ownCollection) {
        // Nothing chosen to fire is the engineer's to mend, not a fault: it is said alone.
        std::string choose;
        for (const auto& message : reporter.accumulated_messages())
            if (message.key == "FS_choose_transition")
                choose = message.text;
        // The text is taken before the collection is ended; `choose` is a copy for the same
        // reason.
        const std::string text = collectedMessages();
        endMessageCollection();
        // The warning replaces the general message display, so the same refusal is not shown
        // twice. After a success the user's chosen message level applies, after a failure the
        // fixed level 6.
        if (!ok && !choose.empty())
            dialogs().message(nullptr, CDialogs::Kind::warning, tr("Erreur"), latin1(choose),
                              QMessageBox::Ok);
        else if (!text.empty())
            displayMessage(this, text, ok ? messageThreshold(msgLevel_->currentIndex()) : 6, true);
    }
    if (ok && session_ != nullptr && session_->running()) {
        // A cancelled duration leaves the state where it was: nothing to add or refresh.
        const bool left = session_->currentState() != before;
        // The stack gains a row only if the session is now in a different state, which keeps its
        // rows in step with the session's states.
        if (left)
            addStackRow();
        refreshAfterStep();
    }
    return ok;
}

void CIHMTlv0Debug::on_PrecedentPushButton_clicked() {
    guardedWork([&] {
        if (session_ == nullptr || !session_->running())
            return;
        // Read before going back, as the number changes with the move. It tells whether there was
        // an earlier state to return to, and so whether the stack has a row to lose.
        const std::size_t states = session_->status().stateNumber;
        emptyMessageCollection();
        const bool ok = session_->back();
        const std::string text = collectedMessages();
        endMessageCollection();
        if (ok && states >= 2) {
            refreshAfterStep();
            // The newest state is the first row, so that is the one to remove. Taking an item out
            // of the tree hands its ownership to the caller, hence the `delete`.
            if (auto* stack = findChild<QTreeWidget*>(QStringLiteral("PileTreeWidget"));
                stack->topLevelItemCount() > 0)
                delete stack->takeTopLevelItem(0);
        }
        if (!ok && !text.empty())
            displayMessage(this, text, 6, true);
    });
}

void CIHMTlv0Debug::on_RetourPushButton_clicked() {
    guardedWork([&] {
        if (session_ == nullptr || !session_->running())
            return;
        emptyMessageCollection();
        // Returning to the first state may drop many states at once, so the displays are rebuilt
        // in full and not adjusted by a single row as for one step back.
        const bool ok = session_->first();
        const std::string text = collectedMessages();
        endMessageCollection();
        if (ok)
            refreshAllDisplays();
        else if (!text.empty())
            displayMessage(this, text, 6, true);
    });
}

void CIHMTlv0Debug::on_RedemarrerPushButton_clicked() {
    guardedWork([&] {
        if (session_ == nullptr || !session_->running())
            return;
        emptyMessageCollection();
        // The new first state waits before its interaction rules, as at a start.
        const bool ok = session_->restart(true);
        const std::string text = collectedMessages();
        endMessageCollection();
        if (ok)
            refreshAllDisplays();
        else if (!text.empty())
            displayMessage(this, text, 6, true);
    });
}

// --- refreshing ---

void CIHMTlv0Debug::refreshAllDisplays() {
    // For changes that go beyond one step: the state view is refreshed whole and the stack rebuilt
    // from the session. `refreshAfterStep` does neither, which leaves its callers to add or remove
    // the one stack row concerned.
    refreshPlanning(1);
    refreshStateView(StateChange::whole);
    refreshEvaluation();
    refreshRuleViews();
    rebuildStack();
    refreshCurves();
    refreshBreaks();
}

void CIHMTlv0Debug::refreshAfterStep() {
    refreshPlanning(1);
    refreshStateView(StateChange::step);
    refreshEvaluation();
    refreshRuleViews();
    refreshCurves();
    refreshBreaks();
}

// A positive `rebuild` empties and refills the tree, zero updates only the check boxes of the
// first date, and a negative value also updates the texts of its outcomes. An empty tree is filled
// whatever the value, unless a state is still being built during a rebuild. Without a running
// session nothing is touched, the status included.
void CIHMTlv0Debug::refreshPlanning(int rebuild) {
    if (session_ == nullptr || !session_->running() || session_->sequence() == nullptr)
        return;
    auto* tree = findChild<QTreeWidget*>(QStringLiteral("PlanningTreeWidget"));
    // Filling and checking items makes the tree emit `itemChanged`. While this flag is set the
    // slot returns at once; otherwise each box set here would be taken for a choice by the user.
    planningUpdating_ = true;
    CPlanningOptions options;
    options.showProbabilities = showProbabilities_;
    options.collapseCertain = cacherProba1_->isChecked();
    const CPlanningRows rows = planningRows(*session_, options);
    if (rebuild > 0)
        tree->clear();
    if (rebuild > 0 && rows.building) {
        // Nothing is planned while the state is being built.
    } else if (tree->topLevelItemCount() == 0) {
        for (const CPlanningDate& date : rows.dates) {
            auto* dateItem = new QTreeWidgetItem(tree, {latin1(date.text)});
            for (std::size_t c : date.rules) {
                const CPlanningRule& rule = rows.candidates[c];
                auto* ruleItem = new QTreeWidgetItem(dateItem, {latin1(rule.text)});
                // The rule index, and the transition number on outcomes, identify the items later
                // on, both for the update in place and when the user ticks a box. The displayed
                // texts are not used for that.
                ruleItem->setData(0, Qt::UserRole, rule.ruleIndex);
                setCheck(ruleItem, rule.checkable, rule.checked);
                for (const CPlanningOutcome& outcome : rule.outcomes) {
                    auto* outcomeItem = new QTreeWidgetItem(ruleItem, {latin1(outcome.text)});
                    outcomeItem->setData(0, Qt::UserRole, outcome.transition);
                    setCheck(outcomeItem, outcome.checkable, outcome.checked);
                }
                ruleItem->setExpanded(rule.expanded);
            }
            dateItem->setExpanded(date.current);
        }
    } else if (QTreeWidgetItem* dateItem = tree->topLevelItem(0)) {
        // In place: the checks of the current date's items, and the outcomes' texts when the
        // probabilities were switched on or off.
        for (int r = 0; r < dateItem->childCount(); ++r) {
            QTreeWidgetItem* ruleItem = dateItem->child(r);
            // An item whose rule is no longer among the candidates is left as it is.
            const CPlanningRule* rule = candidate(rows, ruleItem->data(0, Qt::UserRole).toInt());
            if (rule == nullptr)
                continue;
            setCheck(ruleItem, rule->checkable, rule->checked);
            for (int o = 0; o < ruleItem->childCount(); ++o) {
                QTreeWidgetItem* outcomeItem = ruleItem->child(o);
                const int transition = outcomeItem->data(0, Qt::UserRole).toInt();
                for (const CPlanningOutcome& outcome : rule->outcomes)
                    if (outcome.transition == transition) {
                        setCheck(outcomeItem, outcome.checkable, outcome.checked);
                        if (rebuild < 0)
                            outcomeItem->setText(0, latin1(outcome.text));
                    }
            }
        }
    }
    // Cleared only once every item has been written, and before the status refresh, which does not
    // touch the tree.
    planningUpdating_ = false;
    refreshStatus();
}

void CIHMTlv0Debug::refreshStatus() {
    const std::pair<const char*, double> fields[] = {
        {"TempsMissionLineEdit", missionTime_},
        {"Eps1LineEdit", epsilons_[0]},
        {"Eps2LineEdit", epsilons_[1]},
        {"Eps3LineEdit", epsilons_[2]},
    };
    for (const auto& [name, value] : fields) {
        auto* field = findChild<QLineEdit*>(QString::fromLatin1(name));
        // Signals are held back while the field is written, so that showing a stored value does
        // not look like an input.
        const QSignalBlocker blocker(field);
        field->setText(fieldText(value));
    }
    // Without a running simulation the label keeps its last text, while the fields above are still
    // refreshed.
    if (session_ != nullptr && session_->running())
        findChild<QLabel*>(QStringLiteral("EtatTextLabel"))
            ->setText(latin1(statusText(*session_, missionTime_, *words_)));
}

// Empties the stack and refills it from the session; without a running simulation it stays empty.
void CIHMTlv0Debug::rebuildStack() {
    auto* stack = findChild<QTreeWidget*>(QStringLiteral("PileTreeWidget"));
    stack->clear();
    if (session_ == nullptr || !session_->running())
        return;
    for (const CStackRow& row : stackRows(*session_, *words_)) {
        auto* item = new QTreeWidgetItem({latin1(row.text)});
        // Holds the state's position in the session, so the row can be linked to its state without
        // reading its text.
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(row.position));
        for (const CStackFiring& fired : row.fired)
            new QTreeWidgetItem(item, {latin1(fired.text)});
        // Inserting each row at the top reverses the order of `stackRows`: its last row ends up
        // first, the same place where `addStackRow` puts a new state.
        stack->insertTopLevelItem(0, item);
    }
}

void CIHMTlv0Debug::addStackRow() {
    CStackRow row;
    // The null test must come first, since the call after it dereferences the session.
    if (session_ == nullptr || !lastStackRow(*session_, row, *words_))
        return;
    auto* item = new QTreeWidgetItem({latin1(row.text)});
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(row.position));
    for (const CStackFiring& fired : row.fired)
        new QTreeWidgetItem(item, {latin1(fired.text)});
    findChild<QTreeWidget*>(QStringLiteral("PileTreeWidget"))->insertTopLevelItem(0, item);
}

// --- choosing what fires ---

void CIHMTlv0Debug::on_PlanningTreeWidget_itemChanged(QTreeWidgetItem* item) {
    // Only the user's ticks on items that can be chosen get through: outcomes, and rules without
    // outcomes. Dates have no parent, a rule with outcomes is decided through them, and an item
    // without a box has no check state.
    if (planningUpdating_ || item == nullptr || item->childCount() != 0 ||
        item->parent() == nullptr || !item->data(0, Qt::CheckStateRole).isValid())
        return;
    guardedWork([&] {
        if (session_ == nullptr || !session_->running())
            return;
        // Outcomes are on the third level, so they have a grandparent, whereas a rule's parent is
        // a top-level date.
        const bool outcome = item->parent()->parent() != nullptr;
        QTreeWidgetItem* ruleItem = outcome ? item->parent() : item;
        const int ruleIndex = ruleItem->data(0, Qt::UserRole).toInt();
        // A rule without outcomes has no transition number on its item, so transition 1 is chosen
        // for it.
        const int transition = outcome ? item->data(0, Qt::UserRole).toInt() : 1;
        CPlanningOptions options;
        options.showProbabilities = showProbabilities_;
        const CPlanningRows rows = planningRows(*session_, options);
        const CPlanningRule* rule = candidate(rows, ruleIndex);
        if (rule == nullptr)
            return;
        bool wasChosen = !outcome && rule->checked;
        for (const CPlanningOutcome& o : rule->outcomes)
            if (outcome && o.transition == transition)
                wasChosen = o.checked;
        const bool checked = item->checkState(0) == Qt::Checked;
        // `itemChanged` is emitted for any change of an item, so the box is compared with the
        // session's choice. Ticking an outcome that was not chosen (true against false) goes on; a
        // change that leaves the box in agreement with the session ends here.
        if (checked == wasChosen)
            return;
        if (!checked) {
            dialogs().message(nullptr, CDialogs::Kind::warning, tr("Attention"),
                              tr("Il n'est pas possible de désactiver une "
                                 "transition.\nChoisissez la transition à activer."),
                              QMessageBox::Ok);
            // The box is ticked again under the flag, otherwise this correction would call the
            // slot once more.
            planningUpdating_ = true;
            item->setCheckState(0, Qt::Checked);
            planningUpdating_ = false;
            return;
        }
        emptyMessageCollection();
        const bool ok = session_->chooseTransition(ruleIndex, transition);
        const std::string text = collectedMessages();
        endMessageCollection();
        if (ok) {
            // Updating in place is enough: it unticks the alternative that was replaced and keeps
            // the items and their expansion.
            refreshPlanning(0);
            return;
        }
        // Refused: the tree shows again what the session has chosen.
        planningUpdating_ = true;
        // `rule` comes from the rows read before the attempt, so it still describes the previous
        // choice. The item is unticked first, then each outcome of the same rule takes back its
        // known state.
        item->setCheckState(0, Qt::Unchecked);
        for (int o = 0; outcome && o < ruleItem->childCount(); ++o)
            for (const CPlanningOutcome& known : rule->outcomes)
                if (known.transition == ruleItem->child(o)->data(0, Qt::UserRole).toInt())
                    ruleItem->child(o)->setCheckState(0,
                                                      known.checked ? Qt::Checked : Qt::Unchecked);
        planningUpdating_ = false;
        if (!text.empty())
            displayMessage(this, text, 6, true);
    });
}

void CIHMTlv0Debug::on_CacherTransINSProba1CheckBox_toggled(bool) {
    // The new state of the box is not needed as an argument: `refreshPlanning` reads it itself. A
    // full rebuild is required because the setting changes how the rows are laid out.
    guardedWork([&] { refreshPlanning(1); });
}

// --- mission time and epsilons ---

void CIHMTlv0Debug::EpsLineEdit_textEdited(const QString& text) {
    guardedWork([&] {
        auto* field = qobject_cast<QLineEdit*>(sender());
        bool number = false;
        const float value = text.trimmed().toFloat(&number);
        // Written as a negation so that NaN, for which every comparison is false, is refused along
        // with negative numbers. Empty text fails the conversion itself.
        if (!number || !(value >= 0.0f)) {
            dialogs().message(nullptr, CDialogs::Kind::critical, tr("Erreur"),
                              tr("Valeur incorrecte"), QMessageBox::Ok);
        } else if (field != nullptr) {
            const QString name = field->objectName();
            if (name == QStringLiteral("TempsMissionLineEdit"))
                missionTime_ = value;
            // The names count from 1 and the array from 0: "Eps2LineEdit" matches at i = 1 and
            // sets `epsilons_[1]`.
            for (int i = 0; i < 3; ++i)
                if (name == QStringLiteral("Eps%1LineEdit").arg(i + 1))
                    epsilons_[i] = value;
            // The three bounds are set together in one call, so the unchanged ones are passed
            // again with their current values.
            CSimulationSession::setProbabilityBounds(epsilons_[0], epsilons_[1], epsilons_[2]);
        }
        // Rewrites the fields from the stored values, so a refused entry gives way to the last
        // accepted number.
        refreshStatus();
    });
}
