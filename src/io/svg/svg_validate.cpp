/*
 * Checks a scanned SVG tree and returns the first complaint as a message, or an empty string when
 * it passes. One pass over the elements tests names, limits and attributes and gathers the ids. A
 * second pass, which needs that finished id map, follows `use` references.
 */
#include "svg_validate.h"

#include "svg_values.h"

#include <algorithm>
#include <unordered_map>

namespace zuv::io::svg {

namespace {

constexpr std::string_view kAllowed[] = {
    "svg", "g", "path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "text",
    "tspan", "defs", "lineargradient", "radialgradient", "stop", "clippath", "mask", "use",
    "symbol", "pattern", "filter", "fedropshadow", "fegaussianblur", "feoffset", "femerge",
    "femergenode", "feblend", "fecolormatrix", "fecomposite", "feflood", "title", "desc",
    "metadata"};

// "url(...)" references inside a value, each must be "#id".
bool externalUrlIn(const std::string& v) {
    // Searches a lower-cased copy so `URL(` is found too; an offset there is also right in `v`,
    // because the folding is byte for byte.
    std::string l = lowerAscii(v);
    for (size_t at = l.find("url("); at != std::string::npos; at = l.find("url(", at + 4))
        if (isExternalUrl(std::string_view(v).substr(at))) return true;
    return false;
}

} // namespace

std::string validateModelTree(const SvgTree& tree) {
    int elements = 0;
    std::unordered_map<std::string, int> ids;
    std::vector<int> depth(tree.elements.size(), 0);
    for (size_t i = 0; i < tree.elements.size(); ++i) {
        const SvgElement& e = tree.elements[i];
        if (e.name == "#text") continue;
        if (std::find(std::begin(kAllowed), std::end(kAllowed), e.name) == std::end(kAllowed))
            return "Unsupported SVG element <" + e.name + ">.";
        // Reads the parent's entry, so a parent has to come before its children in `elements`. The
        // top level is 0, and level 64 is the first one refused.
        depth[i] = e.parent >= 0 ? depth[size_t(e.parent)] + 1 : 0;
        if (++elements > kModelMaxElements || depth[i] >= kModelMaxDepth)
            return "SVG exceeds the editable layer limit.";
        // emplace keeps the first element that carries a repeated id, and that is the one a `use`
        // resolves to below.
        if (const std::string* id = e.attribute("id")) ids.emplace(*id, int(i));
        for (const auto& [k, v] : e.attributes) {
            // The scanner drops namespace prefixes, so `xml:base` arrives as `base`.
            if (k.rfind("on", 0) == 0 || k == "base")
                return "Active SVG attributes are not supported.";
            // An empty href passes. One made of blanks trims to an empty string, whose [0] is the
            // terminator, and is refused.
            if (k == "href" && !v.empty() && trim(v)[0] != '#')
                return "External SVG references are not supported.";
            if (externalUrlIn(v)) return "External SVG resources are not supported.";
            std::string l = lowerAscii(v);
            if (k == "style" &&
                (l.find("@import") != std::string::npos || l.find("expression(") != std::string::npos))
                return "Active SVG styles are not supported.";
        }
    }
    // `use` chains must end: follow each one and refuse a loop.
    for (size_t i = 0; i < tree.elements.size(); ++i) {
        int at = int(i), hops = 0;
        while (tree.at(at).name == "use") {
            const std::string* href = tree.at(at).attribute("href");
            if (!href || href->size() < 2) break;
            auto it = ids.find(href->substr(1));
            if (it == ids.end()) break;
            // A use inside what it points at also loops.
            for (int p = at; p >= 0; p = tree.at(p).parent)
                if (p == it->second) return "SVG references are circular or exceed the editable layer limit.";
            at = it->second;
            // Two sibling uses that name each other pass the ancestor test at every step, so the
            // hop count is what ends that chain, on hop 65.
            if (++hops > kModelMaxDepth)
                return "SVG references are circular or exceed the editable layer limit.";
        }
    }
    return {};
}

} // namespace zuv::io::svg
