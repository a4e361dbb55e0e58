/// @file
/// The expression highlighter's rules.
#include "talven_highlighter.h"

#include <QColor>
#include <QFont>

// Colours an expression from a table of rules, each pairing a French and an English pattern with
// an index into the four formats set up first. Qt calls highlightBlock for each block to colour,
// which applies the patterns of the current language; setEnglish switches language and recolours
// the document.
CTalvenHighlighter::CTalvenHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    const Qt::GlobalColor colours[4] = {Qt::red, Qt::magenta, Qt::blue, Qt::green};
    for (int i = 0; i < 4; ++i) {
        formats_[i].setForeground(QColor(colours[i]));
        formats_[i].setFontWeight(QFont::DemiBold);
    }
    auto rule = [this](const char* french, const char* english, int format) {
        rules_.push_back(Rule{QRegularExpression(QString::fromLatin1(french)),
                              QRegularExpression(QString::fromLatin1(english)), format});
    };
    // The operator class holds exactly * + / = < > % ? ( ): the minus sign is left out.
    rule(R"([*+/=<>%?()])", R"([*+/=<>%?()])", 0);
    rule(R"(\b(MAX|MIN|EXP|COS|SIN|TAN|ATAN|LN|LOG|SQRT)\b)",
         R"(\b(MAX|MIN|EXP|COS|SIN|TAN|ATAN|LN|LOG|SQRT)\b)", 1);
    // An underscore counts as a word character, so the DE inside TEMPS_DE_SEJOUR does not match
    // here. Matching is case-sensitive: "de" stays uncoloured.
    rule(R"(\b(DE|ET|OU|NON|VRAI|FAUX)\b)", R"(\b(OF|AND|OR|NOT|TRUE|FALSE)\b)", 2);
    rule(R"(\b(AU_MOINS|PARMI|DATE_COURANTE|INTEGRALE|DEJA_REALISE|TEMPS_DE_SEJOUR)\b)",
         R"(\b(AT_LEAST|IN|CURRENT_DATE|INTEGRAL|ALREADY_REALISED|STATE_TIME)\b)", 3);
}

void CTalvenHighlighter::setEnglish(bool english) {
    if (english_ == english)
        return;
    english_ = english;
    rehighlight();
}

// In "MAX(A)", characters 0 to 2 take format 1 and both parentheses format 0.
void CTalvenHighlighter::highlightBlock(const QString& text) {
    for (const Rule& rule : rules_) {
        const QRegularExpression& pattern = english_ ? rule.english : rule.french;
        QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(static_cast<int>(match.capturedStart()),
                      static_cast<int>(match.capturedLength()), formats_[rule.format]);
        }
    }
    // The constant state carries nothing from one block to the next.
    setCurrentBlockState(0);
}
