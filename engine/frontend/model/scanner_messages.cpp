/// @file
/// The scanner's messages. This file's literals are compiled to ISO-8859-1.
#include "frontend/model/scanner_messages.h"

#include "foundations/process.h"

namespace {

// Holds the scanner's messages in French and English and registers them with the process reporter
// on the first request. Several errors come as a pair of keys: the plain one starts with a file
// and line, "%s(%d)", while the one ending in _expr has no such arguments. A caller must therefore
// pass arguments that fit the key it chose, not just the error.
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
    {"SCAN_character_not_latin1", 6,
     "%s(%d) : Le caractère U+%04X n'existe pas en ISO-8859-1 (Latin-1), le jeu de caractères "
     "des modèles.",
     "%s(%d) : the character U+%04X does not exist in ISO-8859-1 (Latin-1), the character set "
     "of the models."},
    {"SCAN_file_is_rir", 6,
     "Le fichier %s est un modèle compilé (RIR), pas un modèle source (.tv) : lisez-le avec "
     "'tlv0 print' ou dendrix.",
     "The file %s is a compiled model (RIR), not a model source (.tv): read it with 'tlv0 "
     "print' or dendrix."},
    {"SCAN_system_reason", 2, "Raison donnée par le système : %s",
     "Reason given by the system: %s"},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

// The pointer carries no length; the null key of the last row is what ends a walk over the table.
const ERROR_MESSAGE_ROW* scanner_message_rows() {
    return rows;
}

// Safe to call repeatedly, and independent of the parser's registration: each table has its own
// guard.
void register_scanner_messages() {
    // Initialised on the first call only, so later calls skip the lambda and the rows are not
    // registered again.
    static const bool registered = [] {
        process_reporter().register_messages(rows);
        return true;
    }();
    (void)registered;
}
