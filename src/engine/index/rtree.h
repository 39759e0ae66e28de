#pragma once
// A two-dimensional R-tree of boxes carrying uint32 values: 16 entries per node at most,
// 7 at least after a split; bulk loading by sort-tile-recursive packing; insertion by
// least area enlargement with a split along the axis of smallest margin (after the R*-tree
// split of Beckmann et al., 1990).
//
// Entry boxes meet a query per axis with a closed test when either box has zero extent on
// that axis and an open test otherwise, so boxes that only share an edge do not meet.
// Results come in tree order.

#include "visual_bounds.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zuv::engine {

// The entry test described above.
bool boxesMeet(const Box& a, const Box& b);

// Non-finite min sides become 0 and non-finite max sides the min side; the tree stores
// boxes in this form.
Box sanitiseBox(Box b);

class RTree {
  public:
    static constexpr int kMaxEntries = 16;
    static constexpr int kMinEntries = 7; // max(2, ceil(16 * 0.4))

    struct Entry {
        Box box;
        uint32_t value = 0;
    };

    // Replaces the contents. Boxes go through sanitiseBox.
    void load(std::vector<Entry> entries);
    void insert(Box box, uint32_t value);
    // Looks under nodes whose box contains `box` first, then everywhere. False when the
    // value is not in the tree.
    bool remove(const Box& box, uint32_t value);
    void clear();

    template <class Visit> void search(const Box& query, Visit&& visit) const {
        if (root_ != kNone) searchNode(root_, query, visit);
    }
    template <class Visit> void all(Visit&& visit) const {
        search({-kInf, -kInf, kInf, kInf}, visit);
    }
    bool collides(const Box& query) const;
    size_t size() const { return size_; }
    // Levels from the root to the leaves; 0 when empty.
    int height() const;
    // Structural checks for tests: every node box encloses its entries, leaves share one
    // depth, no node but the root is empty or over capacity, and the count is right.
    bool valid() const;

  private:
    static constexpr uint32_t kNone = 0xffffffffu;
    static constexpr double kInf = __builtin_huge_val();

    struct Node {
        Box box;
        int count = 0;
        bool leaf = true;
        std::array<Box, kMaxEntries + 1> boxes;       // one spare slot before a split
        std::array<uint32_t, kMaxEntries + 1> refs{}; // values in leaves, node ids above
    };

    template <class Visit> void searchNode(uint32_t id, const Box& q, Visit& visit) const {
        const Node& n = nodes_[id];
        for (int i = 0; i < n.count; ++i) {
            const Box& b = n.boxes[i];
            if (n.leaf) {
                if (boxesMeet(b, q)) visit(n.refs[i], b);
            } else if (b.minX <= q.maxX && b.maxX >= q.minX && b.minY <= q.maxY &&
                       b.maxY >= q.minY) {
                // Closed here: a zero-width entry may lie on a node's edge.
                searchNode(n.refs[i], q, visit);
            }
        }
    }

    uint32_t newNode(bool leaf);
    void freeNode(uint32_t id);
    void refit(uint32_t id);
    uint32_t split(uint32_t id);
    bool findPath(uint32_t id, const Box& box, uint32_t value, bool strict,
                  std::vector<uint32_t>& path) const;
    bool collidesNode(uint32_t id, const Box& q) const;
    bool validNode(uint32_t id, int depth, int& leafDepth, size_t& count) const;

    std::vector<Node> nodes_;
    std::vector<uint32_t> freeNodes_;
    uint32_t root_ = kNone;
    size_t size_ = 0;
};

} // namespace zuv::engine
