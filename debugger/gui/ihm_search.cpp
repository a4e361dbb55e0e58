/// @file
/// The search tool: what is looked for depends on where the keyboard focus is; variables are
/// searched in the state view, rules in the rules tree, downward or upward.
#include "debugger/rules_panel.h"
#include "debugger/session_rows.h"
#include "debugger/simulation_session.h"
#include "debugger/window_logic.h"
#include "etat_sys_table_model.h"
#include "etat_sys_tree_model.h"
#include "foundations/process.h"
#include "ihm_tlv0debug.h"
#include "latin1_text.h"

#include <QAction>
#include <QDockWidget>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <vector>

namespace {

/// A whole-text, case-sensitive pattern; an empty one matches anything.
QString patternOf(const QString& text) {
    return text.isEmpty() ? QStringLiteral(".*") : text;
}

/// A name read from a row is looked for as it is written.
QString literalPattern(const QString& name) {
    // Escaping keeps characters that mean something in a pattern literal: "x.1" becomes "x\.1" and
    // no longer matches "xa1".
    return name.isEmpty() ? QStringLiteral(".*") : QRegularExpression::escape(name);
}

// Anchoring wraps the pattern in a group, so "ab|cd" accepts exactly "ab" or "cd" and not a longer
// text that merely contains one of them.
QRegularExpression wholeText(const QString& pattern) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

// Climbs the parent chain, so focus on a child of the container, such as a tree's viewport, counts
// as being inside it. A null container gives false because the loop compares it only with non-null
// widgets; the callers can therefore dereference their tree once this has returned true.
bool within(const QWidget* widget, const QWidget* container) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
        if (w == container)
            return true;
    return false;
}

/// Every row of `model` under `parent`, depth first, as column-0 indexes.
void collectRows(const QAbstractItemModel& model, const QModelIndex& parent,
                 std::vector<QModelIndex>& rows) {
    // Each row goes in before its children, which gives the order of a fully expanded tree.
    // Searching forward through the vector is thus searching downward on screen.
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex index = model.index(r, 0, parent);
        rows.push_back(index);
        collectRows(model, index, rows);
    }
}

/// Where a search starts in `count` entries, after `current` (-1: none) in its direction;
/// without a current entry a downward search starts at the first, an upward one at the last.
long firstVisited(long current, long count, bool down) {
    // With five entries and entry 2 current, a downward search starts at 3 and an upward one at 1;
    // without a current entry they start at 0 and 4. The result may be -1 or `count`, for instance
    // after the last entry or in an empty list, and the callers' loop condition then ends the
    // search at once without wrapping round.
    if (current < 0)
        return down ? 0 : count - 1;
    return down ? current + 1 : current - 1;
}

} // namespace

// Picks two patterns from the tree that holds the focus, or from the search fields when none of
// the trees applies, then hands them to `searchRules` or `searchVariables`. Names taken from a
// tree row are escaped and searched downward whichever action was triggered; text typed in the
// fields is used as a regular expression in the direction asked for.
void CIHMTlv0Debug::on_actionRechercherBas_triggered() {
    guardedWork([&] {
        // Any sender other than the downward action means upward, so one slot can serve both
        // directions.
        bool down = sender() == findChild<QAction*>(QStringLiteral("actionRechercherBas"));
        const QWidget* focus = focusWidget();
        auto tree = [&](const char* name) {
            return findChild<QTreeWidget*>(QString::fromLatin1(name));
        };
        QTreeWidget* modified = tree("VarModifTreeWidget");
        QTreeWidget* used = tree("ReglesUtiliseesTreeWidget");
        QTreeWidget* stack = tree("PileTreeWidget");
        QTreeWidget* planning = tree("PlanningTreeWidget");

        bool rules = true;
        QString object;
        QString second;
        // This is the only tree whose rows name variables: the two columns give the object and the
        // attribute. The trees handled below give an object and a rule.
        if (within(focus, modified) && modified->currentItem() != nullptr) {
            rules = false;
            down = true;
            object = literalPattern(modified->currentItem()->text(0));
            second = literalPattern(modified->currentItem()->text(1));
        } else if (within(focus, used) && used->currentItem() != nullptr &&
                   used->currentItem()->parent() != nullptr) {
            down = true;
            object = literalPattern(used->currentItem()->text(0));
            second = literalPattern(used->currentItem()->text(1));
        } else if (within(focus, stack) && stack->currentItem() != nullptr &&
                   stack->currentItem()->parent() != nullptr) {
            down = true;
            const CSearchNames names =
                stackSearchNames(toLatin1Text(stack->currentItem()->text(0)), words_->of);
            object = literalPattern(fromLatin1Text(names.object));
            second = literalPattern(fromLatin1Text(names.rule));
        } else if (within(focus, planning) && planning->currentItem() != nullptr &&
                   planning->currentItem()->parent() != nullptr) {
            // An outcome stands for its rule, the item under a date.
            QTreeWidgetItem* rule = planning->currentItem();
            // Stops at the item whose parent is a top-level date. From an outcome (date, rule,
            // outcome) it climbs once; from a rule it does not move. The test above ensures that
            // the first `parent()` is not null.
            while (rule->parent()->parent() != nullptr)
                rule = rule->parent();
            down = true;
            const CSearchNames names = planningSearchNames(toLatin1Text(rule->text(0)));
            object = literalPattern(fromLatin1Text(names.object));
            second = literalPattern(fromLatin1Text(names.rule));
        } else {
            rules = findChild<QRadioButton*>(QStringLiteral("ReglesRadioButton"))->isChecked();
            object = patternOf(findChild<QLineEdit*>(QStringLiteral("ObjetLineEdit"))->text());
            second = patternOf(findChild<QLineEdit*>(QStringLiteral("CaractLineEdit"))->text());
        }
        // Both patterns are compiled on their own, before they are joined or anchored, so the
        // message quotes the text as entered and not the combined expression.
        for (const QString& pattern : {object, second}) {
            const QRegularExpression checked(pattern);
            if (!checked.isValid()) {
                // A pattern that is no regular expression would silently find nothing.
                emptyMessageCollection();
                process_reporter().report("FS_bad_search_pattern", toLatin1Text(pattern).c_str(),
                                          toLatin1Text(checked.errorString()).c_str());
                displayMessage(this, collectedMessages(), 6, true);
                endMessageCollection();
                return;
            }
        }
        if (rules)
            // A rule item reads "rule DE object" (" OF " in English): each pattern applies to
            // its part of it.
            searchRules(
                wholeText(QStringLiteral("(?:%1)%2(?:%3)")
                              .arg(second,
                                   QRegularExpression::escape(QString::fromLatin1(words_->of)),
                                   object)),
                down);
        else
            searchVariables(wholeText(object), wholeText(second), down);
    });
}

void CIHMTlv0Debug::raiseTabbed(const char* dockName) {
    auto* dock = findChild<QDockWidget*>(QString::fromLatin1(dockName));
    // A dock that shares its place with no other is left alone; only one that may be hidden behind
    // another tab is brought forward.
    if (dock != nullptr && !tabifiedDockWidgets(dock).isEmpty())
        dock->raise();
}

// Walks the state tree's rows from the current one and selects the first variable whose object and
// attribute names both match. Returns false, with the selection unchanged, when nothing matches or
// no simulation is running.
bool CIHMTlv0Debug::searchVariables(const QRegularExpression& object,
                                    const QRegularExpression& attribute, bool down) {
    if (session_ == nullptr || !session_->running())
        return false;
    std::vector<QModelIndex> rows;
    collectRows(*stateModel_, QModelIndex(), rows);
    long current = -1;
    const QModelIndex shown = stateView_->currentIndex();
    if (shown.isValid()) {
        // The view shows either the tree model or the flat table, while `rows` holds column-0
        // indexes of the tree model. Both cases are brought to such an index, otherwise the
        // comparison below could not succeed and the search would start again from the end of the
        // list.
        const QModelIndex item = shown.model() == stateTable_
                                     ? stateTable_->attributeIndex(shown.row())
                                     : shown.siblingAtColumn(0);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == item)
                current = static_cast<long>(i);
    }
    // The names come from the session, so that the search does not depend on how the state
    // model lays its rows out.
    const CStateRows names(*session_);
    const long count = static_cast<long>(rows.size());
    for (long i = firstVisited(current, count, down); i >= 0 && i < count; i += down ? 1 : -1) {
        const QModelIndex& index = rows[static_cast<std::size_t>(i)];
        bool ok = false;
        const qlonglong number = index.data(attributeIndexRole).toLongLong(&ok);
        // Only leaf rows carrying an attribute number can be variables; grouping rows are passed
        // over.
        if (!ok || number < 0 || stateModel_->hasChildren(index))
            continue;
        const long row = names.rowOf(static_cast<std::size_t>(number));
        if (row < 0)
            continue;
        const CStateRow& named = names.rows()[static_cast<std::size_t>(row)];
        if (!object.match(fromLatin1Text(named.object)).hasMatch() ||
            !attribute.match(fromLatin1Text(named.name)).hasMatch())
            continue;
        // When the table is shown, the tree index has to be translated into the table row standing
        // for the same attribute.
        QModelIndex select = index;
        if (stateView_->model() == stateTable_) {
            select = QModelIndex();
            for (int r = 0; r < stateTable_->rowCount(); ++r)
                if (stateTable_->attributeIndex(r) == index)
                    select = stateTable_->index(r, 0);
        }
        // A match that has no row in the table cannot be selected, so the search goes on to the
        // next one.
        if (!select.isValid())
            continue;
        stateView_->setCurrentIndex(select);
        stateView_->scrollTo(select);
        raiseTabbed("EtatSystemeDockWidget");
        return true;
    }
    return false;
}

// Takes every item of the rules tree in display order, collapsed ones included, and selects the
// next whose column-0 text matches in full. Grouping items are tested as well; the pattern
// normally rules them out by requiring the separator word.
bool CIHMTlv0Debug::searchRules(const QRegularExpression& wanted, bool down) {
    std::vector<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(rulesTree_); *it != nullptr; ++it)
        items.push_back(*it);
    // Stays -1 when the tree has no current item, since no collected pointer is null.
    long current = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == rulesTree_->currentItem())
            current = static_cast<long>(i);
    const long count = static_cast<long>(items.size());
    for (long i = firstVisited(current, count, down); i >= 0 && i < count; i += down ? 1 : -1) {
        QTreeWidgetItem* item = items[static_cast<std::size_t>(i)];
        if (!wanted.match(item->text(0)).hasMatch())
            continue;
        rulesTree_->setCurrentItem(item);
        rulesTree_->scrollToItem(item);
        raiseTabbed("ReglesSystemeDockWidget");
        return true;
    }
    return false;
}
