/// @file
/// Loading a model source file, or model text, into the model container: scan, parse, then
/// verify.
#pragma once

#include "frontend/model/parse_param.h"

#include <string_view>

/// Loads and verifies the ".tv" file at `path`. Success is judged by the reporter's total
/// error count: any error reported on the way fails the load; warnings do not. A file that
/// cannot be opened leaves the container untouched; otherwise the container holds what was
/// read, and the caller clears it before using it again after a failure.
bool load(PARSE_PARAM& model, const char* path);

/// Loads and verifies model text as `load` does a file's content, with the same messages and
/// the same outcome; `name` stands where a file's path would in them (file names and lines).
bool load_text(PARSE_PARAM& model, std::string_view text, const char* name);

/// Checks a loaded model, resolving names into numbers and compiling every expression.
/// Whatever the result, ends with `mark` so that later user expressions can be forgotten.
bool verify(PARSE_PARAM& model);
