/// @file
/// The parser's message table: syntax errors, errors of the entries it drops or repairs, and
/// the context lines naming the construct being read.
#pragma once

#include "foundations/catalogue.h"

const ERROR_MESSAGE_ROW* parser_message_rows();

/// Registers the parser's rows into the process reporter, once.
void register_parser_messages();

/// What the parser generator says after the file and token of a syntax error.
enum class PARSER_FAILURE { syntax, stack_overflow };
const char* parser_failure_text(PARSER_FAILURE failure);

/// The word naming the value an attribute already has when a second one is given.
enum class VALUE_KIND { default_value, reinitialisation };
const char* value_kind_text(VALUE_KIND kind);
