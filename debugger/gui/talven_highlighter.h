/// @file
/// Colours the model language's operators, functions and keywords in an expression field.
#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <vector>

class CTalvenHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit CTalvenHighlighter(QTextDocument* document);

    /// False: the French vocabulary (the initial one); true: the English one.
    bool english() const { return english_; }
    void setEnglish(bool english);

protected:
    void highlightBlock(const QString& text) override;

private:
    struct Rule {
        QRegularExpression french;
        QRegularExpression english;
        int format;
    };

    bool english_ = false;
    QTextCharFormat formats_[4];
    std::vector<Rule> rules_;
};
