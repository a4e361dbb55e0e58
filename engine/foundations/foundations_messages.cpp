/// @file
/// Shared message rows. This file's literals are compiled to ISO-8859-1.
#include "foundations/foundations_messages.h"

namespace {

// Holds the French and English texts that every reporter starts with, as two constant tables
// reached only through the two functions at the end. Each table carries no length: a reader walks
// it until the null key, so new rows go before that last one. Both texts of a row must take the
// same conversions in the same order, since one argument list serves either language.
const ERROR_MESSAGE_ROW shared_rows[] = {
    {"ALL_error_in_open_file", 6, "Ouverture du fichier %s impossible.",
     "The file %s can't be open."},
    {"ALL_error_in_create_file", 6, "Creation du fichier %s impossible.",
     "The file %s can't be created."},
    {"ALL_error_in_read_file", 6, "Erreur à la lecture du fichier %s.",
     "Error while reading the file %s."},
    {"ALL_error_in_write_file", 6, "Erreur à l'écriture du fichier %s.",
     "Error while writing the file %s."},
    {"ALL_error_in_write_output", 6, "Erreur à l'écriture de la sortie standard.",
     "Error while writing the standard output."},
    {"ALL_out_of_memory", 6, "Mémoire insuffisante : le traitement s'arrête.",
     "Not enough memory: the run stops."},
    {"ALL_output_is_input", 6, "Le fichier %s est lu par cette commande : il n'est pas remplacé.",
     "The file %s is read by this command: it is not replaced."},
    {"ALL_read_only_file", 6, "Le fichier %s est en lecture seule : il n'est pas remplacé.",
     "The file %s is read-only: it is not replaced."},
    {"ALL_output_twice", 6, "Le fichier %s est donné pour deux sorties : rien n'est écrit.",
     "The file %s is given for two outputs: nothing is written."},
    {"ALL_parameter_error", 6, "Erreur sur le %dème paramètre : %s",
     "Error in the %dth parameter : %s"},
    {"ALL_waiting_for_parameter", 6, "On attend un paramètre supplémentaire après %s",
     "Wainting for another parameter after %s"},
    {nullptr, 0, nullptr, nullptr},
};

// Each keyword is padded with spaces to seven characters, "Erreur " as 6+1 and "Error  " as 5+2,
// so that what follows lines up whatever the criticity or language.
const DISPLAY_MESSAGE_ROW keyword_rows[] = {
    {"ERR_info_keyword", "Info   ", "Info   "},
    {"ERR_warning_keyword", "Warning", "Warning"},
    {"ERR_error_keyword", "Erreur ", "Error  "},
    {nullptr, nullptr, nullptr},
};

} // namespace

// The rows have static storage, so the pointer stays valid and the caller must not free it.
const ERROR_MESSAGE_ROW* foundation_message_rows() {
    return shared_rows;
}
const DISPLAY_MESSAGE_ROW* criticity_keyword_rows() {
    return keyword_rows;
}
