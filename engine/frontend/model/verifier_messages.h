/// @file
/// The verification rows of the front end's message table.
#pragma once

#include "foundations/catalogue.h"

/// The rows only verification adds to the front end's table, ended by a null key.
const ERROR_MESSAGE_ROW* verifier_message_rows();

/// Registers them into the process reporter, once, together with the parser's rows that
/// verification also raises.
void register_verifier_messages();
