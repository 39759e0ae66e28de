#pragma once
// SVG markup to a format tree: a tolerant scanner, not a validating XML parser.
//
// Comments, processing instructions and DOCTYPE declarations (internal subset included) are
// skipped; only the five predefined entities and numeric character references are decoded,
// so a declared entity never expands. Element and attribute names lose any namespace prefix
// and are lower-cased (`xlink:href` is `href`). Shape elements never take children; a
// closing tag pops back to the last open element of that name; unclosed elements close at
// the end. Plain C++, no Qt.

#include "document/result.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuv::io::svg {

inline constexpr int kMaxSvgDepth = 1000;
inline constexpr std::size_t kMaxSvgElements = 1000000;
// Errors of scanSvg.
inline constexpr const char* kSvgTooDeep = "svg-nesting-too-deep";
inline constexpr const char* kSvgTooManyElements = "svg-too-many-elements";
inline constexpr const char* kSvgNoRoot = "svg-root-missing";

struct SvgElement {
    std::string name; // lower case; "#text" for character data
    std::vector<std::pair<std::string, std::string>> attributes; // names lower case, decoded
    std::string text;           // "#text" only: the decoded characters, untrimmed
    std::vector<int> children;  // indices into SvgTree::elements, document order
    int parent = -1;

    // The attribute's value, or null.
    const std::string* attribute(std::string_view key) const;
};

struct SvgTree {
    std::vector<SvgElement> elements;
    int root = -1; // the first `svg` element

    const SvgElement& at(int index) const { return elements[size_t(index)]; }
    // The element's own and descendants' character data, pieces trimmed and space-joined.
    std::string textOf(int index) const;
    // The element's direct character data only, pieces trimmed and space-joined.
    std::string ownText(int index) const;
};

struct ScanLimits {
    int maxDepth = kMaxSvgDepth;
    std::size_t maxElements = kMaxSvgElements;
};

// Errors: kSvgTooDeep, kSvgTooManyElements, kSvgNoRoot (no `svg` element at all).
Result<SvgTree> scanSvg(std::string_view text, const ScanLimits& limits = {});

// Decodes &amp; &lt; &gt; &quot; &apos; and &#N; / &#xH; (up to U+10FFFF, no surrogates);
// anything else is kept as written.
std::string decodeEntities(std::string_view text);

// Appends code point `cp` (at most U+10FFFF) as UTF-8.
void appendUtf8(std::string& out, unsigned long cp);

// Whether the element kind is one of the shapes that never take children.
bool isShapeElement(std::string_view name);

} // namespace zuv::io::svg
