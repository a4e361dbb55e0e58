/// @file
/// The simulation service's messages (TLVSEQ_...). The occurrence-rule ones that the engine
/// raises itself live in the engine's table; these are the service's own.
#pragma once

#include "foundations/catalogue.h"

/// The service's rows, ending with a null key.
const ERROR_MESSAGE_ROW* simulation_message_rows();

/// Registers the engine's messages and the service's into the process reporter, once.
void register_simulation_messages();
