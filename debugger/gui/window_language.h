/// @file
/// The language of the window's own texts, chosen as the messages' language is.
#pragma once

#include "foundations/catalogue.h"

#include <optional>
#include <string>
#include <vector>

class CConfiguration;

/// The language of the window: the one given on the command line when there is one, else
/// the one of the configuration; French when neither says English.
LANGUAGE windowLanguage(std::optional<LANGUAGE> commandLine, const std::string& configured);

/// Puts the window's texts in `language` for the widgets built from now on (the ones already
/// built keep theirs). The texts are written in French: French needs no translation. False
/// when the English texts could not be loaded (the window then stays in French).
bool installWindowLanguage(LANGUAGE language);

/// The language of the texts installed last: English once its translation is in place, else
/// French. A window takes it when it is built, as its widgets take their texts.
LANGUAGE installedWindowLanguage();

/// Puts the window's texts in the language a run's arguments (`-lang`) or, without it, its
/// configuration (LANG) choose; read quietly, the arguments' errors being told later.
bool installRunLanguage(const std::vector<std::string>& arguments, CConfiguration& configuration);
