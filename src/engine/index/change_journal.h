#pragma once
// Node-list changes as the spatial indexes consume them: {node, z} for a node whose object
// or list position changed (z = its position, 0 at the bottom), {id} for a node that left
// the list.

#include "document/node.h"

#include <string>
#include <vector>

namespace zuv::engine {

struct NodeChange {
    doc::NodePtr node; // null for a removal
    double z = 0;
    std::string removedId;

    static NodeChange set(doc::NodePtr node, double z) { return {std::move(node), z, {}}; }
    static NodeChange removal(std::string id) { return {nullptr, 0, std::move(id)}; }
    bool isRemoval() const { return node == nullptr; }
    const std::string& id() const { return node ? node->id() : removedId; }
};

using NodeList = std::vector<doc::NodePtr>;

// The step from `before` to `after`: changed or moved nodes in `after` order, then the
// removals in `before` order. Null entries are skipped.
std::vector<NodeChange> diffNodeLists(const NodeList& before, const NodeList& after);

// Several steps walked in order, keeping the last change per id (at the place where the id
// first changed).
std::vector<NodeChange> collapseSteps(const std::vector<std::vector<NodeChange>>& steps);

// Same node objects in the same order.
bool sameNodeList(const NodeList& a, const NodeList& b);

} // namespace zuv::engine
