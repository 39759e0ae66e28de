#pragma once
// ASCII-only text helpers for names and tags (file extensions, MIME parameters), where
// Unicode case rules must not apply.

#include <cstddef>
#include <string_view>

namespace zuv::doc {

// Whether `text` ends with `suffix`, ASCII letters of `text` compared in lower case
// (`suffix` is given in lower case).
inline bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// Whether `text` starts with `prefix`, compared as endsWithNoCase does.
inline bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && endsWithNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace zuv::doc
