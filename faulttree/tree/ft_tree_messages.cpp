/// @file
/// The tree construction's message rows. This file's literals are compiled to ISO-8859-1.
#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "tree/ft_builder.h"

namespace {

// The French and English texts of a row must keep the same conversions in the same order, as one
// argument list has to fit both: a level count for %u, then a gate for %s in the first row. New
// rows go before the null one that closes the table.
const ERROR_MESSAGE_ROW tree_rows[] = {
    {"FT_TREE_explanation_too_deep", 6,
     "L'explication atteint %u niveaux imbriqués, plus que la pile de la machine n'en tient "
     "(porte %s) : l'arbre n'est pas construit",
     "The explanation reaches %u nested levels, more than the machine stack holds (gate %s): "
     "the tree is not built"},
    {"FT_TREE_sequence_function", 6,
     "L'expression %s dépend de la séquence simulée (tirage, date, durée ou réalisation) et n'a "
     "pas de valeur hors séquence (porte %s) : l'arbre n'est pas construit",
     "The expression %s depends on the simulated sequence (draw, date, duration or "
     "occurrence) and has no value outside a sequence (gate %s): the tree is not built"},
    {"FT_TREE_no_prefix", 6,
     "Le préfixe de l'arbre n'est pas défini : l'étape des drapeaux ne peut être nommée",
     "The tree prefix is not defined: the flags stage cannot be named"},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

void register_tree_messages() {
    // The initialiser of a local static runs once, even under concurrent first calls, so calling
    // this function again adds no duplicate rows.
    static const bool registered = [] {
        process_reporter().register_messages(tree_rows);
        return true;
    }();
    (void)registered;
}
