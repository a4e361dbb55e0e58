/// @file
/// The message rows of the MEF and Graphviz exports. This file's literals are compiled to
/// ISO-8859-1.
#include "ft_export_messages.h"

#include "foundations/error_reporter.h"
#include "foundations/process.h"

namespace {

// Holds the bilingual wording of the MEF and Graphviz exports in two constant tables, French first
// and English second, and makes them known to the process. The first table has messages to report;
// the second has short texts meant for the MEF document and the reasons why a repair is left out.
// Both are passed on as bare pointers without a count, so the null-key row must stay last and new
// rows go above it. Within a row, both languages must take the same %s arguments in the same
// order: FT_MEF_law_placeholder takes law, event, then probability in each.
const ERROR_MESSAGE_ROW export_rows[] = {
    {"FT_MEF_loop", 6,
     "Le fichier MEF %s n'est pas écrit : l'arbre garde une boucle passant par la porte %s "
     "(UNLOOP FAUX)",
     "The MEF file %s is not written: the tree keeps a loop through the gate %s (UNLOOP "
     "FALSE)"},
    {"FT_MEF_loop_kept", 6,
     "Le fichier MEF %s n'est pas écrit : l'arbre %s a été construit en gardant ses boucles "
     "(UNLOOP FAUX)",
     "The MEF file %s is not written: the tree %s was built with its loops kept (UNLOOP "
     "FALSE)"},
    {"FT_MEF_no_tree", 6, "Le fichier MEF %s n'est pas écrit : il n'y a pas d'arbre",
     "The MEF file %s is not written: there is no tree"},
    {"FT_DOT_no_tree", 6, "Le fichier dot %s n'est pas écrit : il n'y a pas d'arbre",
     "The dot file %s is not written: there is no tree"},
    {"FT_MEF_law_placeholder", 3,
     "La loi %s de l'événement de base %s n'a pas d'équivalent MEF : probabilité provisoire "
     "%s, à fournir",
     "The law %s of the basic event %s has no MEF counterpart: placeholder probability %s, to "
     "be supplied"},
    {"FT_MEF_bad_law_parameters", 4,
     "Les paramètres de la loi %s de l'événement de base %s sont invalides dans l'état "
     "initial : probabilité provisoire %s, à fournir",
     "The parameters of the law %s of the basic event %s are not valid in the initial state: "
     "placeholder probability %s, to be supplied"},
    {"FT_MEF_no_transition", 4,
     "L'événement de base %s ne correspond à aucune transition du modèle : probabilité "
     "provisoire %s, à fournir",
     "The basic event %s matches no transition of the model: placeholder probability %s, to "
     "be supplied"},
    {"FT_MEF_repair_not_paired", 3,
     "La réparation de l'événement de base %s ne peut pas être associée à sa défaillance (%s) : "
     "sa probabilité reste celle de la défaillance sur le temps de mission, sans réparation",
     "The repair of the basic event %s can't be paired with its failure (%s): its probability "
     "stays that of the failure over the mission time, without repair"},
    {nullptr, 0, nullptr, nullptr},
};

// Texts written into the MEF document: the "placeholder" attribute that tells the user a
// probability is to be supplied, and why.
const DISPLAY_MESSAGE_ROW export_texts[] = {
    {"FT_MEF_placeholder_law", "loi sans équivalent MEF : probabilité à fournir",
     "law without MEF counterpart: probability to be supplied"},
    {"FT_MEF_placeholder_parameters",
     "paramètres de loi invalides dans l'état initial : probabilité à fournir",
     "law parameters not valid in the initial state: probability to be supplied"},
    {"FT_MEF_placeholder_transition", "aucune transition du modèle : probabilité à fournir",
     "no transition of the model: probability to be supplied"},
    {"FT_MEF_placeholder_external", "porte d'un autre arbre : probabilité à fournir",
     "gate of another tree: probability to be supplied"},
    {"FT_MEF_placeholder_undecided", "porte restée indécise : probabilité à fournir",
     "gate left undecided: probability to be supplied"},
    // Why a repair is not written with its failure.
    {"FT_MEF_repair_several", "plusieurs transitions la réparent", "several transitions repair it"},
    {"FT_MEF_repair_not_undoing", "la réparation ne défait pas exactement la défaillance",
     "the repair does not exactly undo the failure"},
    {"FT_MEF_repair_not_exponential",
     "la réparation ne suit pas une loi exponentielle de taux valide",
     "the repair does not follow an exponential law of valid rate"},
    {nullptr, nullptr, nullptr},
};

} // namespace

// Gives direct access to the static table, whether or not it has been registered. The caller walks
// the rows until the null key and must not free them.
const ERROR_MESSAGE_ROW* export_message_rows() {
    return export_rows;
}

// Same contract as `export_message_rows`, but the rows have three fields, with no number between
// the key and the French text.
const DISPLAY_MESSAGE_ROW* export_text_rows() {
    return export_texts;
}

// The work sits in the initialiser of a local static, so it runs on the first call and later calls
// cost only a check; the language also makes concurrent first calls wait for it. Because nothing
// happens before that call, the tables don't depend on the order in which static objects of other
// files are built. The cast to void only keeps the otherwise unread flag from raising a warning.
void register_export_messages() {
    static const bool registered = [] {
        process_reporter().register_messages(export_rows);
        message_catalogue().register_texts(export_texts);
        return true;
    }();
    (void)registered;
}
