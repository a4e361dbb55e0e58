/// @file
/// The operator table and the lookups built on it.
#include "frontend/model/operator_table.h"

#include "foundations/error_reporter.h"
#include "foundations/process.h"
#include "frontend/model/model_codes.h"
#include "frontend/model/model_keywords.h"

#include <bitset>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Describes every expression operator by one constant row and answers lookups from it: the names
// shown for a code, the untyped code behind a function name, and the codes tied to a domain. A
// code is also its row's index, so a row may not be moved or inserted without renumbering. Lookups
// by code go through operator_row for the range check and then through shown, which turns display
// keys into the current language. function_code goes the other way, from text to code, with an
// index built for each language. These one-letter constants keep the rows short.
constexpr std::int8_t N = DOMAIN_NONE;
constexpr std::int8_t B = DOMAIN_BOOLEEN;
constexpr std::int8_t I = DOMAIN_ENTIER;
constexpr std::int8_t R = DOMAIN_REEL;
// Stands for the whole symbolic domain in the rows, although any domain code from 4 upwards is
// symbolic. Test a domain with is_symbolic_domain, not by equality with this value.
constexpr std::int8_t S = DOMAIN_SYMBOLIC;

// Indexed by code; the code column lets a test prove that no row is out of place.
const TLV_OPERATOR operators[OPERATOR_COUNT] = {
    // Boolean operators, value and conversions.
    {0, "", "", B, B, 1},
    {1, "", "", I, B, 1},
    {2, "", "", R, B, 1},
    {3, "", "=", B, B, 2},
    {4, "", "<>", B, B, 2},
    {5, "", "TLV0_ET", B, B, 2},
    {6, "", "TLV0_OU", B, B, 2},
    {7, "TLV0_NON", "", B, B, 1},
    {8, "TLV0_AU_MOINS", "TLV0_PARMI", B, I, 2},
    {9, "", "?=", B, I, 3},
    {10, "", ",", B, B, 2},
    // Integer operators.
    {11, "", "", I, I, 1},
    {12, "", "", R, I, 1},
    {13, "", "*", I, I, 2},
    {14, "", "+", I, I, 2},
    {15, "", "-", I, I, 2},
    {16, "", "%", I, I, 2},
    {17, "-", "", I, I, 1},
    {18, "", "=", B, I, 2},
    {19, "", "<>", B, I, 2},
    {20, "", "<", B, I, 2},
    {21, "", "<=", B, I, 2},
    {22, "", ">", B, I, 2},
    {23, "", ">=", B, I, 2},
    {24, "", "?=", I, I, 3},
    {25, "", ",", I, I, 2},
    {26, "MIN", ",", I, I, 2},
    {27, "MAX", ",", I, I, 2},
    {28, "ABS", "", I, I, 1},
    {29, "FACT", "", I, I, 1},
    {30, "LNFACT", "", R, I, 1},
    // Real operators.
    {31, "", "", R, R, 1},
    {32, "CEIL", "", I, R, 1},
    {33, "FLOOR", "", I, R, 1},
    {34, "NINT", "", I, R, 1},
    {35, "", "*", R, R, 2},
    {36, "", "/", R, R, 2},
    {37, "", "+", R, R, 2},
    {38, "", "-", R, R, 2},
    {39, "", "**", R, R, 2},
    {40, "-", "", R, R, 1},
    {41, "", "=", B, R, 2},
    {42, "", "<>", B, R, 2},
    {43, "", "<", B, R, 2},
    {44, "", "<=", B, R, 2},
    {45, "", ">", B, R, 2},
    {46, "", ">=", B, R, 2},
    {47, "", "?=", R, I, 3},
    {48, "", ",", R, R, 2},
    {49, "MIN", ",", R, R, 2},
    {50, "MAX", ",", R, R, 2},
    {51, "ABS", "", R, R, 1},
    {52, "SIN", "", R, R, 1},
    {53, "COS", "", R, R, 1},
    {54, "TAN", "", R, R, 1},
    {55, "ATAN", "", R, R, 1},
    {56, "EXP", "", R, R, 1},
    {57, "LN", "", R, R, 1},
    {58, "LOG", "", R, R, 1},
    {59, "SQRT", "", R, R, 1},
    // Symbol operators.
    {60, "", "", S, S, 1},
    {61, "", "=", B, S, 2},
    {62, "", "<>", B, S, 2},
    {63, "", "?=", S, I, 3},
    {64, "", ",", S, S, 2},
    // Random and sequence-dependent functions.
    {65, "RAND", "", R, N, 0},
    {66, "TLV0_DATE_COURANTE", "", R, N, 0},
    {67, "TLV0_INTEGRALE", "", R, R, 1},
    {68, "TLV0_DEJA_REALISE", "", B, B, 1},
    {69, "TLV0_TEMPS_DE_SEJOUR", "", R, B, 1},
    {70, "RAND_EXP", "", R, R, 1},
    {71, "RAND_WEI", "", R, R, 1},
    {72, "RAND_CYCLE", "", R, R, 1},
    {73, "RAND_POINT", "", R, R, 1},
    {74, "RAND_UNI", "", R, R, 1},
    {75, "RAND_TRIANGLE", "", R, R, 1},
    {76, "RAND_GUMBEL", "", R, R, 1},
    {77, "RAND_FRECHET", "", R, R, 1},
    {78, "RAND_PARETO", "", R, R, 1},
    {79, "RAND_NORMAL", "", R, R, 1},
    {80, "RAND_ERLANG", "", R, R, 1},
    {81, "RAND_LGN", "", R, R, 1},
    {82, "RAND_GAMMA", "", R, R, 1},
    {83, "RAND_BETA", "", R, R, 1},
    // Untyped operators built by the parser; typing replaces them.
    {84, "", "", N, N, 2},
    {85, "", "*", N, N, 2},
    {86, "", "/", N, N, 2},
    {87, "", "+", N, N, 2},
    {88, "", "-", N, N, 2},
    {89, "-", "", N, N, 1},
    {90, "", "=", N, N, 2},
    {91, "", "<>", N, N, 2},
    {92, "", "<", N, N, 2},
    {93, "", "<=", N, N, 2},
    {94, "", ">", N, N, 2},
    {95, "", ">=", N, N, 2},
    {96, "", "TLV0_ET", N, N, 2},
    {97, "", "TLV0_OU", N, N, 2},
    {98, "TLV0_NON", "", N, N, 1},
    {99, "TLV0_AU_MOINS", "TLV0_PARMI", N, N, 2},
    {100, "", ",", N, N, 2},
    {101, "", "%", N, N, 2},
    {102, "", "**", N, N, 2},
    {103, "", "?=", N, N, 2},
    {104, "MIN", ",", N, N, 2},
    {105, "MAX", ",", N, N, 2},
    {106, "SIN", "", N, N, 1},
    {107, "COS", "", N, N, 1},
    {108, "TAN", "", N, N, 1},
    {109, "ATAN", "", N, N, 1},
    {110, "EXP", "", N, N, 1},
    {111, "LN", "", N, N, 1},
    {112, "LOG", "", N, N, 1},
    {113, "SQRT", "", N, N, 1},
    {114, "ABS", "", N, N, 1},
    {115, "FACT", "", N, N, 1},
    {116, "LNFACT", "", N, N, 1},
    {117, "NINT", "", N, N, 1},
    {118, "CEIL", "", N, N, 1},
    {119, "FLOOR", "", N, N, 1},
    {120, "RAND", "", N, N, 0},
    {121, "TLV0_DATE_COURANTE", "", N, N, 0},
    {122, "TLV0_INTEGRALE", "", N, N, 1},
    {123, "TLV0_DEJA_REALISE", "", N, N, 1},
    {124, "TLV0_TEMPS_DE_SEJOUR", "", N, N, 1},
    {125, "RAND_EXP", "", N, N, 1},
    {126, "RAND_WEI", "", N, N, 1},
    {127, "RAND_CYCLE", "", N, N, 1},
    {128, "RAND_POINT", "", N, N, 1},
    {129, "RAND_UNI", "", N, N, 1},
    {130, "RAND_TRIANG", "", N, N, 1},
    {131, "RAND_GUMBEL", "", N, N, 1},
    {132, "RAND_FRECHET", "", N, N, 1},
    {133, "RAND_PARETO", "", N, N, 1},
    {134, "RAND_NORMAL", "", N, N, 1},
    {135, "RAND_ERL", "", N, N, 1},
    {136, "RAND_LGN", "", N, N, 1},
    {137, "RAND_GAMMA", "", N, N, 1},
    {138, "RAND_BETA", "", N, N, 1},
};

// Returned for codes out of range. Its names are empty strings rather than null, so the name
// functions can read their first character without a check.
const TLV_OPERATOR no_operator = {-1, "", "", N, N, 0};

// Parameter counts of RAND_EXP ... RAND_BETA in law-index order.
const int random_counts[14] = {1, 4, 2, RANDOM_PAIRS, 2, 3, 2, 3, 4, 2, RANDOM_PAIRS, 3, 4, 4};

// Turns a table name into the text to show. Names such as "MIN", "<=" or the empty one come back
// unchanged; "TLV0_NON" becomes "NON" or "NOT".
const char* shown(const char* name) {
    if (std::strncmp(name, "TLV0_", 5) != 0)
        return name;
    // Must come before text_of, since this may be the first use of the keywords in the process.
    register_model_keywords();
    return model_keyword_catalogue().text_of(name);
}

} // namespace

// Accepts any integer: -1 and 139 both give no_operator. The reference is to a constant that lives
// as long as the program, so callers may keep it.
const TLV_OPERATOR& operator_row(int code) {
    if (code < 0 || code >= OPERATOR_COUNT)
        return no_operator;
    return operators[code];
}

const char* operator_prefix_name(int code) {
    return shown(operator_row(code).prefix);
}

const char* operator_infix_name(int code) {
    return shown(operator_row(code).infix);
}

const char* operator_name(int code) {
    const TLV_OPERATOR& row = operator_row(code);
    // The prefix wins when a row has both names: code 8 is shown as AU_MOINS, not PARMI, and code
    // 49 as MIN, not as its comma separator. Code 3 has no prefix and gives "=".
    return shown(row.prefix[0] != '\0' ? row.prefix : row.infix);
}

// Only prefix names of untyped rows are found. In French "NON" gives 98, while "ET", an infix
// name, gives -1. "RAND_TRIANG" gives 130, but "RAND_TRIANGLE", the spelling of typed row 75,
// gives -1.
int function_code(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return -1;
    // Every bare name of a model is looked up here, so the names are indexed once per keyword
    // language; the first code of a name wins, as a search from 84 upwards would find. Most
    // bare names are attributes, which the first byte alone usually tells apart.
    struct NAME_HASH {
        using is_transparent = void;
        // Together with std::equal_to<>, the transparent hash lets find take a string_view, so a
        // lookup builds no temporary std::string.
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    struct FUNCTION_NAMES {
        std::unordered_map<std::string, int, NAME_HASH, std::equal_to<>> codes;
        std::bitset<256> first_bytes;
    };
    // Indexed by the language value, so the array must stay larger than both LANG_FRENCH and
    // LANG_ENGLISH.
    static FUNCTION_NAMES by_language[3];
    // Any language other than English uses the French index.
    LANGUAGE language =
        model_keyword_catalogue().language() == LANG_ENGLISH ? LANG_ENGLISH : LANG_FRENCH;
    FUNCTION_NAMES& names = by_language[language];
    // An empty map means that this language has not been indexed yet. Texts are taken in the
    // current language, and each language keeps its own index, so switching back and forth
    // rebuilds nothing.
    if (names.codes.empty())
        for (int code = UOP_WRAPPER; code <= UOP_RAND_BETA; ++code) {
            const char* prefix = operators[code].prefix;
            if (prefix[0] != '\0') {
                const char* text = shown(prefix);
                // emplace leaves an existing entry alone, which is what makes the lowest code win.
                // The text is copied into the key.
                names.codes.emplace(text, code);
                names.first_bytes.set(static_cast<unsigned char>(text[0]));
            }
        }
    // The cast matters where char is signed: a byte above 127 would otherwise become a huge index
    // and make test throw. A set bit proves nothing yet, so the map still decides.
    if (!names.first_bytes.test(static_cast<unsigned char>(name[0])))
        return -1;
    auto found = names.codes.find(std::string_view(name));
    return found == names.codes.end() ? -1 : found->second;
}

// The rows give these functions arity 1, so the number of law parameters has to come from
// random_counts. Typed and untyped codes share it through their offset: 73 - 70 and 128 - 125 are
// both 3, the entry of RAND_POINT. Both code ranges must keep the same order and length as the
// array.
int random_parameter_count(int code) {
    if (code >= OP_RAND_EXP && code <= OP_RAND_BETA)
        return random_counts[code - OP_RAND_EXP];
    if (code >= UOP_RAND_EXP && code <= UOP_RAND_BETA)
        return random_counts[code - UOP_RAND_EXP];
    return 0;
}

int value_code(int domain) {
    switch (domain) {
    case DOMAIN_BOOLEEN:
        return OP_BOOLEAN_VALUE;
    case DOMAIN_ENTIER:
        return OP_INTEGER_VALUE;
    case DOMAIN_REEL:
        return OP_REAL_VALUE;
    default:
        // Symbolic domains cannot be listed as cases because they are an open range: 4, 5 and 9
        // all give OP_SYMBOL_VALUE.
        return is_symbolic_domain(domain) ? OP_SYMBOL_VALUE : -1;
    }
}

// Boolean to real is a single conversion, not a passage through integer. Equal domains also give
// -1, so a caller must tell "nothing to convert" from "not convertible" itself.
int conversion_code(int from, int to) {
    if (from == DOMAIN_BOOLEEN && to == DOMAIN_ENTIER)
        return OP_BOOLEAN_TO_INTEGER;
    if (from == DOMAIN_BOOLEEN && to == DOMAIN_REEL)
        return OP_BOOLEAN_TO_REAL;
    if (from == DOMAIN_ENTIER && to == DOMAIN_REEL)
        return OP_INTEGER_TO_REAL;
    return -1;
}

const char* domain_name(int domain) {
    register_model_keywords();
    switch (domain) {
    case DOMAIN_BOOLEEN:
        return model_keyword_catalogue().text_of("TLV0_d_boolean");
    case DOMAIN_ENTIER:
        return model_keyword_catalogue().text_of("TLV0_d_integer");
    case DOMAIN_REEL:
        return model_keyword_catalogue().text_of("TLV0_d_real");
    default:
        if (is_symbolic_domain(domain))
            return model_keyword_catalogue().text_of("TLV0_d_symbol");
        report_assertion("tlv_expr", __LINE__, "incorrect_domain");
        // A fixed word, the same in both languages, so the caller still gets a printable string
        // after the assertion is reported.
        return "ERREUR";
    }
}
