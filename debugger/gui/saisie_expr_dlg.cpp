/// @file
/// The expression entry dialog.
#include "saisie_expr_dlg.h"

#include "frontend/model/parse_param.h"
#include "talven_highlighter.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Builds a dialog that helps compose an expression by picking names from a tree. refill turns the
// model into a two-level tree, objects on top and their attributes below, with the two functions
// here wording the type and domain codes. A double click reads the item's depth and the chosen
// radio button to form the text, then inserts it in the editor. The caller puts an expression in
// with setText and takes the result with text; the language flag drives both the inserted keyword
// and the highlighter.
QString natureName(int nature) {
    switch (nature) {
    case 1:
        return QCoreApplication::translate("CSaisieExprDlg", "Constante");
    case 2:
        return QCoreApplication::translate("CSaisieExprDlg", "Paramètre de loi");
    case 3:
        return QCoreApplication::translate("CSaisieExprDlg", "Effet");
    case 4:
        return QCoreApplication::translate("CSaisieExprDlg", "Attribut");
    case 5:
        return QCoreApplication::translate("CSaisieExprDlg", "Panne");
    default:
        return QCoreApplication::translate("CSaisieExprDlg", "Inconnu");
    }
}

// A code outside 1 to 5 still gives a label, so an unexpected domain shows as unknown instead of
// leaving the cell blank.
QString domainName(int domain) {
    switch (domain) {
    case 1:
        return QCoreApplication::translate("CSaisieExprDlg", "Booléen");
    case 2:
        return QCoreApplication::translate("CSaisieExprDlg", "Entier");
    case 3:
        return QCoreApplication::translate("CSaisieExprDlg", "Réel");
    case 4:
        return QCoreApplication::translate("CSaisieExprDlg", "Objet");
    case 5:
        return QCoreApplication::translate("CSaisieExprDlg", "Enuméré");
    default:
        return QCoreApplication::translate("CSaisieExprDlg", "Inconnu");
    }
}

} // namespace

CSaisieExprDlg::CSaisieExprDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CSaisieExprDlg"));
    setWindowTitle(tr("Aide à la saisie d'expressions"));
    auto* layout = new QVBoxLayout(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter);

    tree_ = new QTreeWidget(splitter);
    tree_->setObjectName(QStringLiteral("CaracteristiqueTreeWidget"));
    tree_->setHeaderLabels({tr("Caractéristiques du modèle"), tr("Type"), tr("Domaine")});
    tree_->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current column; column -1 puts the tree back
    // in insertion order, while a click on a header can still sort it.
    tree_->sortByColumn(-1, Qt::AscendingOrder);

    auto* lower = new QWidget(splitter);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(new QLabel(tr("Expression :"), lower));
    expression_ = new QTextEdit(lower);
    expression_->setObjectName(QStringLiteral("ExprTextEdit"));
    // Pasted text loses its formatting, so the only colours in the field are the highlighter's.
    expression_->setAcceptRichText(false);
    // The document becomes the highlighter's parent and deletes it, so no destructor is needed
    // here.
    highlighter_ = new CTalvenHighlighter(expression_->document());
    lowerLayout->addWidget(expression_);
    parenthesis_ = new QRadioButton(QStringLiteral("Var(Obj)"), lower);
    parenthesis_->setObjectName(QStringLiteral("ParentheseRadioButton"));
    // The two radio buttons exclude each other because they share the parent widget; moving one
    // elsewhere would break that.
    parenthesis_->setChecked(true);
    of_ = new QRadioButton(QStringLiteral("Var DE Obj"), lower);
    of_->setObjectName(QStringLiteral("DeRadioButton"));
    lowerLayout->addWidget(parenthesis_);
    lowerLayout->addWidget(of_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, lower);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lowerLayout->addWidget(buttons);
    resize(600, 500);
    // Connects the double-click slot by matching its name to the tree's object name, so it must
    // come after the children are created and named. Renaming either one silently drops the
    // connection.
    QMetaObject::connectSlotsByName(this);
}

void CSaisieExprDlg::setText(const QString& text) {
    expression_->setPlainText(text);
}

QString CSaisieExprDlg::text() const {
    return expression_->toPlainText();
}

// Text already in the field is not translated: only its colours and the later insertions change.
void CSaisieExprDlg::setEnglish(bool english) {
    english_ = english;
    highlighter_->setEnglish(english);
}

void CSaisieExprDlg::refill(const PARSE_PARAM& model) {
    tree_->clear();
    // No sort column: the refilled tree lists the objects in the model's order.
    tree_->sortByColumn(-1, Qt::AscendingOrder);
    for (const PARSE_OBJECT& object : model.objects) {
        auto* objectItem = new QTreeWidgetItem(tree_);
        objectItem->setText(0, QString::fromLatin1(model.symbols.text(object.name)));
        for (const PARSE_ATTRIBUTE& attribute : object.attributes) {
            auto* item = new QTreeWidgetItem(objectItem);
            item->setText(0, QString::fromLatin1(model.symbols.text(attribute.name)));
            item->setText(1, natureName(attribute.nature));
            item->setText(2, domainName(attribute.domain));
        }
    }
}

void CSaisieExprDlg::on_CaracteristiqueTreeWidget_itemDoubleClicked(QTreeWidgetItem* item) {
    if (item == nullptr)
        return;
    QString inserted;
    // A top-level item is an object, inserted by its name alone whichever form is selected.
    if (item->parent() == nullptr) {
        inserted = item->text(0);
    } else if (of_->isChecked()) {
        // For the attribute running under P1, this gives "running DE P1", or "running OF P1" in
        // English; the other form gives "running(P1)".
        inserted = item->text(0) + (english_ ? QStringLiteral(" OF ") : QStringLiteral(" DE ")) +
                   item->parent()->text(0);
    } else {
        inserted = item->text(0) + QLatin1Char('(') + item->parent()->text(0) + QLatin1Char(')');
    }
    // The insertion replaces the selected text, if there is any.
    expression_->textCursor().insertText(inserted);
}
