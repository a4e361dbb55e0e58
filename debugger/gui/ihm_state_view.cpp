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
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

namespace {

QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

namespace {

/// What one row of "Variables modifiées" shows.
struct MODIFIED_ROW {
    QString texts[4]; // object, attribute, value, previous value
    std::size_t attribute = 0;
};

/// One row of "Variables modifiées". A step may change tens of thousands of attributes: the
/// rows keep their texts themselves, are written again in place rather than made anew, and
/// compare without going through variants when the list is sorted.
class CModifiedItem : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;
    CModifiedItem() : QTreeWidgetItem(Type) {}

    /// Writes the row without telling the view: the caller tells it once for every row.
    void set(MODIFIED_ROW&& row) { row_ = std::move(row); }

    QVariant data(int column, int role) const override {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < 4)
            return row_.texts[column];
        if (role == Qt::UserRole && column == 0)
            return static_cast<qulonglong>(row_.attribute);
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < 4) {
            row_.texts[column] = value.toString();
            emitDataChanged();
        } else if (role == Qt::UserRole && column == 0) {
            row_.attribute = value.toULongLong();
            emitDataChanged();
        } else {
            QTreeWidgetItem::setData(column, role, value);
        }
    }
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
        if (other.type() != Type || column < 0 || column >= 4)
            return QTreeWidgetItem::operator<(other);
        return row_.texts[column] < static_cast<const CModifiedItem&>(other).row_.texts[column];
    }

private:
    MODIFIED_ROW row_;
};

} // namespace

void CIHMTlv0Debug::refreshStateView(StateChange change) {
    stateModel_->refresh(change == StateChange::whole ? CEtatSysTreeModel::Change::whole
                                                      : CEtatSysTreeModel::Change::step);
    auto* tree = findChild<QTreeWidget*>(QStringLiteral("VarModifTreeWidget"));
    const CStateRows* rows = stateModel_->rows();
    std::vector<MODIFIED_ROW> made;
    if (rows != nullptr) {
        made.resize(stateModel_->changedRows().size());
        std::size_t i = 0;
        for (std::size_t row : stateModel_->changedRows()) {
            const CStateRow& attribute = rows->rows()[row];
            MODIFIED_ROW& out = made[i++];
            out.texts[0] = latin1(attribute.object);
            out.texts[1] = latin1(attribute.name);
            out.texts[2] = latin1(rows->valueText(row));
            out.texts[3] = latin1(rows->previousText(row));
            out.attribute = attribute.attribute;
        }
    }
    const std::size_t count = made.size();
    // In the order the list is sorted in, so that its own sort finds them in order.
    const int column = tree->sortColumn();
    if (tree->isSortingEnabled() && column >= 0 && column < 4) {
        const bool ascending = tree->header()->sortIndicatorOrder() == Qt::AscendingOrder;
        std::stable_sort(made.begin(), made.end(),
                         [&](const MODIFIED_ROW& a, const MODIFIED_ROW& b) {
                             return ascending ? a.texts[column] < b.texts[column]
                                              : b.texts[column] < a.texts[column];
                         });
    }

    // The rows shown are written again in place, what is missing is added and what is left
    // over removed; rows of another kind, or far more rows than now, make the list anew. A
    // sorted list would place each row written or added by itself, which for many rows costs
    // their square: it sorts once, at the end, rows that come in order.
    const bool sorted = tree->isSortingEnabled();
    tree->setSortingEnabled(false);
    std::size_t shown = static_cast<std::size_t>(tree->topLevelItemCount());
    bool anew = count == 0 || shown > 2 * count;
    for (std::size_t i = 0; i < shown && !anew; ++i)
        anew = tree->topLevelItem(static_cast<int>(i))->type() != CModifiedItem::Type;
    if (anew) {
        tree->clear();
        shown = 0;
    }
    while (shown > count)
        delete tree->takeTopLevelItem(static_cast<int>(--shown));
    for (std::size_t i = 0; i < shown; ++i)
        static_cast<CModifiedItem*>(tree->topLevelItem(static_cast<int>(i)))
            ->set(std::move(made[i]));
    if (shown > 0) {
        QAbstractItemModel* model = tree->model();
        Q_EMIT model->dataChanged(model->index(0, 0), model->index(static_cast<int>(shown) - 1, 3));
    }
    QList<QTreeWidgetItem*> added;
    added.reserve(static_cast<qsizetype>(count - shown));
    for (std::size_t i = shown; i < count; ++i) {
        auto* item = new CModifiedItem;
        item->set(std::move(made[i]));
        added << item;
    }
    if (!added.isEmpty())
        tree->addTopLevelItems(added);
    tree->setSortingEnabled(sorted);
}

void CIHMTlv0Debug::EtatSysteme_modified(const QModelIndex& index, const QString& text) {
    guardedWork([&] {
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
        refreshRuleViews();
        Q_EMIT stateModel_->dataChanged(index, index.siblingAtColumn(3));
    });
}

void CIHMTlv0Debug::spanGroupRows(const QModelIndex& parent) {
    auto* view = findChild<QTreeView*>(QStringLiteral("EtatSystemeTreeView"));
    const int count = stateModel_->rowCount(parent);
    // The children of a category are attributes, which show every column.
    if (view->model() != stateModel_ || count == 0 ||
        stateModel_->rowOf(stateModel_->index(0, 0, parent)) >= 0)
        return;
    for (int row = 0; row < count; ++row)
        view->setFirstColumnSpanned(row, parent, true);
}

void CIHMTlv0Debug::wireSimulationControls() {
    connect(stateModel_, &CEtatSysTreeModel::valueEdited, this,
            &CIHMTlv0Debug::EtatSysteme_modified);
    // The rows are made at each start; the tree form is shown again by "Arbre/Table".
    auto* stateView = findChild<QTreeView*>(QStringLiteral("EtatSystemeTreeView"));
    connect(stateModel_, &QAbstractItemModel::modelReset, this,
            [this] { spanGroupRows(QModelIndex()); });
    connect(findChild<QAction*>(QStringLiteral("actionArbreTable")), &QAction::triggered, this,
            [this] { spanGroupRows(QModelIndex()); });
    connect(stateView, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { spanGroupRows(index); });
    for (const char* name :
         {"Eps1LineEdit", "Eps2LineEdit", "Eps3LineEdit", "TempsMissionLineEdit"})
        connect(findChild<QLineEdit*>(QString::fromLatin1(name)), &QLineEdit::textEdited, this,
                &CIHMTlv0Debug::EpsLineEdit_textEdited);

    // What a screen reader names each control by, where no text of its own says it.
    const std::pair<const char*, const char*> names[] = {
        {"Eps1LineEdit", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Eps 1")},
        {"Eps2LineEdit", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Eps 2")},
        {"Eps3LineEdit", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Eps 3")},
        {"TempsMissionLineEdit", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Temps mission")},
        {"PlanningTreeWidget", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Etat du planning")},
        {"PileTreeWidget", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Pile des états")},
        {"EtatSystemeTreeView", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Etat système")},
        {"EvaluationTreeView", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Outil d'évaluation")},
        {"ReglesTreeWidget", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Règles")},
        {"ReglesUtiliseesTreeWidget", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Règles utilisées")},
        {"VarModifTreeWidget", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Variables modifiées")},
        {"SequencesTreeWidget", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Séquences mémorisées")},
        {"FichierSequencesPlainTextEdit",
         QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Fichier des séquences")},
        {"GroupesListWidget", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Choix des groupes")},
        {"ConstantesTreeWidget",
         QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Initialisation des constantes")},
        {"AffichageCstComboBox", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Afficher")},
        {"RISpinBox",
         QT_TRANSLATE_NOOP("CIHMTlv0Debug", "tours au maximum dans les règles d'interaction")},
        {"OCCSpinBox",
         QT_TRANSLATE_NOOP("CIHMTlv0Debug", "tours au maximum dans les règles à temps fixe")},
        {"MsgLevelComboBox",
         QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Niveau de restitution des messages")},
        {"ObjetLineEdit", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Objet")},
        {"CaractLineEdit", QT_TRANSLATE_NOOP("CIHMTlv0Debug", "Caract.")},
    };
    for (const auto& [object, name] : names)
        if (auto* widget = findChild<QWidget*>(QString::fromLatin1(object));
            widget != nullptr && widget->accessibleName().isEmpty())
            widget->setAccessibleName(tr(name));
    // One line a row: a view of rows of one height measures none of them, where a change of
    // tens of thousands of rows would otherwise lay out the text of each.
    for (const char* name :
         {"EtatSystemeTreeView", "VarModifTreeWidget", "PlanningTreeWidget", "PileTreeWidget"})
        findChild<QTreeView*>(QString::fromLatin1(name))->setUniformRowHeights(true);
}
