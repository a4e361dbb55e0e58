/// @file
/// The simulation service's message rows. This file's literals are compiled to ISO-8859-1.
#include "simulation/simulation_messages.h"

#include "exec/exec_messages.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"

namespace {

// Holds the texts the simulation service reports, in French and English, and hands them to the
// process reporter. Each row is found by its key, which the reporting code repeats as a literal,
// so a key changed here must be changed there too. Where a text takes an argument, both languages
// need the same placeholders in the same order, since one argument list serves either. The null
// key at the end stops readers of the table, so new rows go before it.
const ERROR_MESSAGE_ROW simulation_rows[] = {
    {"TLVSEQ_error_model_already_loaded", 6, "Modèle déjà chargé", "Model already loaded."},
    {"TLVSEQ_error_model_not_loaded", 6, "Le modèle n'est pas chargé", "Model not loaded."},
    {"TLVSEQ_error_model_not_completed", 6, "Le modèle n'est pas complet", "Model not complete."},
    {"TLVSEQ_error_model_already_completed", 6, "Le modèle est déjà complet",
     "Model already complete."},
    {"TLVSEQ_error_simu_already_started", 6, "Une simulation est déjà en cours",
     "A simulation is already running."},
    {"TLVSEQ_error_bad_model_type", 6, "Le modèle n'est pas du type adéquat",
     "Model not of the right type."},
    {"TLVSEQ_error_function_not_available", 6, "La fonction %s n'est pas disponible.",
     "The function %s is not available."},
    {"TLVSEQ_error_RIR_generation", 6, "Erreur lors de la génération du fichier RIR",
     "Error during the generation of the RIR file."},
    {"TLVSEQ_error_in_loading_rir", 6, "Erreur lors du chargement du fichier RIR",
     "Error during loading of the RIR file."},
    {"TLVSEQ_error_empty_object_name", 6, "Nom d'objet vide", "The object name is not defined."},
    {"TLVSEQ_error_fire_date", 6, "Erreur sur la date de tirage", "Error on fire date."},
    {"TLVSEQ_error_transition_failed_fired", 6, "Erreur lors de l'application de la transition",
     "Error during the application of the transition."},
    {"TLVSEQ_error_no_backtrack", 6, "Déjà en début de séquence",
     "Already at the beginning of the sequence."},
    {"TLVSEQ_info_no_variable", 2, "Aucune variable à afficher", "No variable to display."},
    {"TLVSEQ_initial_state_is_a_target", 6, "L'état initial est une cible",
     "Initial state is a target"},
    {"TLVSEQ_info_simu_started", 2, "Le simulateur a démarré avec succès",
     "Simulator sucessfully started"},
    {"TLVSEQ_info_action_completed", 2, "Action exécutée", "Action completed"},
    {"TLVSEQ_info_no_attributes_modified", 2, "Aucun attribut n'a été modifié",
     "No attribute is modified."},
    {"TLVSEQ_info_no_used_rules", 2, "Aucune règle n'a été utilisée", "No rule is used."},
    {"TLVSEQ_error_old_function_not_available", 6,
     "Cette fonctionnalité n'est plus disponible dans le simulateur de ZR5 V3",
     "This function is not available in ZR5 V3 simulator."},
    {"TLVSEQ_analyse_target_in_a_fast_state", 3, "La cible d'analyse %s inclut un état rapide.",
     "The analyse target %s include a fast state."},
    {"TLVSEQ_analyse_target_only_fast_state", 3,
     "La cible d'analyse %s n'inclut que des états rapides.",
     "The analyse target %s include only fast states."},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

// The table has static storage, so the pointer stays valid for the whole program and the caller
// must not free it.
const ERROR_MESSAGE_ROW* simulation_message_rows() {
    return simulation_rows;
}

void register_simulation_messages() {
    // The initialiser of a local static runs on the first call only, and the language makes
    // concurrent first callers wait for it. Each load can therefore call this function without
    // registering the rows again.
    static const bool registered = [] {
        register_engine_messages();
        process_reporter().register_messages(simulation_rows);
        // The value itself carries no information; it only gives the static something to be
        // initialised with. Were a registration to throw, the static would stay uninitialised and
        // the next call would try both again.
        return true;
    }();
    (void)registered;
}
