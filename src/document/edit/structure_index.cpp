/*
 * Turns the parentId and clipTo strings of a node list into position arrays and answers hierarchy
 * questions from them. The constructor resolves both links of each node, groups nodes by what they
 * link to and settles inherited locks. Upward queries follow parent_ and clip_; downward walks
 * read the grouped rows and share one set of visit marks. Nothing is refreshed later, so
 * reordering the list or changing links or locks calls for a new index.
 */
#include "structure_index.h"

#include <algorithm>
#include <unordered_set>

namespace zuv::doc::edit {

namespace {

// Lookups of ids that no link names, answered by a scan before the whole map is built.
constexpr int kLinearLookups = 8;

struct Links {
    const std::string* parent = nullptr;
    const std::string* clip = nullptr;
    const Json* locked = nullptr;
};

Links linksOf(const Node& node) {
    Links l;
    // get_ref throws unless the node's JSON is an object. Iterating by reference matters: the
    // addresses taken below must point into the node, not at a loop copy.
    for (const auto& [key, value] : node.json().get_ref<const Json::object_t&>()) {
        if (key == "parentId" && value.is_string()) l.parent = &value.get_ref<const std::string&>();
        else if (key == "clipTo" && value.is_string()) l.clip = &value.get_ref<const std::string&>();
        else if (key == "locked") l.locked = &value;
    }
    return l;
}

// Counting sort of (owner, member) pairs into compressed rows; members stay in list order.
void buildRows(const std::vector<int>& owner, std::vector<int>& start, std::vector<int>& list) {
    size_t n = owner.size();
    start.assign(n + 1, 0);
    for (int o : owner)
        if (o >= 0) ++start[size_t(o) + 1];
    for (size_t i = 0; i < n; ++i)
        start[i + 1] += start[i];
    list.assign(size_t(start[n]), 0);
    // start must stay intact as the row boundaries, so a copy serves as write cursors. Owners {-1,
    // 0, 0, 1} give start {0, 2, 3, 3, 3} and list {1, 2, 3}: row 0 holds 1 and 2, row 1 holds 3.
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (size_t i = 0; i < n; ++i)
        if (owner[i] >= 0) list[size_t(fill[size_t(owner[i])]++)] = int(i);
}

} // namespace

StructureIndex::StructureIndex(const std::vector<NodePtr>& nodes) : nodes_(&nodes) {
    size_t n = nodes.size();
    // One walk over each record's keys for the three fields read here.
    std::vector<Links> links(n);
    std::unordered_set<std::string_view> targets;
    for (size_t i = 0; i < n; ++i) {
        links[i] = linksOf(*nodes[i]);
        for (const std::string* link : {links[i].parent, links[i].clip})
            if (link) targets.insert(*link);
    }
    positions_.reserve(targets.size());
    for (size_t i = 0; i < n && !targets.empty(); ++i)
        if (targets.count(nodes[i]->id())) positions_.emplace(nodes[i]->id(), int(i)); // first wins
    parent_.assign(n, -1);
    clip_.assign(n, -1);
    ownLocked_.assign(n, 0);
    auto target = [&](const std::string& id) {
        auto it = positions_.find(id);
        return it == positions_.end() ? -1 : it->second;
    };
    // A link to an unknown id, to the node itself or, for parents only, to a non-container stays
    // -1, as if absent. Longer loops are kept, so each upward walk needs its own stop.
    for (size_t i = 0; i < n; ++i) {
        if (const std::string* p = links[i].parent) {
            int j = target(*p);
            if (j >= 0 && size_t(j) != i && nodes[size_t(j)]->isContainer()) parent_[i] = j;
        }
        if (const std::string* c = links[i].clip) {
            int j = target(*c);
            if (j >= 0 && size_t(j) != i) clip_[i] = j;
        }
        ownLocked_[i] = truthy(links[i].locked) ? 1 : 0;
    }
    buildRows(parent_, childStart_, childList_);
    buildRows(clip_, clipStart_, clipList_);

    // Locked state down the parent chains, each node settled once. 0 unknown, 1 on the
    // current climb, 2 settled.
    locked_.assign(n, 0);
    std::vector<char> state(n, 0);
    std::vector<int> climb;
    for (size_t s = 0; s < n; ++s) {
        if (state[s] == 2) continue;
        climb.clear();
        int i = int(s);
        // The climb stops at the first node already visited, and the reverse pass then settles
        // from the top down. If 0 sits in 1 and 1 in a locked 2, starting at 0 climbs {0, 1, 2},
        // locks 2 by its own flag and passes that to 1 and 0. Later starts at 1 and 2 are skipped,
        // which keeps the work linear.
        while (i >= 0 && state[size_t(i)] == 0) {
            state[size_t(i)] = 1;
            climb.push_back(i);
            i = parent_[size_t(i)];
        }
        // i is settled, on this climb (a loop: treat as unlocked above), or none.
        bool above = i >= 0 && state[size_t(i)] == 2 && locked_[size_t(i)];
        for (auto it = climb.rbegin(); it != climb.rend(); ++it) {
            bool mine = above || ownLocked_[size_t(*it)];
            locked_[size_t(*it)] = mine ? 1 : 0;
            state[size_t(*it)] = 2;
            above = mine;
        }
    }
}

// Though const, a lookup may count a miss or fill positions_. The first eight misses scan the list
// and the ninth builds the full map, after which an absent id costs one hash. Both routes return
// the first position of a duplicated id.
int StructureIndex::indexOf(std::string_view id) const {
    if (auto it = positions_.find(id); it != positions_.end()) return it->second;
    if (fullMap_) return -1;
    if (++misses_ > kLinearLookups) {
        buildFullMap();
        auto it = positions_.find(id);
        return it == positions_.end() ? -1 : it->second;
    }
    for (size_t i = 0; i < nodes_->size(); ++i)
        if ((*nodes_)[i]->id() == id) return int(i);
    return -1;
}

void StructureIndex::buildFullMap() const {
    positions_.reserve(nodes_->size());
    for (size_t i = 0; i < nodes_->size(); ++i)
        positions_.emplace((*nodes_)[i]->id(), int(i));
    fullMap_ = true;
}

std::vector<int> StructureIndex::slice(const std::vector<int>& start, const std::vector<int>& list,
                                       int i) {
    return {list.begin() + start[size_t(i)], list.begin() + start[size_t(i) + 1]};
}

std::vector<int> StructureIndex::ancestors(int i) const {
    std::vector<int> out;
    int p = parent_[size_t(i)];
    // The p != i test keeps a node out of its own chain when a loop leads back to it; the search
    // catches a loop that starts higher up.
    while (p >= 0 && p != i && std::find(out.begin(), out.end(), p) == out.end()) {
        out.push_back(p);
        p = parent_[size_t(p)];
    }
    return out;
}

bool StructureIndex::isAncestor(int ancestor, int i) const {
    for (int a : ancestors(i))
        if (a == ancestor) return true;
    return false;
}

bool StructureIndex::hiddenByGroup(int i) const {
    for (int a : ancestors(i)) {
        // Only a stored boolean false hides; a missing or non-boolean value does not.
        const Json* v = node(a).get("visible");
        if (v && v->is_boolean() && !v->get<bool>()) return true;
    }
    return false;
}

int StructureIndex::topLevelGroup(int i) const {
    int top = -1;
    std::vector<int> seen{i};
    int p = parent_[size_t(i)];
    while (p >= 0) {
        // Unlike ancestors, which returns the part walked so far, a loop here discards the result.
        if (std::find(seen.begin(), seen.end(), p) != seen.end()) return -1;
        seen.push_back(p);
        top = p;
        p = parent_[size_t(p)];
    }
    return top;
}

int StructureIndex::clipRoot(int i) const {
    std::vector<int> seen{i};
    while (clip_[size_t(i)] >= 0) {
        int next = clip_[size_t(i)];
        if (std::find(seen.begin(), seen.end(), next) != seen.end()) return i;
        seen.push_back(next);
        i = next;
    }
    return i;
}

// A new number makes all earlier marks stale without clearing the array. Marks start at 0 and 0 is
// never handed out, so an untouched node never looks visited. One walk must finish before the next
// starts, because they share mark_.
unsigned StructureIndex::nextGeneration() const {
    if (mark_.size() != size_t(size())) mark_.assign(size_t(size()), 0);
    if (++generation_ == 0) { // wrapped: clear once every four billion walks
        std::fill(mark_.begin(), mark_.end(), 0);
        generation_ = 1;
    }
    return generation_;
}

std::vector<int> StructureIndex::dependants(const std::vector<int>& seeds) const {
    unsigned g = nextGeneration();
    std::vector<int> out, work;
    for (int s : seeds)
        if (s >= 0 && mark_[size_t(s)] != g) {
            mark_[size_t(s)] = g;
            work.push_back(s);
        }
    auto visit = [&](const std::vector<int>& start, const std::vector<int>& list, int i) {
        for (int k = start[size_t(i)]; k < start[size_t(i) + 1]; ++k) {
            int j = list[size_t(k)];
            // Marks are set on push, so a node that sits in one seed and clips to another is
            // queued once, and loops run dry.
            if (mark_[size_t(j)] == g) continue;
            mark_[size_t(j)] = g;
            work.push_back(j);
        }
    };
    while (!work.empty()) {
        int i = work.back();
        work.pop_back();
        out.push_back(i);
        visit(childStart_, childList_, i);
        visit(clipStart_, clipList_, i);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> StructureIndex::descendants(const std::vector<int>& seeds) const {
    unsigned g = nextGeneration();
    std::vector<int> out, work;
    for (int s : seeds)
        if (s >= 0) {
            // Seeds are marked but not added to out, so a seed nested in another seed is left out
            // too; its members are still found from the seed itself.
            mark_[size_t(s)] = g;
            work.push_back(s);
        }
    while (!work.empty()) {
        int i = work.back();
        work.pop_back();
        for (int k = childStart_[size_t(i)]; k < childStart_[size_t(i) + 1]; ++k) {
            int j = childList_[size_t(k)];
            if (mark_[size_t(j)] == g) continue;
            mark_[size_t(j)] = g;
            out.push_back(j);
            work.push_back(j);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<int> StructureIndex::outermost(const std::vector<int>& positions) const {
    std::vector<char> selected(size_t(size()), 0);
    for (int p : positions)
        if (p >= 0) selected[size_t(p)] = 1;
    // Visit stamps instead of a set per node: each climb only touches what it walks.
    std::vector<int> stamp(size_t(size()), -1);
    std::vector<int> out, work;
    for (int p : positions) {
        if (p < 0 || stamp[size_t(p)] == p) continue;
        bool covered = false;
        work.assign({p});
        stamp[size_t(p)] = p;
        while (!work.empty() && !covered) {
            int i = work.back();
            work.pop_back();
            // The climb passes through unselected nodes and stops at the first selected one. With
            // {1, 4} given, 4 inside 3 and 3 inside 1, it stamps 3, meets 1 and drops 4, leaving
            // {1}. Using p as the stamp means earlier climbs need no clearing.
            for (int up : {parent_[size_t(i)], clip_[size_t(i)]}) {
                if (up < 0 || stamp[size_t(up)] == p) continue;
                if (selected[size_t(up)]) {
                    covered = true;
                    break;
                }
                stamp[size_t(up)] = p;
                work.push_back(up);
            }
        }
        if (!covered) out.push_back(p);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int StructureIndex::blockEnd(int i) const {
    int end = i;
    // If 3 holds 4, 4 holds 5 and 6 lies outside, blockEnd(3) is 5, even when 7 is again a
    // descendant of 3.
    while (end + 1 < size() && isAncestor(i, end + 1))
        ++end;
    return end;
}

std::vector<int> positionsOf(const StructureIndex& index, const std::vector<std::string>& ids) {
    std::vector<int> out;
    out.reserve(ids.size());
    for (const std::string& id : ids)
        if (int i = index.indexOf(id); i >= 0) out.push_back(i);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace zuv::doc::edit
