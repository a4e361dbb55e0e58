/// @file
/// The parser's message table: syntax errors, errors of the entries it drops or repairs, and
/// the context lines naming the construct being read.
#pragma once

#include "foundations/catalogue.h"

#include <string>
#include <vector>

const ERROR_MESSAGE_ROW* parser_message_rows();

/// Registers the parser's rows into the process reporter, once.
void register_parser_messages();

/// What the parser generator says after the file and token of a syntax error.
enum class PARSER_FAILURE { syntax, stack_overflow };
const char* parser_failure_text(PARSER_FAILURE failure);

/// The word naming the value an attribute already has when a second one is given.
enum class VALUE_KIND { default_value, reinitialisation };
const char* value_kind_text(VALUE_KIND kind);

/// The tokens that a syntax error's place expected, from the grammar's symbol names, as a
/// user writes them: keywords and signs spelled in the vocabulary `keywords`, the other tokens
/// (a name, a number, the end of the file or of an expression text) described in the message
/// language.
std::string expected_tokens_text(const std::vector<const char*>& symbol_names, LANGUAGE keywords,
                                 bool expression_text);
