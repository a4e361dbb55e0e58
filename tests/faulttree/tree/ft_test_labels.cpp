/// @file
/// The label texts of the tree elements, as the program registers them. This file's literals
/// are compiled to ISO-8859-1.
#include "foundations/process.h"
#include "ft_tree_test_support.h"

namespace {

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

void register_test_label_texts() {
    static const bool registered = [] {
        process_reporter().catalogue().register_texts(label_rows);
        return true;
    }();
    (void)registered;
}
