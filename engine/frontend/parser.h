/// @file
/// Reading model texts into the model container, and user-typed expressions into an
/// expression table. The parser's state is process-wide: one parse at a time.
#pragma once

#include "frontend/model/parse_param.h"

#include <cstdio>

/// Parses an open model file into `model`, scanning it in the current display language (the
/// file decides when that is undetermined). False on a syntax error. Entries dropped with a
/// message do not fail the parse: the caller judges the load by the reporter's error count,
/// and sets the scanner's restricted vocabulary beforehand.
bool parse_model_file(std::FILE* file, const char* file_name, PARSE_PARAM& model);

/// Parses one expression into `expressions`, interning names into `symbols`; gives the node
/// number of the expression, 0 when the text is not a single valid expression. Paragraphs in
/// the text fill scratch tables, so the model cannot change.
EXPR_NUMBER parse_expression_text(PARSE_EXPR_TAB& expressions, SYMBOL_TAB& symbols,
                                  const char* text);
