/// @file
/// The debugger's command line: what a start asks for, read without any window, so that the
/// program can choose between the window and the console before it creates either.
#pragma once

#include "foundations/catalogue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ERROR_REPORTER;

/// What the arguments ask for; everything empty or false before the scan.
struct CStartupOptions {
    std::optional<std::string> modelFile;
    std::optional<std::string> sequenceFile;
    std::optional<std::string> verificationFile;
    std::vector<std::string> groups; ///< in command-line order
    bool usageRequested = false;
    bool consoleMode = false;
    bool waitAtEnd = false;
    /// Set when -lang was given: the language chosen (0 default, 1 French, 2 English).
    std::optional<LANGUAGE> language;
};

/// Scans `arguments` (the program path first, not scanned). Each parameter error is reported
/// to `reporter` with its position and text and, when the catalogue reports it as an error,
/// asks for the usage text; the scan never stops early. With no reporter nothing is reported
/// (a first look to choose the mode) and every parameter error asks for the usage text.
CStartupOptions scanStartupArguments(const std::vector<std::string>& arguments,
                                     ERROR_REPORTER* reporter);

/// The language the configuration's LANG names, read as -lang reads its value: LANG_NONE when
/// it is empty or names no language.
LANGUAGE configuredLanguage(std::string_view configured);

/// The messages' language of a start: the one -lang gave (even the default, for an empty
/// value), else the one the configuration's LANG names.
LANGUAGE startLanguage(std::optional<LANGUAGE> commandLine, std::string_view configured);
