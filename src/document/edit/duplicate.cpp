/*
 * Copies nodes together with their dependants, either shifted by a fixed offset or with a repeated
 * move, turn and scale. Both entry points collect the originals through StructureIndex, make
 * records under new ids, rewrite their links once the id map is complete, and build a new document
 * with the matching prototype interactions. duplicateSelected also returns a memory of where the
 * copies were placed; the caller passes it back next time, and comparing it with the current nodes
 * yields the delta to repeat.
 */
#include "duplicate.h"

#include "copy_nodes.h"
#include "edit_errors.h"
#include "list_edit.h"
#include "selection_units.h"
#include "structure_index.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zuv::doc::edit {

namespace {

constexpr double kRepeatEpsilon = 0.001;

// Path points (and pen handles) scaled for a resized path.
void scalePoints(Json& points, double fx, double fy) {
    if (!points.is_array()) return;
    auto scalePair = [&](Json& v) {
        // Pairs that are not two numbers are left as they are, so malformed points pass through
        // without an exception.
        if (v.is_array() && v.size() >= 2 && v[0].is_number() && v[1].is_number()) {
            v[0] = v[0].get<double>() * fx;
            v[1] = v[1].get<double>() * fy;
        }
    };
    for (Json& p : points) {
        if (p.is_array()) {
            scalePair(p);
        } else if (p.is_object()) {
            if (auto x = finiteNumber(p, "x")) p["x"] = *x * fx;
            if (auto y = finiteNumber(p, "y")) p["y"] = *y * fy;
            for (const char* h : {"in", "out"})
                if (auto it = p.find(h); it != p.end()) scalePair(*it);
        }
    }
}

// x, y, width and height are read without a check and must be numbers in the record; baseWidth,
// baseHeight and rotation may be missing.
void applyDelta(Json& r, const DuplicateDelta& d) {
    r["x"] = r["x"].get<double>() + d.dx;
    r["y"] = r["y"].get<double>() + d.dy;
    if (d.scaleX != 1 || d.scaleY != 1) {
        double w = std::round(r["width"].get<double>() * d.scaleX);
        double h = std::round(r["height"].get<double>() * d.scaleY);
        auto bw = finiteNumber(r, "baseWidth"), bh = finiteNumber(r, "baseHeight");
        // Points are scaled from the base box to the new size, not by the delta alone. With width
        // 200, baseWidth 100 and scaleX 1.5, w is 300 and fx is 3; baseWidth then becomes 300 to
        // match the scaled points. Without a positive base size the delta's own scale is used.
        double fx = bw && *bw > 0 ? w / *bw : d.scaleX, fy = bh && *bh > 0 ? h / *bh : d.scaleY;
        if (auto pts = r.find("points"); pts != r.end()) scalePoints(*pts, fx, fy);
        r["width"] = w;
        r["height"] = h;
        r["baseWidth"] = w;
        r["baseHeight"] = h;
    }
    if (d.drot != 0) {
        // fmod keeps the sign: 350 plus 20 gives 10, and -350 minus 20 gives -10.
        double rot = std::fmod(finiteNumber(r, "rotation").value_or(0) + d.drot, 360.0);
        r["rotation"] = rot;
    }
}

// Returns nothing when no component passes the epsilon, which tells duplicateSelected to fall back
// on the previous delta. A recorded size of zero gives scale 1, avoiding a division by zero.
std::optional<DuplicateDelta> changeSince(const Node& unit, const DuplicateMemory::Placed& made) {
    DuplicateDelta d;
    d.dx = unit.x() - made.x;
    d.dy = unit.y() - made.y;
    d.drot = unit.rotation() - made.rotation;
    d.scaleX = made.width != 0 ? unit.width() / made.width : 1;
    d.scaleY = made.height != 0 ? unit.height() / made.height : 1;
    bool moved = std::fabs(d.dx) > kRepeatEpsilon || std::fabs(d.dy) > kRepeatEpsilon ||
                 std::fabs(d.drot) > kRepeatEpsilon || std::fabs(d.scaleX - 1) > kRepeatEpsilon ||
                 std::fabs(d.scaleY - 1) > kRepeatEpsilon;
    if (!moved) return std::nullopt;
    return d;
}

// Moves the records out, so they must not be read afterwards. An entry may be null when a record
// does not make a valid node, hence the allMade check in both callers.
std::vector<NodePtr> makeNodes(std::vector<Json>& records, const IdMap& ids) {
    std::vector<NodePtr> out;
    out.reserve(records.size());
    for (Json& r : records) {
        rewriteLinks(r, ids);
        out.push_back(Node::make(std::move(r)));
    }
    return out;
}

bool allMade(const std::vector<NodePtr>& nodes) {
    return std::all_of(nodes.begin(), nodes.end(), [](const NodePtr& n) { return n != nullptr; });
}

} // namespace

Result<DuplicatedNode> duplicateNode(const PageDocument& doc, const std::string& id,
                                     double offset) {
    StructureIndex index(doc.nodes);
    int n = index.indexOf(id);
    if (n < 0) return Error{kNodeMissing};
    if (index.locked(n)) return Error{kNodeLocked};
    if (!std::isfinite(offset)) return Error{kBadTarget};
    std::vector<int> deps = index.dependants({n});
    std::vector<NodePtr> originals;
    for (int d : deps)
        originals.push_back(doc.nodes[size_t(d)]);
    IdMap ids;
    std::vector<Json> records = freshCopies(originals, ids, [&](Json& r) {
        r["x"] = r["x"].get<double>() + offset;
        r["y"] = r["y"].get<double>() + offset;
    });
    std::vector<NodePtr> copies = makeNodes(records, ids);
    if (!allMade(copies)) return Error{kInvalidResult};
    std::vector<NodePtr> nodes = doc.nodes;
    // Positions come from the original list, so the block is inserted just after the last
    // dependant and the originals keep their order.
    insertBlock(nodes, deps.back() + 1, copies);
    PageDocument out = withNodes(doc, std::move(nodes));
    out.header = copyInteractions(out.header, ids);
    return DuplicatedNode{std::move(out), ids[id]};
}

Result<DuplicateResult> duplicateSelected(const PageDocument& doc, const EditSelection& selection,
                                          const DuplicateMemory& previous, bool repeatTransform) {
    StructureIndex index(doc.nodes);
    std::vector<int> units = selection.groupId ? positionsOf(index, {*selection.groupId})
                                               : positionsOf(index, selection.ids);
    if (units.empty()) return Error{kNoSelection};

    DuplicateDelta delta;
    // Equal counts plus membership of each unit mean the selection is exactly the last copies. An
    // empty memory cannot match, since units is not empty here.
    if (repeatTransform && units.size() == previous.copies.size()) {
        std::unordered_set<std::string> made;
        for (const auto& c : previous.copies)
            made.insert(c.id);
        bool same = std::all_of(units.begin(), units.end(),
                                [&](int u) { return made.count(index.node(u).id()) > 0; });
        if (same) {
            // The first unit alone is measured, and its change is applied to all the copies. For
            // example, a copy placed at x 10 and dragged to 50 gives dx 40, so the next lands at
            // 90; duplicating that one unmoved reuses 40 and gives 130.
            const Node& first = index.node(units.front());
            auto placed = std::find_if(previous.copies.begin(), previous.copies.end(),
                                       [&](const auto& c) { return c.id == first.id(); });
            if (auto change = changeSince(first, *placed))
                delta = *change;
            else if (previous.delta)
                delta = *previous.delta;
        }
    }

    std::vector<int> copied = index.dependants(units);
    std::vector<char> isCopied(doc.nodes.size(), 0);
    for (int c : copied)
        isCopied[size_t(c)] = 1;
    // The outermost copied container above each copied node, if any: its copies travel in
    // that container's block.
    std::vector<int> owner(doc.nodes.size(), -1);
    // There is no break, so the last copied ancestor found replaces nearer ones.
    for (int c : copied)
        for (int a : index.ancestors(c))
            if (isCopied[size_t(a)]) owner[size_t(c)] = a;
    // Holds, for an outermost copied container, the last position among itself and its copied
    // descendants. A group at 2 with copied members 3 and 5 gets 5, so their three copies wait
    // until after original 5.
    std::vector<int> blockEnd(doc.nodes.size(), -1);
    for (int c : copied) {
        int o = owner[size_t(c)];
        if (o >= 0) blockEnd[size_t(o)] = std::max(blockEnd[size_t(o)], c);
        else if (index.node(c).isContainer()) blockEnd[size_t(c)] = std::max(blockEnd[size_t(c)], c);
    }

    std::vector<NodePtr> originals;
    for (int c : copied)
        originals.push_back(doc.nodes[size_t(c)]);
    IdMap ids;
    // Members of a copied container receive the same delta as the container itself.
    std::vector<Json> records = freshCopies(originals, ids, [&](Json& r) { applyDelta(r, delta); });
    std::vector<NodePtr> copies = makeNodes(records, ids);
    if (!allMade(copies)) return Error{kInvalidResult};

    // Emit: after each original, its own copy (plain nodes) or, at a block's end, the copies
    // of the container and its copied descendants.
    // A copy clipped to a copied base goes no earlier than its base's copy, which may travel
    // in a block that ends after it (a node in a group's span that is not its member).
    std::vector<std::vector<int>> pending(doc.nodes.size());
    std::vector<int> emittedAt(doc.nodes.size(), -1);
    for (size_t k = 0; k < copied.size(); ++k) {
        int c = copied[k];
        int o = owner[size_t(c)];
        int at = o >= 0 ? blockEnd[size_t(o)]
                        : (index.node(c).isContainer() ? blockEnd[size_t(c)] : c);
        // Relies on the base being handled earlier in copied; otherwise its emittedAt is still -1
        // and changes nothing. If base 3 travels in a block ending at 6, its clipped node 4 moves
        // from 4 to 6 and follows it, since pending keeps the order of k.
        if (const std::string* base = index.node(c).clipTo())
            if (int b = index.indexOf(*base); b >= 0 && isCopied[size_t(b)])
                at = std::max(at, emittedAt[size_t(b)]);
        emittedAt[size_t(c)] = at;
        // Stores k, not the position c, because copies runs parallel to copied.
        pending[size_t(at)].push_back(int(k));
    }
    std::vector<NodePtr> nodes;
    nodes.reserve(doc.nodes.size() + copies.size());
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        nodes.push_back(doc.nodes[i]);
        for (int k : pending[i])
            nodes.push_back(copies[size_t(k)]);
    }
    PageDocument out = withNodes(doc, std::move(nodes));
    out.header = copyInteractions(out.header, ids);

    DuplicateResult result;
    EditSelection next;
    StructureIndex outIndex(out.nodes);
    for (int u : units) {
        const std::string& copyId = ids[index.node(u).id()];
        next.ids.push_back(copyId);
        // Placement is read from the finished document, as the records were moved from; these
        // values are what changeSince compares against next time.
        if (const Node* n = outIndex.indexOf(copyId) >= 0 ? &outIndex.node(outIndex.indexOf(copyId))
                                                          : nullptr)
            result.memory.copies.push_back(
                {copyId, n->x(), n->y(), n->rotation(), n->width(), n->height()});
    }
    // A selected group is the single unit, so the first id is the group's copy.
    if (selection.groupId) next.groupId = next.ids.front();
    // A plain duplicate keeps the earlier delta, so a later repeat can still use it if the new
    // copies have not been changed.
    if (!delta.isZero()) result.memory.delta = delta;
    else result.memory.delta = previous.delta;
    result.delta = delta;
    result.edit = {std::move(out), std::move(next), true};
    return result;
}

} // namespace zuv::doc::edit
