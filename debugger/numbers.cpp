/// @file
/// Locale-independent number conversions of the debugger's files.
#include "debugger/numbers.h"

#include <charconv>
#include <system_error>

namespace {

/// The text without its surrounding white space and without a leading "+", which
/// std::from_chars does not take; empty when nothing is left.
std::string_view numberPart(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    if (text.size() > 1 && text[0] == '+' && text[1] != '-')
        text.remove_prefix(1);
    return text;
}

template <typename T, typename... FORMAT>
bool parseWhole(std::string_view text, T& value, FORMAT... format) {
    text = numberPart(text);
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    T read{};
    auto [ptr, ec] = std::from_chars(text.data(), end, read, format...);
    if (ec != std::errc() || ptr != end)
        return false;
    value = read;
    return true;
}

} // namespace

bool parseInteger(std::string_view text, int& value) {
    return parseWhole(text, value);
}

bool parseReal(std::string_view text, double& value) {
    return parseWhole(text, value, std::chars_format::general);
}

std::string formatReal(double value) {
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}
