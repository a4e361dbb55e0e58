/// @file
/// The fault-tree generator's message rows and label texts. This file's literals are compiled
/// to ISO-8859-1.
#include "ft_messages.h"

#include "exec/exec_messages.h"
#include "foundations/process.h"

namespace {

// Holds two bilingual tables, one of messages and one of label texts, and hands them to the shared
// reporter and catalogue. A message row is a key, a number, the French text and the English text;
// a label row has no number. Both texts of a message row carry the same printf conversions in the
// same order, since one argument list must fit either language: "FT_test_not_boolean" takes the
// attribute, then the object, in both. The accessors expose the tables as bare pointers, and the
// registration function passes the same tables on, so a new row needs no other change here.
const ERROR_MESSAGE_ROW message_rows[] = {
    {"FT_begin_execute", 2, "Dendrix version %s", "Dendrix version %s"},
    {"FT_syntax", 6,
     "Usage:\n\tdendrix fichier_rir fichier_param.xml [-o fichier_sortie.xml]\n\t[-wait] [-trace "
     "n fichier_trace]\n\t[-mef fichier_mef.xml] [-dot fichier_arbre.dot]\n\t : permet de lancer "
     "dendrix (version \"%s\")\n\t\tLe modele (.RIR) est "
     "charge et les parametres sont analyses.\n\n\t-o permet de preciser un fichier de sortie. "
     "Par defaut, sortie standard.\n\t-wait permet d'attendre a la fin du traitement.\n\t-trace "
     "permet de preciser un niveau de trace (de 1 à 10) et le fichier de trace.\n\t-mef permet "
     "d'ecrire aussi l'arbre au format Open-PSA MEF (fichier XML).\n\t-dot permet d'ecrire aussi "
     "l'arbre au format Graphviz (fichier dot).",
     "Usage:\n\tdendrix rir_file param_file.xml [-o output_file.xml]\n\t[-wait] [-trace n "
     "trace_file]\n\t[-mef mef_file.xml] [-dot tree_file.dot]\n\t : launch dendrix (version "
     "\"%s\")\n\t\tThe model (.RIR) is loaded and "
     "parameters are analysed.\n\n\t-o define the output file. Default is standard output.\n\t"
     "-wait wait for user input before ending process.\n\t-trace define the trace level (from 1 "
     "to 10) and the trace file.\n\t-mef also write the tree as an Open-PSA MEF document (XML "
     "file).\n\t-dot also write the tree as a Graphviz digraph (dot file)."},
    {"FT_end_of_process", 2, "Le traitement est termine ; appuyez sur une touche pour quitter",
     "End of the process, press a key to quit"},
    {"FT_error_in_loading_rir", 6, "Impossible de charger le modele RIR \"%s\"",
     "The RIR model \"%s\" can't be loaded"},
    {"FT_model_source_not_rir", 6,
     "Le fichier %s est un modèle source (.tv), pas un modèle compilé (RIR) : compilez-le "
     "d'abord avec 'tlv0 compile'.",
     "The file %s is a model source (.tv), not a compiled model (RIR): compile it first with "
     "'tlv0 compile'."},
    {"FT_system_reason", 2, "Raison donnée par le système : %s", "Reason given by the system: %s"},
    {"SIMPLIFICATION_VALUE_NOT_ALLOWED", 6,
     "Ligne %d : Valeur de simplification '%s' non autorisée",
     "Line %d : unknown simplification value '%s'"},
    {"COHERENCY_VALUE_NOT_ALLOWED", 6, "Ligne %d : Valeur de cohérence '%s' non autorisée",
     "Line %d : unknown coherency value '%s'"},
    {"UNLOOP_VALUE_NOT_ALLOWED", 6, "Ligne %d : Valeur de débouclage '%s' non autorisée",
     "Line %d : unknown loop value '%s'"},
    {"NO_OBJECT_DEFINED_IN_TEST", 6,
     "Ligne %d : Nom d'objet non renseigné dans le test de variable",
     "Line %d : No object name in the variable test"},
    {"NO_VAR_DEFINED_IN_TEST", 6,
     "Ligne %d : Nom de variable non renseigné dans le test de variable",
     "Line %d : No variable name in the variable test"},
    {"NO_GOOD_OBJECT_NAME_IN_TEST", 6, "Ligne %d : L'objet '%s' n'est pas défini dans le modèle",
     "Line %d : the object '%s' is not defined in the model"},
    {"MAX_SONS_GATE_TOO_SMALL", 6,
     "Ligne %d : Le nombre de fils par porte doit etre superieur ou egal a 2",
     "Line %d : The number of sons per gate must be greater than 2"},
    {"MAX_H_GATES_TOO_SMALL", 6,
     "Ligne %d : Le nombre de portes dans la direction horizontale doit etre superieur ou egal "
     "a 2",
     "Line %d : The number of gates in the horizontal direction must be greater than 2"},
    {"MAX_V_GATES_TOO_SMALL", 6,
     "Ligne %d : Le nombre de portes dans la direction verticale doit etre superieur ou egal a 2",
     "Line %d : The number of gates in the vertical direction must be greater than 2"},
    {"NO_GOOD_VAR_NAME_IN_TEST", 6, "Ligne %d : L'objet '%s' ne contient pas de variable '%s'",
     "Line %d : The object '%s' does not contain a variable named '%s'"},
    {"NO_TREE_NAME_DEFINED", 6, "Vous devez renseigner un nom d'arbre",
     "You have to define a tree name"},
    {"NO_VAR_TEST_DEFINED", 6, "Vous devez renseigner 1 ou plusieurs test de variable",
     "You have to define at least one variable test"},
    {"NO_PREFIX_DEFINED", 6, "Vous devez renseigner le préfixe de l'arbre",
     "You have to define the tree prefix"},
    {"GATE_POSITION_ERROR", 6, "Erreur de positionnement d'une porte x=%d, y=%d",
     "Error in a gate position x=%d, y=%d"},
    // Runs that would otherwise end without a word.
    {"FT_no_output_template", 6,
     "Le fichier de paramètres %s ne donne pas de modèle de sortie (TREE ou CONFIG_FILE)",
     "The parameter file %s gives no output template (TREE or CONFIG_FILE)"},
    {"FT_test_not_boolean", 6,
     "Le test de variable porte sur l'attribut non booléen %s de l'objet %s",
     "The variable test names the attribute %s of the object %s, which is not boolean"},
    {"FT_page_layout_failed", 6, "La page de la porte %s ne peut pas être mise en place",
     "The page of the gate %s can't be laid out"},
    {"FT_top_event_always_true", 3,
     "Le test de %s(%s) est toujours vrai : son événement sommet se réduit à la constante VRAI",
     "The test of %s(%s) is always true: its top event comes down to the constant TRUE"},
    {"FT_top_event_never_true", 3,
     "Le test de %s(%s) n'est jamais vrai : son événement sommet se réduit à la constante FAUX",
     "The test of %s(%s) is never true: its top event comes down to the constant FALSE"},
    {nullptr, 0, nullptr, nullptr},
};

// "%RULE" and "%OBJET" are placeholders of the label templates, not printf conversions.
const DISPLAY_MESSAGE_ROW label_rows[] = {
    {"FT_transition_label", "Transition %RULE de %OBJET", "Transition %RULE of %OBJET"},
    {"FT_occ_rule_label", "RO %RULE de %OBJET", "OR %RULE of %OBJET"},
    {"FT_occ_rule_cond_label", "Condition de %RULE de %OBJET verifiee",
     "Condition of %RULE of %OBJET verified"},
    {"FT_inter_rule_cond_label", "Condition de la RI %RULE de %OBJET verifiee",
     "Condition of IR %RULE of %OBJET verified"},
    {"FT_non_label", "Non ", "Not "},
    {"FT_not_boolean_loop_label", "Boucle non booléenne", "Not boolean loop"},
    {nullptr, nullptr, nullptr},
};

} // namespace

// Gives other files a read-only view of a table that the unnamed namespace otherwise keeps private
// to this one. The rows have static storage, so the caller frees nothing and may keep the pointer.
const ERROR_MESSAGE_ROW* dendrix_message_rows() {
    // The array decays to a pointer to its first row and its length is lost. A reader can stop
    // only at the null key, so new rows must go above that last row; one added below it would not
    // be reached.
    return message_rows;
}

// Works as the message accessor does, but the texts are templates or fragments. "FT_non_label"
// ends with a blank because the output writer appends the gate's label straight after it: "Not "
// and "pump stopped" give "Not pump stopped".
const DISPLAY_MESSAGE_ROW* dendrix_label_rows() {
    return label_rows;
}

// Must have run before a tree is written, because the output writer looks up "FT_non_label" in the
// message catalogue by its key. Further calls cost nothing and add no second copy of the rows.
void register_dendrix_messages() {
    // The initializer of a local static runs on the first call only, and a concurrent caller waits
    // until it has finished. If it throws, the static stays uninitialized and the next call runs
    // every step again. Nothing called from inside may come back to this function, since
    // re-entering the initialization is undefined behaviour.
    static const bool registered = [] {
        register_engine_messages();
        // Only the message rows go to the reporter.
        process_reporter().register_messages(message_rows);
        // The labels go to the catalogue instead, as plain texts fetched by key: their "%RULE" and
        // "%OBJET" must not reach a printf-style formatter, which would read "%R" or "%O" as a
        // conversion.
        message_catalogue().register_texts(label_rows);
        // The value carries no result of the registrations; it only gives the static something to
        // be initialized with.
        return true;
    }();
    (void)registered;
}
