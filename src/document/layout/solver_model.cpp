/*
 * Holds a page as flat arrays indexed by node position, so the solver can change boxes without
 * building new records. The constructor links children to parents and reads each node; rebind
 * reads only the changed nodes and keeps the links. Moving a node changes its own box at once and
 * records a shift, which a flush later hands down the tree. changedDocument then compares the
 * boxes with the records and builds new nodes only where they differ, so shifts have to be flushed
 * first.
 */
#include "solver_model.h"

#include "document/boolean_sync.h"
#include "document/geometry.h"

#include <cmath>
#include <string_view>
#include <unordered_map>

namespace zuv::doc::layout {

namespace {

// Flips on an image do not count as a transform, and rotatedBounds makes the same exception; the
// two must agree. A region is measured by its plain box whatever its rotation.
bool isTransformed(const Node& n) {
    bool mirrors = n.kind() != NodeKind::Image && (n.flipH() || n.flipV());
    return !n.isRegion() && (n.rotation() != 0 || n.shear() != 0 || mirrors);
}

// Bounds of a box under the node's rotation, shear and flips about the box centre.
Rect rotatedBounds(const Node& n, const Work& w) {
    // Each corner is taken relative to the centre, flipped, sheared, then rotated; another order
    // would give other bounds. A 100 by 40 box at the origin, rotated by 90 degrees, has its
    // corner (0, 0) land on (70, -30) and measures 40 by 100 around the same centre (50, 20).
    constexpr double kPi = 3.14159265358979323846;
    double r = n.rotation() * kPi / 180, t = std::tan(n.shear() * kPi / 180);
    bool mirrors = n.kind() != NodeKind::Image;
    double fh = mirrors && n.flipH() ? -1 : 1, fv = mirrors && n.flipV() ? -1 : 1;
    double cx = w.x + w.w / 2, cy = w.y + w.h / 2, c = std::cos(r), s = std::sin(r);
    Bounds b;
    for (auto [px, py] : {std::pair{w.x, w.y}, {w.x + w.w, w.y}, {w.x + w.w, w.y + w.h},
                          {w.x, w.y + w.h}}) {
        double u = (px - cx) * fh, v = (py - cy) * fv;
        u += t * v;
        b.add({cx + c * u - s * v, cy + s * u + c * v});
    }
    return b.rect();
}

double sizeOrZero(double v) {
    return std::isfinite(v) ? std::max(0.0, v) : 0.0;
}

} // namespace

SolverModel::SolverModel(const PageDocument& doc) : doc_(&doc) {
    size_t n = doc.nodes.size();
    work.resize(n);
    isGroup.assign(n, 0);
    inFlow.assign(n, 0);
    sizedByParent.assign(n, 0);
    parent_.assign(n, -1);
    layoutOf_.assign(n, -1);
    shiftX_.assign(n, 0);
    shiftY_.assign(n, 0);
    transformed_.assign(n, 0);
    sizingW_.assign(n, ChildSizing::Fixed);
    sizingH_.assign(n, ChildSizing::Fixed);
    touchedMark_.assign(n, 0);
    std::unordered_map<std::string_view, int> index;
    index.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // emplace keeps the first entry, so when two nodes share an id, children naming it attach
        // to the earlier one.
        index.emplace(doc.nodes[i]->id(), int(i));
        read(i);
    }
    // Children are stored as one list with a start offset for each node. If nodes 0 to 3 have
    // parents none, 0, 0 and 1, the counts are 2, 1, 0, 0, the offsets 0, 2, 3, 3, 3 and the list
    // 1, 2, 3, so node 0 owns the entries [0, 2).
    std::vector<int> counts(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const std::string* p = doc.nodes[i]->parentId();
        if (!p) continue;
        auto it = index.find(*p);
        // A parent that is unknown or not a container is ignored, and the node is treated as top
        // level.
        if (it == index.end() || !doc.nodes[size_t(it->second)]->isContainer()) continue;
        parent_[i] = it->second;
        ++counts[size_t(it->second)];
    }
    childStart_.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) childStart_[i + 1] = childStart_[i] + counts[i];
    childList_.assign(size_t(childStart_[n]), 0);
    // A moving write position for each parent. Nodes are visited in ascending order, so siblings
    // keep their document order, which the offsets alone would not ensure.
    std::vector<int> fill(childStart_.begin(), childStart_.end() - 1);
    for (size_t i = 0; i < n; ++i)
        if (parent_[i] >= 0) childList_[size_t(fill[size_t(parent_[i])]++)] = int(i);
}

// Loads everything taken from one node except its parent link. A group that keeps its auto layout
// overwrites its old slot, so repeated rebinds do not grow the list for it.
void SolverModel::read(size_t i) {
    const Node& node = *doc_->nodes[i];
    work[i] = {node.x(), node.y(), node.width(), node.height(), node.number("boxWidth", 0)};
    isGroup[i] = node.isGroup();
    inFlow[i] = isInFlow(node);
    transformed_[i] = doc::layout::isTransformed(node);
    sizingW_[i] = childSizing(node, Direction::Horizontal);
    sizingH_[i] = childSizing(node, Direction::Vertical);
    std::optional<AutoLayout> a;
    if (node.isGroup()) a = normalizeAutoLayout(node.get("autoLayout"));
    int& slot = layoutOf_[i];
    if (a && slot >= 0) {
        layouts_[size_t(slot)] = *a;
    } else if (a) {
        slot = int(layouts_.size());
        layouts_.push_back(*a);
        ++layoutCount_;
    } else if (slot >= 0) {
        slot = -1; // the record's slot stays unused
        --layoutCount_;
    }
}

bool SolverModel::rebind(const PageDocument& doc, std::span<const int> changed) {
    if (doc.nodes.size() != size()) return false;
    for (int i : changed) {
        // The old document is still read here through node(), so it must be alive until doc_ is
        // switched below. All checks come before any reading because the child lists are not
        // rebuilt and would be wrong after a change of parent.
        const Node& was = node(i);
        const Node& now = *doc.nodes[size_t(i)];
        const std::string *p = was.parentId(), *q = now.parentId();
        if (was.id() != now.id() || was.kind() != now.kind() || bool(p) != bool(q) ||
            (p && *p != *q))
            return false;
    }
    doc_ = &doc;
    for (int i : changed) read(size_t(i));
    return true;
}

Rect SolverModel::measured(int i) const {
    const Work& w = work[size_t(i)];
    if (!transformed_[size_t(i)]) return {w.x, w.y, sizeOrZero(w.w), sizeOrZero(w.h)};
    const Node& n = node(i);
    // The exact bounds hold only while the size is the recorded one. After a resize they are
    // worked out from the new box by rotatedBounds.
    if (w.w == n.width() && w.h == n.height()) {
        // Exact bounds (warp meshes included), moved with the box.
        Rect b = transformedBounds(n);
        return {b.x + (w.x - n.x()), b.y + (w.y - n.y()), b.width, b.height};
    }
    return rotatedBounds(n, w);
}

void SolverModel::moveBy(int i, double dx, double dy) {
    if (dx == 0 && dy == 0) return;
    touch(i);
    // Listed when its shift leaves zero. Moves that cancel out can list a node twice, which does
    // no harm, since a zero shift is skipped when pushed.
    if (shiftX_[size_t(i)] == 0 && shiftY_[size_t(i)] == 0) owed_.push_back(i);
    work[size_t(i)].x += dx;
    work[size_t(i)].y += dy;
    shiftX_[size_t(i)] += dx;
    shiftY_[size_t(i)] += dy;
}

void SolverModel::pushShiftToChildren(int i) {
    double dx = shiftX_[size_t(i)], dy = shiftY_[size_t(i)];
    if (dx == 0 && dy == 0) return;
    // moveBy records the same shift on each child, so it travels one level per call. Clearing the
    // node's own shift afterwards keeps it from being applied to the children twice.
    for (int c : children(i)) moveBy(c, dx, dy);
    shiftX_[size_t(i)] = shiftY_[size_t(i)] = 0;
}

void SolverModel::flushShifts() {
    // Breadth first from the top level: every reachable node after its parent.
    std::vector<int> order;
    order.reserve(size());
    for (size_t i = 0; i < size(); ++i)
        if (parent_[i] < 0) order.push_back(int(i));
    for (size_t k = 0; k < order.size(); ++k)
        for (int c : children(order[k])) order.push_back(c);
    // By the time a node is handled it has received the shifts of all its ancestors, so one visit
    // is enough. Nodes in a parent loop are never reached from the top level, so the walk still
    // ends.
    for (int i : order) pushShiftToChildren(i);
    owed_.clear();
}

void SolverModel::flushOwedShifts() {
    // Pushing a shift owes it to the children, which join the list; every node left with
    // a shift is a descendant of a moved node, so the work follows what moved.
    while (!owed_.empty()) {
        // Taken from the end, so a node may come up before an ancestor's shift reaches it. It is
        // then listed again and passes on only the new part, and the totals still add up. In a
        // loop the shift would circulate without end.
        int i = owed_.back();
        owed_.pop_back();
        pushShiftToChildren(i);
    }
}

void SolverModel::clearTouched() {
    for (int i : touched_) touchedMark_[size_t(i)] = 0;
    touched_.clear();
}

// Walks up from each node until it meets a known one, then labels the path from the top down, so
// no node is walked twice. For a text C in group B in group A, the path is C, B, A; A gets 2, B
// and C get 3, and only A is a root.
std::vector<int> SolverModel::placementRoots() const {
    // 0 unknown, 1 on the walk now, 2 no group above, 3 a group (or a loop) above.
    std::vector<uint8_t> above(size(), 0);
    std::vector<int> path;
    for (size_t start = 0; start < size(); ++start) {
        int i = int(start);
        while (i >= 0 && above[size_t(i)] == 0) {
            above[size_t(i)] = 1;
            path.push_back(i);
            i = parent_[size_t(i)];
        }
        // The walk stopped at the top, at a known node, or at a node of this walk (a loop).
        uint8_t result = 2;
        // Meeting a 1 here means the walk came back to its own path, as earlier walks have
        // replaced their marks with 2 or 3.
        if (i >= 0) result = above[size_t(i)] == 1 || above[size_t(i)] == 3 || isGroup[size_t(i)] ? 3 : 2;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            above[size_t(*it)] = result;
            if (isGroup[size_t(*it)]) result = 3; // everything below it has a group above
        }
        path.clear();
    }
    std::vector<int> roots;
    for (size_t i = 0; i < size(); ++i)
        if (isGroup[i] && above[i] == 2) roots.push_back(int(i));
    return roots;
}

// With touchedOnly, a box that was changed without a call to touch is missed, so whoever writes to
// work directly has to call it too.
std::optional<PageDocument> SolverModel::changedDocument(bool touchedOnly) const {
    std::vector<NodePtr> nodes;
    bool changed = false;
    size_t count = touchedOnly ? touched_.size() : size();
    for (size_t k = 0; k < count; ++k) {
        size_t i = touchedOnly ? size_t(touched_[k]) : k;
        const NodePtr& n = doc_->nodes[i];
        const Work& w = work[i];
        auto differs = [](double now, double was) { return now != was && std::isfinite(now); };
        bool text = n->kind() == NodeKind::Text;
        double boxWidth = text ? n->number("boxWidth", 0) : 0;
        bool box = differs(w.x, n->x()) || differs(w.y, n->y()) || differs(w.w, n->width()) ||
                   differs(w.h, n->height());
        if (!box && !(text && differs(w.boxWidth, boxWidth))) continue; // most nodes: no record
        // The node list is copied at the first difference, so an unchanged page costs no copy.
        if (!changed) nodes = doc_->nodes;
        changed = true;
        // NAN stands for "leave this field": withNumbers skips non-finite values, so only fields
        // that really changed are written.
        auto pick = [&](double now, double was) { return differs(now, was) ? now : NAN; };
        NodePtr moved = text ? n->withNumbers({{"x", pick(w.x, n->x())},
                                               {"y", pick(w.y, n->y())},
                                               {"width", pick(w.w, n->width())},
                                               {"height", pick(w.h, n->height())},
                                               {"boxWidth", pick(w.boxWidth, boxWidth)}})
                             : n->withNumbers({{"x", pick(w.x, n->x())},
                                               {"y", pick(w.y, n->y())},
                                               {"width", pick(w.w, n->width())},
                                               {"height", pick(w.h, n->height())}});
        if (moved) nodes[i] = std::move(moved);
    }
    if (!changed) return std::nullopt;
    PageDocument out;
    out.header = doc_->header;
    out.nodes = resyncBooleans(*doc_, std::move(nodes), true);
    return out;
}

} // namespace zuv::doc::layout
