#pragma once
// Small pages for the structural edit tests: nodes from a kind, an id, a box and extra keys,
// and readers that state a document's order and links compactly.

#include "document/document.h"
#include "document/edit/edit_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuv::doc::testing {

inline NodePtr node(const std::string& kind, const std::string& id, Json extra = Json::object(),
                    double x = 0, double y = 0, double w = 10, double h = 10) {
    Json r = {{"id", id}, {"kind", kind}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r[it.key()] = it.value();
    return Node::make(std::move(r));
}

inline NodePtr rect(const std::string& id, Json extra = Json::object(), double x = 0,
                    double y = 0, double w = 10, double h = 10) {
    return node("rect", id, std::move(extra), x, y, w, h);
}

inline NodePtr group(const std::string& id, Json extra = Json::object()) {
    return node("group", id, std::move(extra));
}

inline PageDocument page(std::vector<NodePtr> nodes) {
    PageDocument doc = createDocument(800, 600).value();
    doc.nodes = std::move(nodes);
    return doc;
}

// Ids in list order, space separated.
inline std::string order(const PageDocument& doc) {
    std::string out;
    for (const NodePtr& n : doc.nodes)
        out += (out.empty() ? "" : " ") + n->id();
    return out;
}

inline std::string parentOf(const PageDocument& doc, const std::string& id) {
    const Node* n = doc.find(id);
    const std::string* p = n ? n->parentId() : nullptr;
    return p ? *p : std::string();
}

inline std::string clipOf(const PageDocument& doc, const std::string& id) {
    const Node* n = doc.find(id);
    const std::string* c = n ? n->clipTo() : nullptr;
    return c ? *c : std::string();
}

inline edit::EditSelection sel(std::vector<std::string> ids) {
    return {std::move(ids), {}};
}

// Every node id is unique and every parent / clip link names an existing node below.
inline void expectConsistent(const PageDocument& doc) {
    std::vector<std::string> seen;
    for (const NodePtr& n : doc.nodes) {
        for (const std::string* link : {n->parentId(), n->clipTo()}) {
            if (!link) continue;
            EXPECT_NE(std::find(seen.begin(), seen.end(), *link), seen.end())
                << n->id() << " links to " << *link << " which is not below it";
        }
        EXPECT_EQ(std::find(seen.begin(), seen.end(), n->id()), seen.end()) << n->id();
        seen.push_back(n->id());
    }
}

} // namespace zuv::doc::testing
