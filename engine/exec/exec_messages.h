/// @file
/// The execution engine's message table: every TLV_ diagnostic of evaluation, sub-model,
/// stages, occurrence rules and laws.
#pragma once

#include "foundations/catalogue.h"

class ERROR_REPORTER;

/// The engine's rows, the arithmetic ones included, ending with a null key; the programs
/// construct their reporter with it.
const ERROR_MESSAGE_ROW* engine_message_rows();

/// Registers engine_message_rows() into a reporter that was built without them.
void register_engine_messages(ERROR_REPORTER& reporter);

/// Registers them, and the keyword texts the engine's messages use, into the process
/// reporter, once.
void register_engine_messages();
