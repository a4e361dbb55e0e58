/// @file
/// Messages of the scalar arithmetic. This file's literals are compiled to ISO-8859-1.
#include "foundations/error_reporter.h"
#include "frontend/model/expr_arith.h"

namespace {

// Holds the French and English texts for the error keys that the scalar arithmetic reports, and
// gives them out as a table or registers them with a reporter. A key must match the string passed
// to report() exactly, the %g texts need a double as argument, and the null row must stay last
// because it marks the end.
const ERROR_MESSAGE_ROW arith_rows[] = {
    {"TLV_zero_divide", 6, "Division par zéro.", "Zero divide."},
    {"TLV_log_error", 6, "Le paramètre de log doit être strictement positif.",
     "The parameter of log must be stricly greater than 0."},
    {"TLV_fact_error", 6, "Le paramètre de fact doit être positif.",
     "The parameter of fact must be greater than 0."},
    {"TLV_sqrt_error", 6, "Le paramètre de sqrt doit être positif.",
     "The parameter of sqrt must be greater than 0."},
    {"TLV_pow_error", 6, "Erreur sur les paramètres de **.", "Error on the parameters of **."},
    {"TLV_modulo_zero_divide", 6, "Reste d'une division entière par zéro.",
     "Remainder of an integer division by zero."},
    {"TLV_integer_conversion_error", 6, "La valeur %g ne peut pas être convertie en entier.",
     "The value %g can't be converted to an integer."},
    {nullptr, 0, nullptr, nullptr},
};

} // namespace

const ERROR_MESSAGE_ROW* expr_arith_message_rows() {
    return arith_rows;
}

void register_expr_arith_messages(ERROR_REPORTER& reporter) {
    reporter.register_messages(arith_rows);
}
