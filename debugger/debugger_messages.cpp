/// @file
/// The debugger's messages. This file's literals are compiled to ISO-8859-1.
#include "debugger/debugger_messages.h"

#include "foundations/error_reporter.h"

namespace {

// Each row holds a key, a criticity, then the French and the English text. Both texts must take
// the same printf arguments in the same order, because a caller passes one list: FS_no_init gets
// the object, then the constant. Criticity is compared with messageThreshold: level 0 gives 6, so
// rows at 3 or 2 stay hidden; level 1 gives 3 and adds warnings; level 2 gives 2 and adds
// information. Changing it can also alter control flow, since applyOne refuses an entry when
// reporting FS_already_init returns true. The %.500s precision caps each name at 500 bytes. New
// rows go before the null row.
const ERROR_MESSAGE_ROW debugger_rows[] = {
    {"FS_no_readable_sequence", 6, "Aucune séquence n'est lisible dans le fichier :\n\t%s",
     "No sequence can be read in the file:\n\t%s"},
    {"FS_bad_duration", 6, "La durée '%s' n'est pas un nombre réel.",
     "The duration '%s' is not a real number."},
    {"FS_config_ignored", 3, "Le fichier de configuration %s est illisible : il est ignoré.",
     "The configuration file %s can't be read: it is ignored."},
    {"FS_config_bad_value", 3,
     "La valeur '%s' de %s est incorrecte : la valeur par défaut est gardée.",
     "The value '%s' of %s is not valid: the default value is kept."},
    {"FS_config_bad_break", 3,
     "Un point d'arrêt de type '%s' est incomplet ou inconnu : il est ignoré.",
     "A break of kind '%s' is incomplete or unknown: it is ignored."},
    {"FS_folder_not_created", 6, "Création du dossier %s impossible.",
     "The folder %s can't be created."},
    {"FS_write_error", 6, "Erreur à l'écriture du fichier %s.", "Error while writing the file %s."},
    {"FS_file_not_replaced", 6, "Remplacement du fichier %s impossible.",
     "The file %s can't be replaced."},
    {"FS_rule_not_found", 6, "La règle %s(%s) est introuvable", "The rule %s(%s) can't be found"},
    {"FS_transition_not_found", 6, "La transition %s est introuvable dans la règle %s(%s)",
     "The transition %s can't be found in the rule %s(%s)"},
    {"FS_transition_not_fireable", 6, "La transition %s(%s) ne peut être tirée",
     "The transition %s(%s) can't be fired"},
    {"FS_no_simulation", 6, "Aucune simulation n'est en cours", "No simulation is running"},
    // The validity texts of failed sequences, kept in the sequence files; never reported.
    {"FS_error_in_branch_transition", 2, "Erreur en branche %d transition %d",
     "Error in branch %d transition %d"},
    {"FS_error_in_branch", 2, "Erreur en branche %d", "Error in branch %d"},
    {"FS_bad_search_pattern", 6,
     "Le motif de recherche '%s' n'est pas une expression régulière : %s",
     "The search pattern '%s' is not a regular expression: %s"},
    {"FS_no_sequence_to_save", 2, "Aucune séquence à sauvegarder", "No sequence to save"},
    {"FS_no_sequence_selected", 6, "Aucune séquence n'est sélectionnée", "No sequence is selected"},
    {"FS_verification_done", 2, "Vérification terminée : %d erreurs sur %d séquences vérifiées",
     "Verification finished: %d errors in %d sequences verified"},
    {"FS_while_verifying_const_init", 2,
     "Pendant la vérification de l'initialisation de %.500s(%.500s)",
     "While verifying the initialization of %.500s(%.500s)"},
    {"FS_no_init", 6, "La constante %s(%s) n'est pas initialisée",
     "The constant %s(%s) has no initial value"},
    {"FS_already_init", 3, "La constante possède déjà une valeur initiale",
     "The constant has already an initial value"},
    {"FS_bad_constant_value", 6, "La valeur '%s' n'est pas une expression.",
     "The value '%s' is not an expression."},
    // Sequence exports.
    {"FS_export_bad_extension", 6,
     "Le fichier d'export %s doit finir par .csv ou .json, qui en donne le format.",
     "The export file %s must end in .csv or .json, which gives its format."},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

// Gives read access to the table without a reporter. No count comes with the pointer, so a reader
// must walk the rows until it meets the null key.
const ERROR_MESSAGE_ROW* debugger_message_rows() {
    return debugger_rows;
}

void registerDebuggerMessages(ERROR_REPORTER& reporter) {
    // The table has static storage, so its rows and texts stay valid for any reporter until the
    // program ends. Calling this again puts these criticities back over a row registered since,
    // which is why constant_overrides.cpp does it once, behind a function-local static.
    reporter.register_messages(debugger_rows);
}
