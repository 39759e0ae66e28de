/*
 * Turns a view rectangle into a smaller page document by working in list positions. cut() maps
 * each spatial index hit to a position, and addWithDependencies() walks from there to the nodes
 * that hit can't be painted without. The id, child and first-member tables all describe the
 * document held since the last reset().
 */
#include "visible_document.h"

#include <algorithm>

namespace zuv::canvas {

namespace {
constexpr int kMaxNesting = 4096; // the painter walks no deeper either
}

// Compares pointers, not contents: the same document keeps its tables, another one drops them,
// because the positions they hold mean nothing in a different node list.
void VisibleDocument::reset(std::shared_ptr<const doc::PageDocument> doc) {
    if (doc == doc_) return;
    doc_ = std::move(doc);
    structured_ = false;
    positions_.clear();
    children_.clear();
    firstMember_.clear();
}

void VisibleDocument::buildStructure() {
    structured_ = true;
    const auto& nodes = doc_->nodes;
    // With a duplicate id, emplace keeps the first position, so parent and clip lookups resolve to
    // the earlier node.
    positions_.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        positions_.emplace(nodes[i]->id(), int(i));
    // A second pass, since a parent may stand after its child in the list. A node that names
    // itself as parent gets no child entry.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (const std::string* p = nodes[i]->parentId())
            if (auto it = positions_.find(*p); it != positions_.end() && it->second != int(i))
                children_[it->second].push_back(int(i));
}

void VisibleDocument::addWithDependencies(int position, std::vector<char>& keep,
                                          std::vector<int>& order) {
    std::vector<int> stack{position};
    while (!stack.empty()) {
        int at = stack.back();
        stack.pop_back();
        // The keep mark also ends cycles of parents or clip bases and lets a position enter the
        // order once.
        if (at < 0 || size_t(at) >= keep.size() || keep[size_t(at)]) continue;
        keep[size_t(at)] = 1;
        order.push_back(at);
        const doc::Node& n = *doc_->nodes[size_t(at)];
        if (!n.parentId() && !n.clipTo() && !n.isContainer()) continue;
        if (!structured_) buildStructure();
        auto lookup = [&](const std::string* id) {
            if (!id) return;
            if (auto it = positions_.find(*id); it != positions_.end()) stack.push_back(it->second);
        };
        lookup(n.parentId());
        lookup(n.clipTo());
        // A boolean paints the combined shape of all its members. A group that isolates
        // is painted where its first member (itself included) stands in the list, so that
        // member must be there to keep the group's place.
        if (n.isBoolean()) {
            if (auto it = children_.find(at); it != children_.end())
                stack.insert(stack.end(), it->second.begin(), it->second.end());
        } else if (n.isGroup()) {
            // For a group at position 7 with members at 4 and 5 this gives 4, so node 4 is kept
            // even when it lies outside the rectangle.
            int first = firstMember(at);
            if (first < at) stack.push_back(first);
        }
    }
}

int VisibleDocument::firstMember(int group, int depth) {
    if (auto it = firstMember_.find(group); it != firstMember_.end()) return it->second;
    int first = group;
    firstMember_[group] = group; // a cycle in broken data ends here
    if (auto it = children_.find(group); it != children_.end())
        for (int c : it->second)
            first = std::min({first, c, depth < kMaxNesting ? firstMember(c, depth + 1) : c});
    firstMember_[group] = first;
    return first;
}

doc::PageDocument VisibleDocument::cut(engine::SpatialIndex& index, const doc::Rect& rect) {
    doc::PageDocument out;
    if (!doc_) return out;
    out.header = doc_->header;
    std::vector<char> keep(doc_->nodes.size(), 0);
    std::vector<int> order;
    engine::Box q{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
    // An item's position is only a hint: it counts when the node there has the item's id.
    // Otherwise the id table decides, and an id the document lacks is skipped.
    for (const engine::IndexItem* item : index.searchUnordered(q)) { // sorted below
        int pos = -1;
        if (item->position >= 0 && size_t(item->position) < doc_->nodes.size() &&
            doc_->nodes[size_t(item->position)]->id() == item->id)
            pos = int(item->position);
        if (pos < 0) {
            if (!structured_) buildStructure();
            if (auto it = positions_.find(item->id); it != positions_.end()) pos = it->second;
        }
        if (pos >= 0) addWithDependencies(pos, keep, order);
    }
    // Positions were gathered in hit and stack order; sorting restores the list order.
    std::sort(order.begin(), order.end());
    out.nodes.reserve(order.size());
    for (int p : order)
        out.nodes.push_back(doc_->nodes[size_t(p)]);
    return out;
}

} // namespace zuv::canvas
