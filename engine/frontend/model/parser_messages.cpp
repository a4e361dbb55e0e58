/// @file
/// The parser's messages. This file's literals are compiled to ISO-8859-1.
#include "frontend/model/parser_messages.h"

#include "foundations/process.h"

#include <cstring>

namespace {

// Holds the parser's message tables and turns a list of grammar symbols into readable text for a
// syntax error. The rows pair one key with a French and an English format, and are handed to the
// process reporter or walked through a bare pointer. Token descriptions take another path: they go
// into the message catalogue the first time an expected-token text is built. Both registrations
// hide behind a function-local static, so callers may repeat them freely. In each row the two
// formats take the same conversions in the same order, because one argument list must serve either
// language.
const ERROR_MESSAGE_ROW rows[] = {
    {"SCAN_parse_error", 6, "%s(%d) : Erreur sur '%s'. %s.", "%s(%d) : Error on '%s'. %s."},
    {"SCAN_parse_error_expr", 6, "Erreur sur '%s'. %s.", "Error on '%s'. %s."},
    {"SCAN_system_declared_twice", 3, "Ligne %d : Systeme %s deja declare",
     "Line %d : the system %s has already been defined"},
    {"SCAN_subset_defined_twice", 6, "Ligne %d : Groupe %s defini deux fois",
     "Line %d : the group %s has already been defined."},
    {"SCAN_unknown_subset", 6, "Ligne %d : Groupe %s non defini",
     "Line %d : the group %s is not defined."},
    {"SCAN_subset_added_twice", 6, "Ligne %d : Groupe %s cite deux fois",
     "Line %d : the group %s has already been used."},
    {"SCAN_subset_declared_twice", 6, "Ligne %d : Facette groupe deja renseignee",
     "Line %d : the slot GROUP has already been defined."},
    {"SCAN_description_declared_twice", 6, "Ligne %d : Une seule description est autorisee",
     "Line %d : a description has already been defined."},
    {"SCAN_attribute_declared_twice", 6, "Ligne %d : L'attribut %s est deja declare",
     "Line %d : the attribute %s has already been defined."},
    {"SCAN_attribute_domain_unknown", 6, "Ligne %d : L'attribut %s n'a pas de domaine",
     "Line %d : the attribute %s has no domain."},
    {"SCAN_attribute_value_declared_twice", 6, "Ligne %d : L'attribut %s a deja une valeur %s",
     "Line %d : the attribute %s has already included the value %s."},
    {"SCAN_attribute_label_declared_twice", 6, "Ligne %d : L'attribut %s a deja un label : %s",
     "Line %d : the attribute %s has already included the label %s."},
    {"SCAN_attribute_reinit_declared_twice", 6,
     "Ligne %d : L'attribut %s ne peut pas avoir, a la fois,une valeur de reinitialisation et "
     "une valeur par defaut",
     "Line %d : the attribute %s can't get in the same time a reinitialisation value and a "
     "default value"},
    {"SCAN_skiped_equation", 3, "Ligne %d : Equation ignoree",
     "Line %d : The equation is not used."},
    {"SCAN_condition_declared_twice", 6, "Ligne %d : Facette SI deja declaree",
     "Line %d : The slot IF has already been defined."},
    {"SCAN_then_declared_twice", 6, "Ligne %d : Facette ALORS deja declaree",
     "Line %d : The slot THEN has already been defined."},
    {"SCAN_else_declared_twice", 6, "Ligne %d : Facette SINON deja declaree",
     "Line %d : the slot ELSE has already been defined."},
    {"SCAN_possible_declared_twice", 6, "Ligne %d : Facette IL_PEUT_SE_PRODUIRE deja renseignee",
     "Line %d : the slot MAY_OCCUR has already been defined."},
    {"SCAN_rule_without_step", 6, "Ligne %d : Regle sans etape", "Line %d : rule without step."},
    {"SCAN_step_unknown", 6, "Ligne %d : Etape %s inconnue", "Line %d : the step %s is unknown."},
    {"SCAN_unknown_law", 6, "Ligne %d : La loi %s est inconnue", "Line %d : the law %s is unknown"},
    {"SCAN_unknown_operator", 6, "Ligne %d : L'operateur %s est inconnu",
     "Line %d : the operator %s is unknown"},
    {"SCAN_in_scanning_object", 2, "Pendant la lecture de l'objet %s",
     "During the reading of the object %s."},
    {"SCAN_in_scanning_equation", 2, "Pendant la lecture de l'equation %s",
     "During the reading of the equation %s."},
    {"SCAN_in_scanning_occurrence_rule", 2, "Pendant la lecture de la regle d'occurrence %s",
     "During the reading of the occurrence rule %s."},
    {"SCAN_in_scanning_interaction_rule", 2, "Pendant la lecture de la regle d'interaction %s",
     "During the reading of the interaction rule %s."},
    {"SCAN_in_parsing", 2, "Pendant l'analyse syntaxique", "While parsing"},
    {"SCAN_parse_expected", 2, "Attendu ici : %s", "Expected here: %s"},
    {nullptr, 0, nullptr, nullptr},
};

// The tokens that are no word of the language, described in the message language.
const DISPLAY_MESSAGE_ROW token_description_rows[] = {
    {"SCAN_token_end_file", "la fin du fichier", "the end of the file"},
    {"SCAN_token_end_text", "la fin du texte", "the end of the text"},
    {"SCAN_token_name", "un nom", "a name"},
    {"SCAN_token_integer", "un entier", "an integer"},
    {"SCAN_token_real", "un reel", "a real"},
    {"SCAN_token_string", "une chaine entre guillemets", "a string in double quotes"},
    {"SCAN_token_symbol", "une valeur symbolique entre apostrophes", "a symbolic value in quotes"},
    {nullptr, nullptr, nullptr},
};

// The null pattern of the two spellings tells three kinds of token apart: both set for a keyword
// or sign, only `french` set for a described token, both null for the end of the input. A new row
// must fit one of these, since expected_tokens_text chooses its branch from the nulls alone.
struct TOKEN_SPELLING {
    // Compared character by character with the names the caller passes, so it must be the
    // grammar's symbol and not the written keyword: the row for EST_UN is found under "ESTUN".
    const char* symbol; // the grammar's name of the token
    // A keyword or sign as written; or, without english, the key of a description; neither
    // for the end of the input.
    const char* french;
    // Null here changes the meaning of `french` from text to print into a catalogue key to look
    // up.
    const char* english;
};

// Signs are the same in both vocabularies; a keyword with two spellings is given its first.
const TOKEN_SPELLING spellings[] = {
    {"end of file", nullptr, nullptr},
    {"ID", "SCAN_token_name", nullptr},
    {"LITERAL_INTEGER", "SCAN_token_integer", nullptr},
    {"LITERAL_REAL", "SCAN_token_real", nullptr},
    {"LITERAL_STRING", "SCAN_token_string", nullptr},
    {"QUOTID", "SCAN_token_symbol", nullptr},
    {"FIN", ";", ";"},
    {"SEP", ",", ","},
    {"LPAR", "(", "("},
    {"RPAR", ")", ")"},
    {"ASSIGN", "<--", "<--"},
    {"EQ", "=", "="},
    {"NE", "<>", "<>"},
    {"LT", "<", "<"},
    {"LE", "<=", "<="},
    {"GT", ">", ">"},
    {"GE", ">=", ">="},
    {"FOIS", "*", "*"},
    {"DIV", "/", "/"},
    {"PLUS", "+", "+"},
    {"MOINS", "-", "-"},
    {"MODULO", "%", "%"},
    {"PUISSANCE", "**", "**"},
    {"POINTINT", "?", "?"},
    {"EXPR_COND", "?=", "?="},
    {"CONTEXT", "::", "::"},
    {"DATE_COURANTE", "DATE_COURANTE", "CURRENT_DATE"},
    {"INTEGRALE", "INTEGRALE", "INTEGRAL"},
    {"DEJA_REALISE", "DEJA_REALISE", "ALREADY_REALIZED"},
    {"TEMPS_DE_SEJOUR", "TEMPS_DE_SEJOUR", "STATE_TIME"},
    {"ORDREETAPES", "ORDRE_DES_ETAPES", "STEPS_ORDER"},
    {"NOMS_DES_GROUPES", "NOMS_DES_GROUPES", "GROUP_NAMES"},
    {"NOMS_DES_SYSTEMES", "NOMS_DES_SYSTEMES", "SYSTEM_NAMES"},
    {"DESCRIPTION_BDC", "DESCRIPTION_BDC", "KB_DESCRIPTION"},
    {"TYPE", "TYPE", "CLASS"},
    {"SORTE_DE", "SORTE_DE", "KIND_OF"},
    {"OBJET", "OBJET", "OBJECT"},
    {"ESTUN", "EST_UN", "IS_A"},
    {"CONSTANTE", "CONSTANTE", "CONSTANT"},
    {"EFFET", "EFFET", "EFFECT"},
    {"ATTRIBUT", "ATTRIBUT", "ATTRIBUTE"},
    {"PARAMETRE", "PARAMETRE_LOI", "DIST_PARAMETER"},
    {"DOMAINE", "DOMAINE", "DOMAIN"},
    {"ENTIER", "ENTIER", "INTEGER"},
    {"REEL", "REEL", "REAL"},
    {"BOOLEEN", "BOOLEEN", "BOOLEAN"},
    {"SI", "SI", "IF"},
    {"PROVOQUE", "PROVOQUE", "INDUCING"},
    {"POSSIBLE", "IL_PEUT_SE_PRODUIRE", "MAY_OCCUR"},
    {"OUBIEN", "OU_BIEN", "OR_ELSE"},
    {"DEFAILLANCE", "DEFAILLANCE", "FAULT"},
    {"INDISPONIBILITE", "INDISPONIBILITE", "UNAVAILABILITY"},
    {"REPARATION", "REPARATION", "REPAIR"},
    {"REPARE", "REPARE", "REPAIRS"},
    {"LIBELLE", "LIBELLE", "LABEL"},
    {"LOI", "LOI", "DIST"},
    {"ETAPE", "ETAPE", "STEP"},
    {"GROUPE", "GROUPE", "GROUP"},
    {"ALORS", "ALORS", "THEN"},
    {"SINON", "SINON", "ELSE"},
    {"AUMOINS", "AU_MOINS", "AT_LEAST"},
    {"PARMI", "PARMI", "WITHIN"},
    {"NON", "NON", "NOT"},
    {"ET", "ET", "AND"},
    {"OU", "OU", "OR"},
    {"DE", "DE", "OF"},
    {"VRAI", "VRAI", "TRUE"},
    {"FAUX", "FAUX", "FALSE"},
    {"GENRE", "GENRE", "KIND"},
    {"LINEAIRE", "LINEAIRE", "LINEAR"},
    {"FORMULE", "FORMULE", "FORMULA"},
    {"SYSTEME_EQUATIONS", "SYSTEME_EQUATIONS", "EQUATION_SYSTEM"},
    {"RESOUDRE_SYSTEME", "RESOUDRE_SYSTEME", "SOLVE_SYSTEM"},
};

// Called at the start of each expected_tokens_text, so that function needs no setup by its callers
// beyond the catalogue itself.
void register_token_descriptions() {
    // The language runs this initialiser once, even when threads arrive together; if it throws,
    // the static stays uninitialised and the next call tries again.
    static const bool registered = [] {
        message_catalogue().register_texts(token_description_rows);
        return true;
    }();
    (void)registered;
}

} // namespace

// Two languages can meet in one result: `keywords` picks the spelling of quoted words, while
// descriptions come from the catalogue in its own message language. With the symbols "ID", "SI"
// and "error", English keywords and English messages, the text is: a name, 'IF'. With French
// keywords and the same messages it becomes: a name, 'SI'. The order of the input is kept and
// duplicates are not merged.
std::string expected_tokens_text(const std::vector<const char*>& symbol_names, LANGUAGE keywords,
                                 bool expression_text) {
    // Has to come before the loop, whose text_of calls look up the SCAN_token keys this puts in
    // the catalogue.
    register_token_descriptions();
    std::string text;
    for (const char* name : symbol_names) {
        // The generator's own tokens are nothing a user can write.
        if (std::strcmp(name, "error") == 0 || std::strcmp(name, "invalid token") == 0)
            continue;
        // Placed after the skip above, so a dropped token leaves no stray comma: "error" followed
        // by "FIN" gives just ';' in its quotes.
        if (!text.empty())
            text += ", ";
        // Stays null when the table has no row for the symbol. That is a normal case, not an
        // error: the last branch then prints the symbol itself.
        const TOKEN_SPELLING* spelling = nullptr;
        // Compares contents and not addresses, as the names come from the caller and need not
        // share storage with the literals of the table.
        for (const TOKEN_SPELLING& s : spellings)
            if (std::strcmp(s.symbol, name) == 0) {
                spelling = &s;
                break;
            }
        // The end of the input must be tested first. Its `english` is null too, so the next branch
        // would otherwise take it and ask the catalogue for a null key.
        if (spelling != nullptr && spelling->french == nullptr) {
            // The same symbol, "end of file", is described in two ways: an expression parsed on
            // its own ends with its text, and speaking of a file would mislead the user.
            text += message_catalogue().text_of(expression_text ? "SCAN_token_end_text"
                                                                : "SCAN_token_end_file");
        } else if (spelling != nullptr && spelling->english == nullptr) {
            // For these rows `french` holds a key such as "SCAN_token_integer", so the wording
            // follows the message language and not `keywords`.
            text += message_catalogue().text_of(spelling->french);
        } else {
            // The words common to both vocabularies are spelled as the grammar names them.
            const char* word = spelling == nullptr        ? name
                               : keywords == LANG_ENGLISH ? spelling->english
                                                          : spelling->french;
            // The quotes mark text to be typed as it stands, which sets 'IF' apart from a
            // description such as: a name.
            text += '\'';
            text += word;
            text += '\'';
        }
    }
    // Empty when the list was empty or held nothing but the generator's own tokens.
    return text;
}

// Gives no count: a reader walks the rows until the one whose key is null, so that row must stay
// last. The array is static, and the pointer stays valid for the whole run.
const ERROR_MESSAGE_ROW* parser_message_rows() {
    return rows;
}

// Also called by register_verifier_messages, so it can run from either side first; the static
// below makes the later call do nothing.
void register_parser_messages() {
    static const bool registered = [] {
        process_reporter().register_messages(rows);
        return true;
    }();
    (void)registered;
}

// Any value other than stack_overflow yields "parse error". The text has no final period because
// the SCAN_parse_error formats put one after their last %s. It is a literal, so the caller must
// not free it.
const char* parser_failure_text(PARSER_FAILURE failure) {
    // The generator's own wording, the same in both languages.
    return failure == PARSER_FAILURE::stack_overflow ? "parser stack overflow" : "parse error";
}

// Returns a fragment that completes a sentence, as in "a deja une valeur par defaut", hence no
// capital and no period.
const char* value_kind_text(VALUE_KIND kind) {
    // Given in French whatever the message language.
    return kind == VALUE_KIND::reinitialisation ? "de reinitialisation" : "par defaut";
}
