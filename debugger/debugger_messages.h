/// @file
/// The debugger's message table (FS_ keys), registered into a reporter before any debugger
/// file is read or written.
#pragma once

#include "foundations/catalogue.h"

class ERROR_REPORTER;

/// The debugger's rows, ended by a null key.
const ERROR_MESSAGE_ROW* debugger_message_rows();

/// Registers the debugger's rows into `reporter`; registering again only replaces them.
void registerDebuggerMessages(ERROR_REPORTER& reporter);
