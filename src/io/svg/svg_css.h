#pragma once
// CSS of SVG markup: `style` attribute declarations and `<style>` sheets with rules by
// element, class and id (compound selectors such as `rect.a#b` included; rules with
// combinators, attribute selectors or pseudo-classes are skipped). At-rules are skipped;
// `@import` is never followed and only reported. Plain C++.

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
    // The declarations that apply to `element`, later and more specific rules last, so that
    // the last value of a property wins.
    Declarations match(const SvgElement& element) const;

  private:
    struct Selector {
        std::string tag; // empty or "*": any
        std::string id;
        std::vector<std::string> classes;
        int specificity = 0;
    };
    struct Rule {
        Selector selector;
        Declarations declarations;
        size_t order = 0;
    };
    std::vector<Rule> rules_;
};

} // namespace zuv::io::svg
