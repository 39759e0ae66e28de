/*
 * Turns CSS text into sorted rules and collects the declarations that apply to an SVG element.
 * StyleSheet::add strips comments, cuts the text into rules and stores one Rule per selector it
 * can parse, with a copy of the block's declarations from parseDeclarations. match walks rules_ in
 * that stored order and concatenates what applies, so the cascade is settled when a sheet is
 * added, not when an element is styled. Selectors with combinators need setTree before match,
 * because they climb parent indices in the tree.
 */
#include "svg_css.h"

#include "svg_values.h"

#include <algorithm>

namespace zuv::io::svg {

namespace {

// A comment left open swallows the rest of the text.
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
template <class Compound> bool parseCompound(std::string_view text, Compound& out, int& specificity) {
    std::string s = trim(text);
    if (s.empty()) return false;
    size_t i = 0;
    auto ident = [&]() {
        size_t start = i;
        while (i < s.size() && isIdentChar(s[i]))
            ++i;
        return std::string(s.data() + start, i - start);
    };
    // The universal selector adds nothing to the specificity, so "*" sorts below "rect".
    if (s[0] == '*') {
        out.tag.assign(1, '*');
        ++i;
    } else if (isIdentChar(s[0])) {
        out.tag = lowerAscii(ident());
        if (auto bar = out.tag.find('|'); bar != std::string::npos) out.tag.erase(0, bar + 1);
        specificity += 1;
    }
    // Each further piece is one marker character and a name. A marker other than '.' or '#' fails
    // the whole compound, so "rect:hover" is rejected instead of matching as plain "rect".
    while (i < s.size()) {
        char c = s[i++];
        std::string name = ident();
        if (name.empty()) return false;
        if (c == '.') {
            out.classes.push_back(name);
            specificity += 100;
        } else if (c == '#') {
            out.id = name;
            // The weights share one integer, 1 for an element, 100 for a class and 10000 for an
            // id: "rect.a#b" gives 1 + 100 + 10000 = 10101.
            specificity += 10000;
        } else {
            return false;
        }
    }
    return true;
}

// Compounds joined by white space (descendant) or '>' (child); false for anything else.
template <class Selector> bool parseSelector(std::string_view text, Selector& out) {
    std::string s = trim(text);
    size_t i = 0;
    // Holds a '>' until the next compound turns it into a combinator. On success combinators is
    // one shorter than parts, with combinators[n] between parts[n] and parts[n + 1]; matchesFrom
    // relies on that indexing.
    char pending = 0;
    while (i < s.size()) {
        bool space = false;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            ++i, space = true;
        if (i >= s.size()) break;
        if (s[i] == '>') {
            if (out.parts.empty() || pending == '>') return false;
            pending = '>';
            ++i;
            continue;
        }
        if (s[i] == '+' || s[i] == '~') return false;
        // An explicit '>' wins over the white space around it, so "a > b" and "a>b" both store
        // '>', while "a b" stores ' '.
        if (!out.parts.empty()) out.combinators.push_back(pending ? pending : (space ? ' ' : 0));
        if (!out.parts.empty() && out.combinators.back() == 0) return false;
        pending = 0;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r' &&
               s[i] != '>' && s[i] != '+' && s[i] != '~')
            ++i;
        out.parts.emplace_back();
        if (!parseCompound(std::string_view(s).substr(start, i - start), out.parts.back(),
                           out.specificity))
            return false;
    }
    // A selector that ends in '>' still has it pending here and is rejected, as is an empty one.
    return !out.parts.empty() && pending == 0;
}

// Compares whole tokens of the list, so the list "ab c" does not satisfy the class "a".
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
        // Inside quotes, parentheses and semicolons are plain text. A quote left open runs to the
        // end of the text.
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
        // The first colon splits the declaration, so later ones stay in the value, as in "fill:
        // url(data:x)". A piece without a colon is dropped.
        size_t colon = decl.find(':');
        if (colon == std::string_view::npos) continue;
        std::string prop = lowerAscii(trim(decl.substr(0, colon)));
        std::string value = trim(decl.substr(colon + 1));
        if (auto bang = lowerAscii(value).rfind("!important"); bang != std::string::npos)
            value = trim(std::string_view(value).substr(0, bang));
        // A repeated property is kept each time, in source order; the later entry is the one meant
        // to win.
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
            // Whichever of ';' and '{' comes first decides the form of the at-rule: "@import x;"
            // ends at the semicolon, "@media x { ... }" at its matching brace.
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
        // A block left open runs to the end of the sheet, so its declarations still count.
        if (close == std::string::npos) close = css.size();
        std::string_view selectors = std::string_view(css).substr(i, open - i);
        Declarations decls = parseDeclarations(std::string_view(css).substr(open + 1, close - open - 1));
        i = close + 1;
        size_t start = 0;
        // The selectors of a list stand alone: one that fails to parse is dropped while its
        // neighbours keep the declarations.
        while (start <= selectors.size()) {
            size_t comma = selectors.find(',', start);
            if (comma == std::string_view::npos) comma = selectors.size();
            Selector sel;
            if (parseSelector(selectors.substr(start, comma - start), sel))
                rules_.push_back({std::move(sel), decls, rules_.size()});
            start = comma + 1;
        }
    }
    // order is the rule count at insertion and survives the sort, so rules from a later add follow
    // equally specific ones from earlier sheets.
    std::stable_sort(rules_.begin(), rules_.end(), [](const Rule& a, const Rule& b) {
        return a.selector.specificity != b.selector.specificity
                   ? a.selector.specificity < b.selector.specificity
                   : a.order < b.order;
    });
    return clean;
}

// Steps allowed for one rule against one element; match refills it for each rule.
constexpr int kMatchBudget = 4096;

// All conditions of the compound must hold. An element without an id or class attribute fails a
// compound that asks for one.
bool StyleSheet::matches(const Compound& c, const SvgElement& e) const {
    if (!c.tag.empty() && c.tag != "*" && c.tag != e.name) return false;
    const std::string* id = e.attribute("id");
    if (!c.id.empty() && (!id || *id != c.id)) return false;
    const std::string* cls = e.attribute("class");
    return std::all_of(c.classes.begin(), c.classes.end(), [&](const std::string& name) {
        return cls && hasClass(*cls, name);
    });
}

// Right to left from `part`, which must match `e`; a descendant combinator tries every
// ancestor, so `a b > c` finds its `a` past other elements. Backtracking through deep trees
// can multiply; `budget` bounds the steps of one match, and a match that runs out fails.
bool StyleSheet::matchesFrom(const Selector& s, size_t part, const SvgElement& e,
                             int& budget) const {
    if (--budget < 0 || !matches(s.parts[part], e)) return false;
    if (part == 0) return true;
    if (!tree_) return false;
    // For "svg > circle", part 1 has matched the circle and combinators[0] is '>', so the loop
    // tries the direct parent and gives up. With ' ' it would go on to the next ancestor.
    const char combinator = s.combinators[part - 1];
    for (int up = e.parent; up >= 0 && size_t(up) < tree_->elements.size();
         up = tree_->at(up).parent) {
        if (matchesFrom(s, part - 1, tree_->at(up), budget)) return true;
        // Without this, each level of the recursion would go on climbing its remaining ancestors
        // after the budget is spent.
        if (budget < 0) return false;
        if (combinator == '>') return false;
    }
    return false;
}

Declarations StyleSheet::match(const SvgElement& e) const {
    Declarations out;
    if (rules_.empty()) return out;
    for (const Rule& r : rules_) {
        int budget = kMatchBudget;
        // parseSelector accepts no selector without parts, so the subtraction cannot wrap round.
        if (matchesFrom(r.selector, r.selector.parts.size() - 1, e, budget))
            out.insert(out.end(), r.declarations.begin(), r.declarations.end());
    }
    return out;
}

} // namespace zuv::io::svg
