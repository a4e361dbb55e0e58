/// @file
/// The verification messages. This file's literals are compiled to ISO-8859-1.
#include "frontend/model/verifier_messages.h"

#include "foundations/process.h"
#include "frontend/model/parser_messages.h"

namespace {

// The typing rows, which verification raises through typing, live with the expression tables;
// SCAN_unknown_law lives with the parser, which raises it first.
const ERROR_MESSAGE_ROW rows[] = {
    {"SCAN_unknown_system", 6, "Ligne %d : Systeme %s non defini",
     "Line %d : the system %s is not defined."},
    {"SCAN_bad_unknown_domain", 6, "Ligne %d : L'inconnue %s(%s) doit etre de domaine REEL",
     "Line %d : the unknown %s(%s) must be real."},
    {"SCAN_step_name_declared_twice", 6,
     "Ligne %d : Etape %s declaree deux fois pour la meme etape",
     "Line %d : the step name %s has already been used for the same step."},
    {"SCAN_step_declared_twice", 6, "Ligne %d : Etape %s deja utilisee pour l'etape %s",
     "Line %d : The step %s has already been defined for the step %s"},
    {"SCAN_not_an_object_name", 6, "Ligne %d : %s n'est pas un nom d'objet",
     "Line %d : %s is not an object name."},
    {"SCAN_transition_not_ins", 6, "Ligne %d : La transition %s n'a pas une loi INSTANTANEE",
     "Line %d : the transition %s has no distribution INS"},
    {"VER_error_empty_model", 6, "Le modèle est vide", "Le modèle est vide."},
    {"VER_not_numeric_operands", 6, "Ligne %d : %s attend des operandes booleens, entiers ou reels",
     "Line %d : %s matches boolean, integer operands or real operands."},
    {"VER_expr_not_constant", 6, "Ligne %d : L'expression n'est pas une constante",
     "Line %d : the expression is not a constant."},
    {"SCAN_in_verifying_object", 2, "Pendant la verification de l'objet %s",
     "During the control of the object %s."},
    {"SCAN_in_verifying_equation", 2, "Pendant la verification de l'equation %s",
     "During the control of the equation %s."},
    {"SCAN_in_verifying_occurrence_rule", 2, "Pendant la verification de la regle d'occurrence %s",
     "During the control of the occurrence rule %s."},
    {"SCAN_in_verifying_interaction_rule", 2,
     "Pendant la verification de la regle d'interaction %s",
     "During the control of the interaction rule %s."},
    {"SCAN_in_verifying_transition", 2, "Pendant la verification de la transition %s",
     "During the control of the transition %s."},
    // Kept for the models and tools that know these keys; no check raises them any more.
    {"SCAN_only_linear_equation", 6, "Ligne %d : Seules les equations lineaires sont acceptees",
     "Line %d : equations must be linear."},
    {"SCAN_old_step_declaration", 3, "Ligne %d : Declaration d'etape bientot obsolete",
     "Line %d : the step declaration is an old fashion TALVEN."},
    {"SCAN_only_one_step_style", 6,
     "Ligne %d : Il n'est pas possible de mélanger deux styles de declaration d'etapes",
     "Line %d : a step can't get two different declarations."},
    {"SCAN_attribute_domain_declared_twice", 6, "Ligne %d : L'attribut %s a deja un domaine",
     "Line %d : the attribute %s has already a domain."},
    {"SCAN_Evt_then_declared_twice", 6, "Ligne %d : L'evenement %s a deja une facette ALORS",
     "Line %d : the slot THEN has already been defined in the event %s."},
    {"SCAN_Evt_label_declared_twice", 6, "Ligne %d : L'evenement %s a deja un libelle : %s",
     "Line %d : the event %s has already included the label %s."},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

// Exposes just the rows defined here. The parser's rows that verification also raises, such as
// SCAN_unknown_law, are not among them, so a caller that needs those texts must read
// parser_message_rows as well. The walk ends at the null key.
const ERROR_MESSAGE_ROW* verifier_message_rows() {
    return rows;
}

// Makes verification usable without the parser having run: one call brings in both tables, in
// whatever order the two register functions are first reached. If the parser registered its rows
// earlier, only the rows of this table are added here.
void register_verifier_messages() {
    // This guard is separate from the one inside register_parser_messages, so each table is
    // registered once on its own account. The dependency goes one way: the parser's function does
    // not call back here, which matters because entering a static's initialiser again while it is
    // still running is undefined behaviour.
    static const bool registered = [] {
        // Needed because SCAN_unknown_law is raised by verification but its row lives in the
        // parser's table. Dropping this call would leave that key unregistered whenever nothing
        // else had registered the parser's rows.
        register_parser_messages();
        // `rows` is this file's own array: the parser's table has the same name, but both sit in
        // unnamed namespaces and cannot clash.
        process_reporter().register_messages(rows);
        // The value only gives the static something to be initialised with; nothing reads it
        // beyond the cast that silences the unused-variable warning.
        return true;
    }();
    (void)registered;
}
