/// @file
/// What the rules panel and the search tool decide without a widget: the reading aid's
/// cutting of a long rule text into lines, and the rule and object a search takes from a row
/// of the stack or of the planning.
#pragma once

#include <string>
#include <string_view>

/// The text cut after each comma, every piece after the first on a line of its own, indented
/// by two blanks per parenthesis still open where it begins. Nothing else is added and no
/// character removed, so that the engineer reads exactly the printed actions.
std::string readingAidText(std::string_view text);

/// The names a search looks for; an empty name matches any.
struct CSearchNames {
    std::string object;
    std::string rule;
};

/// A stack row reads "transition DE rule DE object", `separator` being the words' " DE " or " OF ".
CSearchNames stackSearchNames(std::string_view text, std::string_view separator = " DE ");

/// A planning rule reads "rule(object)", after its law and before " / transition" for a timed
/// rule.
CSearchNames planningSearchNames(std::string_view text);
