/// @file
/// The one operator table: code, names, domains and arity of every expression operator.
#pragma once

#include <cstdint>

/// Typed operators (0 to 83) appear in typed parse-time trees and in compiled nodes; untyped
/// ones (84 to 138) are what the parser builds and typing replaces.
enum OPERATOR_CODE : int {
    OP_BOOLEAN_VALUE = 0,
    OP_BOOLEAN_TO_INTEGER = 1,
    OP_BOOLEAN_TO_REAL = 2,
    OP_BOOLEAN_EQ = 3,
    OP_BOOLEAN_NE = 4,
    OP_AND = 5,
    OP_OR = 6,
    OP_NOT = 7,
    OP_AT_LEAST = 8,
    OP_BOOLEAN_SELECT = 9,
    OP_BOOLEAN_LIST = 10,
    OP_INTEGER_VALUE = 11,
    OP_INTEGER_TO_REAL = 12,
    OP_INTEGER_MUL = 13,
    OP_INTEGER_ADD = 14,
    OP_INTEGER_SUB = 15,
    OP_INTEGER_MOD = 16,
    OP_INTEGER_NEG = 17,
    OP_INTEGER_EQ = 18,
    OP_INTEGER_NE = 19,
    OP_INTEGER_LT = 20,
    OP_INTEGER_LE = 21,
    OP_INTEGER_GT = 22,
    OP_INTEGER_GE = 23,
    OP_INTEGER_SELECT = 24,
    OP_INTEGER_LIST = 25,
    OP_INTEGER_MIN = 26,
    OP_INTEGER_MAX = 27,
    OP_INTEGER_ABS = 28,
    OP_FACT = 29,
    OP_LNFACT = 30,
    OP_REAL_VALUE = 31,
    OP_CEIL = 32,
    OP_FLOOR = 33,
    OP_NINT = 34,
    OP_REAL_MUL = 35,
    OP_REAL_DIV = 36,
    OP_REAL_ADD = 37,
    OP_REAL_SUB = 38,
    OP_POWER = 39,
    OP_REAL_NEG = 40,
    OP_REAL_EQ = 41,
    OP_REAL_NE = 42,
    OP_REAL_LT = 43,
    OP_REAL_LE = 44,
    OP_REAL_GT = 45,
    OP_REAL_GE = 46,
    OP_REAL_SELECT = 47,
    OP_REAL_LIST = 48,
    OP_REAL_MIN = 49,
    OP_REAL_MAX = 50,
    OP_REAL_ABS = 51,
    OP_SIN = 52,
    OP_COS = 53,
    OP_TAN = 54,
    OP_ATAN = 55,
    OP_EXP = 56,
    OP_LN = 57,
    OP_LOG = 58,
    OP_SQRT = 59,
    OP_SYMBOL_VALUE = 60,
    OP_SYMBOL_EQ = 61,
    OP_SYMBOL_NE = 62,
    OP_SYMBOL_SELECT = 63,
    OP_SYMBOL_LIST = 64,
    OP_RAND = 65,
    OP_CURRENT_DATE = 66,
    OP_INTEGRAL = 67,
    OP_ALREADY_REALIZED = 68,
    OP_STATE_TIME = 69,
    OP_RAND_EXP = 70, // RAND_EXP ... RAND_BETA: 70 to 83, in law-index order
    OP_RAND_BETA = 83,
    OP_LAST_TYPED = 83,

    UOP_WRAPPER = 84,
    UOP_MUL = 85,
    UOP_DIV = 86,
    UOP_ADD = 87,
    UOP_SUB = 88,
    UOP_NEG = 89,
    UOP_EQ = 90,
    UOP_NE = 91,
    UOP_LT = 92,
    UOP_LE = 93,
    UOP_GT = 94,
    UOP_GE = 95,
    UOP_AND = 96,
    UOP_OR = 97,
    UOP_NOT = 98,
    UOP_AT_LEAST = 99,
    UOP_LIST = 100,
    UOP_MOD = 101,
    UOP_POWER = 102,
    UOP_SELECT = 103,
    UOP_MIN = 104,
    UOP_MAX = 105,
    UOP_SIN = 106, // SIN, COS, TAN, ATAN, EXP, LN, LOG, SQRT: 106 to 113
    UOP_SQRT = 113,
    UOP_ABS = 114,
    UOP_FACT = 115,
    UOP_LNFACT = 116,
    UOP_NINT = 117,
    UOP_CEIL = 118,
    UOP_FLOOR = 119,
    UOP_RAND = 120,
    UOP_CURRENT_DATE = 121,
    UOP_INTEGRAL = 122,
    UOP_ALREADY_REALIZED = 123,
    UOP_STATE_TIME = 124,
    UOP_RAND_EXP = 125, // RAND_EXP ... RAND_BETA: 125 to 138
    UOP_RAND_BETA = 138,

    OPERATOR_COUNT = 139,
};

/// One row of the operator table. A name beginning with "TLV0_" is a display key, shown as
/// its text in the current keyword language; an empty name means none.
struct TLV_OPERATOR {
    int code;
    const char* prefix;  // functions and prefix operators
    const char* infix;   // binary operators and separators
    std::int8_t result;  // DOMAIN of the result; 0 for the untyped operators
    std::int8_t operand; // DOMAIN the operands are read in; 0 when none
    std::uint8_t arity;  // 0 to 3; arity 3 uses two operands, the test and the list
};

/// The row of a code; any code outside 0 to 138 gives a row without names and of arity 0.
const TLV_OPERATOR& operator_row(int code);

inline bool is_typed_code(int code) {
    return code >= 0 && code <= OP_LAST_TYPED;
}
inline bool is_list_code(int code) {
    return code == OP_BOOLEAN_LIST || code == OP_INTEGER_LIST || code == OP_REAL_LIST ||
           code == OP_SYMBOL_LIST || code == UOP_LIST;
}
inline bool is_value_code(int code) {
    return code == OP_BOOLEAN_VALUE || code == OP_INTEGER_VALUE || code == OP_REAL_VALUE ||
           code == OP_SYMBOL_VALUE;
}

/// Names in the current keyword language ("" when the operator has none).
const char* operator_prefix_name(int code);
const char* operator_infix_name(int code);
/// The name messages give an operator: its prefix name, or its infix name when it has none.
const char* operator_name(int code);

/// The untyped operator (84 to 138) whose prefix name is `name`, searched from 84 upwards,
/// exact and case-sensitive, display keys through their text in the current language;
/// -1 when `name` names no operator.
int function_code(const char* name);

/// Parameter count of the random law functions counted in pairs.
constexpr int RANDOM_PAIRS = -2;
/// Parameter count of a random law function, typed (70 to 83) or untyped (125 to 138):
/// RANDOM_PAIRS for RAND_POINT and RAND_ERL; 0 for any other code.
int random_parameter_count(int code);

/// The value code of a domain: 0, 11, 31 or 60 (symbolic for 4 and above); -1 for 0 and -1.
int value_code(int domain);

/// The conversion code widening `from` to `to` (1, 2 or 12); -1 when there is none.
int conversion_code(int from, int to);

/// The keyword naming a domain in messages; 0 and -1 give "ERREUR" after an assertion line.
const char* domain_name(int domain);
