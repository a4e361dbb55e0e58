/// @file
/// Numbers in the debugger's files, read the same way whatever the process locale (the
/// window's toolkit may set one that writes decimal commas).
#pragma once

#include <string>
#include <string_view>

/// A decimal integer, with an optional sign and surrounding white space, and nothing else.
bool parseInteger(std::string_view text, int& value);

/// A real in fixed or exponent form (or inf, nan), with an optional sign and surrounding white
/// space, and nothing else.
bool parseReal(std::string_view text, double& value);

/// `value` as printf's "%g" writes it in the C locale: 6 significant digits, the shorter of
/// fixed and exponent form.
std::string formatReal(double value);
