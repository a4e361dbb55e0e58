/// @file
/// "Aide à la saisie d'expressions": the model's objects and characteristics, an expression
/// field with the language's colours, and insertion of a name at the cursor by a double click.
#pragma once

#include <QDialog>

class CTalvenHighlighter;
class PARSE_PARAM;
class QRadioButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CSaisieExprDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSaisieExprDlg(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    /// Rebuilds the characteristics tree from the objects of `model`, in the model's order.
    void refill(const PARSE_PARAM& model);
    /// The vocabulary of the insertions and the colours: false French, true English.
    void setEnglish(bool english);
    bool english() const { return english_; }

    QTreeWidget* tree() const { return tree_; }

public Q_SLOTS:
    void on_CaracteristiqueTreeWidget_itemDoubleClicked(QTreeWidgetItem* item);

private:
    QTreeWidget* tree_;
    QTextEdit* expression_;
    QRadioButton* parenthesis_;
    QRadioButton* of_;
    CTalvenHighlighter* highlighter_;
    bool english_ = false;
};
