/// @file
/// Scalar arithmetic of the typed operators.
#include "frontend/model/expr_arith.h"

#include "foundations/process.h"

#include <cmath>

namespace {

// Beyond this bound the sum of logarithms is replaced by lgamma, which gives the same value
// to within rounding without a loop of up to 2^31 steps on every evaluation.
constexpr std::int32_t lnfact_sum_limit = 100000;

// Reads a 32-bit pattern as a signed number, so 4294967295 becomes -1. The integer functions
// compute in unsigned arithmetic, where overflow is defined as modulo 2^32, and come back through
// here.
std::int32_t wrap(std::uint32_t u) {
    return static_cast<std::int32_t>(u);
}

// Callers round before calling, so the cast at the end drops no fraction.
std::int32_t to_int32(double v) {
    // The range test is negated so that NaN, for which both comparisons are false, is refused too.
    // Casting a value outside the range would be undefined behaviour.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) {
        process_reporter().report("TLV_integer_conversion_error", v);
        return 0;
    }
    return static_cast<std::int32_t>(v);
}

} // namespace

std::int32_t tlv_int_add(std::int32_t a, std::int32_t b) {
    return wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t tlv_int_sub(std::int32_t a, std::int32_t b) {
    return wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t tlv_int_mul(std::int32_t a, std::int32_t b) {
    return wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::int32_t tlv_int_neg(std::int32_t a) {
    return wrap(0u - static_cast<std::uint32_t>(a));
}

std::int32_t tlv_int_abs(std::int32_t a) {
    // INT32_MIN has no positive counterpart: tlv_int_neg wraps and gives it back unchanged, still
    // negative.
    return a < 0 ? tlv_int_neg(a) : a;
}

std::int32_t tlv_int_remainder(std::int32_t a, std::int32_t b) {
    if (b == 0) {
        process_reporter().report("TLV_modulo_zero_divide");
        return 0;
    }
    if (b == -1)
        return 0; // INT32_MIN % -1 overflows in the hardware division
    // 7 and -3 give 1, -7 and 3 give -1.
    return a % b;
}

std::int32_t tlv_int_min(std::int32_t a, std::int32_t b) {
    return a <= b ? a : b;
}

std::int32_t tlv_int_max(std::int32_t a, std::int32_t b) {
    return a >= b ? a : b;
}

std::int32_t tlv_fact(std::int32_t a) {
    if (a < 0) {
        process_reporter().report("TLV_fact_error");
        return 0;
    }
    // Unsigned, so that the product can wrap: 13! is 6227020800 and gives 1932053504.
    std::uint32_t product = 1;
    // Once the wrapped product is 0 (from 34 on) it stays 0.
    for (std::int32_t i = 2; i <= a && product != 0; ++i)
        product *= static_cast<std::uint32_t>(i);
    return wrap(product);
}

double tlv_lnfact(std::int32_t a) {
    if (a < 0) {
        process_reporter().report("TLV_fact_error");
        return 0.0;
    }
    if (a > lnfact_sum_limit)
        return std::lgamma(static_cast<double>(a) + 1.0);
    // For a = 3 this adds ln 2 and ln 3, about 1.79; for 0 and 1 the loop does not run.
    double sum = 0.0;
    for (std::int32_t i = 2; i <= a; ++i)
        sum += std::log(static_cast<double>(i));
    return sum;
}

std::int32_t tlv_ceil(double a) {
    return to_int32(std::ceil(a));
}

std::int32_t tlv_floor(double a) {
    return to_int32(std::floor(a));
}

std::int32_t tlv_nint(double a) {
    return to_int32(std::trunc(a + 0.5));
}

double tlv_real_divide(double a, double b) {
    if (b == 0.0) {
        process_reporter().report("TLV_zero_divide");
        return 0.0;
    }
    return a / b;
}

double tlv_power(double a, double b) {
    // fmod(b, 1.0) is 0 for a whole exponent, so (-2) ** 3 gives -8 while (-8) ** 0.5 is refused.
    // 0 ** 0 is refused as well, although std::pow alone would give 1.
    if ((a < 0.0 && std::fmod(b, 1.0) != 0.0) || (a == 0.0 && b <= 0.0)) {
        process_reporter().report("TLV_pow_error");
        return 0.0;
    }
    return std::pow(a, b);
}

double tlv_ln(double a) {
    if (a <= 0.0) {
        process_reporter().report("TLV_log_error");
        return 0.0;
    }
    return std::log(a);
}

double tlv_log10(double a) {
    if (a <= 0.0) {
        process_reporter().report("TLV_log_error");
        return 0.0;
    }
    return std::log10(a);
}

double tlv_sqrt(double a) {
    if (a < 0.0) {
        process_reporter().report("TLV_sqrt_error");
        return 0.0;
    }
    return std::sqrt(a);
}

double tlv_real_min(double a, double b) {
    // A comparison with NaN is false, which selects a: the pair (NaN, 1) gives NaN but (1, NaN)
    // gives 1, so the order of the operands matters.
    return b < a ? b : a;
}

double tlv_real_max(double a, double b) {
    return a < b ? b : a;
}
