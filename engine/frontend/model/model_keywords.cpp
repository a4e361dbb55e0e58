/// @file
/// The model language's keyword texts, shown by the printer and the messages.
#include "frontend/model/model_keywords.h"

#include "foundations/process.h"

namespace {

// Pairs each display key with its French and English spelling, and loads the pairs into the
// catalogues that turn keys into text. Code elsewhere names a keyword by its key: TLV0_ET reads
// "ET" in French and "AND" in English. The operator table stores some of these keys as operator
// names and looks up others for domain names, so renaming a key here means changing it there as
// well. A caller runs register_model_keywords before asking a catalogue for a text; later calls
// cost almost nothing. The row of null pointers marks the end and must stay last.
const DISPLAY_MESSAGE_ROW keyword_rows[] = {
    {"TLV0_VRAI", "VRAI", "TRUE"},
    {"TLV0_FAUX", "FAUX", "FALSE"},
    {"TLV0_DE", "DE", "OF"},
    {"TLV0_ET", "ET", "AND"},
    {"TLV0_OU", "OU", "OR"},
    {"TLV0_NON", "NON", "NOT"},
    {"TLV0_PARMI", "PARMI", "WITHIN"},
    {"TLV0_AU_MOINS", "AU_MOINS", "AT_LEAST"},
    {"TLV0_DATE_COURANTE", "DATE_COURANTE", "CURRENT_DATE"},
    {"TLV0_INTEGRALE", "INTEGRALE", "INTEGRAL"},
    {"TLV0_DEJA_REALISE", "DEJA_REALISE", "ALREADY_REALIZED"},
    {"TLV0_TEMPS_DE_SEJOUR", "TEMPS_DE_SEJOUR", "STATE_TIME"},
    {"TLV0_condition", "CONDITION", "CONDITION"},
    {"TLV0_stage_order", "ORDRE_DES_ETAPES", "STEPS_ORDER"},
    {"TLV0_default_stage", "etape_par_defaut", "default_step"},
    {"TLV0_system_names", "NOMS_DES_SYSTEMES", "SYSTEM_NAMES"},
    {"TLV0_group_names", "NOMS_DES_GROUPES", "GROUP_NAMES"},
    {"TLV0_group_all", "TOUT", "ALL"},
    {"TLV0_group_without_name", "SANS_NOM", "WITHOUT_NAME"},
    {"TLV0_type", "TYPE", "CLASS"},
    {"TLV0_kind_of", "SORTE_DE", "KIND_OF"},
    {"TLV0_object", "OBJET", "OBJECT"},
    {"TLV0_interface", "INTERFACE", "INTERFACE"},
    {"TLV0_description", "DESCRIPTION", "DESCRIPTION"},
    {"TLV0_domain", "DOMAINE", "DOMAIN"},
    {"TLV0_d_boolean", "BOOLEEN", "BOOLEAN"},
    {"TLV0_d_integer", "ENTIER", "INTEGER"},
    {"TLV0_equation", "EQUATION", "EQUATION"},
    {"TLV0_linear", "LINEAIRE", "LINEAR"},
    {"TLV0_d_real", "REEL", "REAL"},
    {"TLV0_d_symbol", "SYMBOLIQUE", "SYMBOL"},
    {"TLV0_label", "LIBELLE", "LABEL"},
    {"TLV0_constant", "CONSTANTE", "CONSTANT"},
    {"TLV0_law_parameter", "PARAMETRE_LOI", "DIST_PARAMETER"},
    {"TLV0_attribute", "ATTRIBUT", "ATTRIBUTE"},
    {"TLV0_effect", "EFFET", "EFFECT"},
    {"TLV0_reinitialisation", "REINITIALISATION", "REINITIALISATION"},
    {"TLV0_then", "ALORS", "THEN"},
    {"TLV0_else", "SINON", "ELSE"},
    {"TLV0_if", "SI", "IF"},
    {"TLV0_law", "LOI", "DIST"},
    {"TLV0_interaction", "INTERACTION", "INTERACTION"},
    {"TLV0_occurrence", "OCCURRENCE", "OCCURRENCE"},
    {"TLV0_failure_transition", "DEFAILLANCE", "FAULT"},
    {"TLV0_indispo_transition", "INDISPONIBILITE", "UNAVAILABILITY"},
    {"TLV0_transition_transition", "TRANSITION", "TRANSITION"},
    {"TLV0_repair_transition", "REPARATION", "REPAIR"},
    {"TLV0_may_occur", "IL_PEUT_SE_PRODUIRE", "MAY_OCCUR"},
    {"TLV0_or_else", "OU_BIEN", "OR_ELSE"},
    {"TLV0_inducing", "PROVOQUE", "INDUCING"},
    {"TLV0_resolve_system", "RESOUDRE_SYSTEME", "SOLVE_SYSTEM"},
    {"TLV0_ctm", "T_C", "C_T"},
    {"TLV0_ctm_m", "T_C_M", "C_T_M"},
    {"TLV0_group", "GROUPE", "GROUP"},
    {"TLV0_stage", "ETAPE", "STEP"},
    {"TLV0_equation_system", "SYSTEME_EQUATIONS", "EQUATION_SYSTEM"},
    {"TLV0_formula", "FORMULE", "FORMULA"},
    {"TLV0_kind", "GENRE", "KIND"},
    {nullptr, nullptr, nullptr},
};

} // namespace

// Gives the array itself, with no row count: a reader walks it until the null key. Nothing is
// registered by this call.
const DISPLAY_MESSAGE_ROW* model_keyword_rows() {
    return keyword_rows;
}

// Cheap enough to call before every lookup, as the operator table does, so no start-up order has
// to be arranged between the users of the keywords.
void register_model_keywords() {
    // Both process catalogues hold the keywords: the reporter's messages name them too.
    static const bool registered = [] {
        model_keyword_catalogue().register_texts(keyword_rows);
        message_catalogue().register_texts(keyword_rows);
        // The value carries no information. It gives the static variable an initialiser, and the
        // language runs that initialiser once, even when several threads make the first call
        // together.
        return true;
    }();
    (void)registered;
}
