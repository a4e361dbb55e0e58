/// @file
/// The scanner's messages. This file's literals are compiled to ISO-8859-1.
#include "frontend/scanner_messages.h"

#include "foundations/process.h"

namespace {

// Pairs each scanner message key with a French and an English text, handed out as a bare pointer
// or registered with the process reporter. Keys ending in _expr have texts without the leading
// file and line, so they take two arguments fewer. Both texts of a row must keep the same
// conversions in the same order.
const ERROR_MESSAGE_ROW rows[] = {
    {"SCAN_syntax_error", 6, "%s(%d) : Erreur de syntaxe. Caractere '%c' non reconnu.",
     "%s(%d) : syntax error. The character '%c' is not recognized."},
    {"SCAN_syntax_error_expr", 6, "Erreur de syntaxe. Caractere '%c' non reconnu.",
     "Syntax error : the character '%c' is not recognized."},
    {"SCAN_eof_during_comment", 6, "%s(%d) : Fin de fichier dans un commentaire.",
     "%s(%d) : end of file during comment."},
    {"SCAN_eof_during_comment_expr", 6, "Fin de fichier dans un commentaire.",
     "End of file during comment."},
    {"SCAN_eof_during_parenthesis", 6, "%s(%d) : Fin de fichier dans une parenthese.",
     "%s(%d) : end of file in parenthesis."},
    {"SCAN_eof_during_parenthesis_expr", 6, "Fin de lecture dans une parenthese.",
     "End of string in parenthesis"},
    {"SCAN_integer_too_large", 6, "%s(%d) : L'entier %s dépasse 2147483647.",
     "%s(%d) : the integer %s is larger than 2147483647."},
    {"SCAN_integer_too_large_expr", 6, "L'entier %s dépasse 2147483647.",
     "The integer %s is larger than 2147483647."},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

// The pointer carries no length, so the row of nulls must stay last to mark the end.
const ERROR_MESSAGE_ROW* scanner_message_rows() { return rows; }

void register_scanner_messages() {
    // The initialiser of a local static runs on the first call only, so repeated calls register
    // nothing more.
    static const bool registered = [] {
        process_reporter().register_messages(rows);
        return true;
    }();
    (void)registered;
}
