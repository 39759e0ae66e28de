/*
 * group and child each add one field to the extra record and hand it to node, which does the
 * building; page puts the finished list into a new document, and boxOf reads results back by id.
 */
#pragma once
// Builders for the layout tests: nodes from short records, documents from node lists.

#include "document/document.h"

#include <memory>
#include <string>
#include <vector>

namespace zuv::doc::testing {

inline NodePtr node(const std::string& id, const char* kind, double x, double y, double w,
                    double h, Json extra = Json::object()) {
    Json r = {{"id", id}, {"kind", kind}, {"x", x}, {"y", y}, {"width", w}, {"height", h}};
    // Merged last, so an extra key replaces a default: child passes x as 0, but {"x", 7} in extra
    // wins.
    for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
    return Node::make(std::move(r));
}

inline NodePtr group(const std::string& id, double x, double y, double w, double h,
                     Json autoLayout, Json extra = Json::object()) {
    extra["autoLayout"] = std::move(autoLayout);
    return node(id, "group", x, y, w, h, std::move(extra));
}

inline NodePtr child(const std::string& id, const std::string& parent, double w, double h,
                     Json extra = Json::object()) {
    extra["parentId"] = parent;
    return node(id, "rect", 0, 0, w, h, std::move(extra));
}

inline PageDocument page(std::vector<NodePtr> nodes, double width = 1000, double height = 800) {
    PageDocument doc = createDocument(width, height).value();
    doc.nodes = std::move(nodes);
    return doc;
}

inline Rect boxOf(const PageDocument& doc, const std::string& id) {
    const Node* n = doc.find(id);
    // An unknown id gives a box of negative size, which fails the comparison without dereferencing
    // null.
    return n ? n->box() : Rect{-1, -1, -1, -1};
}

} // namespace zuv::doc::testing
