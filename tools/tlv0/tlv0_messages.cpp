/// @file
/// The console companion's texts. This file's literals are compiled to ISO-8859-1.
#include "tlv0_messages.h"

#include "foundations/process.h"

namespace {

const ERROR_MESSAGE_ROW message_rows[] = {
    {"CLI_unknown_command", 6, "Commande inconnue : %s (tlv0 --help donne la liste des commandes)",
     "Unknown command: %s (tlv0 --help lists the commands)"},
    {"CLI_no_command", 6, "Aucune commande n'est donnée (tlv0 --help donne la liste des commandes)",
     "No command given (tlv0 --help lists the commands)"},
    {"CLI_no_model", 6, "Aucun fichier modèle n'est donné.", "No model file given."},
    {"CLI_model_checked", 2, "Le modèle %s est correct.", "The model %s is correct."},
    {"CLI_model_rejected", 2, "Le modèle %s comporte %d erreur(s).",
     "The model %s has %d error(s)."},
    {"CLI_no_output", 6, "Le fichier compilé à écrire n'est pas donné (-o FICHIER.rir).",
     "No compiled file to write is given (-o FILE.rir)."},
    {"CLI_error_in_loading_rir", 6, "Le fichier compilé %s ne peut pas être lu.",
     "The compiled file %s can't be read."},
    {"CLI_model_compiled", 2, "Le modèle %s est compilé dans %s.",
     "The model %s is compiled into %s."},
    {nullptr, 0, nullptr, nullptr},
};

const DISPLAY_MESSAGE_ROW text_rows[] = {
    {"CLI_usage",
     "Usage : tlv0 COMMANDE [OPTIONS] ...\n"
     "\n"
     "Compagnon en console des modèles TALVEN.\n"
     "\n"
     "Commandes :\n"
     "  check    charge et vérifie un modèle (.tv)\n"
     "  compile  compile un modèle en fichier RIR (.rir)\n"
     "  print    écrit le texte d'un modèle compilé\n"
     "\n"
     "tlv0 COMMANDE --help décrit une commande.\n",
     "Usage: tlv0 COMMAND [OPTIONS] ...\n"
     "\n"
     "Console companion for TALVEN models.\n"
     "\n"
     "Commands:\n"
     "  check    load and verify a model (.tv)\n"
     "  compile  compile a model into a RIR file (.rir)\n"
     "  print    write the text of a compiled model\n"
     "\n"
     "tlv0 COMMAND --help describes a command.\n"},
    {"CLI_check_usage",
     "Usage : tlv0 check [-lang f|e] MODELE.tv\n"
     "\n"
     "Charge le modèle, le vérifie et écrit chaque diagnostic sur la sortie d'erreur.\n"
     "Code de sortie : 0 si le modèle est correct, 1 sinon.\n"
     "\n"
     "  -lang f|e   langue des messages (sinon celle du modèle)\n",
     "Usage: tlv0 check [-lang f|e] MODEL.tv\n"
     "\n"
     "Loads the model, verifies it and writes every diagnostic to standard error.\n"
     "Exit status: 0 when the model is correct, 1 otherwise.\n"
     "\n"
     "  -lang f|e   language of the messages (else the model's own)\n"},
    {"CLI_compile_usage",
     "Usage : tlv0 compile [-lang f|e] [-optim] MODELE.tv -o MODELE.rir\n"
     "\n"
     "Charge et vérifie le modèle, puis écrit sa forme compilée (RIR) pour dendrix.\n"
     "Code de sortie : 0 si le fichier est écrit, 1 sinon.\n"
     "\n"
     "  -lang f|e   langue des messages (sinon celle du modèle)\n"
     "  -optim      optimise l'ordre des règles d'interaction de chaque étape\n"
     "  -o FICHIER  le fichier compilé à écrire\n",
     "Usage: tlv0 compile [-lang f|e] [-optim] MODEL.tv -o MODEL.rir\n"
     "\n"
     "Loads and verifies the model, then writes its compiled (RIR) form for dendrix.\n"
     "Exit status: 0 when the file is written, 1 otherwise.\n"
     "\n"
     "  -lang f|e   language of the messages (else the model's own)\n"
     "  -optim      optimise the order of the interaction rules of each step\n"
     "  -o FILE     the compiled file to write\n"},
    {"CLI_print_usage",
     "Usage : tlv0 print [-lang f|e] [-grp GROUPE]... MODELE.tv|MODELE.rir\n"
     "\n"
     "Charge le modèle (un modèle .tv est d'abord compilé), construit le sous-modèle des\n"
     "groupes donnés (tous sans -grp), calcule les valeurs initiales et écrit le texte du\n"
     "modèle compilé sur la sortie standard.\n"
     "Code de sortie : 0 si le texte est écrit, 1 sinon.\n"
     "\n"
     "  -lang f|e    langue des messages (sinon celle du modèle)\n"
     "  -grp GROUPE  un groupe à simuler ; l'option peut être répétée\n",
     "Usage: tlv0 print [-lang f|e] [-grp GROUP]... MODEL.tv|MODEL.rir\n"
     "\n"
     "Loads the model (a .tv model is compiled first), builds the sub-model of the given\n"
     "groups (all without -grp), computes the initial values and writes the text of the\n"
     "compiled model to standard output.\n"
     "Exit status: 0 when the text is written, 1 otherwise.\n"
     "\n"
     "  -lang f|e   language of the messages (else the model's own)\n"
     "  -grp GROUP  a group to simulate; the option may be repeated\n"},
    {nullptr, nullptr, nullptr},
};

} // namespace

void register_tlv0_messages() {
    static const bool registered = [] {
        process_reporter().register_messages(message_rows);
        message_catalogue().register_texts(text_rows);
        return true;
    }();
    (void)registered;
}
