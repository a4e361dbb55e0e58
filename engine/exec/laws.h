/// @file
/// Probability laws: the law table (numbers 0 to 39), law names, and the sampler behind the
/// RAND_xxx functions.
#pragma once

#include "foundations/catalogue.h"

class RNG;

/// Law numbers as stored in the model for every transition.
enum LAW_NUMBER : int {
    LAW_INCONNU = 0,
    LAW_INS = 1,
    LAW_EXP = 2,
    LAW_C_T = 3,
    LAW_WEI = 4,
    LAW_CYCLE = 5,
    LAW_POINT = 6,
    LAW_UNI = 7,
    LAW_TRIANG = 8,
    LAW_GUMBEL = 9,
    LAW_FRECHET = 10,
    LAW_PARETO = 11,
    LAW_NORMAL = 12,
    LAW_ERL = 13,
    LAW_LGN = 14,
    LAW_GAMMA = 15,
    LAW_BETA = 16,
    LAW_C_T_M = 17,
    LAW_LAST = 39,
};

/// Number of rows of the law table (laws 0 to 39).
constexpr int LAW_TABLE_SIZE = LAW_LAST + 1;

/// Parameter count of the laws that take any number of (value, value) pairs.
constexpr int LAW_PAIRS = -2;

/// Which parameters of a law are evaluated as integers; all others are reals.
enum LAW_INTEGER_PARAMETERS : int {
    LAW_ALL_REAL = 0,
    LAW_FIRST_INTEGER = 1,        // the selector S
    LAW_EVERY_SECOND_INTEGER = 2, // the k of each Erlang pair
};

/// One row of the law table. `name` is the model keyword, except for the constant-time laws,
/// whose names depend on the model language: there it is a display key (`isDisplayKey`).
struct LAW_DESCRIPTION {
    const char* name;
    bool isDisplayKey;
    int parameterCount; // LAW_PAIRS for a variable number of pairs; 0 for INCONNU
    LAW_INTEGER_PARAMETERS integerParameters;
};

/// The row of a law; laws outside 0 to 39 give the INCONNU row.
const LAW_DESCRIPTION& lawDescription(int law);

/// The parameter count of a law (LAW_PAIRS for pair laws, 0 for an unknown law).
int lawParameterCount(int law);

/// True when the 1-based parameter `position` of `law` is read as an integer.
bool lawParameterIsInteger(int law, int position);

/// The constant-time law names, keyed by their display keys (TLV0_ctm, TLV0_ctm_m).
const DISPLAY_MESSAGE_ROW* lawDisplayRows();

/// Registers lawDisplayRows() into a catalogue.
void registerLawTexts(DISPLAY_CATALOGUE& catalogue);

/// The process's model-keyword catalogue, holding the constant-time law names (registered
/// there and into the message catalogue on first use).
const DISPLAY_CATALOGUE& lawKeywordCatalogue();

/// The text of a law number as written in model texts: the constant-time names in the
/// catalogue's language; "INCONNU" for 0 and any number outside the table.
const char* lawName(int law, const DISPLAY_CATALOGUE& keywords);
const char* lawName(int law);

/// The law number of a name read in a model: the names of laws 1 to 39 in order (a
/// constant-time law also answers to its display key and both languages' texts), then the
/// long synonyms; 0 for anything else. Exact and case-sensitive.
int lawNumberOf(const char* name, const DISPLAY_CATALOGUE& keywords);
int lawNumberOf(const char* name);

/// Law indexes of the RAND_xxx functions, in their operator order.
enum RANDOM_LAW : int {
    RANDOM_EXP = 1,
    RANDOM_WEIBULL = 2,
    RANDOM_CYCLE = 3,
    RANDOM_POINT = 4,
    RANDOM_UNIFORM = 5,
    RANDOM_TRIANGLE = 6,
    RANDOM_GUMBEL = 7,
    RANDOM_FRECHET = 8,
    RANDOM_PARETO = 9,
    RANDOM_NORMAL = 10,
    RANDOM_ERLANG = 11,
    RANDOM_LGN = 12,
    RANDOM_GAMMA = 13,
    RANDOM_BETA = 14,
};

/// Typed operator codes of RAND_EXP ... RAND_BETA, and their untyped forms.
constexpr int RANDOM_FIRST_TYPED_CODE = 70;
constexpr int RANDOM_FIRST_UNTYPED_CODE = 125;

/// The law index (1 to 14) of a typed (70 to 83) or untyped (125 to 138) random law
/// function operator; 0 for any other code.
int randomLawOfOperator(int code);

/// The law number whose parameters a random law function takes (index 1 is EXP, 2 WEI, ...,
/// 14 BETA); 0 for an index outside 1 to 14.
int lawOfRandomLaw(int index);

/// The parameter count of a random law function (LAW_PAIRS for POINT and ERLANG).
int randomLawParameterCount(int index);

/// Draws one value of the law of index `law` from `parameters` and adds it to `accumulator`
/// (the cycle law replaces it instead). Gives nullptr on success, otherwise the key of the
/// first failing check, the accumulator keeping whatever was added before that check.
const char* sampleLaw(RNG& generator, int law, const double* parameters, int count,
                      bool nonNegativeOnly, double& accumulator);
/// The same with the current generator.
const char* sampleLaw(int law, const double* parameters, int count, bool nonNegativeOnly,
                      double& accumulator);

/// Key returned when a law is given fewer parameters than it needs (or an incomplete pair).
extern const char* const LAW_PARAMETER_COUNT_KEY;

/// Γ(x) by the six-term Lanczos series of the classic log-gamma routine; meant for x > 0.
double gammaFunction(double x);
