/// @file
/// The main window's state view: values refreshed after each step, the changed variables
/// listed, a value overwritten by an expression; and the wiring of the simulation panels.
#include "debugger/session_rows.h"
#include "debugger/simulation_session.h"
#include "debugger/user_expression.h"
#include "debugger/window_logic.h"
#include "etat_sys_tree_model.h"
#include "exec/tlv_state.h"
#include "foundations/process.h"
#include "ihm_tlv0debug.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeView>
#include <QTreeWidget>

namespace {

QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void CIHMTlv0Debug::refreshStateView(StateChange change) {
    stateModel_->refresh(change == StateChange::whole ? CEtatSysTreeModel::Change::whole
                                                      : CEtatSysTreeModel::Change::step);
    auto* changed = findChild<QTreeWidget*>(QStringLiteral("VarModifTreeWidget"));
    // Sorting while items come in would sort at each one.
    changed->setSortingEnabled(false);
    changed->clear();
    const CStateRows* rows = stateModel_->rows();
    if (rows != nullptr) {
        QList<QTreeWidgetItem*> items;
        for (std::size_t row : stateModel_->changedRows()) {
            const CStateRow& attribute = rows->rows()[row];
            auto* item = new QTreeWidgetItem({latin1(attribute.object), latin1(attribute.name),
                                              latin1(rows->valueText(row)),
                                              latin1(rows->previousText(row))});
            item->setData(0, Qt::UserRole, static_cast<qulonglong>(attribute.attribute));
            items << item;
        }
        changed->addTopLevelItems(items);
    }
    changed->setSortingEnabled(true);
}

void CIHMTlv0Debug::EtatSysteme_modified(const QModelIndex& index, const QString& text) {
    guardedCall([&] {
        const long row = stateModel_->rowOf(index);
        if (row < 0 || index.column() != CEtatSysTreeModel::valueColumn || session_ == nullptr ||
            !session_->running() || session_->expressions() == nullptr)
            return;
        const CStateRow& attribute = stateModel_->rows()->rows()[static_cast<std::size_t>(row)];
        const std::size_t expression = parseUserExpression(text, attribute.domainCode);
        if (expression == 0) {
            // The cell shows the session's value again.
            stateModel_->refresh(CEtatSysTreeModel::Change::step);
            Q_EMIT stateModel_->dataChanged(index, index);
            return;
        }
        emptyMessageCollection();
        const CUserValue value =
            session_->expressions()->evaluate(expression, *session_->currentState());
        const bool ok = value.ok && session_->setValue(attribute.attribute, value.value);
        const std::string messages = collectedMessages();
        endMessageCollection();
        if (!ok && !messages.empty())
            displayMessage(this, messages, 6, true);
        refreshPlanning(1);
        refreshEvaluation();
        refreshStateView(StateChange::step);
        Q_EMIT stateModel_->dataChanged(index, index.siblingAtColumn(3));
    });
}

void CIHMTlv0Debug::wireSimulationControls() {
    connect(stateModel_, &CEtatSysTreeModel::valueEdited, this,
            &CIHMTlv0Debug::EtatSysteme_modified);
    for (const char* name :
         {"Eps1LineEdit", "Eps2LineEdit", "Eps3LineEdit", "TempsMissionLineEdit"})
        connect(findChild<QLineEdit*>(QString::fromLatin1(name)), &QLineEdit::textEdited, this,
                &CIHMTlv0Debug::EpsLineEdit_textEdited);

    // What a screen reader names each control by, where no text of its own says it.
    const std::pair<const char*, const char*> names[] = {
        {"Eps1LineEdit", "Eps 1"},
        {"Eps2LineEdit", "Eps 2"},
        {"Eps3LineEdit", "Eps 3"},
        {"TempsMissionLineEdit", "Temps mission"},
        {"PlanningTreeWidget", "Etat du planning"},
        {"PileTreeWidget", "Pile des états"},
        {"EtatSystemeTreeView", "Etat système"},
        {"EvaluationTreeView", "Outil d'évaluation"},
        {"ReglesTreeWidget", "Règles"},
        {"ReglesUtiliseesTreeWidget", "Règles utilisées"},
        {"VarModifTreeWidget", "Variables modifiées"},
        {"SequencesTreeWidget", "Séquences mémorisées"},
        {"FichierSequencesPlainTextEdit", "Fichier des séquences"},
        {"GroupesListWidget", "Choix des groupes"},
        {"ConstantesTreeWidget", "Initialisation des constantes"},
        {"AffichageCstComboBox", "Afficher"},
        {"RISpinBox", "tours au maximum dans les règles d'interaction"},
        {"OCCSpinBox", "tours au maximum dans les règles à temps fixe"},
        {"MsgLevelComboBox", "Niveau de restitution des messages"},
        {"ObjetLineEdit", "Objet"},
        {"CaractLineEdit", "Caract."},
    };
    for (const auto& [object, name] : names)
        if (auto* widget = findChild<QWidget*>(QString::fromLatin1(object));
            widget != nullptr && widget->accessibleName().isEmpty())
            widget->setAccessibleName(QString::fromUtf8(name));
    // The values are read from the session; a view asks for them only when it shows them.
    auto* stateView = findChild<QTreeView*>(QStringLiteral("EtatSystemeTreeView"));
    stateView->setUniformRowHeights(true);
}
