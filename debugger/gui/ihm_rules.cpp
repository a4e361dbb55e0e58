/// @file
/// The rules tree with its current-rule marker, the breakpoints on rules and the watches on
/// attributes, "Règles utilisées" and the reading aid for long rule texts.
#include "debugger/rules_panel.h"
#include "debugger/session_rows.h"
#include "debugger/simulation_session.h"
#include "etat_sys_table_model.h"
#include "etat_sys_tree_model.h"
#include "ihm_tlv0debug.h"
#include "latin1_text.h"
#include "visu_msg_dlg.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace {

/// On a rule item of the rules tree: its number in the model's occurrence or interaction
/// rules, and which of the two.
constexpr int RuleNumberRole = Qt::UserRole;
constexpr int OccurrenceRuleRole = Qt::UserRole + 1;

QIcon breakpointIcon() {
    return QIcon(QStringLiteral(":/images/images/openhand.png"));
}

QTreeWidgetItem* addRuleItem(QTreeWidgetItem* parent, const CRuleItem& rule,
                             const CSimulationSession& session) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, fromLatin1Text(rule.name));
    item->setText(1, fromLatin1Text(rule.value));
    if (rule.rule != 0) {
        item->setData(0, RuleNumberRole, static_cast<qulonglong>(rule.rule));
        item->setData(0, OccurrenceRuleRole, rule.occurrence);
        // The flags live in the engine's model, which may keep them across a restart.
        if (rule.occurrence ? session.occurrenceBreakpoint(rule.rule)
                            : session.interactionBreakpoint(rule.rule))
            item->setIcon(1, breakpointIcon());
    }
    for (const CRuleItem& child : rule.children)
        addRuleItem(item, child, session);
    return item;
}

} // namespace

void CIHMTlv0Debug::wireRulesAndSequences() {
    rulesTree_ = findChild<QTreeWidget*>(QStringLiteral("ReglesTreeWidget"));
    usedTree_ = findChild<QTreeWidget*>(QStringLiteral("ReglesUtiliseesTreeWidget"));
    searchMenu_ = new QMenu(this);
    searchMenu_->setObjectName(QStringLiteral("RechercheMenu"));
    searchMenu_->addAction(findChild<QAction*>(QStringLiteral("actionRechercherBas")));
    // The stack has a menu of its own (ihm_runs.cpp), the search among its entries.
    for (const char* name :
         {"PlanningTreeWidget", "ReglesUtiliseesTreeWidget", "VarModifTreeWidget"})
        connect(findChild<QTreeWidget*>(QString::fromLatin1(name)),
                &QWidget::customContextMenuRequested, this,
                &CIHMTlv0Debug::CustomContextMenuRequested);
    connect(findChild<QAction*>(QStringLiteral("actionRechercherHaut")), &QAction::triggered, this,
            &CIHMTlv0Debug::on_actionRechercherBas_triggered);
    // A press on a search button takes the focus to the search fields, so that the fields,
    // not the tree last used, say what is looked for.
    QWidget* fields = findChild<QWidget*>(QStringLiteral("ObjetLineEdit"));
    for (const char* name : {"RechercherBasToolButton", "RechercherHautToolButton"})
        connect(findChild<QToolButton*>(QString::fromLatin1(name)), &QToolButton::pressed, fields,
                [fields] { fields->setFocus(Qt::OtherFocusReason); });
}

void CIHMTlv0Debug::CustomContextMenuRequested(const QPoint& position) {
    guardedWork([&] {
        auto* tree = qobject_cast<QTreeWidget*>(sender());
        if (tree == nullptr)
            return;
        // The menu searches from where the engineer stands: the tree keeps the focus.
        tree->setFocus(Qt::PopupFocusReason);
        searchMenu_->popup(tree->viewport()->mapToGlobal(position));
    });
}

void CIHMTlv0Debug::buildRulesTree() {
    rulesTree_->clear();
    currentRuleItem_ = nullptr;
    rulesBuiltFor_ = nullptr;
    if (session_ == nullptr || !session_->running())
        return;
    const CRulesTree rows = rulesTree(*session_, *words_);
    auto* occurrences = new QTreeWidgetItem(rulesTree_);
    occurrences->setText(0, fromLatin1Text(rows.occurrences.name));
    occurrences->setFirstColumnSpanned(true);
    for (const CRuleItem& rule : rows.occurrences.children)
        addRuleItem(occurrences, rule, *session_);
    for (const CRuleItem& stage : rows.stages) {
        auto* item = new QTreeWidgetItem(rulesTree_);
        item->setText(0, fromLatin1Text(stage.name));
        item->setFirstColumnSpanned(true);
        for (const CRuleItem& rule : stage.children)
            addRuleItem(item, rule, *session_);
    }
    rulesBuiltFor_ = session_->engineModel();
}

void CIHMTlv0Debug::refreshRuleViews() {
    guardedWork([&] {
        const bool running = session_ != nullptr && session_->running();
        // The tree is emptied when the simulation stops: the marker went with it.
        if (rulesTree_->topLevelItemCount() == 0)
            currentRuleItem_ = nullptr;
        if (!running) {
            rulesTree_->clear();
            currentRuleItem_ = nullptr;
            rulesBuiltFor_ = nullptr;
            usedTree_->clear();
            return;
        }
        if (rulesBuiltFor_ != session_->engineModel() || rulesTree_->topLevelItemCount() == 0)
            buildRulesTree();

        if (currentRuleItem_ != nullptr)
            currentRuleItem_->setIcon(0, QIcon());
        currentRuleItem_ = nullptr;
        const CPausePlace place = pausePlace(*session_);
        if (place.paused && !place.beforePhase) {
            QTreeWidgetItem* marked = nullptr;
            if (place.stage == 0 && place.occurrence) {
                // Firing the transitions: the occurrence rule that fires next.
                QTreeWidgetItem* occurrences = rulesTree_->topLevelItem(0);
                for (int i = 0; occurrences != nullptr && i < occurrences->childCount(); ++i)
                    if (occurrences->child(i)->data(0, RuleNumberRole).toULongLong() == place.rule)
                        marked = occurrences->child(i);
            } else if (place.stageItem >= 0) {
                QTreeWidgetItem* stage =
                    rulesTree_->topLevelItem(static_cast<int>(place.stageItem) + 1);
                marked = stage;
                if (stage != nullptr && place.ruleItem >= 0 && place.ruleItem < stage->childCount())
                    marked = stage->child(static_cast<int>(place.ruleItem));
            }
            if (marked != nullptr) {
                marked->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_ArrowRight));
                rulesTree_->setCurrentItem(marked);
                rulesTree_->scrollToItem(marked);
                currentRuleItem_ = marked;
            }
        }

        // The same rows as the console stepper's "used": one item per stage passed through,
        // the turns of a stage in a row together.
        usedTree_->clear();
        for (const CUsedStage& stage : usedRows(*session_, true)) {
            auto* stageItem = new QTreeWidgetItem(usedTree_);
            stageItem->setText(0, fromLatin1Text(stage.name));
            for (const CUsedRule& rule : stage.rules) {
                auto* item = new QTreeWidgetItem(stageItem);
                item->setText(0, fromLatin1Text(rule.object));
                item->setText(1, fromLatin1Text(rule.name));
                item->setText(
                    2, QString::fromLatin1(rule.thenBranch ? words_->thenWord : words_->elseWord));
            }
            stageItem->setExpanded(true);
        }
    });
}

void CIHMTlv0Debug::setRuleBreakpoint(bool set) {
    if (session_ == nullptr || !session_->running())
        return;
    QTreeWidgetItem* item = rulesTree_->currentItem();
    if (item == nullptr || item->parent() == nullptr)
        return;
    // A transition or a branch stands for its rule.
    while (item->parent()->parent() != nullptr)
        item = item->parent();
    const auto rule = static_cast<RECORD_NUMBER>(item->data(0, RuleNumberRole).toULongLong());
    if (rule == 0)
        return;
    if (item->data(0, OccurrenceRuleRole).toBool())
        session_->setOccurrenceBreakpoint(rule, set);
    else
        session_->setInteractionBreakpoint(rule, set);
    item->setIcon(1, set ? breakpointIcon() : QIcon());
}

void CIHMTlv0Debug::on_AddBPRPushButton_clicked() {
    guardedWork([&] {
        setRuleBreakpoint(true);
        refreshBreaks();
    });
}

void CIHMTlv0Debug::on_DelBPRPushButton_clicked() {
    guardedWork([&] {
        setRuleBreakpoint(false);
        refreshBreaks();
    });
}

QModelIndex CIHMTlv0Debug::selectedAttributeItem() const {
    const QModelIndex current = stateView_->currentIndex();
    if (!current.isValid())
        return {};
    QModelIndex item;
    if (current.model() == stateTable_)
        item = stateTable_->attributeIndex(current.row());
    else
        item = current.siblingAtColumn(0);
    // Only an attribute row counts: an object or a category has rows under it.
    if (!item.isValid() || item.model()->hasChildren(item) ||
        !item.data(attributeIndexRole).isValid())
        return {};
    return item;
}

long CIHMTlv0Debug::selectedAttributeIndex() const {
    const QModelIndex item = selectedAttributeItem();
    if (!item.isValid())
        return -1;
    bool ok = false;
    const qlonglong index = item.data(attributeIndexRole).toLongLong(&ok);
    return ok && index >= 0 ? static_cast<long>(index) : -1;
}

void CIHMTlv0Debug::setAttributeWatch(bool set) {
    if (session_ == nullptr || !session_->running())
        return;
    const long attribute = selectedAttributeIndex();
    if (attribute < 0)
        return;
    if (!session_->setWatched(static_cast<std::size_t>(attribute), set))
        return;
    // The state model shows the icon from the session's watch; the table shows the tree's.
    stateModel_->attributeMarksChanged(static_cast<std::size_t>(attribute));
}

void CIHMTlv0Debug::on_AddBPAPushButton_clicked() {
    guardedWork([&] {
        setAttributeWatch(true);
        refreshBreaks();
    });
}

void CIHMTlv0Debug::on_DelBPAPushButton_clicked() {
    guardedWork([&] {
        setAttributeWatch(false);
        refreshBreaks();
    });
}

void CIHMTlv0Debug::on_ReglesTreeWidget_itemDoubleClicked(QTreeWidgetItem* item, int) {
    guardedWork([&] {
        if (item == nullptr || item->text(1).isEmpty())
            return;
        int depth = 1;
        for (const QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
            ++depth;
        // A rule's condition reads as it is; a transition's or a branch's actions are cut.
        const QString text = depth >= 3
                                 ? fromLatin1Text(readingAidText(toLatin1Text(item->text(1))))
                                 : item->text(1);
        auto* viewer = new CVisuMsgDlg(this);
        viewer->setObjectName(QStringLiteral("LectureRegleDlg"));
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setWindowFlags(viewer->windowFlags() | Qt::WindowStaysOnTopHint);
        viewer->setModal(false);
        viewer->setText(text, 2);
        viewer->show();
    });
}
