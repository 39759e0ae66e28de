/*
 * Runs commands on a whole path: find the node, read its anchors in page units, change them, write
 * them into a new node and put that into the resulting document. Smoothing, simplifying and
 * breaking share this route through withSelectedAnchors and supply just the change; pathToShape
 * walks it by itself because it may also set the fill. The edits work on a copy of the anchors, so
 * a refusal has nothing to undo.
 */
#include "path_ops.h"

#include "anchor_edits.h"
#include "path_errors.h"
#include "pen_node.h"

#include "document/edit/edit_errors.h"

#include <functional>

namespace zuv::doc::paths {

namespace {

struct Target {
    const Node* node = nullptr;
    const char* error = nullptr;
};

// The primary selected node that exists, which must be an unlocked pen path.
Target selectedPath(const PageDocument& doc, const std::vector<std::string>& selected) {
    // The first id that names a node decides and later ones are not tried: {deleted, rectangle,
    // pen path} gives kNotPenPath.
    for (const std::string& id : selected)
        if (const Node* n = doc.find(id)) {
            if (!isPenPath(*n)) return {nullptr, kNotPenPath};
            if (n->flag("locked")) return {nullptr, edit::kNodeLocked};
            return {n, nullptr};
        }
    return {nullptr, edit::kNoSelection};
}

// Runs `change` on the page anchors of the selected path and writes them back. `change`
// returns an error code or null, and says through `changed` whether an entry is due.
edit::EditOutcome
withSelectedAnchors(const PageDocument& doc, const std::vector<std::string>& selected,
                    const std::function<const char*(PenAnchors&, bool& changed)>& change) {
    Target t = selectedPath(doc, selected);
    if (!t.node) return Error{t.error};
    PenAnchors a = readPageAnchors(*t.node);
    bool changed = false;
    // An error wins over `changed`, and the edited copy is dropped with it.
    if (const char* e = change(a, changed)) return Error{e};
    edit::EditSelection sel{{t.node->id()}, std::nullopt};
    if (!changed) return edit::unchanged(doc, sel);
    NodePtr next = withPageAnchors(*t.node, a);
    if (!next) return Error{edit::kInvalidResult};
    return edit::EditResult{replaceNode(doc, t.node->id(), next), sel, true};
}

} // namespace

edit::EditOutcome smoothSelectedPath(const PageDocument& doc,
                                     const std::vector<std::string>& selected, double amount) {
    return withSelectedAnchors(doc, selected, [&](PenAnchors& a, bool& changed) {
        smoothAnchors(a, amount);
        changed = true;
        return nullptr;
    });
}

edit::EditOutcome simplifySelectedPath(const PageDocument& doc,
                                       const std::vector<std::string>& selected, double tolerance) {
    return withSelectedAnchors(doc, selected, [&](PenAnchors& a, bool& changed) {
        // A result of 0 leaves `changed` false, so no new node is built.
        changed = simplifyAnchors(a, tolerance) > 0;
        return nullptr;
    });
}

edit::EditOutcome breakSelectedPathAtAnchor(const PageDocument& doc,
                                            const std::vector<std::string>& selected, int anchor) {
    return withSelectedAnchors(doc, selected, [&](PenAnchors& a, bool& changed) {
        const char* e = breakAtAnchor(a, anchor);
        changed = !e;
        return e;
    });
}

edit::EditOutcome pathToShape(const PageDocument& doc, const std::vector<std::string>& selected) {
    Target t = selectedPath(doc, selected);
    if (!t.node) return Error{t.error};
    PenAnchors a = readPageAnchors(*t.node);
    bool closedAll = true;
    for (int i = 0; i < int(a.size()); ++i) {
        auto [first, last] = subpathOf(a, i);
        // A subpath of one anchor is left as it is, having no segment to close.
        if (last > first && !a[size_t(last)].close) {
            a[size_t(last)].close = true;
            closedAll = false;
        }
        // Jumps to the end of this subpath so that ++i lands on the next one: for subpaths 0..2
        // and 3..5, i goes 0, 2, 3, 5.
        i = last;
    }
    const Json* fill = t.node->get("fill");
    // A missing fill, "transparent" or "none" counts as unfilled; a fill held as an object counts
    // as filled and is kept.
    bool unfilled = !fill || (fill->is_string() &&
                              (fill->empty() || *fill == "transparent" || *fill == "none"));
    edit::EditSelection sel{{t.node->id()}, std::nullopt};
    if (closedAll && !unfilled) return edit::unchanged(doc, sel);
    NodePtr next = withPageAnchors(*t.node, a);
    if (next && unfilled) {
        std::string stroke = t.node->string("stroke");
        // A stroke that paints nothing would give an invisible fill, so a grey is used then.
        if (stroke.empty() || stroke == "transparent" || stroke == "none") stroke = "#D4D4D4";
        next = next->with({{"fill", stroke}, {"fillOpacity", 1}});
    }
    if (!next) return Error{edit::kInvalidResult};
    return edit::EditResult{replaceNode(doc, t.node->id(), next), sel, true};
}

} // namespace zuv::doc::paths
