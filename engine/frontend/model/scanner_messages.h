/// @file
/// The scanner's message table.
#pragma once

#include "foundations/catalogue.h"

const ERROR_MESSAGE_ROW* scanner_message_rows();

/// Registers the scanner's rows into the process reporter, once.
void register_scanner_messages();
