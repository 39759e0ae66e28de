/*
 * Turns the text of a web-font style sheet into a list of faces with the urls of their font files.
 * parseFontFaceCss checks the size, strips comments into its own copy, then walks the copy block
 * by block: blockEnd finds where a block closes, declarations cuts an @font-face body into pieces
 * and srcUrls collects the urls of its src. The helpers in between pass string views into that
 * copy, so it has to outlive them; the returned rules hold their own strings. A helper that meets
 * an unclosed construct returns nullopt or npos, which ends the whole parse with an error code.
 */
#include "font_face_css.h"

#include <cctype>
#include <optional>

namespace zuv::canvas {

namespace {

// The cast matters for bytes of 0x80 and above, as in UTF-8 text: where char is signed they are
// negative, and std::isspace is undefined for such values.
bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Only a matching pair is removed, and the size test keeps a lone quote from counting as both
// ends. Backslash escapes inside the quotes stay as written.
std::string unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// The sheet without comments; nullopt when a comment is not closed.
std::optional<std::string> stripComments(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    char quote = 0;
    for (size_t i = 0; i < css.size(); ++i) {
        char c = css[i];
        if (quote) {
            out.push_back(c);
            if (c == '\\' && i + 1 < css.size())
                out.push_back(css[++i]);
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
            size_t end = css.find("*/", i + 2);
            if (end == std::string_view::npos) return std::nullopt;
            i = end + 1;
            // A comment leaves one space behind, so the words on either side of it do not fuse
            // into one.
            out.push_back(' ');
            continue;
        }
        if (c == '"' || c == '\'') quote = c;
        out.push_back(c);
    }
    return out;
}

// Index just past the '}' closing the block opened at `open`, skipping strings and nested
// braces; npos when it never closes.
size_t blockEnd(std::string_view s, size_t open) {
    // For "{a{b}c}" with `open` at 0, depth goes 1, 2, 1, 0 and the result is 7. A brace inside
    // quotes changes nothing.
    int depth = 0;
    char quote = 0;
    for (size_t i = open; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Splits a block's body into declarations at ';' outside strings and parentheses.
std::optional<std::vector<std::string_view>> declarations(std::string_view body) {
    std::vector<std::string_view> out;
    int parens = 0;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++parens;
        } else if (c == ')') {
            // A stray ')' is ignored; a negative depth would keep later semicolons from splitting.
            // Counting parentheses keeps url(data:font/woff2;base64,...) in one piece.
            if (parens > 0) --parens;
        } else if (c == ';' && parens == 0) {
            out.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    }
    if (quote || parens) return std::nullopt;
    // The last declaration needs no ';'. After a trailing ';' this piece is blank, and the caller
    // drops it because it has no colon.
    out.push_back(body.substr(start));
    return out;
}

// Every url(...) of a src value.
std::optional<std::vector<std::string>> srcUrls(std::string_view value) {
    std::vector<std::string> urls;
    size_t pos = 0;
    while (pos < value.size()) {
        size_t at = std::string_view::npos;
        // Looks for "url(" in any letter case, so local(...) and format(...) entries are passed
        // over.
        for (size_t i = pos; i + 4 <= value.size(); ++i)
            if (equalsIgnoreCase(value.substr(i, 4), "url(")) {
                at = i;
                break;
            }
        if (at == std::string_view::npos) break;
        size_t i = at + 4;
        while (i < value.size() && isSpace(value[i]))
            ++i;
        if (i < value.size() && (value[i] == '"' || value[i] == '\'')) {
            // A quoted url ends at its own quote, so it may contain ')'. The search for the
            // closing parenthesis starts after that quote.
            size_t close = value.find(value[i], i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            size_t paren = value.find(')', close + 1);
            if (paren == std::string_view::npos) return std::nullopt;
            urls.emplace_back(value.substr(i + 1, close - i - 1));
            pos = paren + 1;
        } else {
            size_t paren = value.find(')', i);
            if (paren == std::string_view::npos) return std::nullopt;
            urls.emplace_back(trim(value.substr(i, paren - i)));
            pos = paren + 1;
        }
        // An empty url() names no file; dropping it lets the caller treat a face with only such
        // entries as having none.
        if (urls.back().empty()) urls.pop_back();
    }
    return urls;
}

} // namespace

Result<std::vector<FontFaceRule>> parseFontFaceCss(std::string_view css) {
    if (css.size() > kMaxFontCssBytes) return Error{"fontCssTooLarge"};
    auto sheet = stripComments(css);
    if (!sheet) return Error{"fontCssMalformed"};
    std::string_view s = *sheet;

    std::vector<FontFaceRule> rules;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t open = s.find('{', pos);
        if (open == std::string_view::npos) break;
        size_t end = blockEnd(s, open);
        if (end == std::string_view::npos) return Error{"fontCssMalformed"};
        std::string_view prelude = trim(s.substr(pos, open - pos));
        // `end` is one past the '}', so both braces are left out: for "{ab}" at 0, end is 4 and
        // the body has length 2.
        std::string_view body = s.substr(open + 1, end - open - 2);
        pos = end;
        // Other blocks are skipped whole, so an @font-face nested in an @media block is not read.
        if (!equalsIgnoreCase(prelude, "@font-face")) continue;

        auto decls = declarations(body);
        if (!decls) return Error{"fontCssMalformed"};
        FontFaceRule rule;
        for (std::string_view decl : *decls) {
            // Splitting at the first colon leaves those inside the value alone, as in "src:
            // url(https:...)".
            size_t colon = decl.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view name = trim(decl.substr(0, colon));
            std::string_view value = trim(decl.substr(colon + 1));
            if (equalsIgnoreCase(name, "font-family")) {
                rule.family = unquote(value);
            } else if (equalsIgnoreCase(name, "font-weight")) {
                rule.weight = std::string(value);
            } else if (equalsIgnoreCase(name, "font-style")) {
                rule.style = std::string(value);
            } else if (equalsIgnoreCase(name, "src")) {
                auto urls = srcUrls(value);
                if (!urls) return Error{"fontCssMalformed"};
                // A repeated declaration replaces the earlier one, so the urls come from the last
                // src of the block.
                rule.urls = std::move(*urls);
            }
        }
        if (rule.urls.empty()) continue;
        // Checked before adding and only for faces with a url: kMaxFontFaceRules of them pass, one
        // more fails the whole sheet.
        if (rules.size() == kMaxFontFaceRules) return Error{"fontCssTooManyFaces"};
        rules.push_back(std::move(rule));
    }
    // Text after the last block that opens none is harmless; a sheet with no usable face is not.
    if (rules.empty()) return Error{"fontCssNoFaces"};
    return rules;
}

} // namespace zuv::canvas
