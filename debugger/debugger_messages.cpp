/// @file
/// The debugger's messages. This file's literals are compiled to ISO-8859-1.
#include "debugger/debugger_messages.h"

#include "foundations/error_reporter.h"

namespace {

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
    {"FS_folder_not_created", 6, "Création du dossier %s impossible.",
     "The folder %s can't be created."},
    {"FS_write_error", 6, "Erreur à l'écriture du fichier %s.", "Error while writing the file %s."},
    {"FS_file_not_replaced", 6, "Remplacement du fichier %s impossible.",
     "The file %s can't be replaced."},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

const ERROR_MESSAGE_ROW* debugger_message_rows() {
    return debugger_rows;
}

void registerDebuggerMessages(ERROR_REPORTER& reporter) {
    reporter.register_messages(debugger_rows);
}
