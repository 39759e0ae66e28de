#pragma once
// Text rules of the translation function, independent of where dictionaries come from.

#include <map>
#include <string>
#include <string_view>

namespace zuv::shell {

// Replaces every {name} (letters, digits, underscores) whose name is in `params`; other
// placeholders stay as they are.
std::string substitutePlaceholders(std::string_view text,
                                   const std::map<std::string, std::string>& params);

// Chinese typesetting: drops the spaces between a CJK ideograph and following Latin
// letters or digits (or a full stop directly before one), then between a Latin letter,
// digit or percent sign and a following ideograph. Spaces between Latin words stay.
std::string removeCjkLatinSpaces(std::string_view text);

} // namespace zuv::shell
