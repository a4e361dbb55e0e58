/// @file
/// The console companion's texts. This file's literals are compiled to ISO-8859-1.
#include "tlv0_messages.h"

#include "foundations/process.h"

namespace {

// Each row holds a key, a number, the French text and then the English text. The two texts of a
// row carry the same % conversions in the same order, so one argument list fits either language;
// keep that when rewording. CLI_bad_turns, for example, takes the value first and the option
// second: "0" and "--max-turns" give "The value '0' of --max-turns is not a whole number of at
// least 1." CLI_step_no_sequence takes the sequence as text and the count as an integer, so "7"
// and 3 give "There is no sequence 7: 3 sequence(s) are listed."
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
    {"CLI_eval_needs_source", 6,
     "Les expressions se lisent dans le texte du modèle : donnez le fichier .tv.",
     "Expressions are read against the model text: give the .tv file."},
    {"CLI_step_needs_source", 6,
     "Les séquences se rejouent sur le texte du modèle : donnez le fichier .tv.",
     "Sequences are replayed on the model text: give the .tv file."},
    {"CLI_step_unknown_rule", 6, "La règle %s(%s) n'existe pas.", "There is no rule %s(%s)."},
    {"CLI_step_unknown_attribute", 6, "L'attribut %s(%s) n'existe pas.",
     "There is no attribute %s(%s)."},
    {"CLI_step_rule_not_planned", 6, "Aucune règle %s n'est planifiée dans cet état.",
     "No rule %s is planned in this state."},
    {"CLI_step_no_sequence", 6, "Il n'y a pas de séquence %s : %d séquence(s) sont listées.",
     "There is no sequence %s: %d sequence(s) are listed."},
    {"CLI_step_no_expression", 6, "Il n'y a pas d'expression %s : %d expression(s) sont ajoutées.",
     "There is no expression %s: %d expression(s) are added."},
    {"CLI_step_expression_refused", 3,
     "Expression gardée pour le modèle sans valeur, expression incorrecte : %s",
     "Expression kept for the model without values, wrong expression: %s"},
    {"CLI_export_option_alone", 6, "L'option %s demande le dossier des exports (--export DOSSIER).",
     "The option %s needs the folder of the exports (--export FOLDER)."},
    {"CLI_no_expression", 6, "Aucune expression n'est donnée.", "No expression given."},
    {"CLI_sequence_failed", 3, "Séquence %d '%s' : %s", "Sequence %d '%s': %s"},
    {"CLI_groups_from_configuration", 2,
     "Le groupe %s vient du fichier de configuration %s (-grp choisit les groupes).",
     "The group %s comes from the configuration file %s (-grp chooses the groups)."},
    {"CLI_probability_unknown", 3,
     "La probabilité de la séquence avant %s n'est pas calculée : un taux de la séquence "
     "n'est pas un nombre fini, positif ou nul.",
     "The probability of the sequence before %s is not computed: a rate of the sequence is "
     "not a finite number of at least 0."},
    {"CLI_no_sequence_file", 6, "Aucun fichier de séquences n'est donné.",
     "No sequence file given."},
    {"CLI_bad_turns", 6, "La valeur '%s' de %s n'est pas un nombre entier d'au moins 1.",
     "The value '%s' of %s is not a whole number of at least 1."},
    {"CLI_bad_constant_option", 6,
     "'%s' n'est pas de la forme OBJET.CONSTANTE=EXPRESSION (--const).",
     "'%s' is not of the form OBJECT.CONSTANT=EXPRESSION (--const)."},
    {"CLI_option_needs_source", 6,
     "L'option %s demande le texte du modèle (.tv) : un modèle compilé garde ses constantes et "
     "l'ordre de ses règles.",
     "The option %s needs the model text (.tv): a compiled model keeps its own constants and "
     "rule order."},
    {nullptr, 0, nullptr, nullptr},
};

// These rows have no number column: a key, then French, then English, and no text holds a %
// conversion. Line breaks exist only where \n is written, because adjacent literals are joined
// with nothing between them; a comma slipped between two pieces would push the rest into the next
// field. CLI_calculation_options starts with an empty line so that it can follow a usage text; the
// step, eval and verify usages name those options, while check, compile and print do not. Defaults
// such as 200 and 10 turns are plain text in both languages, so a changed default must be edited
// here twice.
const DISPLAY_MESSAGE_ROW text_rows[] = {
    {"CLI_version", "tlv0 version", "tlv0 version"},
    {"CLI_calculation_options",
     "\n"
     "Options de calcul (celles que le débogueur a enregistrées pour le modèle, sauf avec\n"
     "--no-config ; les options données l'emportent) :\n"
     "  --max-turns N        tours au maximum dans chaque étape de règles d'interaction\n"
     "                       (200 par défaut)\n"
     "  --max-turns-fixed N  tours au maximum dans les règles à temps fixe (10 par défaut)\n"
     "  --optimise, --no-optimise\n"
     "                       optimiser ou non l'ordre des règles d'interaction (oui par\n"
     "                       défaut ; modèle .tv seulement)\n"
     "  --forbid-simultaneous  interdire les événements simultanés\n"
     "  --check-independence   vérifier l'indépendance des règles d'occurrence\n"
     "  --const OBJET.CONSTANTE=EXPRESSION\n"
     "                       une valeur pour une constante ou un paramètre de loi ; l'option\n"
     "                       peut être répétée (modèle .tv seulement)\n"
     "  --config, --no-config\n"
     "                       lire ou non le fichier de configuration du débogueur :\n"
     "                       l'enregistrement du modèle et la langue des messages (LANG,\n"
     "                       sans -lang) ; lu par défaut, jamais écrit\n",
     "\n"
     "Calculation options (those the debugger recorded for the model, unless --no-config;\n"
     "the options given win):\n"
     "  --max-turns N        turns at most in each stage of interaction rules (default 200)\n"
     "  --max-turns-fixed N  turns at most in fixed-time rules (default 10)\n"
     "  --optimise, --no-optimise\n"
     "                       optimise the order of the interaction rules or not (default:\n"
     "                       optimise; .tv model only)\n"
     "  --forbid-simultaneous  forbid simultaneous events\n"
     "  --check-independence   check that the occurrence rules are independent\n"
     "  --const OBJECT.CONSTANT=EXPRESSION\n"
     "                       a value for a constant or a law parameter; the option may be\n"
     "                       repeated (.tv model only)\n"
     "  --config, --no-config\n"
     "                       read the debugger's configuration file or not: the model's\n"
     "                       record and the messages' language (LANG, without -lang); read\n"
     "                       by default, never written\n"},
    {"CLI_usage",
     "Usage : tlv0 COMMANDE [OPTIONS] ...\n"
     "\n"
     "Compagnon en console des modèles TALVEN.\n"
     "\n"
     "Commandes :\n"
     "  check    charge et vérifie un modèle (.tv)\n"
     "  compile  compile un modèle en fichier RIR (.rir)\n"
     "  print    écrit le texte d'un modèle compilé\n"
     "  step     fait avancer une simulation, une commande par ligne\n"
     "  eval     écrit la valeur d'expressions dans l'état initial\n"
     "  verify   rejoue et vérifie les séquences d'un fichier (.fds)\n"
     "\n"
     "tlv0 COMMANDE --help décrit une commande ; tlv0 --version donne la version.\n",
     "Usage: tlv0 COMMAND [OPTIONS] ...\n"
     "\n"
     "Console companion for TALVEN models.\n"
     "\n"
     "Commands:\n"
     "  check    load and verify a model (.tv)\n"
     "  compile  compile a model into a RIR file (.rir)\n"
     "  print    write the text of a compiled model\n"
     "  step     walk a simulation, one command a line\n"
     "  eval     write the values of expressions in the initial state\n"
     "  verify   replay and verify the sequences of a file (.fds)\n"
     "\n"
     "tlv0 COMMAND --help describes a command; tlv0 --version gives the version.\n"},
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
    {"CLI_step_usage",
     "Usage : tlv0 step [-lang f|e] [-grp GROUPE]... [--json] [--seq SEQUENCES.fds]\n"
     "                  [OPTIONS DE CALCUL] MODELE.tv|MODELE.rir\n"
     "\n"
     "Démarre une simulation du modèle et lit une commande par ligne sur l'entrée standard\n"
     "(help les décrit) ; chaque commande reçoit une réponse, en texte ou, avec --json, en un\n"
     "objet JSON par ligne. Les lignes commençant par # sont des commentaires. Les expressions\n"
     "(eval, break when, run until) et les séquences (record, replay) demandent le texte du\n"
     "modèle (.tv).\n"
     "export FICHIER.csv|FICHIER.json écrit la séquence courante, du premier état à l'état\n"
     "courant, un enregistrement par état, avec les valeurs des expressions de l'outil\n"
     "d'évaluation, que expr list montre et que expr add EXPRESSION complète (une séquence\n"
     "chargée s'exporte après replay N) ; le format vient de l'extension.\n"
     "break when, breaks, enable, disable, delete, run, goto et diff arrêtent une\n"
     "avance sur une condition, gèrent la liste des points d'arrêt, font avancer la simulation\n"
     "avec les choix par défaut, reviennent à un état et comparent deux états (help les décrit) ;\n"
     "les points d'arrêt et les expressions de l'outil d'évaluation que le débogueur a gardés\n"
     "pour le modèle sont repris, sauf avec --no-config.\n"
     "Code de sortie : 0 quand toutes les commandes ont réussi, 1 si la simulation ne démarre\n"
     "pas ou si une commande a échoué.\n"
     "\n"
     "  -lang f|e    langue des messages (sinon LANG de la configuration, sinon\n"
     "               celle du modèle)\n"
     "  -grp GROUPE  un groupe à simuler ; l'option peut être répétée\n"
     "  --json       une réponse JSON par ligne\n"
     "  --seq FICHIER  les séquences à rejouer (replay N)\n",
     "Usage: tlv0 step [-lang f|e] [-grp GROUP]... [--json] [--seq SEQUENCES.fds]\n"
     "                 [CALCULATION OPTIONS] MODEL.tv|MODEL.rir\n"
     "\n"
     "Starts a simulation of the model and reads one command a line from standard input\n"
     "(help lists them); every command gets a reply, as text or, with --json, as one JSON\n"
     "object a line. Lines beginning with # are comments. Expressions (eval, break when, run\n"
     "until) and sequences (record, replay) need the model text (.tv).\n"
     "export FILE.csv|FILE.json writes the current sequence, first state to current state,\n"
     "one record a state, with the values of the evaluation tool's expressions, which expr\n"
     "list shows and expr add EXPRESSION adds to (a loaded sequence is exported after\n"
     "replay N); the extension gives the format.\n"
     "break when, breaks, enable, disable, delete, run, goto and diff stop an advance on a\n"
     "condition, manage the list of breaks, run the simulation with the default choices, go\n"
     "back to a state and compare two states (help lists them); the breaks and the\n"
     "evaluation tool's expressions the debugger kept for the model are restored, unless\n"
     "--no-config.\n"
     "Exit status: 0 when every command succeeded, 1 when the simulation does not start or a\n"
     "command failed.\n"
     "\n"
     "  -lang f|e   language of the messages (else the configuration's LANG, else\n"
     "              the model's own)\n"
     "  -grp GROUP  a group to simulate; the option may be repeated\n"
     "  --json      one JSON reply a line\n"
     "  --seq FILE  the sequences to replay (replay N)\n"},
    {"CLI_eval_usage",
     "Usage : tlv0 eval [-lang f|e] [-grp GROUPE]... [OPTIONS DE CALCUL] MODELE.tv\n"
     "                  EXPRESSION...\n"
     "\n"
     "Démarre une simulation du modèle et écrit, une ligne par expression et dans l'ordre, la\n"
     "valeur de chaque expression dans l'état initial, après ses règles d'interaction. Une\n"
     "expression incorrecte donne une ligne vide ; les messages vont sur la sortie d'erreur.\n"
     "Code de sortie : 0 si toutes les expressions sont évaluées, 1 sinon.\n"
     "\n"
     "  -lang f|e    langue des messages (sinon LANG de la configuration, sinon\n"
     "               celle du modèle)\n"
     "  -grp GROUPE  un groupe à simuler ; l'option peut être répétée\n",
     "Usage: tlv0 eval [-lang f|e] [-grp GROUP]... [CALCULATION OPTIONS] MODEL.tv\n"
     "                 EXPRESSION...\n"
     "\n"
     "Starts a simulation of the model and writes, one line per expression and in order, the\n"
     "value of each expression in the initial state, after its interaction rules. A wrong\n"
     "expression gives an empty line; messages go to standard error.\n"
     "Exit status: 0 when every expression is evaluated, 1 otherwise.\n"
     "\n"
     "  -lang f|e   language of the messages (else the configuration's LANG, else\n"
     "              the model's own)\n"
     "  -grp GROUP  a group to simulate; the option may be repeated\n"},
    {"CLI_verify_usage",
     "Usage : tlv0 verify [-lang f|e] [-grp GROUPE]... [OPTIONS DE CALCUL] MODELE.tv\n"
     "                    SEQUENCES.fds [-o VERIFIEES.fds] [--export DOSSIER\n"
     "                    [--export-format csv|json] [--export-expr EXPRESSION]...]\n"
     "\n"
     "Rejoue chaque séquence du fichier avec les options de calcul ci-dessous et écrit chaque\n"
     "échec et le bilan sur la sortie d'erreur ; avec -o, écrit les séquences et leur validité\n"
     "dans un autre fichier.\n"
     "Code de sortie : 0 si toutes les séquences sont valides, 1 si l'une ne l'est pas, 2 si\n"
     "la vérification n'a pas pu avoir lieu ou qu'un export demandé n'a pas pu être écrit.\n"
     "\n"
     "  -lang f|e    langue des messages (sinon LANG de la configuration, sinon\n"
     "               celle du modèle)\n"
     "  -grp GROUPE  un groupe à simuler ; l'option peut être répétée\n"
     "  -o FICHIER   le fichier des séquences vérifiées\n"
     "  --export DOSSIER  écrit dans le dossier l'export de chaque séquence rejouée, jusqu'où\n"
     "               elle a pu l'être : N-NOM.csv et N-NOM.json, N sa position dans le\n"
     "               fichier ; le dossier est créé s'il manque (son parent doit exister),\n"
     "               lisible par son seul propriétaire\n"
     "  --export-format csv|json  un seul des deux formats\n"
     "  --export-expr EXPRESSION  une expression dont l'export donne la valeur dans chaque\n"
     "               état ; l'option peut être répétée\n",
     "Usage: tlv0 verify [-lang f|e] [-grp GROUP]... [CALCULATION OPTIONS] MODEL.tv\n"
     "                   SEQUENCES.fds [-o VERIFIED.fds] [--export FOLDER\n"
     "                   [--export-format csv|json] [--export-expr EXPRESSION]...]\n"
     "\n"
     "Replays every sequence of the file with the calculation options below and writes each\n"
     "failure and the summary to standard error; with -o, writes the sequences and their\n"
     "validity to another file.\n"
     "Exit status: 0 when every sequence is valid, 1 when some is not, 2 when the\n"
     "verification could not run or an export asked for could not be written.\n"
     "\n"
     "  -lang f|e   language of the messages (else the configuration's LANG, else\n"
     "              the model's own)\n"
     "  -grp GROUP  a group to simulate; the option may be repeated\n"
     "  -o FILE     the file of the verified sequences\n"
     "  --export FOLDER  writes into the folder the export of each sequence replayed, as far\n"
     "              as it replayed: N-NAME.csv and N-NAME.json, N its position in the file;\n"
     "              the folder is made when missing (its parent must exist), readable by its\n"
     "              owner only\n"
     "  --export-format csv|json  only one of the two formats\n"
     "  --export-expr EXPRESSION  an expression whose value in each state the export gives;\n"
     "              the option may be repeated\n"},
    {nullptr, nullptr, nullptr},
};

} // namespace

// Hands both tables over on the first call and does nothing on later ones, so each command can
// call it at its start without knowing whether another has already run in the same process, as
// happens when tests run several commands in-process. It has to come before the first use of a
// CLI_ key, since nothing in this file registers the rows at program start. The tables and their
// literals have static storage, so pointers to them stay valid after this function returns. A new
// message needs only a new row above the closing null row of its table, with no change here.
void register_tlv0_messages() {
    // The initialiser of a function-local static runs once, when control first reaches it, and the
    // language makes concurrent first callers wait until it has finished; no separate flag or lock
    // is needed. If the lambda throws, the variable counts as not initialised and the next call
    // runs the whole lambda again, including a registration that had already succeeded. The lambda
    // must not lead back to register_tlv0_messages(), because entering the same initialisation
    // again from the same thread is undefined behaviour.
    static const bool registered = [] {
        // The numbered rows go to the process reporter and the unnumbered ones to the message
        // catalogue, so a key has to be placed in the table that matches the way it is used. The
        // array is passed without a count, which is why the row with the null key must stay last,
        // with new rows above it.
        process_reporter().register_messages(message_rows);
        // Both registrations share this one lambda so that a caller getting past the static has
        // the diagnostics and the usage texts together, never one without the other. Here too the
        // array goes without a count and ends with a row of nulls.
        message_catalogue().register_texts(text_rows);
        // The value carries no result, since failure would show only as an exception; it exists
        // because the static needs something to be initialised with. The cast to void after the
        // lambda counts as a use of the variable, which keeps compilers from warning that it is
        // unused. Removing the variable and keeping only the two calls would register the rows
        // again on each call.
        return true;
    }();
    (void)registered;
}
