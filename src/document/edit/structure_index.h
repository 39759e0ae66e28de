#pragma once
// The links of one node list worked out once, so the edits answer "who are the children /
// dependants / is it locked" by position instead of searching the list again. Built in
// O(n); queries cost what they return. Positions are indexes into the list; -1 means none.
//
// Parent links count only when they name a container; loops (possible in documents built
// in memory, never after a read) end every climb.

#include "document/node.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zuv::doc::edit {

class StructureIndex {
  public:
    // `nodes` must outlive the index (ids are viewed, not copied).
    explicit StructureIndex(const std::vector<NodePtr>& nodes);

    int size() const { return int(nodes_->size()); }
    const Node& node(int i) const { return *(*nodes_)[size_t(i)]; }
    int indexOf(std::string_view id) const;
    int parent(int i) const { return parent_[size_t(i)]; }
    int clipBase(int i) const { return clip_[size_t(i)]; }
    // Direct members in list order / nodes whose clipTo names i, in list order.
    std::vector<int> children(int i) const { return slice(childStart_, childList_, i); }
    std::vector<int> clippedBy(int i) const { return slice(clipStart_, clipList_, i); }
    bool ownLocked(int i) const { return ownLocked_[size_t(i)] != 0; }
    // Own lock, or some ancestor locked (isLockedByGroup).
    bool locked(int i) const { return locked_[size_t(i)] != 0; }
    bool lockedByGroup(int i) const { return locked(i) && !ownLocked(i); }
    bool hiddenByGroup(int i) const;
    // Whether `ancestor` lies on i's parent chain (i itself excluded).
    bool isAncestor(int ancestor, int i) const;
    // Parent chain, nearest first, stopping at a loop.
    std::vector<int> ancestors(int i) const;
    // The outermost container above i (climbing while the parent is a container); -1 when
    // none or the chain loops.
    int topLevelGroup(int i) const;
    // The end of the node's clip chain (itself when it clips to nothing; the last node
    // before a loop).
    int clipRoot(int i) const;

    // The seeds plus every node whose parentId or clipTo names one of them, transitively;
    // sorted by position.
    std::vector<int> dependants(const std::vector<int>& seeds) const;
    // The seeds' members through parentId only, transitively (seeds excluded), sorted.
    std::vector<int> descendants(const std::vector<int>& seeds) const;
    // Of the given positions, those with no other given position above them through
    // parentId and clipTo links; sorted by position.
    std::vector<int> outermost(const std::vector<int>& positions) const;
    // The last position of the contiguous run after i made of i's descendants.
    int blockEnd(int i) const;

  private:
    static std::vector<int> slice(const std::vector<int>& start, const std::vector<int>& list,
                                  int i);
    void buildFullMap() const;
    const std::vector<NodePtr>* nodes_;
    // Positions of the nodes that links name; every node's only once lookups of other ids
    // repeat (most edits look up a handful of ids on pages where few nodes are link
    // targets, and hashing every id would cost more than the edit).
    mutable std::unordered_map<std::string_view, int> positions_;
    mutable bool fullMap_ = false;
    mutable int misses_ = 0;
    std::vector<int> parent_, clip_;
    std::vector<int> childStart_, childList_, clipStart_, clipList_;
    std::vector<char> ownLocked_, locked_;
    // Visit marks reused by the walks: a walk touches only what it returns, so repeated
    // walks over a large page stay linear in what they visit.
    mutable std::vector<unsigned> mark_;
    mutable unsigned generation_ = 0;
    unsigned nextGeneration() const;
};

// Positions of the given ids that name nodes, in document order, each once.
std::vector<int> positionsOf(const StructureIndex& index, const std::vector<std::string>& ids);

} // namespace zuv::doc::edit
