/// @file
/// The debugging session's messages. This file's literals are compiled to ISO-8859-1.
#include "debugger/debugger_messages.h"
#include "debugger/simulation_session.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "simulation/simulation_messages.h"

namespace {

// Supplies the session's user messages and gets them into the process-wide error reporter. Each
// row holds a name, a number, then the French and the English text; in rows with conversions such
// as %s, %d or %g, both texts have the same ones in the same order, so one argument list fits
// either language. One function hands the table out as a bare pointer, and the other registers it,
// together with the simulation, debugger and user expression messages, once per process.
const ERROR_MESSAGE_ROW session_rows[] = {
    {"FS_already_running", 6, "Demarrage impossible car une simulation est déjà active",
     "The simulation can't start: a simulation is already running"},
    {"FS_empty_model", 6, "Demarrage impossible car le modèle est vide",
     "The simulation can't start: the model is empty"},
    {"FS_no_group", 6, "Aucun groupe n'est sélectionné", "No group is selected"},
    {"FS_no_interaction_rule", 3, "Modèle sans règle d'interaction",
     "Model without any interaction rule"},
    {"FS_no_occurrence_rule", 3, "Modèle sans règle d'occurrence",
     "Model without any occurrence rule"},
    {"FS_choose_transition", 6, "Choisissez une transition à tirer", "Choose a transition to fire"},
    {"FS_state_being_built", 6,
     "L'état courant est en cours de construction : avancez jusqu'à sa fin avant de choisir une "
     "transition ou une durée.",
     "The current state is still being built: advance to its end before choosing a transition "
     "or a duration."},
    {"FS_duration_bound", 2, "La durée du séjour doit être comprise entre 0 et %g.",
     "The duration of the sojourn must be between 0 and %g."},
    {"FS_break_rule_unknown", 3,
     "Point d'arrêt sans effet : la règle %s(%s) n'existe pas dans cette simulation.",
     "Break without effect: there is no rule %s(%s) in this simulation."},
    {"FS_break_attribute_unknown", 3,
     "Surveillance sans effet : l'attribut %s(%s) n'existe pas dans cette simulation.",
     "Watch without effect: there is no attribute %s(%s) in this simulation."},
    {"FS_break_condition_refused", 3, "Condition d'arrêt sans effet, expression incorrecte : %s",
     "Conditional break without effect, wrong expression: %s"},
    {"FS_break_needs_source", 6, "Une condition d'arrêt demande le texte du modèle.",
     "A conditional break needs the model text."},
    {"FS_no_break", 6, "Il n'y a pas de point d'arrêt %d : %d sont listés.",
     "There is no break %d: %d are listed."},
    {"FS_no_state", 6, "Il n'y a pas d'état %d : la séquence en compte %d.",
     "There is no state %d: the sequence has %d."},
    {"FS_constant_not_editable", 6, "La constante %s(%s) ne peut pas être modifiée dans un état",
     "The constant %s(%s) can't be changed in a state"},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

// Gives a pointer without a length, so a caller can find the end only by the closing row whose
// name is null. That row has to stay last: rows added after it would not be reached by such a
// walk.
const ERROR_MESSAGE_ROW* session_message_rows() {
    return session_rows;
}

void registerSessionMessages() {
    // The initialiser of a local static runs on the first call only, so later calls register
    // nothing again and any entry point may call this freely. If a registration throws, the static
    // stays uninitialised and the next call runs the whole list again.
    static const bool registered = [] {
        register_simulation_messages();
        registerDebuggerMessages(process_reporter());
        registerUserExpressionMessages(process_reporter());
        // The table has static storage, so its rows and texts outlive this call.
        process_reporter().register_messages(session_rows);
        return true;
    }();
    (void)registered;
}
