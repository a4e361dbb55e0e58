/// @file
/// The engine's message rows. This file's literals are compiled to ISO-8859-1.
#include "exec/exec_messages.h"

#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "frontend/model/expr_arith.h"
#include "frontend/model/model_keywords.h"

#include <vector>

namespace {

// Holds the engine's diagnostics as a table of key, number, French text and English text, and
// hands it to error reporters. The table is joined once with the front end's arithmetic rows into
// a single array closed by a null key, and both registration functions draw on that array. Keys
// are matched by spelling: sampleLaw, for instance, returns "TLV_exp_error" for a rate of 0, so
// renaming a key here means renaming it where it is raised. The two texts of a row take the same
// arguments in the same order, so a placeholder changed in one must change in the other.
const ERROR_MESSAGE_ROW engine_rows[] = {
    // Law sampler (RAND_xxx): raised without arguments by the caller.
    {"TLV_exp_error", 6, "Erreur sur le taux de défaillance de la loi exponentielle : lambda<=0.",
     "Bad value for the failure rate in exponential law: lambda<=0."},
    {"TLV_weibull_S_error", 6, "Erreur sur le paramètre S de la loi de Weibull.",
     "Bad value for the parameter S in Weibull law."},
    {"TLV_weibull_AT_error", 6, "Erreur sur les paramètres A et T de la loi de Weibull: A<=T.",
     "Bad value for parameters A and T in Weibull law: A<=T."},
    {"TLV_weibull_TAbeta_error", 6,
     "Erreur sur un des paramètres T, A ou beta de la loi de Weibull.",
     "Bad value for one parameter T, A or beta in Weibull law."},
    {"TLV_cycle_T_error", 6, "Erreur sur le paramètre T de la loi cycle : T<=0.",
     "Bad value for the parameter T in cycle law: T<=0."},
    {"TLV_point_F_error", 6, "Erreur sur les paramètres Fj de la loi point.",
     "Bad value for parameters Fj in point law."},
    {"TLV_point_T_error", 6, "Erreur sur les paramètres Tj de la loi point : Tj<0.",
     "Bad value for parameters Tj in point law : Tj<0."},
    {"TLV_uniform_AB_error", 6, "Erreur sur les paramètres A et B de la loi uniforme : A>B.",
     "Bad value for parameters A and B in uniform law: A>B."},
    {"TLV_triang_ABM_error", 6,
     "Erreur sur les paramètres A, B et M de la loi triangle : A>B ou M>B ou M<B.",
     "Bad value for parameters A, B and M in triangle law: A>B ou M>B ou M<B."},
    {"TLV_gumbel_error", 6, "Erreur sur un paramètre de la loi de Gumbel.",
     "Bad value for one parameter in Gumbel law."},
    {"TLV_frechet_error", 6, "Erreur sur un des paramètres de la loi de Frechet.",
     "Bad value for one parameter in Frechet law: negative value."},
    {"TLV_pareto_error", 6, "Erreur sur un des paramètres de la loi de Pareto.",
     "Bad value for one parameter in Pareto law."},
    {"TLV_normal_error", 6, "Erreur sur un paramètre de la loi normale.",
     "Bad value for one parameter in normal law."},
    {"TLV_erlang_lambda_error", 6,
     "Erreur sur un des paramètres lambda de la loi d'Erlang : valeur négative.",
     "Bad value for one parameter lambda in Erlang law: negative value."},
    {"TLV_erlang_k_error", 6, "Erreur sur un des paramètres k de la loi d'Erlang : k<1.",
     "Bad value for one parameter k in Erlang law: k<1."},
    {"TLV_lgn_S_error", 6, "Erreur sur le paramètre S de la loi log-normale.",
     "Bad value for the parameter S in log-normal law."},
    {"TLV_lgn_AT_error", 6, "Erreur sur les paramètres A et T de la loi log-normale : A<=T.",
     "Bad value for parameters A and T in log-normal law: A<=T."},
    {"TLV_lgn_ABT_error", 6, "Erreur sur un des paramètres de la loi log-normale.",
     "Bad value for one parameter in log-normal law."},
    {"TLV_gamma_S_error", 6, "Erreur sur le paramètre S de la loi gamma.",
     "Bad value for the parameter S in gamma law."},
    {"TLV_gamma_AT_error", 6, "Erreur sur les paramètres A et T de la loi gamma : A<=T.",
     "Bad value for parameters A and T in gamma law: A<=T."},
    {"TLV_beta_ab_error", 6, "Erreur sur les paramètres a et b de la loi beta : a>b.",
     "Bad value for parameters a and b in beta law: a>b."},
    {"TLV_law_nb_parameters_error", 6,
     "Nombre de paramètres insuffisant pour la loi, ou paire de paramètres incomplète.",
     "Too few parameters for the law, or an incomplete pair of parameters."},
    // Initial values and sub-model.
    {"TLV_init_loop", 6, "Boucle sur l'attribut %.700s pendant l'initialisation",
     "Loop on the attribute %.700s during initialisation."},
    {"TLV_attr_used_before_init", 6, "L'attribut %.700s est utilisé avant d'être initialisé",
     "The attribute %.700s is used before initialization."},
    {"TLV_unknown_group", 6, "Groupe inconnu : %.700s.", "Unknown group : %.700s."},
    {"TLV_attr_init_error", 6, "Les %d attributs suivants ne peuvent être initialisés :\n%.700s.",
     "Following %d attributes cannot be initialized :\n%.700s."},
    // Rows of the table that no operation raises.
    {"TLV_free_info", 2, "%.700s", "%.700s"},
    {"TLV_fire_error", 6, "La loi %.700s n'a pas pu être tirée.",
     "The distribution %.700s hasn't been fired."},
    {"TLV_T0_error", 6, "Parametre T0 négatif pour la loi %.700s.",
     "T0 is negative for the distribution %.700s."},
    {"TLV_TC_error", 6, "Erreur sur le temps constant de la loi TC : valeur négative.",
     "Bad value for the constant time in CT law: its value is negative."},
    {"TLV_no_modified_attr", 2, "Aucune valeur modifiee", "No modified attribute"},
    {"TLV_used_rule", 2, "Règle %.700s de %.700s déclanchée : %.700s",
     "Rule %.700s of %.700s used : %.700s"},
    {"TLV_stage_stable", 2, "L'étape %.700s sature après %d tours.",
     "Stage %.700s is stable after %d turns."},
    // Watchpoints and the states behind the current one.
    {"TLV_watch_other_model", 6,
     "Point de surveillance refusé : l'attribut appartient à un autre modèle.",
     "Watchpoint refused: the attribute belongs to another model."},
    {"TLV_state_not_restored", 6,
     "Le planning d'un état antérieur ne peut être reconstitué à partir de ses successeurs : "
     "il est lu sans candidat.",
     "The planning of an earlier state cannot be rebuilt from its successors: it is read "
     "without candidates."},
    // Stages and equation systems.
    {"TLV_stage_not_stable", 6, "L'étape %.700s ne sature pas après %d tours.",
     "Stage %.700s is not stable after %d turns."},
    {"TLV_uncoherent_equation", 6, "Equation %.700s(%.700s) incohérente.",
     "Uncoherent equation : %.700s(%.700s)."},
    {"TLV_not_square_matrix", 6,
     "La matrice du système %.700s n'est pas carrée : %d lignes, %d colonnes.",
     "The matrix of the system %.700s is not square : %d lines, %d columns."},
    {"TLV_system_error", 6, "Erreur à la résolution du système %.700s.",
     "Error while resolving the system %.700s."},
    // Occurrence rules and transitions.
    {"TLVSEQ_simultaneous_occurrences", 3,
     "Les règles suivantes sont simultanées ; seule la première a été tirée : %s.",
     "Folowing rules are simultaneous ; only the first one has been fired : %s."},
    {"TLVSEQ_simultaneous_occurrences_error", 6, "Les règles suivantes sont simultanées : %s.",
     "Folowing rules are simultaneous : %s."},
    {"TLVSEQ_dependent_occurrences", 3,
     "L'occurrence suivante est invalidée par les précédentes : %s.",
     "Folowing occurrence is invalidateted by previous occurences : %s."},
    {"TLVSEQ_dependent_occurrences_error", 6,
     "L'occurrence suivante est invalidée par les précédentes : %s.",
     "Folowing occurrence is invalidateted by previous occurences : %s."},
    {"TLVSEQ_error_choose_transition", 6, "Vous devez choisir une transition.",
     "You have to choose a transition."},
    {"TLVSEQ_info_transition_set", 2, "Transition '%s' choisie",
     "The transition '%s' successfully set"},
    {"TLVSEQ_error_transition_not_fired", 6, "Etat absorbant : la transition n'a pas été appliquée",
     "Absorbing state : transition is not applied."},
    {"TLVSEQ_error_object_not_defined", 6, "L'objet '%s' n'est pas défini",
     "The object'%s' is not defined."},
    {"TLVSEQ_error_choose_transition_failed", 6,
     "La transition '%s' choisie n'est pas applicable dans l'état courant",
     "The transition '%s' can't be applied in this state."},
    {"TLVSEQ_error_trans_duration", 6,
     "Erreur lors de la modification de la durée de la transition",
     "Error while modifying the transition duration."},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

// The joined array is built on the first call and kept in a function-local static, so later calls
// return the same pointer without copying again. Nothing modifies the vector after that, which
// keeps the pointer valid until static objects are destroyed at exit. The caller does not own the
// array and must not free it.
const ERROR_MESSAGE_ROW* engine_message_rows() {
    // The arithmetic rows are the front end's: constant folding raises the same messages, and
    // one table keeps one text per key.
    static const std::vector<ERROR_MESSAGE_ROW> rows = [] {
        std::vector<ERROR_MESSAGE_ROW> all;
        // The null key is the only end mark, so a row added after it in engine_rows would be
        // silently ignored. The loop stops before copying that closing row; copied here, it would
        // hide the arithmetic rows from a reader that stops at the first null key.
        for (const ERROR_MESSAGE_ROW* row = engine_rows; row->key != nullptr; ++row)
            all.push_back(*row);
        // The front end's table is walked by the same convention and must also end with a null
        // key. Keys are not compared between the tables: one present in both would appear twice in
        // the result, the engine's row first.
        for (const ERROR_MESSAGE_ROW* row = expr_arith_message_rows(); row->key != nullptr; ++row)
            all.push_back(*row);
        // Neither loop copied an end mark, so one is added for the whole. With 3 engine rows and 2
        // arithmetic rows, the vector would hold 6 entries, the null key at index 5. The function
        // returns a bare pointer without a length, so readers depend on this row to stop.
        all.push_back(ERROR_MESSAGE_ROW{nullptr, 0, nullptr, nullptr});
        return all;
    }();
    // The closing row is present even if both source tables are empty, so the pointer can be
    // dereferenced in every case.
    return rows.data();
}

// This overload has no once-only guard: each call passes the whole table to the given reporter
// again. It leaves the model keywords alone, unlike the overload without arguments.
void register_engine_messages(ERROR_REPORTER& reporter) {
    reporter.register_messages(engine_message_rows());
}

void register_engine_messages() {
    // The initialiser of a local static runs on the first call only, and concurrent first callers
    // wait until it has finished. If it throws, the static stays uninitialised and the next call
    // runs both steps again from the start. Neither step may call this function back, since
    // re-entering the initialisation is undefined behaviour.
    static const bool registered = [] {
        // The argument selects the other overload, so this is not a recursive call.
        register_engine_messages(process_reporter());
        // Kept under the same guard, so the keywords are registered once, after the message rows.
        register_model_keywords();
        // The value carries no result; it exists because the static needs an initialiser, and its
        // completion is what marks the work as done.
        return true;
    }();
    (void)registered;
}
