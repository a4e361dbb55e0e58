/// @file
/// The debugging session's messages. This file's literals are compiled to ISO-8859-1.
#include "debugger/simulation_session.h"

#include "debugger/debugger_messages.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "simulation/simulation_messages.h"

namespace {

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
    {"FS_choose_transition", 6, "Choisissez une transition à tirer",
     "Choose a transition to fire"},
    {"FS_duration_bound", 2, "La durée du séjour doit être comprise entre 0 et %g.",
     "The duration of the sojourn must be between 0 and %g."},
    {"FS_constant_not_editable", 6,
     "La constante %s(%s) ne peut pas être modifiée dans un état",
     "The constant %s(%s) can't be changed in a state"},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

const ERROR_MESSAGE_ROW* session_message_rows() {
    return session_rows;
}

void registerSessionMessages() {
    static const bool registered = [] {
        register_simulation_messages();
        registerDebuggerMessages(process_reporter());
        registerUserExpressionMessages(process_reporter());
        process_reporter().register_messages(session_rows);
        return true;
    }();
    (void)registered;
}
