/// @file
/// The message viewer: a read-only text for long or multi-line messages, titled and iconed by
/// the criticity of what it shows.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class CVisuMsgDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVisuMsgDlg(QWidget* parent = nullptr);

    /// Replaces the text; the height follows its number of lines.
    void setText(const QString& text, int criticity);
    /// The new text follows the one shown; the higher criticity stands.
    void appendText(const QString& text, int criticity);

    QString text() const;
    int criticity() const { return criticity_; }

private:
    QPlainTextEdit* text_;
    int criticity_ = 2;
};
