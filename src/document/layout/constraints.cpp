/*
 * Computes where children go when their container or the page changes box, and applies that to
 * whole documents. Each axis is solved alone by placeAxis on offsets from the container's start,
 * and placeWithConstraints joins the two. resizeChildren handles the direct children of one
 * container, while propagateToDescendants carries box changes further down, level by level. Nodes
 * are shared and immutable, so edits replace pointers in a copied list, and an unchanged pointer
 * means an unchanged node. Both operations resynchronise boolean containers last, once the new
 * boxes are known.
 */
#include "constraints.h"

#include "auto_layout_record.h"
#include "document/boolean_sync.h"
#include "document/queries.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <unordered_set>

namespace zuv::doc::layout {

namespace {

// Gives the lower-case form that the two readers compare with, so " leftRight " becomes
// "leftright". A non-string matches no name there and ends as the default.
std::string folded(const Json* v) {
    if (!v || !v->is_string()) return {};
    std::string s = trimmed(v->get_ref<const std::string&>());
    // The cast is needed because tolower is undefined for negative char values, which bytes
    // outside ASCII can have.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

HorizontalConstraint readHorizontal(const std::string& s) {
    if (s == "right") return HorizontalConstraint::Right;
    if (s == "leftright" || s == "left-right" || s == "left_right" || s == "stretch" ||
        s == "fill")
        return HorizontalConstraint::LeftRight;
    if (s == "center" || s == "centre" || s == "middle") return HorizontalConstraint::Center;
    if (s == "scale") return HorizontalConstraint::Scale;
    return HorizontalConstraint::Left;
}

VerticalConstraint readVertical(const std::string& s) {
    // "right" is accepted as the far edge here too; "left" needs no test, since it falls through
    // to Top.
    if (s == "bottom" || s == "right") return VerticalConstraint::Bottom;
    if (s == "topbottom" || s == "top-bottom" || s == "top_bottom" || s == "stretch" ||
        s == "fill")
        return VerticalConstraint::TopBottom;
    if (s == "center" || s == "centre" || s == "middle") return VerticalConstraint::Center;
    if (s == "scale") return VerticalConstraint::Scale;
    return VerticalConstraint::Top;
}

// Listed in the same order as both constraint enums, because ruleOf casts by position; a change of
// order in one must be made in all three.
enum class Rule { Start, End, Both, Center, Scale };

// One axis: offset o from the old container start, size s, old and new container sizes.
std::pair<double, double> placeAxis(double o, double s, double p, double q, Rule rule) {
    // Negative sizes count as 0, so the differences below are taken between real extents.
    s = std::max(0.0, s);
    p = std::max(0.0, p);
    q = std::max(0.0, q);
    switch (rule) {
    case Rule::Start:
        return {o, s};
    case Rule::End:
        // Keeps the gap to the far edge: offset 10, size 20, container 100 to 150 gives offset 60,
        // and the gap stays 70.
        return {o + (q - p), s};
    case Rule::Both:
        // Keeps both gaps by changing the size: with the same numbers the size goes from 20 to 70.
        // If the container shrinks by more than the child's size, the size stops at 0 and the far
        // gap is no longer kept.
        return {o, std::max(0.0, s + (q - p))};
    case Rule::Center:
        // Half of the growth goes before the child, so its distance from the container's centre is
        // kept: offset 10 becomes 35 in the example above.
        return {o + (q - p) / 2, s};
    case Rule::Scale: {
        // A container that had no extent gives no ratio to scale by, so the child keeps its offset
        // and size.
        if (p <= 0) return {o, s};
        double f = q / p;
        // Dividing by a tiny old size can overflow to infinity, which would ruin the child's box.
        if (!std::isfinite(f) || f < 0) return {o, s};
        return {o * f, std::max(0.0, s * f)};
    }
    }
    return {o, s};
}

Rule ruleOf(HorizontalConstraint h) {
    return static_cast<Rule>(static_cast<int>(h));
}
Rule ruleOf(VerticalConstraint v) {
    return static_cast<Rule>(static_cast<int>(v));
}

bool finiteBox(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

// `node` moved to `box`; the same node when nothing changed or the box is unusable.
NodePtr withBox(const NodePtr& node, const Rect& box) {
    // Handing back the same pointer is what lets callers detect a change by comparing pointers.
    if (node->box() == box || !finiteBox(box)) return node;
    NodePtr moved =
        node->with({{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}});
    return moved ? moved : node;
}

bool isAbsolute(const Node& n) {
    const std::string* pos = stringField(n.json(), "layoutPosition");
    return pos && *pos == "absolute";
}

// Whether the container's layout, not its constraints, places `child`.
bool placedByAutoLayout(const Node* container, const Node& child) {
    // Top-level nodes have no container, and the page itself has no auto layout.
    if (!container) return false;
    const Json* al = container->get("autoLayout");
    // Only the position field is looked at, so a hidden child still counts as placed by the
    // layout.
    return al && !al->is_null() && !isAbsolute(child);
}

bool isAttachedRegion(const Node& n) {
    return n.isRegion() && n.has("hostId");
}

PageDocument withNodes(const PageDocument& doc, std::vector<NodePtr> nodes) {
    // Carries over just the header and the given list, which avoids copying the old node list only
    // to replace it.
    PageDocument out;
    out.header = doc.header;
    out.nodes = std::move(nodes);
    return out;
}

} // namespace

Constraints normalizeConstraints(const Json* value) {
    Constraints c;
    if (!value || !value->is_object()) return c;
    c.horizontal = readHorizontal(folded(field(*value, "horizontal")));
    c.vertical = readVertical(folded(field(*value, "vertical")));
    return c;
}

Json constraintsJson(const Constraints& c) {
    static constexpr const char* h[] = {"left", "right", "leftRight", "center", "scale"};
    static constexpr const char* v[] = {"top", "bottom", "topBottom", "center", "scale"};
    // The spellings are indexed by enum value. "leftRight" and "topBottom" are recognised again on
    // reading because the readers fold case first.
    return {{"horizontal", h[int(c.horizontal)]}, {"vertical", v[int(c.vertical)]}};
}

Rect placeWithConstraints(const Rect& child, const Rect& before, const Rect& after,
                          const Constraints& c) {
    if (!finiteBox(before) || !finiteBox(after)) return child;
    Rect from = finiteBox(child) ? child : Rect{};
    // The offset is taken from the old container's start and added to the new one's below, so
    // moving and resizing combine. With Right, a child at x 150 in a container going from x 100,
    // width 200 to x 80, width 300 has offset 50, then 150, and lands at 230.
    auto [ox, w] = placeAxis(from.x - before.x, from.width, before.width, after.width,
                             ruleOf(c.horizontal));
    auto [oy, h] = placeAxis(from.y - before.y, from.height, before.height, after.height,
                             ruleOf(c.vertical));
    return {after.x + ox, after.y + oy, w, h};
}

PageDocument setConstraints(const PageDocument& doc, const std::string& id, const Json& record) {
    int i = doc.indexOf(id);
    if (i < 0) return doc;
    const NodePtr& n = doc.nodes[size_t(i)];
    Constraints next = normalizeConstraints(&record);
    const Json* current = n->get("constraints");
    // Compares the normalised meaning, so an alias that reads the same is left as stored. A node
    // with no record does get one, even for the default left / top.
    if (current && normalizeConstraints(current) == next) return doc;
    NodePtr updated = n->with({{"constraints", constraintsJson(next)}});
    if (!updated) return doc;
    PageDocument out = doc;
    out.nodes[size_t(i)] = std::move(updated);
    return out;
}

PageDocument clearConstraints(const PageDocument& doc, const std::string& id) {
    int i = doc.indexOf(id);
    if (i < 0 || !doc.nodes[size_t(i)]->has("constraints")) return doc;
    PageDocument out = doc;
    out.nodes[size_t(i)] = doc.nodes[size_t(i)]->without("constraints");
    return out;
}

PageDocument resizeChildren(const PageDocument& doc, const ResizeChildrenArgs& args) {
    if (!finiteBox(args.before) || !finiteBox(args.after) || args.before == args.after)
        return doc;
    const Node* container = args.containerId ? doc.find(*args.containerId) : nullptr;
    // An id that is not found must not fall through to the page case, which is chosen by having no
    // id.
    if (args.containerId && !container) return doc;
    std::vector<NodePtr> nodes = doc.nodes;
    // The earlier document for the boolean resync: children at their earlier boxes.
    std::vector<NodePtr> earlier = doc.nodes;
    bool changed = false;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const NodePtr& n = nodes[i];
        const std::string* parent = n->parentId();
        // Without a container id, the children are the nodes that have no parent.
        bool child = args.containerId ? parent && *parent == *args.containerId : !parent;
        if (!child) continue;
        auto early = args.earlierBoxes.find(n->id());
        // Placement starts from the box before the edit when one is given, so a move already
        // applied to the current box is not counted twice.
        Rect from = early != args.earlierBoxes.end() ? early->second : n->box();
        // Done before the skip below, because the boolean resync needs the earlier box of
        // unconstrained children as well.
        if (early != args.earlierBoxes.end()) earlier[i] = withBox(n, from);
        if (!n->has("constraints") || placedByAutoLayout(container, *n)) continue;
        Rect to = placeWithConstraints(from, args.before, args.after,
                                       normalizeConstraints(n->get("constraints")));
        NodePtr placed = withBox(n, to);
        // `n` refers to the slot that is overwritten next, so the comparison has to come first.
        changed |= placed != n;
        nodes[i] = std::move(placed);
    }
    PageDocument out = withNodes(doc, std::move(nodes));
    if (container) {
        // The index found in `doc` also holds in `out`, since nodes are replaced in place and not
        // reordered.
        int ci = doc.indexOf(*args.containerId);
        NodePtr resized = withBox(out.nodes[size_t(ci)], args.after);
        changed |= resized != out.nodes[size_t(ci)];
        out.nodes[size_t(ci)] = std::move(resized);
    } else if (doc.width() != args.after.width || doc.height() != args.after.height) {
        // For the page only the size is stored; the origin of `after` matters just for placing the
        // children.
        out.header["width"] = args.after.width;
        out.header["height"] = args.after.height;
        changed = true;
    }
    if (!changed) return doc;
    out.nodes = resyncBooleans(withNodes(doc, std::move(earlier)), std::move(out.nodes), true);
    return out;
}

PageDocument propagateToDescendants(const PageDocument& before, const PageDocument& after,
                                    const std::vector<std::string>& roots) {
    NodeIndex beforeIndex(before), afterIndex(after);
    // Children per container in the after document, in list order.
    std::unordered_map<std::string_view, std::vector<int>> children;
    // The keys are views into strings owned by the nodes of `after`. They stay valid during the
    // walk because replacements go into the copy below, while `after` keeps the original nodes
    // alive.
    for (size_t i = 0; i < after.nodes.size(); ++i)
        if (const std::string* p = after.nodes[i]->parentId()) children[*p].push_back(int(i));

    std::vector<NodePtr> nodes = after.nodes;
    bool changed = false;
    std::unordered_set<std::string> handled;
    std::deque<std::string> queue(roots.begin(), roots.end());
    while (!queue.empty()) {
        std::string id = std::move(queue.front());
        queue.pop_front();
        // Each id is expanded once, so an id queued twice, or a loop in the parent links, cannot
        // keep the walk going.
        if (!handled.insert(id).second) continue;
        int ai = afterIndex.indexOf(id);
        const Node* was = beforeIndex.find(id);
        // Both boxes of a container are needed to know how it changed.
        if (ai < 0 || !was) continue;
        // Read from the working list, not from `after`, so a container moved earlier in the walk
        // passes its new box on to its own children.
        const NodePtr& now = nodes[size_t(ai)];
        if (now->isBoolean()) continue; // members follow the boolean resync
        auto kids = children.find(now->id());
        if (kids == children.end()) continue;
        Rect from = was->box(), to = now->box();
        // Children that follow the corner start from their box before the edit: a corner going
        // from (0, 0) to (30, 10) takes a child from (5, 5) to (35, 15), even if the edit had
        // already moved it. Their size is the one they have after the edit.
        double dx = to.x - from.x, dy = to.y - from.y;
        for (int ci : kids->second) {
            const NodePtr& child = nodes[size_t(ci)];
            const Node* childBefore = beforeIndex.find(child->id());
            // A child added by the edit has no earlier box to start from and stays where it was
            // put.
            if (!childBefore || isAttachedRegion(*child)) continue;
            Rect target;
            if (child->has("constraints") && !placedByAutoLayout(now.get(), *child))
                target = placeWithConstraints(childBefore->box(), from, to,
                                              normalizeConstraints(child->get("constraints")));
            else
                target = {childBefore->x() + dx, childBefore->y() + dy, child->width(),
                          child->height()};
            NodePtr placed = withBox(child, target);
            changed |= placed != child;
            nodes[size_t(ci)] = std::move(placed);
            // Queued only after its new box is stored, since its own children are placed against
            // that box.
            if (children.count(child->id())) queue.push_back(child->id());
        }
    }
    if (!changed) return after;
    PageDocument out = withNodes(after, std::move(nodes));
    out.nodes = resyncBooleans(before, std::move(out.nodes), false);
    return out;
}

} // namespace zuv::doc::layout
