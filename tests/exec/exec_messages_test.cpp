/// @file
/// The engine's message table as a reporter sees it. This file's literals are compiled to
/// ISO-8859-1, like the table.
#include "exec/exec_messages.h"
#include "exec/laws.h"
#include "foundations/error_reporter.h"
#include "memory_stream.h"

#include <gtest/gtest.h>

namespace {

// Keys for rejected law parameters. The first test looks each one up in the engine's rows, so a
// new key is covered there only once it is added to this list.
const char* const law_keys[] = {
    "TLV_exp_error",        "TLV_weibull_S_error",
    "TLV_weibull_AT_error", "TLV_weibull_TAbeta_error",
    "TLV_cycle_T_error",    "TLV_point_F_error",
    "TLV_point_T_error",    "TLV_uniform_AB_error",
    "TLV_triang_ABM_error", "TLV_gumbel_error",
    "TLV_frechet_error",    "TLV_pareto_error",
    "TLV_normal_error",     "TLV_erlang_lambda_error",
    "TLV_erlang_k_error",   "TLV_lgn_S_error",
    "TLV_lgn_AT_error",     "TLV_lgn_ABT_error",
    "TLV_gamma_S_error",    "TLV_gamma_AT_error",
    "TLV_beta_ab_error",    "TLV_law_nb_parameters_error",
};

TEST(EngineMessages, EveryLawKeyIsAnErrorInBothLanguages) {
    DISPLAY_CATALOGUE catalogue;
    // The null third argument stands where the next test passes an output file; this test only
    // looks rows up and prints nothing.
    ERROR_REPORTER reporter(catalogue, engine_message_rows(), nullptr);
    for (const char* key : law_keys) {
        const ERROR_MESSAGE& m = reporter.message(key);
        EXPECT_EQ(m.criticity, 6) << key;
        // A key without a row does not fail the lookup: message() hands back a row whose text is
        // UNDEFINED_MESSAGE, so a missing or misspelt key shows up only through this comparison.
        EXPECT_STRNE(m.french, UNDEFINED_MESSAGE) << key;
        EXPECT_STRNE(m.english, UNDEFINED_MESSAGE) << key;
        // Equal texts would mean that one language was copied into the other's column.
        EXPECT_STRNE(m.french, m.english) << key;
    }
    EXPECT_STREQ(LAW_PARAMETER_COUNT_KEY, "TLV_law_nb_parameters_error");
}

TEST(EngineMessages, TextsAreWrittenAsCatalogued) {
    DISPLAY_CATALOGUE catalogue;
    MEMORY_STREAM out;
    ERROR_REPORTER reporter(catalogue, engine_message_rows(), out.file());
    EXPECT_TRUE(reporter.report("TLV_exp_error"));
    EXPECT_TRUE(reporter.report("TLV_erlang_lambda_error"));
    // Switching the catalogue after two reports changes the third one only: the reporter consults
    // the catalogue at each report, and French applies until a language is set.
    catalogue.set_language(LANG_ENGLISH);
    EXPECT_TRUE(reporter.report("TLV_point_T_error"));
    EXPECT_EQ(
        out.text(),
        "Erreur  : Erreur sur le taux de défaillance de la loi exponentielle : lambda<=0.\n"
        "Erreur  : Erreur sur un des paramètres lambda de la loi d'Erlang : valeur négative.\n"
        "Error   : Bad value for parameters Tj in point law : Tj<0.\n");
    EXPECT_EQ(reporter.error_count(), 3);
}

TEST(EngineMessages, RegisteringIntoAnExistingReporter) {
    DISPLAY_CATALOGUE catalogue;
    ERROR_REPORTER reporter(catalogue, nullptr, nullptr);
    // Without engine rows the key gives the placeholder text, which proves that the text found
    // below comes from the registration.
    EXPECT_STREQ(reporter.message("TLV_beta_ab_error").french, UNDEFINED_MESSAGE);
    register_engine_messages(reporter);
    EXPECT_STREQ(reporter.message("TLV_beta_ab_error").french,
                 "Erreur sur les paramètres a et b de la loi beta : a>b.");
    // The shared rows stay.
    EXPECT_EQ(reporter.message("ALL_error_in_open_file").criticity, 6);
    EXPECT_STRNE(reporter.message("ALL_error_in_open_file").french, UNDEFINED_MESSAGE);
}

} // namespace
