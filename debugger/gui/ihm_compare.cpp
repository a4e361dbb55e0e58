/// @file
/// The main window's difference of two states of the stack: the attributes whose values
/// differ, with both values, in a small window that stays open beside the panels.
#include "debugger/simulation_session.h"
#include "debugger/value_text.h"
#include "debugger/window_logic.h"
#include "dialogs.h"
#include "exec/tlv_model.h"
#include "ihm_tlv0debug.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Turns the selection in the stack's tree into two state numbers, asks the session for the
// attributes that differ between them and shows these in a dialog that is made once and filled
// again at each call.
void CIHMTlv0Debug::compareSelectedStates() {
    guardedWork([&] {
        if (session_ == nullptr || !session_->running())
            return;
        auto* stack = findChild<QTreeWidget*>(QStringLiteral("PileTreeWidget"));
        std::vector<std::size_t> numbers;
        for (QTreeWidgetItem* item : stack->selectedItems()) {
            // A firing stands for the state it left.
            QTreeWidgetItem* state = item->parent() != nullptr ? item->parent() : item;
            // The number is read from column 0 of the state's own row, reached through the parent
            // for a firing. A row without one reads as 0 and is left out below.
            const std::size_t number = state->data(0, Qt::UserRole).toULongLong();
            // State 3 selected together with two of its firings gives 3 once, so it still counts
            // as one state.
            if (number != 0 && std::find(numbers.begin(), numbers.end(), number) == numbers.end())
                numbers.push_back(number);
        }
        // One state selected is compared with the current one.
        if (numbers.size() == 1)
            numbers.push_back(session_->status().stateNumber);
        // Nothing selected, or three states and more, ends here; a single state was completed
        // above with the current one.
        if (numbers.size() != 2) {
            dialogs().message(
                nullptr, CDialogs::Kind::warning,
                QCoreApplication::translate("CIHMTlv0Debug", "Attention"),
                QCoreApplication::translate("CIHMTlv0Debug", "Sélectionnez deux états de la pile."),
                QMessageBox::Ok);
            return;
        }
        // The lower number takes the left value column whatever the order of selection: 7 then 4
        // is shown as 4 and 7.
        std::sort(numbers.begin(), numbers.end());
        emptyMessageCollection();
        bool ok = false;
        const std::vector<CStateDifference> differences =
            session_->stateDifferences(numbers[0], numbers[1], ok);
        // The text is copied before the collection ends, as it is needed further down if the
        // comparison failed.
        const std::string text = collectedMessages();
        endMessageCollection();
        // `ok` tells a failure from two equal states, as the list may be empty in both cases.
        // After a failure a dialog already open keeps its former content.
        if (!ok) {
            displayMessage(this, text, 6, true);
            return;
        }
        // Made at the first comparison and kept. The main window is its parent and deletes it; the
        // title, headers and rows depend on the states and are set outside this block.
        if (differencesDialog_ == nullptr) {
            differencesDialog_ = new QDialog(this);
            differencesDialog_->setObjectName(QStringLiteral("DifferencesDialog"));
            auto* layout = new QVBoxLayout(differencesDialog_);
            auto* title = new QLabel(differencesDialog_);
            title->setObjectName(QStringLiteral("DifferencesLabel"));
            layout->addWidget(title);
            auto* tree = new QTreeWidget(differencesDialog_);
            tree->setObjectName(QStringLiteral("DifferencesTreeWidget"));
            tree->setRootIsDecorated(false);
            tree->setAccessibleName(QCoreApplication::translate("CIHMTlv0Debug", "Différences"));
            layout->addWidget(tree);
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, differencesDialog_);
            // The Close button has the reject role, so it emits rejected. Hiding the dialog keeps
            // it, with the size the user gave it, for the next comparison.
            connect(buttons, &QDialogButtonBox::rejected, differencesDialog_, &QDialog::hide);
            layout->addWidget(buttons);
            differencesDialog_->resize(560, 360);
        }
        differencesDialog_->setWindowTitle(
            QCoreApplication::translate("CIHMTlv0Debug", "Comparaison des états %1 et %2")
                .arg(numbers[0])
                .arg(numbers[1]));
        // The tree made above is local to its block, so it is looked up by name, at the first call
        // as at later ones.
        auto* tree =
            differencesDialog_->findChild<QTreeWidget*>(QStringLiteral("DifferencesTreeWidget"));
        // Removes the rows of the previous comparison, which would otherwise stay above the new
        // ones.
        tree->clear();
        tree->setHeaderLabels(
            {QCoreApplication::translate("CIHMTlv0Debug", "Objet"),
             QCoreApplication::translate("CIHMTlv0Debug", "Attribut"),
             QCoreApplication::translate("CIHMTlv0Debug", "Etat %1").arg(numbers[0]),
             QCoreApplication::translate("CIHMTlv0Debug", "Etat %1").arg(numbers[1])});
        // valueText is given the symbol table along with the domain, so that both values of a row
        // are written by the same rules.
        const SYMBOL_TAB& symbols = session_->engineModel()->symbols;
        for (const CStateDifference& difference : differences)
            new QTreeWidgetItem(tree,
                                {latin1(difference.object), latin1(difference.name),
                                 latin1(valueText(difference.domain, difference.first, symbols)),
                                 latin1(valueText(difference.domain, difference.second, symbols))});
        // Two states without a difference get a sentence saying so, where an empty table alone
        // could pass for a comparison that did not work.
        differencesDialog_->findChild<QLabel*>(QStringLiteral("DifferencesLabel"))
            ->setText(differences.empty()
                          ? QCoreApplication::translate("CIHMTlv0Debug",
                                                        "Les deux états ont les mêmes valeurs.")
                          : QCoreApplication::translate("CIHMTlv0Debug",
                                                        "%1 attribut(s) de valeurs différentes")
                                .arg(differences.size()));
        // show() does not block as exec() would, so the user can go on stepping with the dialog
        // open. On one already visible it changes nothing, and raise() brings it back to the
        // front.
        differencesDialog_->show();
        differencesDialog_->raise();
    });
}
