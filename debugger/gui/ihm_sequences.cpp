/// @file
/// The sequences panel: the items hold the sequences (names, check boxes, validity, branches
/// and transitions); reading, writing, replaying and verifying them is the session core's
/// work on the sequences the items give.
#include "debugger/configuration.h"
#include "debugger/simulation_session.h"
#include "debugger/window_logic.h"
#include "dialogs.h"
#include "display_palette.h"
#include "foundations/platform/platform.h"
#include "foundations/process.h"
#include "ihm_tlv0debug.h"
#include "latin1_text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

/// On a sequence item (column 0): its SequenceValidity::State; the error text is the tool tip.
constexpr int ValidityRole = Qt::UserRole;
/// On a branch item (column 1): the duration, when it has one.
constexpr int DurationRole = Qt::UserRole;
/// On a transition item (column 1): its transition, object and rule names.
constexpr int TransitionRole = Qt::UserRole;
// The three names share column 1 under separate roles. The roles that have equal values above do
// not collide, because they belong to different columns or to items of different depth.
constexpr int ObjectRole = Qt::UserRole + 1;
constexpr int RuleRole = Qt::UserRole + 2;

QString sequenceFilters() {
    return QCoreApplication::translate("CIHMTlv0Debug", "Sequences (*.fds);;Tous (*.*)");
}

// Accepts an item of any depth and returns the top-level one above it, so commands work whether a
// sequence, a branch or a transition is current. Null gives null.
QTreeWidgetItem* sequenceItemOf(QTreeWidgetItem* item) {
    while (item != nullptr && item->parent() != nullptr)
        item = item->parent();
    return item;
}

// File names go through the file system's encoding and not Latin-1, which is kept for model texts.
// `QFile::decodeName` is the way back, used where a stored path is shown.
std::string localPath(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

} // namespace

// --- the items ---

void CIHMTlv0Debug::showValidity(QTreeWidgetItem* item, const SequenceValidity& validity,
                                 bool verified) {
    // The state is kept as data because a colour could not be read back reliably; `sequenceOfItem`
    // rebuilds the validity from this role.
    item->setData(0, ValidityRole, static_cast<int>(validity.state));
    switch (validity.state) {
    case SequenceValidity::State::valid:
        paintRole(*item, 0,
                  verified ? CColourRole::sequenceValid : CColourRole::sequenceLoadedValid,
                  sequencesTree_->palette());
        item->setToolTip(0, QString());
        break;
    case SequenceValidity::State::failed:
        paintRole(*item, 0,
                  verified ? CColourRole::sequenceFailed : CColourRole::sequenceLoadedFailed,
                  sequencesTree_->palette());
        // The tool tip is also the storage of the error text: `sequenceOfItem` reads it back, so
        // changing its wording here would change what gets saved.
        item->setToolTip(0, fromLatin1Text(validity.errorText));
        break;
    case SequenceValidity::State::unknown:
        // Invalid variants remove the brushes altogether, and the item returns to the view's
        // default colours.
        item->setData(0, Qt::BackgroundRole, QVariant());
        item->setData(0, Qt::ForegroundRole, QVariant());
        item->setToolTip(0, QString());
        break;
    }
}

// Builds the three levels (sequence, branch, transition) that `sequenceOfItem` reads back; the two
// must change together. The tree owns the new item, which goes after the existing ones.
// `branchNumbers` gives the number to show for each branch; when it is null or too short, branches
// are numbered from 1.
QTreeWidgetItem* CIHMTlv0Debug::appendSequenceItem(const CRecordedSequence& sequence,
                                                   const std::vector<std::size_t>* branchNumbers) {
    auto* item = new QTreeWidgetItem(sequencesTree_);
    item->setText(0, tr("Séquence"));
    item->setText(1, fromLatin1Text(sequence.name));
    // Column 0 keeps its label (the delegate gives it no editor): only the name is edited.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    item->setCheckState(0, sequence.checked ? Qt::Checked : Qt::Unchecked);
    // Passing false selects the colours of a validity that was loaded or recorded, as opposed to
    // one just established by a verification.
    showValidity(item, sequence.validity, false);
    for (std::size_t b = 0; b < sequence.branches.size(); ++b) {
        const CSequenceBranch& branch = sequence.branches[b];
        auto* branchItem = new QTreeWidgetItem(item);
        // With numbers {3, 7} the branches are labelled 3 and 7; with a null pointer they are
        // labelled 1 and 2. The number is only a label and is not read back.
        const std::size_t number =
            branchNumbers != nullptr && b < branchNumbers->size() ? (*branchNumbers)[b] : b + 1;
        branchItem->setText(0, tr("Branche N°%1 durée").arg(number));
        branchItem->setText(1, fromLatin1Text(branchDurationText(branch)));
        // The value is stored beside the displayed text so that it need not be parsed again. A
        // branch without a duration gets no data at all, which is how `sequenceOfItem` tells the
        // difference from a duration of zero.
        if (branch.duration)
            branchItem->setData(1, DurationRole, *branch.duration);
        for (const CSequenceTransition& transition : branch.transitions) {
            auto* transitionItem = new QTreeWidgetItem(branchItem);
            transitionItem->setText(0, tr("Transition"));
            transitionItem->setText(1, QStringLiteral("%1(%2):%3")
                                           .arg(fromLatin1Text(transition.rule),
                                                fromLatin1Text(transition.object),
                                                fromLatin1Text(transition.transition)));
            // The names are kept apart because the displayed form "rule(object):transition" could
            // not be split dependably if a name contained a bracket or a colon.
            transitionItem->setData(1, TransitionRole, fromLatin1Text(transition.transition));
            transitionItem->setData(1, ObjectRole, fromLatin1Text(transition.object));
            transitionItem->setData(1, RuleRole, fromLatin1Text(transition.rule));
        }
        branchItem->setExpanded(true);
    }
    item->setExpanded(true);
    return item;
}

// The reverse of `appendSequenceItem`. The name comes from the editable column, so a renaming in
// the panel is taken into account, while durations and transitions come from the data roles and
// not from the displayed texts.
CRecordedSequence CIHMTlv0Debug::sequenceOfItem(const QTreeWidgetItem& item) const {
    CRecordedSequence sequence;
    sequence.name = toLatin1Text(item.text(1));
    sequence.checked = item.checkState(0) == Qt::Checked;
    // Any state other than valid or failed leaves the default validity of a new sequence in place.
    const int state = item.data(0, ValidityRole).toInt();
    if (state == static_cast<int>(SequenceValidity::State::valid))
        sequence.validity = SequenceValidity::valid();
    else if (state == static_cast<int>(SequenceValidity::State::failed))
        sequence.validity = SequenceValidity::failed(toLatin1Text(item.toolTip(0)));
    for (int b = 0; b < item.childCount(); ++b) {
        const QTreeWidgetItem* branchItem = item.child(b);
        CSequenceBranch branch;
        const QVariant duration = branchItem->data(1, DurationRole);
        if (duration.isValid())
            branch.duration = duration.toDouble();
        for (int t = 0; t < branchItem->childCount(); ++t) {
            const QTreeWidgetItem* transitionItem = branchItem->child(t);
            // The initialiser is positional: rule, object, transition, which differs from the
            // order of the roles.
            branch.transitions.push_back(CSequenceTransition{
                toLatin1Text(transitionItem->data(1, RuleRole).toString()),
                toLatin1Text(transitionItem->data(1, ObjectRole).toString()),
                toLatin1Text(transitionItem->data(1, TransitionRole).toString())});
        }
        sequence.branches.push_back(std::move(branch));
    }
    return sequence;
}

// Unchecked sequences are included, and the list follows the order of the top-level items.
// `colourVerification` depends on this, since it pairs list entries with items by position.
CSequenceList CIHMTlv0Debug::sequences() const {
    CSequenceList list;
    for (int i = 0; i < sequencesTree_->topLevelItemCount(); ++i)
        list.push_back(sequenceOfItem(*sequencesTree_->topLevelItem(i)));
    return list;
}

// --- adding, deleting, checking ---

void CIHMTlv0Debug::on_actionAjouterSeq_triggered() {
    guardedWork([&] {
        if (session_ == nullptr)
            return;
        // Receives the numbers that label the branches in the panel, in place of a plain count
        // from 1.
        std::vector<std::size_t> steps;
        const std::optional<CRecordedSequence> sequence = sequenceFromSession(*session_, &steps);
        if (!sequence)
            return;
        sequencesTree_->setCurrentItem(appendSequenceItem(*sequence, &steps));
    });
}

void CIHMTlv0Debug::on_actionSupprimerSeq_triggered() {
    // Deleting the item takes it out of the tree together with its branches and transitions. With
    // no current item this deletes a null pointer, which does nothing.
    guardedWork([&] { delete sequenceItemOf(sequencesTree_->currentItem()); });
}

void CIHMTlv0Debug::on_actionSelectionnerTout_triggered() {
    guardedWork([&] {
        for (int i = 0; i < sequencesTree_->topLevelItemCount(); ++i)
            sequencesTree_->topLevelItem(i)->setCheckState(0, Qt::Checked);
    });
}

void CIHMTlv0Debug::on_actionDeselectionnerTout_triggered() {
    guardedWork([&] {
        for (int i = 0; i < sequencesTree_->topLevelItemCount(); ++i)
            sequencesTree_->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    });
}

// --- the file ---

void CIHMTlv0Debug::on_actionChargerSequences_triggered() {
    guardedWork([&] {
        // The dialog comes before the message collection is opened, so cancelling can return
        // without having to close it.
        const QString name = dialogs().openFileName(
            this, tr("Fichier de séquences"),
            QFile::decodeName(configuration_.current().sequenceFile.c_str()), sequenceFilters());
        if (name.isEmpty())
            return;
        emptyMessageCollection();
        // The panel is replaced only by a file that reads whole: a wrong file chosen by
        // mistake must not cost the sequences recorded so far.
        CSequenceList loaded;
        if (loadSequenceFile(localPath(name), loaded)) {
            // The old items go only here, once the file has been read into `loaded`.
            sequencesTree_->clear();
            for (const CRecordedSequence& sequence : loaded)
                appendSequenceItem(sequence, nullptr);
        }
        // The file becomes the current one only when no error was collected; otherwise the field
        // and the configuration keep the previous name.
        if (!collectedErrors()) {
            sequenceFileText_->setPlainText(name);
            configuration_.setSequenceFile(localPath(name));
        } else {
            displayMessage(this, collectedMessages(), 6, true);
        }
        endMessageCollection();
    });
}

// Writes the whole panel as it stands and returns whether that succeeded. On failure the collected
// messages are shown before the collection is closed.
bool CIHMTlv0Debug::saveSequencesTo(const std::string& path) {
    emptyMessageCollection();
    const bool ok = saveSequenceFile(path, sequences());
    if (!ok)
        displayMessage(this, collectedMessages(), 6, true);
    endMessageCollection();
    return ok;
}

void CIHMTlv0Debug::saveSequencesAs() {
    if (sequencesTree_->topLevelItemCount() == 0) {
        emptyMessageCollection();
        // Shown whatever level the engineer chose: it answers the command itself.
        ERROR_REPORTER& reporter = process_reporter();
        // The threshold belongs to the process-wide reporter, so it is lowered for this single
        // report and put back straight afterwards; leaving it changed would affect later messages.
        const int threshold = reporter.minimum_criticity();
        reporter.set_minimum_criticity(2);
        reporter.report("FS_no_sequence_to_save");
        reporter.set_minimum_criticity(threshold);
        displayMessage(this, collectedMessages(), 2, true);
        endMessageCollection();
        return;
    }
    const QString name = dialogs().saveFileName(
        this, tr("Fichier de séquences"),
        QFile::decodeName(configuration_.current().sequenceFile.c_str()), sequenceFilters());
    if (name.isEmpty())
        return;
    sequenceFileText_->setPlainText(name);
    configuration_.setSequenceFile(localPath(name));
    saveSequencesTo(localPath(name));
}

void CIHMTlv0Debug::on_actionSauverSequences_triggered() {
    guardedWork([&] {
        // A copy of the path is taken, so it does not depend on the configuration's own string
        // while the save runs. Without a remembered file, a plain save asks for a name.
        const std::string path = configuration_.current().sequenceFile;
        if (path.empty())
            saveSequencesAs();
        else
            saveSequencesTo(path);
    });
}

void CIHMTlv0Debug::on_actionSauverSousSequences_triggered() {
    guardedWork([&] { saveSequencesAs(); });
}

// --- replaying and verifying ---

QTreeWidgetItem* CIHMTlv0Debug::replaySequence(QTreeWidgetItem* item, bool report) {
    QTreeWidgetItem* sequenceItem = sequenceItemOf(item);
    if (sequenceItem == nullptr || session_ == nullptr)
        return nullptr;
    // The leading `::` selects the session's free function; without it the name would resolve to
    // this member.
    const CReplayStop stop = ::replaySequence(*session_, sequenceOfItem(*sequenceItem), report);
    if (stop.kind == CReplayStop::Kind::notRunning)
        return nullptr;
    // The transitions that replayed lose the colour of an earlier failure.
    for (int b = 0; b < sequenceItem->childCount(); ++b) {
        QTreeWidgetItem* branch = sequenceItem->child(b);
        for (int t = 0; t < branch->childCount(); ++t) {
            // A stop at transition 2 of branch 1 clears all of branch 0 and transitions 0 and 1 of
            // branch 1. When the stop is on branch 1 itself, all its transitions are cleared too,
            // as the failure lies in the branch and not in one of them. Items from the stop onward
            // keep their colours.
            const bool passed = stop.kind == CReplayStop::Kind::none ||
                                static_cast<std::size_t>(b) < stop.branch ||
                                (static_cast<std::size_t>(b) == stop.branch &&
                                 (stop.kind == CReplayStop::Kind::branch ||
                                  static_cast<std::size_t>(t) < stop.transition));
            if (passed) {
                branch->child(t)->setData(0, Qt::BackgroundRole, QVariant());
                branch->child(t)->setData(0, Qt::ForegroundRole, QVariant());
            }
        }
    }
    if (stop.kind == CReplayStop::Kind::none)
        return nullptr;
    // `child` returns null for a position outside the item's children, hence the test before the
    // branch is used.
    QTreeWidgetItem* branch = sequenceItem->child(static_cast<int>(stop.branch));
    if (branch == nullptr || stop.kind == CReplayStop::Kind::branch)
        return branch;
    return branch->child(static_cast<int>(stop.transition));
}

void CIHMTlv0Debug::on_actionSimulerSeq_triggered() {
    guardedWork([&] {
        QTreeWidgetItem* sequenceItem = sequenceItemOf(sequencesTree_->currentItem());
        if (sequenceItem == nullptr)
            return;
        // One collection spans the start and the replay, so the messages of both are shown
        // together at the end.
        emptyMessageCollection();
        const bool started =
            startSimulation(optimRI_->isChecked(), riTurns_->value(), occTurns_->value(),
                            altarica_->isChecked(), occDependence_->isChecked(), false);
        if (started) {
            // The replay works on the simulation just started and is skipped when the start
            // failed, as there would be nothing to step through.
            QTreeWidgetItem* failing = replaySequence(sequenceItem, true);
            // The replayed simulation stays running, to be stepped from where it stopped.
            if (session_->running())
                UnLock(false);
            refreshRuleViews();
            refreshEvaluation();
            refreshCurves();
            // Where the replay stopped is shown by the current item, not by a colour: colours
            // tell what the last verification found.
            if (failing != nullptr) {
                sequencesTree_->setCurrentItem(failing);
                sequencesTree_->scrollToItem(failing);
            }
        }
        if (collectedErrors())
            displayMessage(this, collectedMessages(), 6, true);
        endMessageCollection();
    });
}

// Marks the verdicts of a verification in the panel. `verified`, `result.stops` and the top-level
// items are paired by position, so the panel must hold the same sequences in the same order as the
// list. Sequences that were not checked keep the colours they had.
void CIHMTlv0Debug::colourVerification(const CSequenceList& verified,
                                       const CVerificationResult& result) {
    for (int i = 0; i < sequencesTree_->topLevelItemCount(); ++i) {
        const auto s = static_cast<std::size_t>(i);
        if (s >= verified.size() || !verified[s].checked)
            continue;
        QTreeWidgetItem* item = sequencesTree_->topLevelItem(i);
        showValidity(item, verified[s].validity, true);
        // Earlier marks are wiped from every branch and transition first, so that at most one
        // failing item per sequence is coloured afterwards.
        for (int b = 0; b < item->childCount(); ++b) {
            QTreeWidgetItem* branch = item->child(b);
            branch->setData(0, Qt::BackgroundRole, QVariant());
            branch->setData(0, Qt::ForegroundRole, QVariant());
            for (int t = 0; t < branch->childCount(); ++t) {
                branch->child(t)->setData(0, Qt::BackgroundRole, QVariant());
                branch->child(t)->setData(0, Qt::ForegroundRole, QVariant());
            }
        }
        const CReplayStop stop = s < result.stops.size() ? result.stops[s] : CReplayStop{};
        QTreeWidgetItem* branch = stop.kind == CReplayStop::Kind::none
                                      ? nullptr
                                      : item->child(static_cast<int>(stop.branch));
        // The mark goes on the branch, or on the transition inside it when the stop names one.
        QTreeWidgetItem* failing = branch;
        if (branch != nullptr && stop.kind == CReplayStop::Kind::transition)
            failing = branch->child(static_cast<int>(stop.transition));
        if (failing != nullptr)
            paintRole(*failing, 0, CColourRole::sequenceFailed, sequencesTree_->palette());
    }
}

// Verifies the sequences of a file when one is given, otherwise those of the panel, and returns
// whether that worked. It opens no message collection of its own: the caller does that and shows
// what was reported.
bool CIHMTlv0Debug::verifySequences(const std::optional<std::string>& sequenceFile,
                                    const std::optional<std::string>& verificationFile) {
    // With a file the list starts empty, because its content comes from the file and not from the
    // panel.
    CSequenceList list = sequenceFile ? CSequenceList{} : sequences();
    if (session_ == nullptr) {
        // Without a model the file is still read, so that its faults are told first.
        if (sequenceFile && !loadSequenceFile(*sequenceFile, list))
            return false;
        return !process_reporter().report("FS_empty_model");
    }
    // The verified sequences never replace the model they were verified against: one
    // argument too few on the command line would otherwise lose the model.
    if (verificationFile && platform::same_file(*verificationFile, modelPath_))
        return !process_reporter().report("ALL_output_is_input", verificationFile->c_str());
    fillStartOptions(false);
    CVerificationResult result;
    // `list` provides the validities and `result` the places where replays stopped;
    // `colourVerification` needs both.
    const bool ok = ::verifySequences(*session_, list, sequenceFile, verificationFile,
                                      &configuration_, &result);
    // The panel is refilled before the colouring, which looks items up by position. Done
    // afterwards, the refill would discard the colours just set.
    if (sequenceFile) {
        // The file's sequences replace the panel's, coloured as verified when they were.
        sequencesTree_->clear();
        for (const CRecordedSequence& sequence : list)
            appendSequenceItem(sequence, nullptr);
    }
    if (ok)
        colourVerification(list, result);
    if (verificationFile)
        sequenceFileText_->setPlainText(QFile::decodeName(verificationFile->c_str()));
    UnLock(true);
    return ok;
}

void CIHMTlv0Debug::on_actionVerifierSeq_triggered() {
    guardedWork([&] {
        emptyMessageCollection();
        // No file is named to read from or write to, so this works on the sequences in the panel.
        const bool ok = verifySequences(std::nullopt, std::nullopt);
        displayMessage(this, collectedMessages(), ok ? 2 : 6, true);
        endMessageCollection();
    });
}
