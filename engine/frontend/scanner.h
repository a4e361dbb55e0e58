/// @file
/// The model-language scanner: model files and user-typed expression strings into tokens.
/// One scanner per process; a scan must end before another starts.
#pragma once

#include "foundations/symbol_tab.h"

#include <cstdint>
#include <cstdio>
#include <string>

/// What a token carries besides its code. A token has at most one of a symbol, an integer
/// and a real, which share their place: the parser copies the value at every step.
struct TOKEN_VALUE {
    SYMBOL file = 0; // file-name symbol; 0 when scanning a string
    int line = 0;
    union {
        double real = 0.0;    // LITERAL_REAL
        SYMBOL symbol;        // ID, QUOTID, LITERAL_STRING
        std::int32_t integer; // LITERAL_INTEGER
    };
};
static_assert(sizeof(TOKEN_VALUE) == 16);

/// Prepares the scanner on an open file; names and the file name are interned into `symbols`.
void scanner_open_file(std::FILE* file, const char* file_name, SYMBOL_TAB& symbols);
/// Prepares the scanner on a text (a user-typed expression).
void scanner_open_string(const char* text, SYMBOL_TAB& symbols);
/// Releases the input, forgets the remembered condition and clears the restricted flag.
void scanner_close();

/// The next token's code (0 at the end of input) and its value.
int scanner_next_token(TOKEN_VALUE& value);

/// The text of the last token read, for syntax-error messages.
const char* scanner_token_text();

/// 0 undetermined, 1 French, 2 English. Setting it also gives the process catalogues that
/// language when theirs is still undetermined.
void scanner_set_language(int language);
int scanner_language();

/// With the flag set, a known language selects the restricted vocabulary (no reserved words).
void scanner_set_restricted(bool restricted);

/// Current line and file-name symbol.
int scanner_line();
SYMBOL scanner_file();
