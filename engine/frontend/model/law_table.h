/// @file
/// The law table (numbers 0 to 39, names, parameter counts): what the model language knows of
/// its probability laws, read by the parser and verification and by the engine's sampler.
#pragma once

#include "foundations/catalogue.h"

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
