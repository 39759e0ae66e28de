#pragma once
// CSS of SVG markup: `style` attribute declarations and `<style>` sheets with rules by
// element, class and id (compound selectors such as `rect.a#b`, joined by descendant and
// child combinators: `g.k rect`, `svg > circle`; rules with sibling combinators, attribute
// selectors or pseudo-classes are skipped). At-rules are skipped; `@import` is never
// followed and only reported. Plain C++.

#include "svg_tree.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuv::io::svg {

using Declarations = std::vector<std::pair<std::string, std::string>>; // property, value

// "a: b; c: d" -> {{"a", "b"}, {"c", "d"}}: properties lower case, values trimmed,
// "!important" removed, comments dropped.
Declarations parseDeclarations(std::string_view text);

class StyleSheet {
  public:
    // Adds the rules of one sheet's text. Returns false when it held an @import (ignored).
    bool add(std::string_view css);
    bool empty() const { return rules_.empty(); }
    // The tree whose elements are matched: combinators look at parents through it. Without
    // one, only rules of a single compound selector match.
    void setTree(const SvgTree* tree) { tree_ = tree; }
    // The declarations that apply to `element` (an element of the tree), later and more
    // specific rules last, so that the last value of a property wins.
    Declarations match(const SvgElement& element) const;

  private:
    struct Compound {
        std::string tag; // empty or "*": any
        std::string id;
        std::vector<std::string> classes;
    };
    struct Selector {
        std::vector<Compound> parts;  // left to right
        std::vector<char> combinators; // between parts: ' ' descendant, '>' child
        int specificity = 0;
    };
    bool matches(const Compound& c, const SvgElement& e) const;
    bool matchesFrom(const Selector& s, size_t part, const SvgElement& e, int& budget) const;
    const SvgTree* tree_ = nullptr;
    struct Rule {
        Selector selector;
        Declarations declarations;
        size_t order = 0;
    };
    std::vector<Rule> rules_;
};

} // namespace zuv::io::svg
