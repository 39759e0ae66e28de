/*
 * Fills {name} placeholders byte by byte and removes unwanted spaces from Chinese text by code
 * point. The spacing rule decodes UTF-8 to UTF-32, runs dropSpaces twice with the two neighbours
 * swapped, and encodes the result again. Placeholders need no decoding, because the braces and
 * name characters are ASCII. The functions share no state, and neither public one calls the other.
 */
#include "text_rules.h"

#include <vector>

namespace zuv::shell {

namespace {

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A bad lead byte, a sequence cut off by the end or a wrong continuation byte gives one U+FFFD and
// a step of one byte, so the loop still advances and can pick up at the next good lead byte.
std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        // The lead byte's high bits give the length. For E4 B8 AD, 0xE4 >> 4 is 14, so three bytes
        // are read and give U+4E2D.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t v = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xc0) != 0x80) ok = false;
            v = (v << 6) | (cc & 0x3f);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(v);
        i += len;
    }
    return out;
}

std::string encode(const std::u32string& s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool isIdeograph(char32_t c) {
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}
bool isLatinOrDigit(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One pass: removes runs of spaces between a character matching `before` and one that
// `after` accepts at position j (it may look further ahead).
template <class Before, class After>
std::u32string dropSpaces(const std::u32string& s, Before before, After after) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        out.push_back(s[i]);
        if (!before(s[i])) continue;
        size_t j = i + 1;
        while (j < s.size() && s[j] == U' ')
            ++j;
        // Jumping to j - 1 lets the loop's ++i land on the accepted character, which is then
        // copied and can start a match itself. If `after` refuses it, the spaces are copied as
        // they are.
        if (j > i + 1 && j < s.size() && after(s, j)) i = j - 1;
    }
    return out;
}

} // namespace

std::string substitutePlaceholders(std::string_view text,
                                   const std::map<std::string, std::string>& params) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '{') {
            size_t j = i + 1;
            while (j < text.size() && isNameChar(text[j]))
                ++j;
            // "{}" and "{a b}" fail this test and are copied as text. For an unknown name only the
            // '{' is copied below, and scanning goes on right after it.
            if (j > i + 1 && j < text.size() && text[j] == '}') {
                auto it = params.find(std::string(text.substr(i + 1, j - i - 1)));
                if (it != params.end()) {
                    // The value is not scanned, so placeholders inside it are not expanded.
                    out += it->second;
                    i = j + 1;
                    continue;
                }
            }
        }
        out.push_back(text[i++]);
    }
    return out;
}

std::string removeCjkLatinSpaces(std::string_view text) {
    // Text without a space skips the decoding, so its bytes come back unchanged even where they
    // are malformed.
    if (text.find(' ') == std::string_view::npos) return std::string(text);
    std::u32string s = decode(text);
    // The look-ahead separates a decimal from a lone stop: after an ideograph, " .5" loses its
    // space while " . a" keeps it.
    s = dropSpaces(s, isIdeograph, [](const std::u32string& str, size_t j) {
        if (isLatinOrDigit(str[j])) return true;
        return str[j] == U'.' && j + 1 < str.size() && isLatinOrDigit(str[j + 1]);
    });
    s = dropSpaces(
        s, [](char32_t c) { return isLatinOrDigit(c) || c == U'%'; },
        [](const std::u32string& str, size_t j) { return isIdeograph(str[j]); });
    return encode(s);
}

} // namespace zuv::shell
