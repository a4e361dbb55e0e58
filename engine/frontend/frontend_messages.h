/// @file
/// The front end's message table (expression typing, and later scanner, parser and
/// verification rows).
#pragma once

#include "foundations/catalogue.h"

class ERROR_REPORTER;

/// The front end's rows, ended by a null key.
const ERROR_MESSAGE_ROW* frontend_message_rows();

/// Registers the front end's rows and the arithmetic rows that constant folding reports.
void register_frontend_messages(ERROR_REPORTER& reporter);

/// The same into process_reporter(), done once per process.
void register_frontend_messages();
