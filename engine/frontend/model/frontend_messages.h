/// @file
/// The front end's message table: expression typing, scanner, parser and verification rows,
/// registered together whenever a model container is made.
#pragma once

#include "foundations/catalogue.h"

class ERROR_REPORTER;

/// The front end's rows, ended by a null key.
const ERROR_MESSAGE_ROW* frontend_message_rows();

/// Registers the front end's rows (typing, scanner, parser, verification) and the arithmetic
/// rows that constant folding reports.
void register_frontend_messages(ERROR_REPORTER& reporter);

/// The same into process_reporter(), done once per process.
void register_frontend_messages();
