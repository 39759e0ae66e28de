/*
 * Indexes a page document once and answers structural questions by walking that index. The
 * constructor fills the maps from id to position and from parent id to children; upward questions
 * such as lock, visibility and click unit go through `ancestors`, downward ones through
 * `descendants`. Both walks remember the nodes they have met, so damaged parent links cannot trap
 * them. Nothing updates the maps afterwards, so an edited document needs a new tree.
 */
#include "page_tree.h"

#include <unordered_set>

namespace zuv::canvas::viewport {

namespace {

// A missing or non-boolean value is not false, so such a node stays visible.
bool falseFlag(const doc::Node& n, std::string_view key) {
    const doc::Json* v = n.get(key);
    return v && v->is_boolean() && !v->get<bool>();
}

// Lets `children` return a reference even for an id that has none.
const std::vector<const doc::Node*> kNone;

} // namespace

bool isPlainGroup(const doc::Node& n) {
    return n.isGroup() && !n.isFrame() && !n.isSection();
}

PageTree::PageTree(const doc::PageDocument& doc) : doc_(&doc) {
    positions_.reserve(doc.nodes.size());
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        const doc::Node& n = *doc.nodes[i];
        // `emplace` keeps the first entry, so with a repeated id `find` and `position` answer the
        // earliest node. Children are filed under the parent id as written, whether or not that
        // parent exists.
        positions_.emplace(n.id(), int(i));
        if (const std::string* p = n.parentId()) children_[*p].push_back(&n);
    }
}

const doc::Node* PageTree::find(std::string_view id) const {
    int at = position(id);
    return at < 0 ? nullptr : doc_->nodes[size_t(at)].get();
}

int PageTree::position(std::string_view id) const {
    auto it = positions_.find(id);
    return it == positions_.end() ? -1 : it->second;
}

const doc::Node* PageTree::parent(const doc::Node& n) const {
    const std::string* p = n.parentId();
    if (!p) return nullptr;
    const doc::Node* up = find(*p);
    // A node naming itself or a non-container as its parent is treated as top level.
    return up && up != &n && up->isContainer() ? up : nullptr;
}

std::vector<const doc::Node*> PageTree::ancestors(const doc::Node& n) const {
    std::vector<const doc::Node*> out;
    // Starting with `n` itself ends a loop before it is listed: if a and b are each other's
    // parent, the ancestors of a are just b.
    std::unordered_set<const doc::Node*> seen{&n};
    for (const doc::Node* a = parent(n); a && seen.insert(a).second; a = parent(*a))
        out.push_back(a);
    return out;
}

const std::vector<const doc::Node*>& PageTree::children(std::string_view id) const {
    auto it = children_.find(id);
    return it == children_.end() ? kNone : it->second;
}

std::vector<const doc::Node*> PageTree::descendants(std::string_view id) const {
    std::vector<const doc::Node*> out;
    std::unordered_set<const doc::Node*> seen;
    std::vector<const doc::Node*> stack;
    // Siblings are pushed in reverse so that they pop in list order: with a and b on top and c
    // inside a, the result is a, c, b.
    const auto& top = children(id);
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        stack.push_back(*it);
    while (!stack.empty()) {
        const doc::Node* n = stack.back();
        stack.pop_back();
        // The second test keeps the starting node out when a loop leads back to it.
        if (!seen.insert(n).second || n->id() == id) continue;
        out.push_back(n);
        const auto& c = children(n->id());
        for (auto it = c.rbegin(); it != c.rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

std::vector<const doc::Node*> PageTree::leaves(std::string_view id) const {
    std::vector<const doc::Node*> out;
    for (const doc::Node* n : descendants(id))
        if (!isPlainGroup(*n) && !n->isBoolean()) out.push_back(n);
    // A boolean is one shape: its operands are not leaves of their own.
    std::vector<const doc::Node*> kept;
    // The climb stops at `id`, so only booleans strictly between count; asked about a boolean
    // itself, its operands are returned. Outermost booleans are appended after the other leaves: a
    // group with boolean b (operands p, q) and then rectangle r gives r, b, not document order.
    for (const doc::Node* n : out) {
        bool insideBoolean = false;
        for (const doc::Node* a : ancestors(*n)) {
            if (a->id() == id) break;
            insideBoolean |= a->isBoolean();
        }
        if (!insideBoolean) kept.push_back(n);
    }
    for (const doc::Node* n : descendants(id))
        if (n->isBoolean()) {
            bool nested = false;
            for (const doc::Node* a : ancestors(*n)) {
                if (a->id() == id) break;
                nested |= a->isBoolean();
            }
            if (!nested) kept.push_back(n);
        }
    return kept;
}

bool PageTree::isAncestor(std::string_view ancestor, const doc::Node& n) const {
    for (const doc::Node* a : ancestors(n))
        if (a->id() == ancestor) return true;
    return false;
}

bool PageTree::locked(const doc::Node& n) const {
    if (n.flag("locked")) return true;
    for (const doc::Node* a : ancestors(n))
        if (a->flag("locked")) return true;
    return false;
}

bool PageTree::positionLocked(const doc::Node& n) const {
    return n.flag("lockPosition") || locked(n);
}

bool PageTree::hidden(const doc::Node& n) const {
    if (falseFlag(n, "visible")) return true;
    for (const doc::Node* a : ancestors(n))
        if (falseFlag(*a, "visible")) return true;
    return false;
}

const doc::Node* PageTree::clickUnit(const doc::Node& n, std::string_view isolation) const {
    const std::vector<const doc::Node*> chain = ancestors(n);
    const doc::Node* unit = &n;
    // Inside the isolation group frames do not stop the climb. For n in g2 in g1, isolation g1
    // gives g2, while no isolation gives g1. A node outside the isolation group takes the ordinary
    // climb below.
    if (!isolation.empty() && isAncestor(isolation, n)) {
        for (const doc::Node* a : chain) {
            if (a->id() == isolation) return unit;
            unit = a;
        }
    }
    for (const doc::Node* a : chain) {
        // A frame bounds the climb: its content is clicked into directly.
        if (a->isFrame() || a->isSection()) return unit;
        unit = a;
    }
    return unit;
}

} // namespace zuv::canvas::viewport
