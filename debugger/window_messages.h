/// @file
/// The messages of the debugger's window and program entry (usage text, groups, failures
/// caught at the window's edge) and the display text of the console's last prompt.
#pragma once

#include "foundations/catalogue.h"

/// The window's rows, ended by a null key.
const ERROR_MESSAGE_ROW* window_message_rows();

/// Registers the window's rows, the session's and the display text "INF_quit" into the
/// process reporter and catalogue; registering again only replaces them.
void registerWindowMessages();
