/// @file
/// The fault-tree generator's messages and the label texts of its tree elements.
#pragma once

#include "foundations/catalogue.h"

/// The generator's FT_ and parameter-file rows, ending with a null key.
const ERROR_MESSAGE_ROW* dendrix_message_rows();

/// The label texts (transition, occurrence rule, conditions, negation, non-boolean loop),
/// ending with a null key.
const DISPLAY_MESSAGE_ROW* dendrix_label_rows();

/// Registers the engine's rows, the generator's rows into the process reporter and the label
/// texts into its message catalogue, once.
void register_dendrix_messages();
