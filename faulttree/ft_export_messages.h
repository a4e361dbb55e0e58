/// @file
/// The messages of the MEF and Graphviz exports of the fault tree.
#pragma once

#include "foundations/catalogue.h"

/// The FT_MEF_ and FT_DOT_ rows, ending with a null key.
const ERROR_MESSAGE_ROW* export_message_rows();

/// The texts the MEF document holds (its "placeholder" attributes), ending with a null key.
const DISPLAY_MESSAGE_ROW* export_text_rows();

/// Registers the rows into the process reporter and the texts into its message catalogue,
/// once; the export functions call it themselves.
void register_export_messages();
