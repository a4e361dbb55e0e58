/// @file
/// The front end's message rows. This file's literals are compiled to ISO-8859-1.
#include "frontend/model/frontend_messages.h"

#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "frontend/model/expr_arith.h"
#include "frontend/model/parser_messages.h"
#include "frontend/model/scanner_messages.h"
#include "frontend/model/verifier_messages.h"

namespace {

// Supplies the French and English texts for errors found while checking model expressions, and
// gathers them with the scanner, parser, verifier and arithmetic rows into one reporter. Callers
// with their own reporter pass it in; the overload without arguments fills the process-wide one
// and runs its work a single time. In a row the French text comes before the English one, and both
// must take the same arguments in the same order: VER_error_nb_operands needs an integer, a
// string, then an integer in either language. New rows go above the null row, which marks the end
// because no length is passed along.
const ERROR_MESSAGE_ROW frontend_rows[] = {
    {"SCAN_error_nb_law_parameters", 6,
     "Ligne %d : La loi n'a pas le bon nombre de paramètres (attendu %d : obtenu %d)",
     "Line %d : the distribution law has not the right number of parameters (waited %d : "
     "obtained %d)"},
    {"VER_error_nb_operands", 6,
     "Ligne %d : le nombre d'operandes de %s n'est pas correct : attendu %d",
     "Line %d : the number of operands of %s is not correct : expected %d."},
    {"VER_not_boolean_operand", 6, "Ligne %d : l'operande de %s doit etre booleen",
     "Line %d : the operand of %s must be boolean."},
    {"VER_not_boolean_operands", 6, "Ligne %d : %s attend des operandes booleens",
     "Line %d : %s matches boolean operands."},
    {"VER_not_integer_operand", 6, "Ligne %d : l'operande de %s doit etre entier",
     "Line %d : the operand of %s must be integer."},
    {"VER_not_integer_operands", 6, "Ligne %d : %s attend des operandes entiers",
     "Line %d : %s matches integer operands."},
    {"VER_not_numeric_operand", 6, "Ligne %d : l'operande de %s doit etre booleen, entier ou reel",
     "Line %d : The operand of %s must be boolean, integer or real."},
    {"VER_at_least_operands", 6,
     "Ligne %d : AU_MOINS attend un operande entier et des operandes booleens",
     "Line %d : AT_LEAST matches integer operands or boolean operands"},
    {"VER_uncompatible_operands", 6, "Ligne %d : Operandes de %s incompatibles",
     "Line %d : operands of %s don't match."},
    {"VER_bad_expr_domain", 6, "Ligne %d : L'expression n'est pas du domaine %s",
     "Line %d : the expression is not within the domain %s."},
    {"VER_symbol_not_in_domain", 3,
     "Ligne %d : La valeur '%s' n'est pas dans le domaine de l'attribut %s(%s)",
     "Line %d : the value '%s' is not within the domain of the attribute %s(%s)."},
    {"VER_unknown_object", 6, "Ligne %d : L'objet %s est inconnu",
     "Line %d : the object %s is unknown."},
    {"VER_unknown_variable", 6, "Ligne %d : L'attribut ou la constante %s(%s) est inconnu",
     "Line %d : the attribute or the constant %s(%s) is unknown."},
    {"VER_if_operands", 6, "Ligne %d : L'opérande du test doit être booléen ou entier",
     "Line %d : the test operand must be boolean or integer."},
    {"VER_rdn_fct_operands", 6,
     "Ligne %d : Les paramètres d'une fonction aléatoire doivent être numériques",
     "Line %d : the parameters of a random function must be numeric."},
    {"SCAN_in_verifying_operator", 2, "Pendant la verification de l'opérateur %s",
     "During the control of the operator %s."},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

// Hands out the static array itself, so the pointer stays valid for the whole run; readers stop at
// the null key.
const ERROR_MESSAGE_ROW* frontend_message_rows() {
    return frontend_rows;
}

// Keeps no record of earlier calls: calling it twice with one reporter sends every table to that
// reporter twice.
void register_frontend_messages(ERROR_REPORTER& reporter) {
    reporter.register_messages(frontend_rows);
    reporter.register_messages(scanner_message_rows());
    reporter.register_messages(parser_message_rows());
    reporter.register_messages(verifier_message_rows());
    register_expr_arith_messages(reporter);
}

void register_frontend_messages() {
    // Initialising a function-local static makes the language run the lambda on the first call
    // only, even when several threads arrive together. If registration throws, the static stays
    // uninitialised and the next call tries again.
    static const bool registered = [] {
        // The argument selects the overload above, so this is not a recursive call.
        register_frontend_messages(process_reporter());
        return true;
    }();
    (void)registered;
}
