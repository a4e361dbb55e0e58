/// @file
/// The engine's message table seen by a reporter built with it alone, as the fault-tree
/// generator builds its reporter: evaluation, initial-value and sub-model rows, and the
/// arithmetic rows it shares with constant folding.
#include "exec/exec_messages.h"
#include "foundations/error_reporter.h"
#include "memory_stream.h"

#include <gtest/gtest.h>

namespace {

// One reporter writes to a memory stream while the catalogue's language changes between reports,
// and the text is compared once at the end. The reporter is built before any language is set, so
// the language must be looked up at each report: the four English lines and the two French ones
// depend on where the set_language calls stand.
TEST(EngineMessageTable, HoldsTheArithmeticAndInitialisationRows) {
    DISPLAY_CATALOGUE catalogue;
    MEMORY_STREAM out;
    ERROR_REPORTER reporter(catalogue, engine_message_rows(), out.file());
    catalogue.set_language(LANG_ENGLISH);
    EXPECT_TRUE(reporter.report("TLV_zero_divide"));
    EXPECT_TRUE(reporter.report("TLV_modulo_zero_divide"));
    EXPECT_TRUE(reporter.report("TLV_attr_used_before_init", "level"));
    // The list passed as text ends with a newline and the row closes the sentence itself, hence
    // the full stop alone on its line in the expected output.
    EXPECT_TRUE(reporter.report("TLV_attr_init_error", 2, "\ta OF O\n\tb OF O\n"));
    catalogue.set_language(LANG_FRENCH);
    EXPECT_TRUE(reporter.report("TLV_unknown_group", "pompes"));
    EXPECT_TRUE(reporter.report("TLV_attr_used_before_init", "niveau"));
    // French accents are expected as single Latin-1 bytes, not UTF-8.
    EXPECT_EQ(out.text(),
              "Error   : Zero divide.\n"
              "Error   : Remainder of an integer division by zero.\n"
              "Error   : The attribute level is used before initialization.\n"
              "Error   : Following 2 attributes cannot be initialized :\n"
              "\ta OF O\n\tb OF O\n.\n"
              "Erreur  : Groupe inconnu : pompes.\n"
              "Erreur  : L'attribut niveau est utilis\xE9 avant d'\xEAtre initialis\xE9\n");
}

TEST(EngineMessageTable, RowsNothingRaisesAreCatalogued) {
    DISPLAY_CATALOGUE catalogue;
    // Rows are only looked up here, never reported, so no output file is given.
    ERROR_REPORTER reporter(catalogue, engine_message_rows(), nullptr);
    const struct {
        const char* key;
        int criticity;
    } rows[] = {
        {"TLV_free_info", 2},    {"TLV_fire_error", 6},       {"TLV_T0_error", 6},
        {"TLV_TC_error", 6},     {"TLV_no_modified_attr", 2}, {"TLV_used_rule", 2},
        {"TLV_stage_stable", 2}, {"TLV_init_loop", 6},        {"TLV_fact_error", 6},
    };
    for (const auto& row : rows) {
        const ERROR_MESSAGE& m = reporter.message(row.key);
        EXPECT_EQ(m.criticity, row.criticity) << row.key;
        EXPECT_STRNE(m.english, UNDEFINED_MESSAGE) << row.key;
        EXPECT_STRNE(m.french, UNDEFINED_MESSAGE) << row.key;
    }
}

} // namespace
