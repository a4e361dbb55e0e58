/// @file
/// Values as the debugger writes them in its state view and evaluation tool: the same text
/// for an attribute's value and for the value of an expression of the same domain.
#pragma once

#include "exec/attr_values.h"
#include "foundations/symbol_tab.h"

#include <cstdint>
#include <string>

/// The words a boolean is written with: those of the display language (the process message
/// catalogue's), or always the English ones, which the console tool writes whatever the
/// language of its messages so that scripts read one vocabulary.
enum class CBooleanWords { display, english };

/// The text of `value` of domain `domain`: a boolean as the keyword for true or false, an
/// integer in base 10, a real with six significant digits in the shorter of fixed and
/// exponent form ("%g" in the C locale, whatever locale the window set), a symbol as its name
/// between single quotes, found in `symbols` (the table of the model that produced it).
/// Domain 4 (an attribute whose values are objects) and anything else write nothing, as the
/// state view leaves such cells empty; so does a value that no evaluation produced.
std::string valueText(std::int32_t domain, const ValueRecord& value, const SYMBOL_TAB& symbols,
                      CBooleanWords words = CBooleanWords::display);

/// The keyword a boolean value is written with.
const char* booleanText(bool value, CBooleanWords words = CBooleanWords::display);

/// The word the sequence export and the console tool name a domain with ("boolean",
/// "integer", "real", "symbol"); a null pointer for any other domain, which each of them
/// writes in its own way.
const char* domainWord(std::int32_t domain);

/// The word they name the kind of a complete state with: "instantaneous", "timed", and
/// "absorbing" for any other kind.
const char* stateKindWord(std::int32_t kind);
