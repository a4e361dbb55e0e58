/// @file
/// Scalar arithmetic of the typed operators, shared by constant folding and evaluation so
/// that a folded constant is exactly the value the engine would compute.
#pragma once

#include "foundations/catalogue.h"

#include <cstdint>

class ERROR_REPORTER;

/// The arithmetic messages (TLV_zero_divide ...), ended by a null key.
const ERROR_MESSAGE_ROW* expr_arith_message_rows();
void register_expr_arith_messages(ERROR_REPORTER& reporter);

// Every function below that can fail reports its key through process_reporter() and gives
// the neutral result 0 or 0.0; callers learn of the failure from the error count.

// 32-bit two's complement; overflow wraps and is not reported.
std::int32_t tlv_int_add(std::int32_t a, std::int32_t b);
std::int32_t tlv_int_sub(std::int32_t a, std::int32_t b);
std::int32_t tlv_int_mul(std::int32_t a, std::int32_t b);
std::int32_t tlv_int_neg(std::int32_t a);
std::int32_t tlv_int_abs(std::int32_t a);
/// Remainder of the division truncated toward zero (its sign follows a); b = 0 reports
/// TLV_modulo_zero_divide.
std::int32_t tlv_int_remainder(std::int32_t a, std::int32_t b);
/// a when a <= b, else b.
std::int32_t tlv_int_min(std::int32_t a, std::int32_t b);
/// a when a >= b, else b.
std::int32_t tlv_int_max(std::int32_t a, std::int32_t b);

/// Product of the integers from 2 to a (1 for a <= 1, wrapping); a < 0 reports
/// TLV_fact_error.
std::int32_t tlv_fact(std::int32_t a);
/// Sum of ln(i) for i from 2 to a (0.0 for a <= 1); a < 0 reports TLV_fact_error.
double tlv_lnfact(std::int32_t a);

/// Ceiling, floor and nearest integer (truncation of a + 0.5) as 32-bit integers; a result
/// outside the 32-bit range (or NaN) reports TLV_integer_conversion_error.
std::int32_t tlv_ceil(double a);
std::int32_t tlv_floor(double a);
std::int32_t tlv_nint(double a);

/// b exactly 0.0 reports TLV_zero_divide.
double tlv_real_divide(double a, double b);
/// a < 0 with b not whole, or a = 0 with b <= 0, reports TLV_pow_error.
double tlv_power(double a, double b);
/// a <= 0 reports TLV_log_error.
double tlv_ln(double a);
double tlv_log10(double a);
/// a < 0 reports TLV_sqrt_error (so -0.0 gives -0.0).
double tlv_sqrt(double a);
/// b when b < a, else a.
double tlv_real_min(double a, double b);
/// b when a < b, else a.
double tlv_real_max(double a, double b);
