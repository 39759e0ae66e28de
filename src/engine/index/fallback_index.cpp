/*
 * Pairs an R-tree with a table of items: the tree's values are slots in the table, and byId_ leads
 * from a node id to the same slot. These three must change together, so edits go through load,
 * insert and remove. update compares a node list or journal with the table and chooses between
 * single edits and a full rebuild. Query results point into the table, so they must not be kept
 * across a change.
 */
#include "fallback_index.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace zuv::engine {

namespace {

// The floor of 32 holds up to 131 nodes; 400 nodes allow 100 changes.
size_t changeAllowance(size_t nodeCount) {
    return std::max<size_t>(32, size_t(double(nodeCount) * 0.25));
}

} // namespace

IndexItem FallbackIndex::itemFor(const doc::NodePtr& node, int64_t position) {
    return {node->id(), node, visualBounds(*node), position};
}

// Writes the table and the map but not the tree. Overwriting a known id would leave its old box in
// the tree, so insert removes the item first and load fills the tree afterwards.
uint32_t FallbackIndex::store(IndexItem item) {
    item.box = sanitiseBox(item.box);
    auto found = byId_.find(item.id);
    if (found != byId_.end()) {
        items_[found->second] = std::move(item);
        return found->second;
    }
    uint32_t at;
    if (!freeItems_.empty()) {
        at = freeItems_.back();
        freeItems_.pop_back();
        items_[at] = std::move(item);
    } else {
        at = uint32_t(items_.size());
        items_.push_back(std::move(item));
    }
    // The item has been moved from by now, so its id is read back from the table.
    byId_.emplace(items_[at].id, at);
    return at;
}

void FallbackIndex::load(std::vector<IndexItem> items) {
    clear();
    for (IndexItem& item : items)
        store(std::move(item));
    std::vector<RTree::Entry> entries;
    entries.reserve(byId_.size());
    // Walking the map rather than the input gives one entry per id, even when the input repeats
    // one.
    for (const auto& [id, at] : byId_)
        entries.push_back({items_[at].box, at});
    // Hash order would make the tree depend on the map; list order keeps it repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const RTree::Entry& a, const RTree::Entry& b) { return a.value < b.value; });
    tree_.load(std::move(entries));
}

void FallbackIndex::insert(IndexItem item) {
    remove(item.id);
    uint32_t at = store(std::move(item));
    tree_.insert(items_[at].box, at);
}

bool FallbackIndex::remove(const std::string& id) {
    auto found = byId_.find(id);
    if (found == byId_.end()) return false;
    uint32_t at = found->second;
    // The tree search is guided by the stored box, so this must come before the slot is reset.
    tree_.remove(items_[at].box, at);
    items_[at] = IndexItem{};
    freeItems_.push_back(at);
    byId_.erase(found);
    return true;
}

void FallbackIndex::clear() {
    tree_.clear();
    items_.clear();
    freeItems_.clear();
    byId_.clear();
}

const IndexItem* FallbackIndex::find(const std::string& id) const {
    auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : &items_[found->second];
}

std::vector<const IndexItem*> FallbackIndex::search(const Box& rect) {
    std::vector<const IndexItem*> out;
    tree_.search(normaliseQueryRect(rect),
                 [&](uint32_t at, const Box&) { out.push_back(&items_[at]); });
    return out;
}

std::vector<const IndexItem*> FallbackIndex::pointQuery(doc::Point p, double tolerance) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
    // A negative or NaN tolerance fails the comparison and becomes 0.
    double t = tolerance > 0 ? tolerance : 0;
    std::vector<const IndexItem*> out;
    tree_.search(
        normaliseQueryRect({p.x - t, p.y - t, p.x + t, p.y + t}), [&](uint32_t at, const Box& b) {
            // Tests the point against the item's box grown by the tolerance: with a box from 10 to
            // 20 and a tolerance of 4, x = 7 passes because 10 - 4 = 6.
            if (b.minX - t <= p.x && p.x <= b.maxX + t && b.minY - t <= p.y && p.y <= b.maxY + t)
                out.push_back(&items_[at]);
        });
    return out;
}

bool FallbackIndex::collides(const Box& rect) const {
    return tree_.collides(normaliseQueryRect(rect));
}

std::vector<const IndexItem*> FallbackIndex::all() const {
    std::vector<const IndexItem*> out;
    out.reserve(size());
    tree_.all([&](uint32_t at, const Box&) { out.push_back(&items_[at]); });
    return out;
}

void FallbackIndex::rebuild(const NodeList& nodes) {
    std::vector<IndexItem> items;
    items.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]) items.push_back(itemFor(nodes[i], int64_t(i)));
    load(std::move(items));
    rebuilt_ = true;
}

void FallbackIndex::update(const NodeList& nodes, const std::vector<NodeChange>* journal) {
    rebuilt_ = false;
    size_t allowance = changeAllowance(nodes.size());
    if (journal) {
        if (journal->size() > allowance) return rebuild(nodes);
        // Removals go first so that the insertions can reuse their slots.
        for (const NodeChange& change : *journal)
            if (change.isRemoval()) remove(change.removedId);
        for (const NodeChange& change : *journal)
            if (!change.isRemoval()) insert(itemFor(change.node, int64_t(change.z)));
        return;
    }
    std::vector<size_t> changed;
    size_t fresh = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i]) continue;
        auto found = byId_.find(nodes[i]->id());
        if (found == byId_.end()) {
            ++fresh;
        } else if (items_[found->second].node == nodes[i]) {
            // The same object keeps its box, so a move in the list only needs a new position and
            // leaves the tree alone.
            items_[found->second].position = int64_t(i);
            continue;
        }
        changed.push_back(i);
        if (changed.size() > allowance) return rebuild(nodes);
    }
    // Ids are gathered before any removal, because remove erases from the map being walked.
    std::vector<std::string> removed;
    // Only when the counts say that some id must have gone.
    if (byId_.size() + fresh > nodes.size()) {
        // For example, 5 indexed items and 1 fresh node against a list of 5 make 6 > 5, so an
        // indexed id has left.
        std::unordered_set<std::string_view> present;
        present.reserve(nodes.size());
        for (const auto& node : nodes)
            if (node) present.insert(node->id());
        for (const auto& [id, at] : byId_)
            if (!present.count(id)) removed.push_back(id);
    }
    if (changed.size() + removed.size() > allowance) return rebuild(nodes);
    for (const std::string& id : removed)
        remove(id);
    for (size_t i : changed)
        insert(itemFor(nodes[i], int64_t(i)));
}

} // namespace zuv::engine
