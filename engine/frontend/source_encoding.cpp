/// @file
/// Deciding and converting the character set of a model text.
#include "frontend/source_encoding.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

/// The length of the well-formed UTF-8 sequence at `i` and its code point; 0 when the bytes
/// there are no such sequence.
std::size_t utf8_sequence(std::string_view text, std::size_t i, std::uint32_t& code_point) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    std::size_t length;
    std::uint32_t minimum;
    if (first < 0x80) {
        code_point = first;
        return 1;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        code_point = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        code_point = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        code_point = first & 0x07;
    } else {
        // A continuation byte (0x80 to 0xBF) or one from 0xF8 up cannot start a sequence.
        return 0;
    }
    // Callers keep `i` below the size, so the subtraction cannot wrap; a sequence cut short by the
    // end of the text is rejected before its missing bytes are read.
    if (text.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six low bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        code_point = (code_point << 6) | (next & 0x3F);
    }
    // `minimum` rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (code_point < minimum || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF))
        return 0;
    return length;
}

/// The position of the first byte from 0x80 up, or the text's size; eight bytes a step, as
/// most model texts are plain ASCII.
std::size_t first_high_byte(std::string_view text) {
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
        // memcpy allows a load from an unaligned address; the mask is the same in every byte, so
        // byte order does not matter.
        std::memcpy(&word, text.data() + i, 8);
        if ((word & highs) != 0)
            break;
    }
    // Finds the exact byte inside the word that stopped the loop, or goes through the last bytes,
    // fewer than eight.
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

} // namespace

std::size_t ascii_prefix_length(std::string_view text) {
    return first_high_byte(text);
}

int count_line_ends(std::string_view text, bool& pending_cr) {
    // An empty piece leaves `pending_cr` as it was, so a "\r\n" split around it still counts once.
    if (text.empty())
        return 0;
    int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // The "\r" that ended the previous piece was already counted there: "a\r" then "\nb" gives 1,
    // then 1 - 1 = 0.
    if (pending_cr && text.front() == '\n')
        --lines;
    if (std::memchr(text.data(), '\r', text.size()) != nullptr)
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
                ++lines;
    pending_cr = text.back() == '\r';
    return lines;
}

bool is_utf8_text(std::string_view text) {
    // The bytes skipped are one-byte sequences, so decoding can start here on a character
    // boundary.
    std::size_t i = first_high_byte(text);
    if (i == text.size())
        return false;
    while (i < text.size()) {
        std::uint32_t code_point;
        const std::size_t length = utf8_sequence(text, i, code_point);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string latin1_of_utf8(std::string_view text, int first_line,
                           std::vector<FOREIGN_CHARACTER>& foreign) {
    std::string out;
    // Each sequence yields one byte, so the result never outgrows the input.
    out.reserve(text.size());
    std::size_t i = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        i = 3;
    int line = first_line;
    while (i < text.size()) {
        const char c = text[i];
        // The limit keeps the increment from overflowing.
        if ((c == '\n' || c == '\r') && line < INT_MAX)
            ++line;
        // Both bytes of "\r\n" are consumed together; otherwise the "\n" would count as a second
        // line on the next turn.
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                out += "\r\n";
                i += 2;
                continue;
            }
        }
        std::uint32_t code_point;
        std::size_t length = utf8_sequence(text, i, code_point);
        if (length == 0) {
            // Not reached for a text that is_utf8_text accepts: the byte is kept as it is.
            length = 1;
            code_point = static_cast<unsigned char>(c);
        }
        // ISO-8859-1 bytes equal the first 256 code points, so U+00E9 becomes the single byte E9.
        if (code_point <= 0xFF) {
            out.push_back(static_cast<char>(code_point));
        } else {
            out.push_back(substitute_byte);
            foreign.push_back(FOREIGN_CHARACTER{code_point, line});
        }
        i += length;
    }
    return out;
}

bool decode_model_text(std::string& text, int first_line, std::vector<FOREIGN_CHARACTER>& foreign) {
    if (!is_utf8_text(text))
        return false;
    // The result is a separate string, so the view of `text` stays valid until the assignment
    // replaces it.
    text = latin1_of_utf8(text, first_line, foreign);
    return true;
}
