/// @file
/// The character set of a model text, decided once for the whole text where it is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// A character of a UTF-8 text that ISO-8859-1 lacks, and the line where it stands.
struct FOREIGN_CHARACTER {
    std::uint32_t code_point = 0;
    int line = 0;
};

/// What stands, in a converted text, for a character that ISO-8859-1 lacks: the ASCII
/// substitute control, which no model writes.
constexpr char substitute_byte = '\x1A';

/// The length of the part of `text` before its first byte from 0x80 up: the part that reads
/// the same in either character set.
std::size_t ascii_prefix_length(std::string_view text);

/// The line ends of `text` counted as the scanner counts them ("\n", "\r" and "\r\n" one
/// each), for a text read piece by piece: `pending_cr` says that the previous piece ended with
/// "\r", and is set when this one does.
int count_line_ends(std::string_view text, bool& pending_cr);

/// True when `text` is well-formed UTF-8 (shortest forms, no surrogates, nothing above
/// U+10FFFF) and holds at least one byte from 0x80 up. Such a text is read as UTF-8; any other
/// is ISO-8859-1, as a Latin-1 text with accents is almost never well-formed UTF-8.
bool is_utf8_text(std::string_view text);

/// The ISO-8859-1 form of a well-formed UTF-8 text. A leading byte order mark is dropped; each
/// character above U+00FF becomes `substitute_byte` and is listed in `foreign` with its line,
/// lines being counted from `first_line` as the scanner counts them ("\n", "\r" and "\r\n").
std::string latin1_of_utf8(std::string_view text, int first_line,
                           std::vector<FOREIGN_CHARACTER>& foreign);

/// Converts `text` to ISO-8859-1 when it is UTF-8 (see is_utf8_text), listing what has no
/// Latin-1 form; true when it was converted, false when it was left as it is.
bool decode_model_text(std::string& text, int first_line, std::vector<FOREIGN_CHARACTER>& foreign);
