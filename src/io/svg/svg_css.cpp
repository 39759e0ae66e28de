#include "svg_css.h"

#include "svg_values.h"

#include <algorithm>

namespace zuv::io::svg {

namespace {

std::string stripComments(std::string_view css) {
    std::string out;
    out.reserve(css.size());
    for (size_t i = 0; i < css.size();) {
        if (css.compare(i, 2, "/*") == 0) {
            size_t end = css.find("*/", i + 2);
            i = end == std::string_view::npos ? css.size() : end + 2;
            continue;
        }
        out.push_back(css[i++]);
    }
    return out;
}

bool isIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// A compound selector ("rect", ".a", "#b", "g.a.b", "*"); false for anything else.
template <class Selector> bool parseSelector(std::string_view text, Selector& out) {
    std::string s = trim(text);
    if (s.empty()) return false;
    size_t i = 0;
    auto ident = [&]() {
        size_t start = i;
        while (i < s.size() && isIdentChar(s[i]))
            ++i;
        return std::string(s.data() + start, i - start);
    };
    if (s[0] == '*') {
        out.tag.assign(1, '*');
        ++i;
    } else if (isIdentChar(s[0])) {
        out.tag = lowerAscii(ident());
        if (auto bar = out.tag.find('|'); bar != std::string::npos) out.tag.erase(0, bar + 1);
        out.specificity += 1;
    }
    while (i < s.size()) {
        char c = s[i++];
        std::string name = ident();
        if (name.empty()) return false;
        if (c == '.') {
            out.classes.push_back(name);
            out.specificity += 100;
        } else if (c == '#') {
            out.id = name;
            out.specificity += 10000;
        } else {
            return false;
        }
    }
    return true;
}

bool hasClass(const std::string& list, const std::string& cls) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == ' ' || list[i] == '\t' || list[i] == '\n')) ++i;
        size_t start = i;
        while (i < list.size() && list[i] != ' ' && list[i] != '\t' && list[i] != '\n') ++i;
        if (list.compare(start, i - start, cls) == 0 && i - start == cls.size()) return true;
    }
    return false;
}

} // namespace

Declarations parseDeclarations(std::string_view text) {
    Declarations out;
    std::string css = stripComments(text);
    size_t i = 0;
    while (i < css.size()) {
        // Semicolons inside parentheses (data URLs in url(...)) do not end a declaration.
        size_t end = i;
        int depth = 0;
        char quote = 0;
        for (; end < css.size(); ++end) {
            char c = css[end];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                depth = std::max(0, depth - 1);
            } else if (c == ';' && depth == 0) {
                break;
            }
        }
        std::string_view decl = std::string_view(css).substr(i, end - i);
        i = end + 1;
        size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        std::string prop = lowerAscii(trim(decl.substr(0, colon)));
        std::string value = trim(decl.substr(colon + 1));
        if (auto bang = lowerAscii(value).rfind("!important"); bang != std::string::npos)
            value = trim(std::string_view(value).substr(0, bang));
        if (!prop.empty()) out.emplace_back(std::move(prop), std::move(value));
    }
    return out;
}

bool StyleSheet::add(std::string_view text) {
    std::string css = stripComments(text);
    bool clean = true;
    size_t i = 0;
    while (i < css.size()) {
        while (i < css.size() && (css[i] == ' ' || css[i] == '\n' || css[i] == '\t' ||
                                  css[i] == '\r'))
            ++i;
        if (i >= css.size()) break;
        if (css[i] == '@') {
            size_t semi = css.find(';', i), brace = css.find('{', i);
            if (css.compare(i, 7, "@import") == 0) clean = false;
            if (brace != std::string::npos && (semi == std::string::npos || brace < semi)) {
                // Skip the at-rule's whole block, nested braces included.
                int depth = 0;
                size_t k = brace;
                for (; k < css.size(); ++k) {
                    if (css[k] == '{') ++depth;
                    if (css[k] == '}' && --depth == 0) break;
                }
                i = k + 1;
            } else {
                i = semi == std::string::npos ? css.size() : semi + 1;
            }
            continue;
        }
        size_t open = css.find('{', i);
        if (open == std::string::npos) break;
        size_t close = css.find('}', open);
        if (close == std::string::npos) close = css.size();
        std::string_view selectors = std::string_view(css).substr(i, open - i);
        Declarations decls = parseDeclarations(std::string_view(css).substr(open + 1, close - open - 1));
        i = close + 1;
        size_t start = 0;
        while (start <= selectors.size()) {
            size_t comma = selectors.find(',', start);
            if (comma == std::string_view::npos) comma = selectors.size();
            Selector sel;
            if (parseSelector(selectors.substr(start, comma - start), sel))
                rules_.push_back({std::move(sel), decls, rules_.size()});
            start = comma + 1;
        }
    }
    std::stable_sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) {
        return a.selector.specificity != b.selector.specificity
                   ? a.selector.specificity < b.selector.specificity
                   : a.order < b.order;
    });
    return clean;
}

Declarations StyleSheet::match(const SvgElement& e) const {
    Declarations out;
    if (rules_.empty()) return out;
    const std::string* id = e.attribute("id");
    const std::string* cls = e.attribute("class");
    for (const Rule& r : rules_) {
        const Selector& s = r.selector;
        if (!s.tag.empty() && s.tag != "*" && s.tag != e.name) continue;
        if (!s.id.empty() && (!id || *id != s.id)) continue;
        bool classes = std::all_of(s.classes.begin(), s.classes.end(), [&](const std::string& c) {
            return cls && hasClass(*cls, c);
        });
        if (!classes) continue;
        out.insert(out.end(), r.declarations.begin(), r.declarations.end());
    }
    return out;
}

} // namespace zuv::io::svg
