/// @file
/// The main window's breakpoint manager: the session's list of rule breakpoints, watches and
/// conditional breaks, with their hits, to enable, disable, delete or add to.
#include "debugger/configuration.h"
#include "debugger/simulation_session.h"
#include "debugger/window_logic.h"
#include "ihm_tlv0debug.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <algorithm>

namespace {

/// Column 0 of each row holds its break's number from 1.
constexpr int BreakNumberRole = Qt::UserRole;
// The order is that of the header labels set in buildBreaksDock: a column added here needs its
// label at the same place there.
enum BreakColumn { kindColumn, whatColumn, enabledColumn, hitsColumn };

// The size is passed along, so a zero byte inside the text does not cut it short; in Latin-1 every
// byte is a character, so the conversion cannot fail.
QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The switch has no default label, so that a compiler warning about unhandled enumerators can
// point at a kind added to CBreakKind and forgotten here.
QString kindText(CBreakKind kind) {
    switch (kind) {
    case CBreakKind::interaction:
        return QCoreApplication::translate("CIHMTlv0Debug", "Règle d'interaction");
    case CBreakKind::occurrence:
        return QCoreApplication::translate("CIHMTlv0Debug", "Règle d'occurrence");
    case CBreakKind::watch:
        return QCoreApplication::translate("CIHMTlv0Debug", "Surveillance");
    case CBreakKind::condition:
        return QStringLiteral("Condition");
    }
    // Reached for a value outside the enumerators; the cell then stays blank.
    return QString();
}

// The object names given here match the slots on_<name>_clicked below, the pattern by which Qt's
// connectSlotsByName joins a button to its slot. A name changed at one end must be changed at the
// other.
QPushButton* breakButton(QWidget* parent, const char* name, const QString& text) {
    auto* widget = new QPushButton(text, parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// A rule's break reads rule(object), a watch object.attribute: name "R1" and object "POMPE" give
// "R1(POMPE)" for a rule, while a watch on "etat" gives "POMPE.etat". A condition has neither and
// shows its expression.
QString CIHMTlv0Debug::breakDescription(const CBreak& entry) {
    switch (entry.kind) {
    case CBreakKind::interaction:
    case CBreakKind::occurrence:
        return QStringLiteral("%1(%2)").arg(latin1(entry.name), latin1(entry.object));
    case CBreakKind::watch:
        return QStringLiteral("%1.%2").arg(latin1(entry.object), latin1(entry.name));
    case CBreakKind::condition:
        // Leaves the switch for the return below, which takes the expression as text.
        break;
    }
    return latin1(entry.expression);
}

// Builds the dock's content and gives it back without a parent, so the caller has to place it in
// the window. The tree, the field and the buttons belong to it. evaluationView_ must exist before
// the call, since an action is added to it at the end.
QWidget* CIHMTlv0Debug::buildBreaksDock() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("PointsArretWidget"));
    auto* layout = new QVBoxLayout(content);
    // Until this is set refreshBreaks returns at once, so it may be called before the dock is
    // built.
    breaksTree_ = new QTreeWidget(content);
    breaksTree_->setObjectName(QStringLiteral("PointsArretTreeWidget"));
    breaksTree_->setRootIsDecorated(false);
    breaksTree_->setAccessibleName(QCoreApplication::translate("CIHMTlv0Debug", "Points d'arrêt"));
    // Several rows can be selected together; the enable and delete buttons act on all of them.
    breaksTree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    breaksTree_->setHeaderLabels({QStringLiteral("Type"),
                                  QCoreApplication::translate("CIHMTlv0Debug", "Point d'arrêt"),
                                  QCoreApplication::translate("CIHMTlv0Debug", "Actif"),
                                  QCoreApplication::translate("CIHMTlv0Debug", "Arrêts")});
    layout->addWidget(breaksTree_);
    auto* add = new QHBoxLayout;
    auto* condition = new QLineEdit(content);
    // on_AjouterBreakPushButton_clicked finds the field again by this name, as no member keeps it.
    condition->setObjectName(QStringLiteral("ConditionBreakLineEdit"));
    condition->setPlaceholderText(
        QCoreApplication::translate("CIHMTlv0Debug", "expression booléenne"));
    condition->setAccessibleName(QCoreApplication::translate("CIHMTlv0Debug", "Condition d'arrêt"));
    add->addWidget(condition);
    add->addWidget(breakButton(content, "AjouterBreakPushButton",
                               QCoreApplication::translate("CIHMTlv0Debug", "Arrêter quand vrai")));
    layout->addLayout(add);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(
        breakButton(content, "ActiverBreakPushButton",
                    QCoreApplication::translate("CIHMTlv0Debug", "Activer/Désactiver")));
    buttons->addWidget(breakButton(content, "SupprimerBreakPushButton",
                                   QCoreApplication::translate("CIHMTlv0Debug", "Supprimer")));
    buttons->addWidget(breakButton(content, "ToutSupprimerBreakPushButton",
                                   QCoreApplication::translate("CIHMTlv0Debug", "Tout supprimer")));
    buttons->addStretch();
    layout->addLayout(buttons);

    // The evaluation tool's rows can stop the simulation too.
    auto* whenTrue =
        new QAction(QCoreApplication::translate("CIHMTlv0Debug", "Arrêter quand vrai"), this);
    whenTrue->setObjectName(QStringLiteral("actionArreterQuandVrai"));
    // Connected by hand, since the slot's name does not follow the on_<object>_<signal> pattern.
    connect(whenTrue, &QAction::triggered, this, &CIHMTlv0Debug::breakWhenEvaluationRowTrue);
    evaluationView_->addAction(whenTrue);
    // With this policy the view's context menu is made of the actions added to it, so the one
    // above needs no menu code.
    evaluationView_->setContextMenuPolicy(Qt::ActionsContextMenu);
    return content;
}

// Brings the list in line with the session's breaks. It can run at any time: before the dock is
// built it does nothing, and without a session it empties the list.
void CIHMTlv0Debug::refreshBreaks() {
    if (breaksTree_ == nullptr)
        return;
    // Setting texts and check states emits itemChanged just as a click does. While this flag is up
    // the slot ignores the signal; otherwise filling the list would enable or disable breaks and
    // call this method again from within itself.
    breaksUpdating_ = true;
    const std::vector<CBreak> none;
    const std::vector<CBreak>& breaks = session_ != nullptr ? session_->breaks() : none;
    // In place when the rows are the same breaks, so that the selection stays.
    if (breaksTree_->topLevelItemCount() != static_cast<int>(breaks.size())) {
        // Only the counts are compared: 3 rows for 2 breaks are all made again and lose their
        // selection, while equal counts keep the items, whose cells are overwritten below.
        breaksTree_->clear();
        for (std::size_t b = 0; b < breaks.size(); ++b)
            new QTreeWidgetItem(breaksTree_);
    }
    for (std::size_t b = 0; b < breaks.size(); ++b) {
        const CBreak& entry = breaks[b];
        QTreeWidgetItem* item = breaksTree_->topLevelItem(static_cast<int>(b));
        // Numbered from 1 as the session counts: the break at place 0 carries 1, and 0 is left to
        // mean no break.
        item->setData(kindColumn, BreakNumberRole, static_cast<qulonglong>(b + 1));
        item->setText(kindColumn, kindText(entry.kind));
        item->setText(whatColumn, breakDescription(entry));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The state drawn here is the session's; a user's click on the box comes back through
        // itemChanged with this column.
        item->setCheckState(enabledColumn, entry.enabled ? Qt::Checked : Qt::Unchecked);
        item->setText(hitsColumn, QString::number(entry.hits));
        // What names nothing of the running simulation is kept without effect.
        item->setToolTip(
            whatColumn,
            session_ != nullptr && session_->running() && entry.resolved == 0
                ? QCoreApplication::translate("CIHMTlv0Debug", "Sans effet dans cette simulation")
                : QString());
    }
    // From here on itemChanged is again taken as the user's doing.
    breaksUpdating_ = false;
}

// The slots call this after changing the session's breaks. Those that act on several rows call it
// once after their loop, so deleting three breaks refreshes the views once.
void CIHMTlv0Debug::breaksChanged() {
    // The rules tree takes its icons from the engine's flags when it is built.
    rulesBuiltFor_ = nullptr;
    refreshRuleViews();
    // A watch deleted or disabled takes its mark off the state view.
    if (session_ != nullptr && session_->running())
        refreshStateView(StateChange::whole);
    refreshBreaks();
}

// Asks the session for a break on the expression `text` and gives whether it was accepted. A
// refusal is shown to the user here, so callers need not report it.
bool CIHMTlv0Debug::addConditionBreak(const std::string& text) {
    if (session_ == nullptr)
        return false;
    CBreakSetting setting;
    setting.kind = CBreakKind::condition;
    setting.expression = text;
    // Emptied before the call and read before the collection ends, so that `refused` holds what
    // was reported while the break was being added.
    emptyMessageCollection();
    const std::size_t number = session_->addBreak(setting);
    std::string refused = collectedMessages();
    endMessageCollection();
    // Number 0 means refused. When the expression reader has messages of its own, they replace the
    // collected ones.
    if (number == 0 && session_->expressions() != nullptr &&
        !session_->expressions()->lastMessages().empty())
        refused = session_->expressions()->lastMessages();
    if (number == 0 && !refused.empty())
        displayMessage(this, refused, 6, true);
    breaksChanged();
    return number != 0;
}

// Acts on the check box alone. The signal also comes for changes of text and for those made by
// refreshBreaks, which the column and the flag filter out.
void CIHMTlv0Debug::on_PointsArretTreeWidget_itemChanged(QTreeWidgetItem* item, int column) {
    if (breaksUpdating_ || item == nullptr || column != enabledColumn)
        return;
    guardedWork([&] {
        if (session_ == nullptr)
            return;
        const std::size_t number = item->data(kindColumn, BreakNumberRole).toULongLong();
        // The box already shows the wanted state, so it is passed as it is, not toggled.
        session_->enableBreak(number, item->checkState(enabledColumn) == Qt::Checked);
        // As long as the number of breaks is the same, refreshBreaks keeps the items, so the one
        // whose signal is being handled is not deleted under it.
        breaksChanged();
    });
}

// Each selected break is toggled by itself: with one enabled and one disabled, the two swap states
// and are not brought to a common one.
void CIHMTlv0Debug::on_ActiverBreakPushButton_clicked() {
    guardedWork([&] {
        if (session_ == nullptr)
            return;
        for (QTreeWidgetItem* item : breaksTree_->selectedItems()) {
            const std::size_t number = item->data(kindColumn, BreakNumberRole).toULongLong();
            // A row without a number reads as 0, and 0 - 1 would wrap to a huge index; the upper
            // bound covers a row whose break is gone.
            if (number >= 1 && number <= session_->breaks().size())
                session_->enableBreak(number, !session_->breaks()[number - 1].enabled);
        }
        breaksChanged();
    });
}

void CIHMTlv0Debug::on_SupprimerBreakPushButton_clicked() {
    guardedWork([&] {
        if (session_ == nullptr)
            return;
        // The numbers are copied out first, so that the deletions no longer depend on the tree's
        // items.
        std::vector<std::size_t> numbers;
        for (QTreeWidgetItem* item : breaksTree_->selectedItems())
            numbers.push_back(item->data(kindColumn, BreakNumberRole).toULongLong());
        // The last first, so that the numbers of the others stay.
        std::sort(numbers.rbegin(), numbers.rend());
        // With 2 and 4 selected, 4 goes first. Were 2 deleted first, the former 4 would have
        // become 3 and number 4 would name another break or none.
        for (std::size_t number : numbers)
            session_->deleteBreak(number);
        breaksChanged();
    });
}

void CIHMTlv0Debug::on_ToutSupprimerBreakPushButton_clicked() {
    guardedWork([&] {
        if (session_ == nullptr)
            return;
        session_->clearBreakpoints();
        breaksChanged();
    });
}

void CIHMTlv0Debug::on_AjouterBreakPushButton_clicked() {
    guardedWork([&] {
        auto* field = findChild<QLineEdit*>(QStringLiteral("ConditionBreakLineEdit"));
        const QString text = field->text().trimmed();
        if (text.isEmpty())
            return;
        // A refused text stays in the field to be corrected. It is passed in ISO-8859-1, the
        // encoding latin1() reads back for the list.
        if (addConditionBreak(text.toLatin1().toStdString()))
            field->clear();
    });
}

void CIHMTlv0Debug::breakWhenEvaluationRowTrue() {
    guardedWork([&] {
        const QModelIndex current = evaluationView_->currentIndex();
        if (!current.isValid())
            return;
        // Whichever cell of the row is current, the expression is taken from column 0. A cell
        // never filled has no item, hence the null test.
        QStandardItem* expression = evaluationModel_->item(current.row(), 0);
        if (expression == nullptr || expression->text().trimmed().isEmpty())
            return;
        addConditionBreak(expression->text().trimmed().toLatin1().toStdString());
    });
}
