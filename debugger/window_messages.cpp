/// @file
/// The window's messages. This file's literals are compiled to ISO-8859-1.
#include "debugger/window_messages.h"

#include "debugger/simulation_session.h"
#include "foundations/error_reporter.h"
#include "foundations/process.h"

namespace {

// Each row gives its key, a number, then the French and the English text. Both texts must take the
// same arguments in the same order, because the caller passes one list whatever the language. The
// precision in %.500s cuts a long argument at 500 bytes. New rows go before the null key, where
// reading stops.
const ERROR_MESSAGE_ROW window_rows[] = {
    {"IHM_syntax", 6,
     "Usage:\n\tTlv0Debug [[-ftv0] fichier_talven0] [-grp groupe] [-seq fichier1 [fichier2]]\n\t: "
     "lance le simulateur de Monte Carlo (version \"%s\")\n\t-grp groupe : sélectionne le groupe "
     "(par défaut tout les groupes sont sélectionnés)\n\t-seq fichier1 [fichier2] : charge les "
     "séquences du fichier1 et restitue la vérification en fichier2\n",
     "Usage:\n\tTlv0Debug [[-ftv0] talven0_file] [-grp group] [-seq file1 [file2]]\n\t: launch "
     "Monte Carlo software (version \"%s\")\n\t-grp group : select the group (all groups "
     "selected by default)\n\t-seq file1 [file2] : load file1 sequences and write the "
     "verification in file2\n"},
    {"INF_free_info", 2, "%.500s", "%.500s"},
    {"FS_group_not_defined", 6, "Le groupe %s n'est pas défini dans le modèle",
     "The group %s is not defined in the model"},
    {"FS_window_failure", 6, "L'opération a échoué : %.500s", "The operation failed: %.500s"},
    {"FS_evaluation_refused", 3,
     "Expression de l'outil d'évaluation gardée sans valeur, expression incorrecte : %s",
     "Evaluation tool expression kept without a value, wrong expression: %s"},
    {nullptr, 0, nullptr, nullptr},
};

// Display texts carry no number and go to the catalogue, not to the reporter; they too end with a
// null key.
const DISPLAY_MESSAGE_ROW window_texts[] = {
    {"INF_quit", " Le traitement est terminé. Appuyer sur la touche \"Entree\" pour quitter",
     " Processing is finished. Press the \"Enter\" key to leave"},
    {nullptr, nullptr, nullptr},
};

} // namespace

const ERROR_MESSAGE_ROW* window_message_rows() {
    // The array has static storage, so the pointer stays valid for the whole run.
    return window_rows;
}

void registerWindowMessages() {
    // One call here prepares the session's messages as well, so a caller needs no separate
    // registration for them.
    registerSessionMessages();
    process_reporter().register_messages(window_rows);
    message_catalogue().register_texts(window_texts);
}
