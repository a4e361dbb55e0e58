/// @file
/// The operator table, function-name lookup, parameter counts, domain names, and the message
/// tables the expression code reports with.
#include "expr_test_support.h"
#include "foundations/error_reporter.h"
#include "frontend/model/expr_arith.h"
#include "frontend/model/frontend_messages.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Fixture for tests that read operator names, which depend on a process-wide language. Each test
// chooses its own language, and the model member makes the keyword texts available before the body
// runs.
class OperatorTable : public ::testing::Test {
protected:
    PARSE_PARAM model; // registers the keyword texts and messages
    // The language outlives the test, so it is put back here; this also runs when an assertion has
    // ended the test early.
    void TearDown() override { set_process_language(LANG_NONE); }
};

TEST_F(OperatorTable, EveryRowSitsAtItsCode) {
    for (int code = 0; code < OPERATOR_COUNT; ++code) {
        const TLV_OPERATOR& row = operator_row(code);
        // Code and index must agree, because a row is fetched by its code: one row inserted or
        // left out would shift the meaning of those after it.
        EXPECT_EQ(row.code, code);
        EXPECT_LE(row.arity, 3) << code;
        // typed operators have a result domain, untyped ones have none
        if (is_typed_code(code))
            EXPECT_NE(row.result, 0) << code;
        else
            EXPECT_EQ(row.result, 0) << code;
    }
    // Codes just outside the table, on either side, give a neutral row with no operands and an
    // empty name, so callers get a row even for -1.
    EXPECT_EQ(operator_row(-1).arity, 0);
    EXPECT_STREQ(operator_row(OPERATOR_COUNT).prefix, "");
}

TEST_F(OperatorTable, ColumnsOfRepresentativeRows) {
    // Result and operand hold domain numbers: 1 boolean, 2 integer, 3 real, above 3 symbolic, 0
    // for none. Row 23, for example, is ">=" on two integers giving a boolean. The rows from 84 on
    // are untyped, so both their domains are 0.
    struct {
        int code;
        const char* prefix;
        const char* infix;
        int result;
        int operand;
        int arity;
    } rows[] = {
        {0, "", "", 1, 1, 1},
        {1, "", "", 2, 1, 1},
        {2, "", "", 3, 1, 1},
        {8, "AU_MOINS", "PARMI", 1, 2, 2},
        {9, "", "?=", 1, 2, 3},
        {10, "", ",", 1, 1, 2},
        {12, "", "", 3, 2, 1},
        {16, "", "%", 2, 2, 2},
        {17, "-", "", 2, 2, 1},
        {23, "", ">=", 1, 2, 2},
        {26, "MIN", ",", 2, 2, 2},
        {30, "LNFACT", "", 3, 2, 1},
        {34, "NINT", "", 2, 3, 1},
        {39, "", "**", 3, 3, 2},
        {47, "", "?=", 3, 2, 3},
        {59, "SQRT", "", 3, 3, 1},
        {63, "", "?=", 5, 2, 3},
        {64, "", ",", 5, 5, 2},
        {65, "RAND", "", 3, 0, 0},
        {66, "DATE_COURANTE", "", 3, 0, 0},
        {69, "TEMPS_DE_SEJOUR", "", 3, 1, 1},
        {75, "RAND_TRIANGLE", "", 3, 3, 1},
        {80, "RAND_ERLANG", "", 3, 3, 1},
        {83, "RAND_BETA", "", 3, 3, 1},
        {84, "", "", 0, 0, 2},
        {89, "-", "", 0, 0, 1},
        {99, "AU_MOINS", "PARMI", 0, 0, 2},
        {103, "", "?=", 0, 0, 2},
        {105, "MAX", ",", 0, 0, 2},
        {119, "FLOOR", "", 0, 0, 1},
        {121, "DATE_COURANTE", "", 0, 0, 0},
        {130, "RAND_TRIANG", "", 0, 0, 1},
        {135, "RAND_ERL", "", 0, 0, 1},
    };
    // The expected words are the French ones; in English, row 8 would give AT_LEAST and WITHIN.
    set_process_language(LANG_FRENCH);
    for (const auto& r : rows) {
        const TLV_OPERATOR& row = operator_row(r.code);
        // Names are read through the accessors, which apply the current language; the numeric
        // columns come straight from the row.
        EXPECT_STREQ(operator_prefix_name(r.code), r.prefix) << r.code;
        EXPECT_STREQ(operator_infix_name(r.code), r.infix) << r.code;
        EXPECT_EQ(row.result, r.result) << r.code;
        EXPECT_EQ(row.operand, r.operand) << r.code;
        EXPECT_EQ(row.arity, r.arity) << r.code;
    }
}

TEST_F(OperatorTable, DisplayKeysAreShownInTheCurrentLanguage) {
    // Typed and untyped codes are mixed on purpose to cover both halves of the table. The last two
    // rows check names that are the same in both languages.
    struct {
        int code;
        const char* french;
        const char* english;
    } names[] = {{OP_AND, "ET", "AND"},
                 {UOP_OR, "OU", "OR"},
                 {OP_NOT, "NON", "NOT"},
                 {UOP_AT_LEAST, "AU_MOINS", "AT_LEAST"},
                 {OP_CURRENT_DATE, "DATE_COURANTE", "CURRENT_DATE"},
                 {UOP_INTEGRAL, "INTEGRALE", "INTEGRAL"},
                 {OP_ALREADY_REALIZED, "DEJA_REALISE", "ALREADY_REALIZED"},
                 {UOP_STATE_TIME, "TEMPS_DE_SEJOUR", "STATE_TIME"},
                 {OP_INTEGER_ADD, "+", "+"},
                 {UOP_MIN, "MIN", "MIN"}};
    for (const auto& n : names) {
        set_process_language(LANG_FRENCH);
        // Where a row has both a prefix and an infix name, operator_name() gives the prefix:
        // UOP_AT_LEAST shows AU_MOINS, not PARMI. Asking in both languages in turn shows that the
        // name follows the language at the time of the call.
        EXPECT_STREQ(operator_name(n.code), n.french);
        set_process_language(LANG_ENGLISH);
        EXPECT_STREQ(operator_name(n.code), n.english);
    }
    // English is still set from the last pass of the loop.
    EXPECT_STREQ(operator_infix_name(OP_AT_LEAST), "WITHIN");
    set_process_language(LANG_FRENCH);
    EXPECT_STREQ(operator_infix_name(OP_AT_LEAST), "PARMI");
}

TEST_F(OperatorTable, FunctionNamesAreTheUntypedPrefixNames) {
    // A lookup succeeds only for the prefix name of an untyped operator, spelled exactly, in the
    // current language. So "-" finds the unary minus, "min" fails on case, and PARMI fails because
    // it is an infix name. Both spellings of a law are tried: RAND_TRIANG is the untyped row 130,
    // RAND_TRIANGLE the typed row 75.
    struct {
        LANGUAGE language;
        const char* name;
        int code;
    } lookups[] = {
        {LANG_FRENCH, "MIN", UOP_MIN},
        {LANG_FRENCH, "MAX", UOP_MAX},
        {LANG_FRENCH, "SIN", UOP_SIN},
        {LANG_FRENCH, "SQRT", UOP_SQRT},
        {LANG_FRENCH, "ABS", UOP_ABS},
        {LANG_FRENCH, "LNFACT", UOP_LNFACT},
        {LANG_FRENCH, "NINT", UOP_NINT},
        {LANG_FRENCH, "FLOOR", UOP_FLOOR},
        {LANG_FRENCH, "RAND", UOP_RAND},
        {LANG_FRENCH, "RAND_EXP", UOP_RAND_EXP},
        {LANG_FRENCH, "RAND_TRIANG", 130},
        {LANG_FRENCH, "RAND_ERL", 135},
        {LANG_FRENCH, "RAND_BETA", UOP_RAND_BETA},
        {LANG_FRENCH, "-", UOP_NEG},
        {LANG_FRENCH, "NON", UOP_NOT},
        {LANG_FRENCH, "DATE_COURANTE", UOP_CURRENT_DATE},
        {LANG_ENGLISH, "NOT", UOP_NOT},
        {LANG_ENGLISH, "AT_LEAST", UOP_AT_LEAST},
        {LANG_ENGLISH, "CURRENT_DATE", UOP_CURRENT_DATE},
        {LANG_ENGLISH, "INTEGRAL", UOP_INTEGRAL},
        {LANG_ENGLISH, "ALREADY_REALIZED", UOP_ALREADY_REALIZED},
        {LANG_ENGLISH, "STATE_TIME", UOP_STATE_TIME},
        // typed-only names, other languages, other cases and non-functions are no functions
        {LANG_FRENCH, "RAND_TRIANGLE", -1},
        {LANG_FRENCH, "RAND_ERLANG", -1},
        {LANG_FRENCH, "NOT", -1},
        {LANG_ENGLISH, "NON", -1},
        {LANG_ENGLISH, "INTEGRALE", -1},
        {LANG_FRENCH, "min", -1},
        {LANG_FRENCH, "Sin", -1},
        {LANG_FRENCH, "PARMI", -1},
        {LANG_FRENCH, "TLV0_NON", -1},
        {LANG_FRENCH, "", -1},
        {LANG_FRENCH, "debit", -1},
    };
    for (const auto& l : lookups) {
        // Set for each entry, since the same word can be known in one language and unknown in the
        // other: NON is found in French and gives -1 in English.
        set_process_language(l.language);
        EXPECT_EQ(function_code(l.name), l.code) << l.name << " in language " << l.language;
    }
    // A null name is accepted and counts as unknown.
    EXPECT_EQ(function_code(nullptr), -1);
}

TEST_F(OperatorTable, RandomLawParameterCounts) {
    // Indexed by distance from the exponential law. Typed and untyped laws must stay in the same
    // order, because the loop adds the same k to both starting codes: 75 and 130 are one law, as
    // are 80 and 135, each pair 55 apart.
    const int counts[14] = {1, 4, 2, RANDOM_PAIRS, 2, 3, 2, 3, 4, 2, RANDOM_PAIRS, 3, 4, 4};
    for (int k = 0; k < 14; ++k) {
        EXPECT_EQ(random_parameter_count(OP_RAND_EXP + k), counts[k]) << k;
        EXPECT_EQ(random_parameter_count(UOP_RAND_EXP + k), counts[k]) << k;
    }
    // The marker is negative so that it cannot be mistaken for a number of parameters, and it
    // differs from the -1 used for unknown codes.
    EXPECT_EQ(RANDOM_PAIRS, -2);
    // Zero is the answer both for RAND, which takes no parameters, and for an operator that is not
    // a random law.
    EXPECT_EQ(random_parameter_count(OP_RAND), 0);
    EXPECT_EQ(random_parameter_count(UOP_STATE_TIME), 0);
}

TEST_F(OperatorTable, DomainCodes) {
    EXPECT_EQ(value_code(DOMAIN_BOOLEEN), OP_BOOLEAN_VALUE);
    EXPECT_EQ(value_code(DOMAIN_ENTIER), OP_INTEGER_VALUE);
    EXPECT_EQ(value_code(DOMAIN_REEL), OP_REAL_VALUE);
    // The literal 4 is a symbolic domain too, and it gets the same value code as other symbols
    // would.
    EXPECT_EQ(value_code(4), OP_SYMBOL_VALUE);
    EXPECT_EQ(value_code(DOMAIN_NONE), -1);
    // Conversions only widen, from boolean to integer to real. Narrowing, equal domains and
    // symbols give -1, so -1 means that there is no conversion node to insert, not that the
    // operands are wrong.
    EXPECT_EQ(conversion_code(DOMAIN_BOOLEEN, DOMAIN_ENTIER), OP_BOOLEAN_TO_INTEGER);
    EXPECT_EQ(conversion_code(DOMAIN_BOOLEEN, DOMAIN_REEL), OP_BOOLEAN_TO_REAL);
    EXPECT_EQ(conversion_code(DOMAIN_ENTIER, DOMAIN_REEL), OP_INTEGER_TO_REAL);
    EXPECT_EQ(conversion_code(DOMAIN_REEL, DOMAIN_ENTIER), -1);
    EXPECT_EQ(conversion_code(DOMAIN_ENTIER, DOMAIN_ENTIER), -1);
    EXPECT_EQ(conversion_code(DOMAIN_SYMBOLIC, DOMAIN_REEL), -1);

    set_process_language(LANG_FRENCH);
    EXPECT_STREQ(domain_name(1), "BOOLEEN");
    EXPECT_STREQ(domain_name(2), "ENTIER");
    EXPECT_STREQ(domain_name(3), "REEL");
    // Domains above 3 share one name, as 4, 5 and 9 show here.
    EXPECT_STREQ(domain_name(4), "SYMBOLIQUE");
    EXPECT_STREQ(domain_name(5), "SYMBOLIQUE");
    set_process_language(LANG_ENGLISH);
    EXPECT_STREQ(domain_name(1), "BOOLEAN");
    EXPECT_STREQ(domain_name(3), "REAL");
    EXPECT_STREQ(domain_name(9), "SYMBOL");
    ::testing::internal::CaptureStderr();
    // Domain 0 is a caller error: it yields a fixed word, in French even though English is set,
    // and writes an assertion message to stderr. The capture has to start before this call.
    EXPECT_STREQ(domain_name(0), "ERREUR");
    EXPECT_NE(
        ::testing::internal::GetCapturedStderr().find("Assertion <incorrect_domain> failed\n"),
        std::string::npos);
}

TEST(FrontendMessages, RowsCarryTheirCriticity) {
    const char* errors[] = {"VER_uncompatible_operands",
                            "VER_not_boolean_operands",
                            "VER_not_integer_operands",
                            "VER_not_boolean_operand",
                            "VER_not_integer_operand",
                            "VER_not_numeric_operand",
                            "VER_error_nb_operands",
                            "VER_at_least_operands",
                            "VER_if_operands",
                            "VER_bad_expr_domain",
                            "SCAN_error_nb_law_parameters",
                            "VER_unknown_object",
                            "VER_unknown_variable",
                            "VER_rdn_fct_operands",
                            "TLV_zero_divide",
                            "TLV_log_error",
                            "TLV_fact_error",
                            "TLV_sqrt_error",
                            "TLV_pow_error",
                            "TLV_modulo_zero_divide",
                            "TLV_integer_conversion_error"};
    // A reporter of its own keeps this check apart from the process-wide one, so the texts can
    // only come from the registration call below. The keys include the TLV_ ones, so that single
    // call has to cover the arithmetic messages too.
    DISPLAY_CATALOGUE catalogue;
    ERROR_REPORTER reporter(catalogue, nullptr, nullptr);
    register_frontend_messages(reporter);
    for (const char* key : errors) {
        const ERROR_MESSAGE& m = reporter.message(key);
        EXPECT_EQ(m.criticity, 6) << key;
        // UNDEFINED_MESSAGE marks a text that was not supplied, so these lines catch a missing row
        // or language; the comparison of the two texts catches one copied into the other.
        EXPECT_STRNE(m.french, UNDEFINED_MESSAGE) << key;
        EXPECT_STRNE(m.english, UNDEFINED_MESSAGE) << key;
        EXPECT_STRNE(m.french, m.english) << key;
    }
    // This message has a lower level than the errors above.
    EXPECT_EQ(reporter.message("SCAN_in_verifying_operator").criticity, 2);
    // a model container registers them into the process reporter
    PARSE_PARAM model;
    for (const char* key : errors)
        EXPECT_STRNE(process_reporter().message(key).english, UNDEFINED_MESSAGE) << key;
}

TEST(FrontendMessages, EachTableEndsWithANullKey) {
    int count = 0;
    // The tables carry no length, and the null key is what ends a walk over them; without it the
    // loop would run past the array.
    for (const ERROR_MESSAGE_ROW* r = frontend_message_rows(); r->key != nullptr; ++r)
        ++count;
    // Exact counts are pinned, so adding or removing a message means updating the number here or
    // below.
    EXPECT_EQ(count, 16);
    count = 0;
    for (const ERROR_MESSAGE_ROW* r = expr_arith_message_rows(); r->key != nullptr; ++r) {
        // Compares the first four characters only; 0 means the key starts with TLV_.
        EXPECT_EQ(std::strncmp(r->key, "TLV_", 4), 0) << r->key;
        ++count;
    }
    EXPECT_EQ(count, 7);
}

} // namespace
