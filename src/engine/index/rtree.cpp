/*
 * Stores boxes with 32-bit values in a tree whose nodes sit in one array and refer to each other
 * by index. A parent keeps a copy of each child's box, so insert and remove carry every change
 * from the leaf back up to the root along the path they descended. load packs a whole tree level
 * by level, insert splits overfull nodes, and remove drops nodes only once they are empty. Queries
 * descend through those copied boxes and decide at the leaves.
 */
#include "rtree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace zuv::engine {

namespace {

// Intervals with length must truly overlap, but if either has no length, touching is enough. 0 to
// 10 and 10 to 20 do not meet, while the single point 10 meets both.
bool axisMeets(double a0, double a1, double b0, double b1) {
    if (a0 == a1 || b0 == b1) return a0 <= b1 && a1 >= b0;
    return a0 < b1 && a1 > b0;
}

void extend(Box& into, const Box& b) {
    into.minX = std::min(into.minX, b.minX);
    into.minY = std::min(into.minY, b.minY);
    into.maxX = std::max(into.maxX, b.maxX);
    into.maxY = std::max(into.maxY, b.maxY);
}

// The neutral start for extend: its sides are inverted infinities, so the first box added replaces
// them all.
constexpr Box kEmpty{
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

double area(const Box& b) {
    return (b.maxX - b.minX) * (b.maxY - b.minY);
}

// Half the perimeter, 7 for a 3 by 4 box. Unlike the area it still tells flat boxes apart, whose
// area is 0 whatever their length.
double margin(const Box& b) {
    return (b.maxX - b.minX) + (b.maxY - b.minY);
}

bool contains(const Box& outer, const Box& inner) {
    return outer.minX <= inner.minX && outer.maxX >= inner.maxX && outer.minY <= inner.minY &&
           outer.maxY >= inner.maxY;
}

} // namespace

// The minimum sides are repaired first because each maximum falls back to its own minimum: 5 to
// infinity becomes 5 to 5, and NaN to NaN becomes 0 to 0.
Box sanitiseBox(Box b) {
    auto side = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };
    b.minX = side(b.minX, 0);
    b.minY = side(b.minY, 0);
    b.maxX = side(b.maxX, b.minX);
    b.maxY = side(b.maxY, b.minY);
    return b;
}

bool boxesMeet(const Box& a, const Box& b) {
    return axisMeets(a.minX, a.maxX, b.minX, b.maxX) && axisMeets(a.minY, a.maxY, b.minY, b.maxY);
}

// Reuses a freed slot when there is one. It can grow nodes_, so callers take references into the
// array only after calling it.
uint32_t RTree::newNode(bool leaf) {
    uint32_t id;
    if (!freeNodes_.empty()) {
        id = freeNodes_.back();
        freeNodes_.pop_back();
        nodes_[id] = Node{};
    } else {
        id = uint32_t(nodes_.size());
        nodes_.emplace_back();
    }
    nodes_[id].leaf = leaf;
    nodes_[id].box = kEmpty;
    return id;
}

void RTree::freeNode(uint32_t id) {
    nodes_[id].count = 0;
    freeNodes_.push_back(id);
}

void RTree::refit(uint32_t id) {
    Node& n = nodes_[id];
    n.box = kEmpty;
    for (int i = 0; i < n.count; ++i)
        extend(n.box, n.boxes[i]);
}

void RTree::clear() {
    nodes_.clear();
    freeNodes_.clear();
    root_ = kNone;
    size_ = 0;
}

void RTree::load(std::vector<Entry> entries) {
    clear();
    size_ = entries.size();
    if (entries.empty()) return;
    // The sorts below need finite centres, since a NaN would break their ordering.
    for (Entry& e : entries)
        e.box = sanitiseBox(e.box);
    auto centreX = [](const Entry& e) { return (e.box.minX + e.box.maxX) / 2; };
    auto centreY = [](const Entry& e) { return (e.box.minY + e.box.maxY) / 2; };
    bool leaf = true;
    // Sort-tile-recursive packing (Leutenegger et al., 1997), one level at a time.
    while (entries.size() > size_t(kMaxEntries)) {
        // With 16 entries to a node, say, 100 entries need 7 nodes, which makes 3 slices of at
        // most 34 entries.
        size_t n = entries.size();
        size_t nodeCount = (n + kMaxEntries - 1) / kMaxEntries;
        size_t slices = size_t(std::ceil(std::sqrt(double(nodeCount))));
        size_t perSlice = (n + slices - 1) / slices;
        std::sort(entries.begin(), entries.end(),
                  [&](const Entry& a, const Entry& b) { return centreX(a) < centreX(b); });
        std::vector<Entry> parents;
        // Each slice may end in a part-filled node, so there can be more parents than nodeCount.
        // In the same example the slices of 34, 34 and 32 make 3 + 3 + 2 = 8 nodes.
        parents.reserve(nodeCount + slices);
        for (size_t s = 0; s < n; s += perSlice) {
            size_t end = std::min(n, s + perSlice);
            std::sort(entries.begin() + s, entries.begin() + end,
                      [&](const Entry& a, const Entry& b) { return centreY(a) < centreY(b); });
            for (size_t k = s; k < end; k += kMaxEntries) {
                uint32_t id = newNode(leaf);
                Node& node = nodes_[id];
                for (size_t i = k; i < std::min(end, k + kMaxEntries); ++i) {
                    node.boxes[node.count] = entries[i].box;
                    node.refs[node.count++] = entries[i].value;
                }
                refit(id);
                // From here up an entry's value is a node index, no longer the caller's value.
                parents.push_back({node.box, id});
            }
        }
        entries = std::move(parents);
        leaf = false;
    }
    // What remains fits in one node. If the loop never ran, leaf is still true and the root holds
    // the caller's entries directly.
    root_ = newNode(leaf);
    Node& root = nodes_[root_];
    for (const Entry& e : entries) {
        root.boxes[root.count] = e.box;
        root.refs[root.count++] = e.value;
    }
    refit(root_);
}

// Does not look for an existing entry, so inserting a value twice stores it twice; replacing one
// means calling remove first.
void RTree::insert(Box box, uint32_t value) {
    box = sanitiseBox(box);
    if (root_ == kNone) root_ = newNode(true);
    std::vector<uint32_t> path;
    std::vector<int> index;
    uint32_t id = root_;
    while (!nodes_[id].leaf) {
        const Node& n = nodes_[id];
        int best = 0;
        double bestGrowth = std::numeric_limits<double>::infinity();
        double bestArea = std::numeric_limits<double>::infinity();
        // Takes the child whose area grows least, and the smaller one on a tie. A box inside both
        // a 10 by 10 and a 4 by 4 child grows neither, so the second wins with 16 against 100.
        for (int i = 0; i < n.count; ++i) {
            Box grown = n.boxes[i];
            extend(grown, box);
            double a = area(n.boxes[i]);
            double growth = area(grown) - a;
            if (growth < bestGrowth || (growth == bestGrowth && a < bestArea)) {
                best = i;
                bestGrowth = growth;
                bestArea = a;
            }
        }
        path.push_back(id);
        index.push_back(best);
        id = n.refs[best];
    }
    Node& leaf = nodes_[id];
    // The node may hold kMaxEntries + 1 entries for a moment, until the split on the way up.
    leaf.boxes[leaf.count] = box;
    leaf.refs[leaf.count++] = value;
    ++size_;
    // Refit and split on the way back up.
    for (size_t level = path.size();; --level) {
        refit(id);
        uint32_t sibling = nodes_[id].count > kMaxEntries ? split(id) : kNone;
        if (level == 0) {
            // A split root gets a new root above both halves. The tree grows only at the top,
            // which keeps the leaves at one depth.
            if (sibling != kNone) {
                uint32_t top = newNode(false);
                Node& r = nodes_[top];
                r.boxes[0] = nodes_[id].box;
                r.refs[0] = id;
                r.boxes[1] = nodes_[sibling].box;
                r.refs[1] = sibling;
                r.count = 2;
                refit(top);
                root_ = top;
            }
            return;
        }
        uint32_t parent = path[level - 1];
        Node& p = nodes_[parent];
        // Needed without a split as well, because the child's box may have grown; after a split it
        // covers only the half that stayed.
        p.boxes[index[level - 1]] = nodes_[id].box;
        if (sibling != kNone) {
            // This may overfill the parent in turn, which the next round splits.
            p.boxes[p.count] = nodes_[sibling].box;
            p.refs[p.count++] = sibling;
        }
        id = parent;
    }
}

// Expects a node with kMaxEntries + 1 entries. Part of them stay in id, the rest go to a new node
// of the same kind, and the caller must link that node into a parent.
uint32_t RTree::split(uint32_t id) {
    const int count = nodes_[id].count;
    Entry entries[kMaxEntries + 1];
    for (int i = 0; i < count; ++i)
        entries[i] = {nodes_[id].boxes[i], nodes_[id].refs[i]};
    // Best cut of one axis ordering: the k (kMin .. count - kMin) with the smallest sum of
    // the two halves' margins.
    auto bestCut = [&](int* order, double& bestMargin) {
        // prefix[i] covers the entries up to and including i, suffix[i] those from i on. A cut at
        // k = 2 therefore compares prefix[1], the first two entries, with suffix[2], the rest.
        Box prefix[kMaxEntries + 1], suffix[kMaxEntries + 1];
        Box acc = kEmpty;
        for (int i = 0; i < count; ++i) {
            extend(acc, entries[order[i]].box);
            prefix[i] = acc;
        }
        acc = kEmpty;
        for (int i = count - 1; i >= 0; --i) {
            extend(acc, entries[order[i]].box);
            suffix[i] = acc;
        }
        // Stays a usable cut even if the margins overflow to infinity and no comparison below
        // succeeds.
        int bestK = kMinEntries;
        bestMargin = std::numeric_limits<double>::infinity();
        for (int k = kMinEntries; k <= count - kMinEntries; ++k) {
            double m = margin(prefix[k - 1]) + margin(suffix[k]);
            if (m < bestMargin) {
                bestMargin = m;
                bestK = k;
            }
        }
        return bestK;
    };
    int byX[kMaxEntries + 1], byY[kMaxEntries + 1];
    std::iota(byX, byX + count, 0);
    std::iota(byY, byY + count, 0);
    std::sort(byX, byX + count, [&](int a, int b) {
        const Box &p = entries[a].box, &q = entries[b].box;
        return p.minX < q.minX || (p.minX == q.minX && p.maxX < q.maxX);
    });
    std::sort(byY, byY + count, [&](int a, int b) {
        const Box &p = entries[a].box, &q = entries[b].box;
        return p.minY < q.minY || (p.minY == q.minY && p.maxY < q.maxY);
    });
    double marginX, marginY;
    int kx = bestCut(byX, marginX);
    int ky = bestCut(byY, marginY);
    // Equal margins go to the y ordering.
    bool alongX = marginX < marginY;
    int* order = alongX ? byX : byY;
    int k = alongX ? kx : ky;

    // The sibling is made before the references are taken, and the entries were copied out above
    // because both nodes are rewritten here.
    uint32_t sibling = newNode(nodes_[id].leaf);
    Node& a = nodes_[id];
    Node& b = nodes_[sibling];
    a.count = 0;
    for (int i = 0; i < count; ++i) {
        Node& into = i < k ? a : b;
        into.boxes[into.count] = entries[order[i]].box;
        into.refs[into.count++] = entries[order[i]].value;
    }
    refit(id);
    refit(sibling);
    return sibling;
}

// On success path holds the nodes from the root to the leaf with the value; on failure it is left
// as it was. The leaf matches by value alone, so box only prunes the descent, and only when strict
// is set.
bool RTree::findPath(uint32_t id, const Box& box, uint32_t value, bool strict,
                     std::vector<uint32_t>& path) const {
    path.push_back(id);
    const Node& n = nodes_[id];
    for (int i = 0; i < n.count; ++i) {
        if (n.leaf) {
            if (n.refs[i] == value) return true;
        } else if (!strict || contains(n.boxes[i], box)) {
            if (findPath(n.refs[i], box, value, strict, path)) return true;
        }
    }
    path.pop_back();
    return false;
}

bool RTree::remove(const Box& box, uint32_t value) {
    if (root_ == kNone) return false;
    std::vector<uint32_t> path;
    // First follows only children that contain the box. If that fails, as it can when the caller's
    // box differs from the stored one, the whole tree is walked, so a wrong box costs time but
    // still finds the value.
    if (!findPath(root_, box, value, true, path)) {
        path.clear();
        if (!findPath(root_, box, value, false, path)) return false;
    }
    Node& leaf = nodes_[path.back()];
    int at = int(std::find(leaf.refs.begin(), leaf.refs.begin() + leaf.count, value) -
                 leaf.refs.begin());
    for (int i = at + 1; i < leaf.count; ++i) {
        leaf.boxes[i - 1] = leaf.boxes[i];
        leaf.refs[i - 1] = leaf.refs[i];
    }
    --leaf.count;
    --size_;
    // Drop emptied nodes and refit the rest, leaf to root.
    for (size_t level = path.size(); level-- > 0;) {
        uint32_t id = path[level];
        if (level == 0) {
            refit(id);
            break;
        }
        Node& parent = nodes_[path[level - 1]];
        int ci = int(std::find(parent.refs.begin(), parent.refs.begin() + parent.count, id) -
                     parent.refs.begin());
        // Only empty nodes go; one that falls below kMinEntries stays, as there is no merging or
        // reinsertion.
        if (nodes_[id].count == 0) {
            for (int i = ci + 1; i < parent.count; ++i) {
                parent.boxes[i - 1] = parent.boxes[i];
                parent.refs[i - 1] = parent.refs[i];
            }
            --parent.count;
            freeNode(id);
        } else {
            refit(id);
            parent.boxes[ci] = nodes_[id].box;
        }
    }
    // An empty root leaves no tree, and an inner root with one child hands over to that child.
    // This repeats, so a chain of single children collapses in one call.
    while (root_ != kNone) {
        Node& r = nodes_[root_];
        if (r.count == 0) {
            freeNode(root_);
            root_ = kNone;
        } else if (!r.leaf && r.count == 1) {
            uint32_t child = r.refs[0];
            freeNode(root_);
            root_ = child;
        } else {
            break;
        }
    }
    return true;
}

bool RTree::collidesNode(uint32_t id, const Box& q) const {
    const Node& n = nodes_[id];
    for (int i = 0; i < n.count; ++i) {
        const Box& b = n.boxes[i];
        // Inner boxes are compared with touching edges included, unlike leaf boxes. A point item
        // at 10 may lie on the edge of a parent spanning 0 to 10; a query from 10 to 20 meets the
        // point, and the stricter test would have skipped the parent.
        if (n.leaf) {
            if (boxesMeet(b, q)) return true;
        } else if (b.minX <= q.maxX && b.maxX >= q.minX && b.minY <= q.maxY && b.maxY >= q.minY &&
                   collidesNode(n.refs[i], q)) {
            return true;
        }
    }
    return false;
}

bool RTree::collides(const Box& query) const {
    return root_ != kNone && collidesNode(root_, query);
}

int RTree::height() const {
    if (root_ == kNone) return 0;
    int h = 1;
    // Following first children is enough because the leaves share one depth.
    for (uint32_t id = root_; !nodes_[id].leaf; id = nodes_[id].refs[0])
        ++h;
    return h;
}

// leafDepth is negative until the first leaf sets it, and later leaves must match it. count adds
// up leaf entries for the comparison with size_.
bool RTree::validNode(uint32_t id, int depth, int& leafDepth, size_t& count) const {
    const Node& n = nodes_[id];
    if (n.count > kMaxEntries || (n.count == 0 && id != root_)) return false;
    for (int i = 0; i < n.count; ++i)
        if (!contains(n.box, n.boxes[i])) return false;
    if (n.leaf) {
        if (leafDepth < 0) leafDepth = depth;
        count += size_t(n.count);
        return leafDepth == depth;
    }
    for (int i = 0; i < n.count; ++i) {
        const Node& child = nodes_[n.refs[i]];
        // Exact equality is right here, since a parent's box for a child is a plain copy of the
        // child's own.
        if (!(child.box == n.boxes[i])) return false;
        if (!validNode(n.refs[i], depth + 1, leafDepth, count)) return false;
    }
    return true;
}

bool RTree::valid() const {
    if (root_ == kNone) return size_ == 0;
    int leafDepth = -1;
    size_t count = 0;
    return validNode(root_, 0, leafDepth, count) && count == size_;
}

} // namespace zuv::engine
