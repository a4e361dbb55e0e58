/// @file
/// The parser's messages. This file's literals are compiled to ISO-8859-1.
#include "frontend/parser_messages.h"

#include "foundations/process.h"

namespace {

// Holds the wording of the parser's messages and hands it to the process reporter. Each row pairs
// a key with a French and an English format, and the actions in the parser support code report by
// key alone. One argument list serves both languages, so the two formats of a row must take the
// same conversions in the same order: a line number for %d, then texts for %s. A changed format
// therefore needs its counterpart and the reporting calls changed with it. The last row has a null
// key and marks the end, so new rows go above it.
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
    {"SCAN_skiped_equation", 3, "Ligne %d : Equation ignoree", "Line %d : The equation is not used."},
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
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

// Returns a bare pointer with no row count, so a caller that walks the table has to stop at the
// row whose key is null.
const ERROR_MESSAGE_ROW* parser_message_rows() { return rows; }

// Later calls do nothing, so any code that needs the rows may call this first without tracking who
// did so before.
void register_parser_messages() {
    // The initialiser of a local static runs on the first call, and the language makes concurrent
    // first calls wait for it. If registration throws, the static stays uninitialised and the next
    // call tries again.
    static const bool registered = [] {
        process_reporter().register_messages(rows);
        return true;
    }();
    (void)registered;
}

// Any value other than stack_overflow gives "parse error". The text has no full stop because the
// syntax error formats add one, as in "Error on 'x'. parse error."
const char* parser_failure_text(PARSER_FAILURE failure) {
    // The generator's own wording, the same in both languages.
    return failure == PARSER_FAILURE::stack_overflow ? "parser stack overflow" : "parse error";
}

// The word completes a sentence of the table: "L'attribut %s a deja une valeur" followed by "par
// defaut" or "de reinitialisation". It is a literal, so the pointer stays valid for the whole run.
const char* value_kind_text(VALUE_KIND kind) {
    // Given in French whatever the message language.
    return kind == VALUE_KIND::reinitialisation ? "de reinitialisation" : "par defaut";
}
