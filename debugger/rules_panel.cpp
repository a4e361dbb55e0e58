/// @file
/// The reading aid's line cutting and the names a search takes from the stack and the planning.
#include "debugger/rules_panel.h"

#include <vector>

std::string readingAidText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    long open = 0;
    bool pieceStart = false;
    for (char c : text) {
        if (pieceStart) {
            out += '\n';
            // A closing parenthesis too many (a text the printer did not write) indents by
            // nothing rather than by a negative amount.
            if (open > 0)
                out.append(static_cast<std::size_t>(open) * 2, ' ');
            pieceStart = false;
        }
        out += c;
        if (c == '(')
            ++open;
        else if (c == ')')
            --open;
        else if (c == ',')
            pieceStart = true;
    }
    return out;
}

CSearchNames stackSearchNames(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(from));
            break;
        }
        parts.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    CSearchNames names;
    if (parts.size() >= 3)
        names.object = std::string(parts[2]);
    if (parts.size() == 3)
        names.rule = std::string(parts[1]);
    return names;
}

CSearchNames planningSearchNames(std::string_view text) {
    CSearchNames names;
    // The law's name comes first in a timed rule's text, and the transition after " / ".
    const std::size_t slash = text.find(" / ");
    if (slash != std::string_view::npos)
        text = text.substr(0, slash);
    const std::size_t blank = text.rfind(' ');
    if (blank != std::string_view::npos)
        text = text.substr(blank + 1);
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos || text.empty() || text.back() != ')')
        return names;
    names.rule = std::string(text.substr(0, open));
    names.object = std::string(text.substr(open + 1, text.size() - open - 2));
    return names;
}
