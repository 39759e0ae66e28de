/*
 * Brings boolean nodes and their members back into agreement after an edit, by comparing the
 * document before it with the node list after it. A boolean whose box changed first scales its
 * members, then its nested booleans are processed, and last it is rebuilt from those members.
 * Scaling therefore travels down the tree, while `sources` and fitted boxes are worked out on the
 * way up. A boolean without member nodes has only its `sources` list, which is scaled directly.
 * Nodes are replaced in their slots and dropped slots are removed at the end, so stored indexes
 * stay valid throughout.
 */
#include "boolean_sync.h"

#include "geometry.h"
#include "normalise.h"
#include "pen_outline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zuv::doc {

namespace {

// Key order differs between records read from files and records built here, so an
// ordered_json == would report changes that are not there.
bool sameJson(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        // With equal sizes, finding each key of `a` in `b` proves that the key sets match, so no
        // second pass from `b` is needed.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const Json* other = field(b, it.key());
            if (!other || !sameJson(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameJson(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

bool sameField(const Node& a, const Node& b, std::string_view key) {
    const Json* x = a.get(key);
    const Json* y = b.get(key);
    // Two absent fields count as equal; a field present on one side only counts as a change.
    if (!x || !y) return x == y;
    return sameJson(*x, *y);
}

// Writes a rotation or shear only where the record already had the key or the value is
// not 0, so untouched records keep their shape.
void putAngle(Json& record, const char* key, double value) {
    if (value == 0) value = 0; // no negative zero in stored records
    // A key already present is overwritten even with 0, otherwise the old angle would survive the
    // remap.
    if (field(record, key) || value != 0) record[key] = value;
}

// Sources are relative to their boolean's box, so both boxes are taken at the origin.
Json remapSources(const Json& sources, double oldW, double oldH, double newW, double newH) {
    if (!sources.is_array()) return sources;
    Json out = Json::array();
    for (const Json& s : sources) {
        auto x = finiteNumber(s, "x"), y = finiteNumber(s, "y");
        auto w = finiteNumber(s, "w"), h = finiteNumber(s, "h");
        // A source without a complete finite box cannot be scaled; it is passed through so that
        // the list keeps its length and order.
        if (!s.is_object() || !x || !y || !w || !h) {
            out.push_back(s);
            continue;
        }
        TransformedBox box{*x,
                           *y,
                           *w,
                           *h,
                           finiteNumber(s, "rotation").value_or(0),
                           finiteNumber(s, "shear").value_or(0)};
        TransformedBox r = remapBox(box, {0, 0, oldW, oldH}, {0, 0, newW, newH});
        Json c = s;
        c["x"] = r.x;
        c["y"] = r.y;
        c["w"] = r.width;
        c["h"] = r.height;
        putAngle(c, "rotation", normalizeRotation(r.rotation));
        putAngle(c, "shear", r.shear);
        const std::string* type = stringField(s, "type");
        const Json* nested = field(s, "booleanSources");
        // Nested sources are relative to this source's own box, so they scale from its old size
        // (*w, *h) to its new one, not by the outer boxes.
        if (type && *type == "boolean" && nested)
            c["booleanSources"] = remapSources(*nested, *w, *h, r.width, r.height);
        out.push_back(std::move(c));
    }
    return out;
}

// ---- resync ----

bool sameGeometry(const Node& a, const Node& b) {
    return a.box() == b.box() && a.rotation() == b.rotation() && a.shear() == b.shear();
}

// Holds the state of one resync. `run` moves the node list out, so an instance serves for a single
// call.
class Resync {
  public:
    Resync(const PageDocument& before, std::vector<NodePtr> nodes, bool inherit)
        : beforeIndex_(before), nodes_(std::move(nodes)), inherit_(inherit),
          removed_(nodes_.size(), false), visited_(nodes_.size(), false) {
        for (size_t i = 0; i < nodes_.size(); ++i) {
            if (!nodes_[i]) continue;
            index_.emplace(nodes_[i]->id(), i);
            if (const std::string* parent = nodes_[i]->parentId()) children_[*parent].push_back(i);
        }
        for (const NodePtr& n : before.nodes)
            if (const std::string* parent = n ? n->parentId() : nullptr)
                ++beforeMemberCount_[*parent];
    }

    std::vector<NodePtr> run() {
        // Outermost booleans go first, so a nested boolean already has the box its parent gave it
        // when its own turn comes.
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (isBoolean(i) && !parentIsBoolean(i)) process(i);
        // Picks up booleans the first pass could not reach, such as those whose parent links form
        // a loop; `visited_` makes this a no-op for the others.
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (isBoolean(i)) process(i);
        if (std::find(removed_.begin(), removed_.end(), true) == removed_.end())
            return std::move(nodes_);
        std::vector<NodePtr> out;
        out.reserve(nodes_.size());
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (!removed_[i]) out.push_back(std::move(nodes_[i]));
        return out;
    }

  private:
    bool isBoolean(size_t i) const { return nodes_[i] && !removed_[i] && nodes_[i]->isBoolean(); }

    bool parentIsBoolean(size_t i) const {
        const std::string* parent = nodes_[i]->parentId();
        if (!parent) return false;
        auto it = index_.find(*parent);
        return it != index_.end() && isBoolean(it->second);
    }

    // Returns a snapshot of the indexes in node order. A node removed later stays in a list
    // already taken, so users of the list check `removed_` again.
    std::vector<size_t> members(const std::string& id) const {
        std::vector<size_t> out;
        auto it = children_.find(id);
        if (it == children_.end()) return out;
        for (size_t j : it->second)
            if (!removed_[j]) out.push_back(j);
        return out;
    }

    void process(size_t i) {
        if (visited_[i] || removed_[i]) return;
        // Set before the recursion, so looping parent links end here instead of recursing forever.
        visited_[i] = true;
        const Node* b0 = beforeIndex_.find(nodes_[i]->id());
        if (b0 && nodes_[i]->box() != b0->box()) remapMembers(i, *b0);
        for (size_t j : members(nodes_[i]->id()))
            if (isBoolean(j)) process(j);
        // Must come after the nested booleans, because their rebuild can change the boxes this one
        // is fitted to.
        rebuild(i, b0);
    }

    void remapMembers(size_t i, const Node& b0) {
        const Node& b = *nodes_[i];
        Json patch = Json::object();
        // Only a side that changed is raised to 1: a width going from 100 to 0.4 becomes 1, while
        // an untouched width of 0.5 stays.
        if (b.width() != b0.width() && b.width() < 1) patch["width"] = 1.0;
        if (b.height() != b0.height() && b.height() < 1) patch["height"] = 1.0;
        if (!patch.empty())
            if (NodePtr fixed = b.with(patch)) nodes_[i] = fixed;
        // Read from the slot again, since the assignment above may have released the node `b`
        // refers to.
        const Node& sized = *nodes_[i];

        auto list = members(sized.id());
        if (list.empty()) {
            // Sources that differ from the earlier ones are left alone. This also prevents double
            // scaling: for a nested boolean, remapMember has already scaled the list by the time
            // this runs.
            if (sameField(sized, b0, "sources") && sized.has("sources")) {
                Json sources = remapSources(*sized.get("sources"), b0.width(), b0.height(),
                                            sized.width(), sized.height());
                if (NodePtr n = sized.with({{"sources", std::move(sources)}})) nodes_[i] = n;
            }
            return;
        }
        Rect from = b0.box(), to = sized.box();
        for (size_t j : list)
            remapMember(j, from, to);
    }

    void remapMember(size_t j, const Rect& from, const Rect& to) {
        if (removed_[j]) return; // looping parent links can make a member its own descendant
        const Node& m = *nodes_[j];
        const Node* m0 = beforeIndex_.find(m.id());
        // A member that did not exist before has no earlier geometry to scale from and keeps its
        // own.
        if (!m0) return;
        // Without `inherit_`, a member whose geometry the edit itself changed keeps that result;
        // with it, the geometry is recomputed from the earlier state.
        if (!inherit_ && !sameGeometry(m, *m0)) return;

        TransformedBox r = remapBox(
            {m0->x(), m0->y(), m0->width(), m0->height(), m0->rotation(), m0->shear()}, from, to);
        // Starts from the current record, so edits to other fields survive while the geometry
        // comes from the earlier node.
        Json patch = m.json();
        patch["x"] = r.x;
        patch["y"] = r.y;
        patch["width"] = r.width;
        patch["height"] = r.height;
        putAngle(patch, "rotation", normalizeRotation(r.rotation));
        putAngle(patch, "shear", r.shear);

        // A shear beyond the limit is turned into a pen path where possible, and clamped
        // otherwise. The path stands in for a whole boolean, so its descendants go too; they are
        // removed before the slot is overwritten because `m` refers to the node in it.
        if (std::abs(r.shear) > MAX_SHEAR_DEG) {
            NodePtr sheared = Node::make(patch);
            if (NodePtr pen = sheared ? penPathOf(*sheared) : nullptr) {
                if (m.isBoolean()) removeDescendants(m.id(), j);
                nodes_[j] = pen;
                return;
            }
            patch["shear"] = std::clamp(r.shear, -MAX_SHEAR_DEG, MAX_SHEAR_DEG);
        } else if (m.isBoolean() && m.has("sources") && sameField(m, *m0, "sources")) {
            patch["sources"] =
                remapSources(*m.get("sources"), m0->width(), m0->height(), r.width, r.height);
        }
        // Keeping the same pointer for an unchanged record lets membersChanged skip the deep
        // comparison.
        if (sameJson(patch, m.json())) return;
        if (NodePtr n = Node::make(std::move(patch))) nodes_[j] = n;
    }

    // `keep` is the node being replaced: unrepaired parent links may loop back to it.
    void removeDescendants(const std::string& id, size_t keep) {
        for (size_t j : members(id)) {
            if (j == keep) continue;
            // Marked before descending: `members` skips removed nodes, which ends the recursion on
            // looping links.
            removed_[j] = true;
            removeDescendants(nodes_[j]->id(), keep);
        }
    }

    bool membersChanged(const Node* b0, const std::vector<size_t>& list) const {
        if (!b0) return true;
        auto count = beforeMemberCount_.find(b0->id());
        // The count reveals members that left, and the parent test below reveals those that
        // joined. Swapping one of two members keeps the count at 2 but is caught by the newcomer's
        // earlier parent.
        if ((count == beforeMemberCount_.end() ? 0 : count->second) != list.size()) return true;
        for (size_t j : list) {
            const Node* m0 = beforeIndex_.find(nodes_[j]->id());
            const std::string* parent = m0 ? m0->parentId() : nullptr;
            if (!parent || *parent != b0->id()) return true;
            if (m0 != nodes_[j].get() && !sameJson(m0->json(), nodes_[j]->json())) return true;
        }
        return false;
    }

    void rebuild(size_t i, const Node* b0) {
        auto list = members(nodes_[i]->id());
        // Without member nodes the stored `sources` are the only geometry, so they must not be
        // rebuilt from an empty list.
        if (list.empty()) return;
        const Node& b = *nodes_[i];
        bool transformed = b.rotation() != 0 || b.shear() != 0 || b.flipH() || b.flipV();
        // The box is refitted only when members changed while the boolean kept its earlier box, or
        // is new, and has no rotation, shear or flip. A resize also changes members through
        // remapMembers, so without the first test the fit would override the requested box.
        bool preserve = (b0 && b.box() != b0->box()) || transformed || !membersChanged(b0, list);
        std::vector<NodePtr> ms;
        ms.reserve(list.size());
        for (size_t j : list)
            ms.push_back(nodes_[j]);
        NodePtr rebuilt = syncBooleanNode(b, ms, preserve);
        if (rebuilt && !sameJson(rebuilt->json(), b.json())) nodes_[i] = rebuilt;
    }

    NodeIndex beforeIndex_;
    // Must stay declared before `removed_` and `visited_`, whose initialisers read its size.
    std::vector<NodePtr> nodes_;
    bool inherit_;
    std::vector<bool> removed_, visited_;
    std::unordered_map<std::string, size_t> index_;
    std::unordered_map<std::string, std::vector<size_t>> children_;
    std::unordered_map<std::string, size_t> beforeMemberCount_;
};

} // namespace

Json booleanSourceSnapshot(const Node& member, double originX, double originY) {
    Json s = Json::object();
    s["id"] = member.id();
    s["type"] = std::string(member.kindName());
    // Positions are stored relative to the given origin: a member at x 120 in a box at x 100 gets
    // x 20.
    s["x"] = member.x() - originX;
    s["y"] = member.y() - originY;
    s["w"] = member.width();
    s["h"] = member.height();
    s["rotation"] = member.rotation();
    if (member.shear() != 0) s["shear"] = member.shear();
    if (member.flipH()) s["flipH"] = true;
    if (member.flipV()) s["flipV"] = true;
    switch (member.kind()) {
    case NodeKind::Rect:
        s["cornerRadius"] = normalizeCornerRadius(member.get("cornerRadius"));
        break;
    case NodeKind::Path: {
        const Json* points = member.get("points");
        s["points"] = points && points->is_array() ? *points : Json::array();
        s["baseWidth"] = member.number("baseWidth", member.width());
        s["baseHeight"] = member.number("baseHeight", member.height());
        break;
    }
    case NodeKind::Boolean: {
        s["booleanOperation"] = member.string("operation", "union");
        const Json* sources = member.get("sources");
        // Copied without shifting, since nested sources are relative to the nested boolean's box,
        // not to this origin.
        s["booleanSources"] = sources && sources->is_array() ? *sources : Json::array();
        break;
    }
    default:
        break;
    }
    return s;
}

NodePtr syncBooleanNode(const Node& boolean, const std::vector<NodePtr>& members,
                        bool preserveBox) {
    Rect box = boolean.box();
    Bounds u;
    for (const NodePtr& m : members) {
        if (!m) continue;
        // Measures the plain x, y, width and height box; a member's rotation and shear do not
        // widen the union.
        u.add({m->x(), m->y()});
        u.add({m->x() + m->width(), m->y() + m->height()});
    }
    if (u.empty()) return boolean.with(Json::object());
    // Members spanning x 10 to 30 and 25 to 60 give x 10 and width 50; a span of 0.2 gives width
    // 1.
    if (!preserveBox)
        box = {u.minX, u.minY, std::max(1.0, u.maxX - u.minX), std::max(1.0, u.maxY - u.minY)};

    Json sources = Json::array();
    // Offsets use the box that will be stored, fitted or preserved, so sources and box share one
    // origin.
    for (const NodePtr& m : members)
        if (m) sources.push_back(booleanSourceSnapshot(*m, box.x, box.y));
    Json patch = {{"sources", std::move(sources)}};
    if (!preserveBox) {
        patch["x"] = box.x;
        patch["y"] = box.y;
        patch["width"] = box.width;
        patch["height"] = box.height;
    }
    return boolean.with(patch);
}

std::vector<NodePtr> resyncBooleans(const PageDocument& before, std::vector<NodePtr> after,
                                    bool inherit) {
    // Most pages hold no boolean: skip the indexes a resync builds.
    bool any = std::any_of(after.begin(), after.end(), [](const NodePtr& n) { return n && n->isBoolean(); });
    if (!any) return after;
    return Resync(before, std::move(after), inherit).run();
}

} // namespace zuv::doc
