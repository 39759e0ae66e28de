/*
 * Decides whether nodes are plain enough for the edit split and whether stored layers still fit a
 * page. The node test and the page test share one predicate, so both judge by the same rules.
 * nodesBesides() lists a page without the edited node, the form in which matches() expects
 * `others` when it compares the page against the split.
 */
#include "edit_split.h"

#include <cctype>

namespace zuv::canvas {

namespace {

bool isHexColour(const std::string& s) {
    if (s.size() != 7 || s[0] != '#') return false;
    // The cast matters because isxdigit is undefined for a negative char, which a non-ASCII byte
    // can be.
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// A field that is absent, null, false, zero, an empty string or an empty list or record.
bool isUnset(const doc::Node& n, std::string_view key) {
    const doc::Json* v = n.get(key);
    if (!v || v->is_null()) return true;
    if (v->is_boolean()) return !v->get<bool>();
    if (v->is_number()) return v->get<double>() == 0;
    if (v->is_string()) return v->get_ref<const std::string&>().empty();
    return v->empty();
}

bool isPlainRect(const doc::Node& n, bool opaqueOnly) {
    if (n.kind() != doc::NodeKind::Rect || n.parentId()) return false;
    const doc::Json* fill = n.get("fill");
    if (!fill || !fill->is_string() || !isHexColour(fill->get<std::string>())) return false;
    if (n.rotation() != 0 || n.shear() != 0 || n.flipH() || n.flipV()) return false;
    // Presence alone does not disqualify: a cornerRadius of 0 or an empty effects list counts as
    // unset, while a cornerRadius of 4 refuses the node.
    for (std::string_view key : {"effects", "fills", "strokes", "maskId", "clipTo", "mask",
                                 "isMask", "cornerRadius", "cornerRadii", "blur", "layerBlur",
                                 "backgroundBlur", "noise", "adjustments", "warp", "perspective"})
        if (!isUnset(n, key)) return false;
    if (!isUnset(n, "stroke")) return false;
    const std::string blend = n.string("blendMode", "source-over");
    if (blend != "source-over" && blend != "normal" && blend != "pass-through") return false;
    // An absent opacity reads as 1, so only an explicit other value fails here.
    if (opaqueOnly && n.number("opacity", 1) != 1) return false;
    if (opaqueOnly && n.has("fillOpacity") && n.number("fillOpacity", 1) != 1) return false;
    return true;
}

} // namespace

bool isSimpleRectangleNode(const doc::Node& node, bool opaqueOnly) {
    return isPlainRect(node, opaqueOnly);
}

// One null or unsuitable node refuses the whole page; a page without nodes passes.
bool isSimpleRectangleDocument(const doc::PageDocument& page, bool opaqueOnly) {
    for (const doc::NodePtr& n : page.nodes)
        if (!n || !isPlainRect(*n, opaqueOnly)) return false;
    return true;
}

std::vector<doc::NodePtr> nodesBesides(const doc::PageDocument& page, size_t position) {
    std::vector<doc::NodePtr> out;
    out.reserve(page.nodes.size());
    for (size_t i = 0; i < page.nodes.size(); ++i)
        if (i != position) out.push_back(page.nodes[i]);
    return out;
}

bool EditSplit::matches(const EditSplitKey& k, const doc::PageDocument& page) const {
    if (!valid || !(key == k) || page.nodes.size() != others.size() + 1) return false;
    // Nodes are compared by pointer, so a replaced node fails even if its contents are equal. The
    // edited position is skipped and may hold a new object. With that position inside the list,
    // the size check above keeps j within `others`.
    for (size_t i = 0, j = 0; i < page.nodes.size(); ++i) {
        if (i == k.position) continue;
        if (page.nodes[i] != others[j++]) return false;
    }
    return true;
}

} // namespace zuv::canvas
